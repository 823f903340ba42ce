/*
 * Runs the band panel against a real processor, without a window or a message loop. The two share
 * the selected band and the parameters: a bound control follows its parameter at once, while the
 * choice of band, the slope box and the enabling of the dynamics knobs wait for the panel's timer
 * callback. Most tests therefore change the processor or a control, call the callback by hand and
 * then look at the controls. A selection of -1 stands for no band, and then the panel shows just
 * its add button.
 */
#include "ui/BandEditor.h"

#include "TestSignals.h"

#include <gtest/gtest.h>
#include <map>

// Hands out references to the panel's own controls, so a test can set one with a synchronous
// notification and have the change travel through the real binding to the parameter.
struct BandEditorTestAccess
{
    static juce::Label& header (BandEditor& e) { return e.headerLabel; }
    static juce::ComboBox& typeBox (BandEditor& e) { return e.typeBox; }
    static juce::ComboBox& slopeBox (BandEditor& e) { return e.slopeBox; }
    static juce::ToggleButton& dynamicToggle (BandEditor& e) { return e.dynamicToggle; }
    static juce::Slider& gainKnob (BandEditor& e) { return e.gainKnob; }
    static juce::TextButton& removeButton (BandEditor& e) { return e.removeButton; }
    static juce::TextButton& addBandButton (BandEditor& e) { return e.addBandButton; }
    static int currentBand (const BandEditor& e) { return e.currentBand; }
    // Given as a bare address because the tests ask only whether the attachment exists and whether
    // it is still the same object.
    static const void* firstAttachment (const BandEditor& e) { return e.typeAttachment.get(); }
    static const void* lastAttachment (const BandEditor& e) { return e.rangeAttachment.get(); }

    // The names are the keys of the layout tables and of visibleControls. A control missing from
    // this list could be visible without any test of the visible set noticing, so a new control
    // belongs here too.
    static std::vector<std::pair<juce::String, juce::Component*>> namedControls (BandEditor& e)
    {
        return { { "header", &e.headerLabel },
                 { "remove", &e.removeButton },
                 { "type", &e.typeBox },
                 { "slope", &e.slopeBox },
                 { "channel", &e.channelBox },
                 { "dynamic", &e.dynamicToggle },
                 { "solo", &e.soloToggle },
                 { "mute", &e.muteToggle },
                 { "freqLabel", &e.freqLabel },
                 { "freq", &e.freqKnob },
                 { "gainLabel", &e.gainLabel },
                 { "gain", &e.gainKnob },
                 { "qLabel", &e.qLabel },
                 { "q", &e.qKnob },
                 { "thresholdLabel", &e.thresholdLabel },
                 { "threshold", &e.thresholdKnob },
                 { "ratioLabel", &e.ratioLabel },
                 { "ratio", &e.ratioKnob },
                 { "attackLabel", &e.attackLabel },
                 { "attack", &e.attackKnob },
                 { "releaseLabel", &e.releaseLabel },
                 { "release", &e.releaseKnob },
                 { "kneeLabel", &e.kneeLabel },
                 { "knee", &e.kneeKnob },
                 { "rangeLabel", &e.rangeLabel },
                 { "range", &e.rangeKnob },
                 { "addBand", &e.addBandButton } };
    }

    // Knobs together with their labels, as both are enabled and disabled. The dynamic toggle is
    // not among them, since it is the switch that governs them.
    static std::vector<juce::Component*> dynamicsControls (BandEditor& e)
    {
        return { &e.thresholdKnob, &e.ratioKnob, &e.attackKnob, &e.releaseKnob, &e.kneeKnob, &e.rangeKnob, &e.thresholdLabel, &e.ratioLabel, &e.attackLabel, &e.releaseLabel, &e.kneeLabel, &e.rangeLabel };
    }

    // The value each of the fifteen bound controls shows, by parameter name, as a plain value.
    static std::map<juce::String, double> shownValues (BandEditor& e)
    {
        // Choices are given as item indices and toggles as 1 or 0, the same plain numbers that the
        // tests write to the parameters, so one table can serve for writing and for checking.
        return { { "filterType", e.typeBox.getSelectedItemIndex() },
                 { "filterSlope", e.slopeBox.getSelectedItemIndex() },
                 { "channelMode", e.channelBox.getSelectedItemIndex() },
                 { "frequency", e.freqKnob.getValue() },
                 { "gain", e.gainKnob.getValue() },
                 { "q", e.qKnob.getValue() },
                 { "dynamicEnabled", e.dynamicToggle.getToggleState() ? 1.0 : 0.0 },
                 { "solo", e.soloToggle.getToggleState() ? 1.0 : 0.0 },
                 { "mute", e.muteToggle.getToggleState() ? 1.0 : 0.0 },
                 { "threshold", e.thresholdKnob.getValue() },
                 { "ratio", e.ratioKnob.getValue() },
                 { "attack", e.attackKnob.getValue() },
                 { "release", e.releaseKnob.getValue() },
                 { "knee", e.kneeKnob.getValue() },
                 { "range", e.rangeKnob.getValue() } };
    }
};

namespace
{
using Access = BandEditorTestAccess;

// One row of a layout table; the position is relative to the control's parent, as getBounds
// reports it.
struct ExpectedBounds
{
    const char* control;
    int x, y, width, height;
};

// Gives null for an unknown name, which expectLayout reports, so a misspelt row in a table fails
// instead of being skipped.
juce::Component* findControl (BandEditor& editor, const juce::String& name)
{
    for (auto& [controlName, component] : Access::namedControls (editor))
        if (controlName == name)
            return component;

    return nullptr;
}

// Checks the listed controls only; one left out of the table may lie anywhere. The ASSERT leaves
// this helper but not the calling test, so a missing control ends the table and the test goes on.
void expectLayout (BandEditor& editor, const std::vector<ExpectedBounds>& table)
{
    for (const auto& expected : table)
    {
        auto* control = findControl (editor, expected.control);
        ASSERT_NE (control, nullptr) << expected.control;
        EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (expected.x, expected.y, expected.width, expected.height)) << expected.control;
    }
}

// isVisible reads the control's own flag and not whether it is on screen, which is why this works
// for an editor that has no window.
std::vector<juce::String> visibleControls (BandEditor& editor)
{
    std::vector<juce::String> names;

    for (auto& [name, component] : Access::namedControls (editor))
        if (component->isVisible())
            names.push_back (name);

    return names;
}

// The editor is declared after the processor and so is destroyed before it, which it needs because
// it refers to the processor. Each test builds the editor itself, since some must add or select a
// band first to see what the constructor makes of it.
class BandEditorTest : public ::testing::Test
{
protected:
    // Does the work of one timer period at once. The editor must have been built.
    void tick() { editor->timerCallback(); }
    void setParameter (const juce::String& id, float value) { TestSignals::setParameter (processor, id, value); }
    // Reads the plain value and not the normalised one. The id must exist, as the pointer is used
    // unchecked.
    float parameter (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    BrevantAudioProcessor processor;
    std::unique_ptr<BandEditor> editor;
};
} // namespace

TEST_F (BandEditorTest, BellBandLayoutAtDesignSize)
{
    // Adding the band first also selects it, so the constructor binds to it and the layout is
    // complete without a tick.
    ASSERT_TRUE (processor.addBand (0.0f));
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);

    // The row of toggles starts at 497 and steps by 203 to 700 and 903; the last is 205 wide, so
    // that it ends at 1108 like the remove button, 14 from the right edge. The knobs on the left
    // are 157 wide and end at 485, those on the right are 101 wide and start at 497.
    expectLayout (*editor, { { "header", 14, 10, 100, 18 }, { "remove", 1048, 10, 60, 18 }, { "type", 16, 32, 231, 24 }, { "channel", 251, 32, 232, 24 }, { "dynamic", 497, 32, 203, 24 }, { "solo", 700, 32, 203, 24 }, { "mute", 903, 32, 205, 24 }, { "freqLabel", 14, 66, 157, 14 }, { "freq", 14, 80, 157, 102 }, { "gainLabel", 171, 66, 157, 14 }, { "gain", 171, 80, 157, 102 }, { "qLabel", 328, 66, 157, 14 }, { "q", 328, 80, 157, 102 }, { "thresholdLabel", 497, 66, 101, 14 }, { "threshold", 497, 80, 101, 102 }, { "ratio", 598, 80, 101, 102 }, { "attack", 699, 80, 101, 102 }, { "release", 800, 80, 101, 102 }, { "knee", 901, 80, 101, 102 }, { "rangeLabel", 1002, 66, 101, 14 }, { "range", 1002, 80, 101, 102 } });

    // A bell has no slope to choose, so type and channel share the space.
    EXPECT_FALSE (Access::slopeBox (*editor).isVisible());
    EXPECT_FALSE (Access::addBandButton (*editor).isVisible());
    EXPECT_EQ (Access::header (*editor).getText(), "Band 1");
}

TEST_F (BandEditorTest, LowPassSplitsTheControlRowAtTheNextTick)
{
    ASSERT_TRUE (processor.addBand (0.0f));
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);

    // The box takes the new type at once through its attachment; showing the slope box and moving
    // its neighbours is left to the tick.
    setParameter (filterTypeParamId (0), 4.0f);
    EXPECT_EQ (Access::typeBox (*editor).getSelectedItemIndex(), 4);
    EXPECT_FALSE (Access::slopeBox (*editor).isVisible()) << "only the tick shows the slope box";

    tick();

    EXPECT_TRUE (Access::slopeBox (*editor).isVisible());
    // Three boxes of 153 with gaps of 4: 16 + 153 + 4 = 173 and 173 + 153 + 4 = 330. The last ends
    // at 483, just where the channel box ends in the row of two.
    expectLayout (*editor, { { "type", 16, 32, 153, 24 }, { "slope", 173, 32, 153, 24 }, { "channel", 330, 32, 153, 24 } });
}

TEST_F (BandEditorTest, SlopeBoxFollowsTheFilterType)
{
    ASSERT_TRUE (processor.addBand (0.0f));
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);

    // Types 3 and 4 have a slope, the others here do not. The order shows and hides the box twice,
    // and the repeated 4 checks that a tick without a change leaves it shown.
    const std::pair<int, bool> cases[] = { { 0, false }, { 3, true }, { 1, false }, { 4, true }, { 4, true }, { 2, false } };

    for (auto [type, shown] : cases)
    {
        // A choice made in the box itself, as the user makes it.
        Access::typeBox (*editor).setSelectedItemIndex (type, juce::sendNotificationSync);
        // The choice has reached the parameter before the tick, so the tick has a new type to act
        // on.
        EXPECT_EQ (choiceIndex (parameter (filterTypeParamId (0))), type);
        tick();
        EXPECT_EQ (Access::slopeBox (*editor).isVisible(), shown) << getFilterTypeChoices()[type];
        EXPECT_EQ (Access::typeBox (*editor).getX(), 16);
        // The type box gives up width when the slope box joins the row and takes it back when that
        // box goes.
        EXPECT_EQ (Access::typeBox (*editor).getWidth(), shown ? 153 : 231);
    }
}

TEST_F (BandEditorTest, WithoutBandOnlyTheCentredAddButtonShows)
{
    editor = std::make_unique<BandEditor> (processor);

    // The button keeps its size of 120 x 26 and is centred even where it does not fit: (1122 -
    // 120) / 2 = 501, and (100 - 120) / 2 = -10. At size 0 x 0 its centre is at 14, 10 and not at
    // 0, 0, because -46 + 60 = 14 and -3 + 13 = 10; these are the margins at which the header
    // starts in the full layout.
    const std::tuple<int, int, int, int> cases[] = { { 1122, 192, 501, 83 }, { 148, 60, 14, 17 }, { 100, 40, -10, 7 }, { 0, 0, -46, -3 } };

    for (auto [width, height, x, y] : cases)
    {
        editor->setSize (width, height);
        EXPECT_EQ (visibleControls (*editor), std::vector<juce::String> { "addBand" });
        EXPECT_EQ (Access::addBandButton (*editor).getBounds(), juce::Rectangle<int> (x, y, 120, 26)) << width << " x " << height;
    }

    // With no band there is nothing to bind to, so the attachments are null and the header is
    // empty.
    EXPECT_TRUE (Access::header (*editor).getText().isEmpty());
    EXPECT_EQ (Access::firstAttachment (*editor), nullptr);
    EXPECT_EQ (Access::lastAttachment (*editor), nullptr);
}

TEST_F (BandEditorTest, FollowsTheSelectionAndRebindsEveryControl)
{
    // The values of one parameter in the two bands. They differ in each row, so a control still
    // bound to the former band shows a wrong number.
    struct Binding
    {
        const char* name;
        float band3, band5;
    };

    const Binding bindings[] = { { "filterType", 2, 4 }, { "filterSlope", 0, 3 }, { "channelMode", 1, 4 }, { "frequency", 250, 4000 }, { "gain", -6, 9.5f }, { "q", 0.5f, 3 }, { "dynamicEnabled", 1, 0 }, { "solo", 0, 1 }, { "mute", 1, 0 }, { "threshold", -40, -12 }, { "ratio", 4, 8 }, { "attack", 5, 50 }, { "release", 80, 400 }, { "knee", 2, 10 }, { "range", 6, 12 } };

    auto id = [] (const char* name, int band)
    { return juce::String (name) + juce::String (band); };

    // The test does not activate either band: the panel goes by the selection alone.
    for (const auto& b : bindings)
    {
        setParameter (id (b.name, 3), b.band3);
        setParameter (id (b.name, 5), b.band5);
    }

    auto expectShown = [&] (int band)
    {
        const auto shown = Access::shownValues (*editor);

        for (const auto& b : bindings)
        {
            const auto expected = band == 3 ? b.band3 : b.band5;
            // The tolerance is a thousandth of the value but at least 0.001: 4 for a frequency of
            // 4000, 0.001 for a q of 0.5. A name missing from the map makes at() throw.
            EXPECT_NEAR (shown.at (b.name), expected, 1.0e-3 * std::max (1.0f, std::abs (expected))) << b.name << " of band " << band;
        }
    };

    // Selected before the editor exists, so the constructor has to bind the controls without a
    // tick.
    processor.selectedBand = 3;
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);
    expectShown (3);
    EXPECT_EQ (Access::header (*editor).getText(), "Band 4");

    // Rebinding creates new attachments, so an unchanged address shows that the tick left them
    // alone.
    const auto* attachmentBefore = Access::firstAttachment (*editor);
    tick();
    EXPECT_EQ (Access::firstAttachment (*editor), attachmentBefore) << "an unchanged selection keeps the attachments";

    // Writing the selection alone does not notify the panel; it goes on showing band 3 until the
    // tick.
    processor.selectedBand = 5;
    expectShown (3);
    tick();
    EXPECT_EQ (Access::currentBand (*editor), 5);
    EXPECT_EQ (Access::header (*editor).getText(), "Band 6");
    expectShown (5);
    EXPECT_TRUE (Access::slopeBox (*editor).isVisible()) << "band 5 is a low pass";

    // The controls now drive band 5 only.
    Access::gainKnob (*editor).setValue (-3.0, juce::sendNotificationSync);
    // Band 3 must keep its -6, which would change if an attachment to it were still alive next to
    // the new one.
    EXPECT_NEAR (parameter (gainParamId (5)), -3.0f, 1.0e-4f);
    EXPECT_NEAR (parameter (gainParamId (3)), -6.0f, 1.0e-4f);
}

TEST_F (BandEditorTest, HeaderCountsBandsFromOne)
{
    editor = std::make_unique<BandEditor> (processor);

    // Includes the first and the last slot. The closing -1 checks that the text of the band before
    // it is cleared.
    for (auto [band, text] : { std::pair<int, const char*> { 0, "Band 1" }, { 41, "Band 42" }, { 99, "Band 100" }, { -1, "" } })
    {
        processor.selectedBand = band;
        tick();
        EXPECT_EQ (Access::header (*editor).getText(), text);
    }
}

TEST_F (BandEditorTest, DynamicsControlsAreEnabledOnlyWithDynamicOn)
{
    ASSERT_TRUE (processor.addBand (0.0f));
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);

    // The controls are only disabled and never hidden, so the layout stays the same whether
    // dynamics are on or off.
    auto expectDynamics = [&] (bool enabled)
    {
        for (auto* control : Access::dynamicsControls (*editor))
        {
            EXPECT_TRUE (control->isVisible());
            EXPECT_EQ (control->isEnabled(), enabled);
        }
    };

    expectDynamics (false);

    setParameter (dynamicEnabledParamId (0), 1.0f);
    EXPECT_TRUE (Access::dynamicToggle (*editor).getToggleState());
    // The toggle has already followed the parameter, but the knobs are enabled by the tick.
    expectDynamics (false);
    tick();
    expectDynamics (true);

    // Switching off in the panel writes the parameter; the knobs follow at the next tick.
    Access::dynamicToggle (*editor).setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (isSwitchOn (parameter (dynamicEnabledParamId (0))));
    tick();
    expectDynamics (false);
}

TEST_F (BandEditorTest, AddAndRemoveGoThroughTheProcessor)
{
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);

    // Calls the handler directly. triggerClick would post a message, and no message loop runs
    // here.
    Access::addBandButton (*editor).onClick();
    EXPECT_TRUE (processor.isBandActive (0));
    EXPECT_EQ (processor.selectedBand.load(), 0);
    tick();
    EXPECT_EQ (Access::header (*editor).getText(), "Band 1");
    EXPECT_FALSE (Access::addBandButton (*editor).isVisible());

    // Slots 1 and 2 join slot 0. The selection is then set by hand, so that the test does not
    // depend on which band an add selects.
    ASSERT_TRUE (processor.addBand (0.0f));
    ASSERT_TRUE (processor.addBand (0.0f));
    processor.selectedBand = 2;
    tick();

    // Removing the shown band moves the panel to the band the processor picks.
    Access::removeButton (*editor).onClick();
    EXPECT_FALSE (processor.isBandActive (2));
    tick();
    // Of the bands left, 0 and 1, the processor has selected 0.
    EXPECT_EQ (Access::currentBand (*editor), 0);

    // Band 1 goes without the help of the panel, so band 0, which is shown, is the last one and
    // the button empties the processor.
    processor.removeBand (1);
    Access::removeButton (*editor).onClick();
    EXPECT_EQ (processor.getNumActiveBands(), 0);
    tick();
    EXPECT_EQ (visibleControls (*editor), std::vector<juce::String> { "addBand" });
    // The add button is back at the centre although the size did not change, so the tick itself
    // must lay the panel out again.
    EXPECT_EQ (Access::addBandButton (*editor).getBounds(), juce::Rectangle<int> (501, 83, 120, 26));

    // With every slot taken "Add band" changes nothing.
    for (int band = 0; band < numBands; ++band)
        ASSERT_TRUE (processor.addBand (0.0f));

    // Filling the slots has moved the selection. Setting it back to -1 brings up the add button
    // again and makes it visible if a refused add selects a band.
    processor.selectedBand = -1;
    tick();
    Access::addBandButton (*editor).onClick();
    EXPECT_EQ (processor.selectedBand.load(), -1);
    EXPECT_EQ (processor.getNumActiveBands(), numBands);
}

TEST_F (BandEditorTest, ItsOwnTimerFollowsTheSelection)
{
    editor = std::make_unique<BandEditor> (processor);
    EXPECT_TRUE (editor->isTimerRunning());
    // The interval is in milliseconds, so the panel may lag up to a twentieth of a second behind
    // the processor.
    EXPECT_EQ (editor->getTimerInterval(), 50);

    // One period, run by hand rather than waited for.
    ASSERT_TRUE (processor.addBand (0.0f));
    // The processor has selected the new band, but the panel has not looked yet.
    EXPECT_NE (Access::currentBand (*editor), 0);
    editor->timerCallback();
    EXPECT_EQ (Access::currentBand (*editor), 0);
}

TEST_F (BandEditorTest, PaintsPanelOutlineAndDividerOnlyWithABand)
{
    editor = std::make_unique<BandEditor> (processor);
    editor->setSize (1122, 192);

    auto render = [&]
    {
        // The image starts out fully transparent, so a pixel that paint leaves alone has an alpha
        // of 0.
        juce::Image image (juce::Image::ARGB, 1122, 192, true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    };

    // The sum of the three colour channels, from 0 to 765; alpha is left out.
    auto brightness = [] (juce::Colour c)
    { return c.getRed() + c.getGreen() + c.getBlue(); };
    // Allows 2 steps in each channel, because a translucent colour is stored multiplied by its
    // alpha and comes back slightly rounded.
    auto near = [] (juce::Colour actual, juce::Colour expected)
    {
        const auto close = [] (int a, int b)
        { return std::abs (a - b) <= 2; };
        return close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue());
    };

    const auto empty = render();
    EXPECT_EQ (empty.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE (near (empty.getPixelAt (561, 96), juce::Colour (0x8c05070a))) << "fill";
    EXPECT_TRUE (near (empty.getPixelAt (561, 0), juce::Colour (0xff262b32))) << "outline";
    // Column 493 is where the divider will be, in the gap between the knob groups; column 480 is
    // plain fill at the same height.
    EXPECT_EQ (empty.getPixelAt (493, 96), empty.getPixelAt (480, 96)) << "no divider without a band";

    ASSERT_TRUE (processor.addBand (0.0f));
    editor->timerCallback();
    const auto shown = render();
    // Compared with the column right next to it, so a divider that is blurred or one pixel off
    // fails.
    EXPECT_GT (brightness (shown.getPixelAt (493, 96)), brightness (shown.getPixelAt (492, 96)) + 20) << "divider at its centre";
    EXPECT_EQ (shown.getPixelAt (493, 4), shown.getPixelAt (480, 4)) << "the divider starts at y 8";
    // Row 10 lies just below the upper end of the line and row 96 at its middle.
    EXPECT_LT (brightness (shown.getPixelAt (493, 10)), brightness (shown.getPixelAt (493, 96))) << "and fades towards the ends";
}
