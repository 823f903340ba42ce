/*
 * Exercises an open editor built on a real processor: where its children land, how it resizes,
 * what the header says, and how the output knob's text field opens, parses and closes. A shared
 * fixture makes a fresh processor and editor for each test; one derived fixture adds size
 * parameters, another the double click and key presses. Controls are driven by synchronous
 * notifications or direct handler calls, and results are read back from the processor's raw
 * parameter values or the child components. After a key press the message queue is drained before
 * anything is checked.
 */
#include "EditorTestAccess.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using EditorAccess = BrevantEditorTestAccess;

namespace
{
class EditorShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = makeEditor (processor);
        ASSERT_NE (editor, nullptr);
    }

    // Declared before editor, so that the editor made from it is destroyed first.
    BrevantAudioProcessor processor;
    std::unique_ptr<BrevantAudioProcessorEditor> editor;
};

// Finds a child's bounds by the name used in the layout cases. The header logo is a bare rectangle
// rather than a component, so it is answered before the map. For an unlisted name at() throws, so
// a misspelt case fails the test.
juce::Rectangle<int> placementOf (BrevantAudioProcessorEditor& editor, const juce::String& name)
{
    const std::map<juce::String, juce::Component*> children {
        { "makerLabel", &EditorAccess::makerLabel (editor) },
        { "titleLabel", &EditorAccess::titleLabel (editor) },
        { "outputLabel", &EditorAccess::outputLabel (editor) },
        { "outputKnob", &EditorAccess::outputKnob (editor) },
        { "outputValueLabel", &EditorAccess::outputValueLabel (editor) },
        { "oversamplingBox", &EditorAccess::oversamplingBox (editor) },
        { "oversamplingLabel", &EditorAccess::oversamplingLabel (editor) },
        { "rangeBox", &EditorAccess::rangeBox (editor) },
        { "rangeLabel", &EditorAccess::rangeLabel (editor) },
        { "bypassButton", &EditorAccess::bypassButton (editor) },
        { "matchPanel", &EditorAccess::matchPanel (editor) },
        { "spectrumAnalyzer", &EditorAccess::spectrumAnalyzer (editor) },
        { "bandStripViewport", &EditorAccess::bandStripViewport (editor) },
        { "bandEditor", &EditorAccess::bandEditor (editor) },
    };

    if (name == "headerLogoBounds")
        return EditorAccess::headerLogoBounds (editor);

    return children.at (name)->getBounds();
}

// One editor size and what is expected there. Children left out of placements go unchecked at that
// size, and an empty list checks the scroll bar alone.
struct LayoutCase
{
    int width, height;
    std::vector<std::pair<const char*, juce::Rectangle<int>>> placements;
    int scrollBarThickness;
};

class EditorShellLayout : public EditorShell, public ::testing::WithParamInterface<LayoutCase>
{
};
} // namespace

TEST_P (EditorShellLayout, PutsEveryChildOnItsScaledCanvasRectangle)
{
    const auto& c = GetParam();
    editor->setSize (c.width, c.height);

    for (const auto& [name, expected] : c.placements)
        EXPECT_EQ (placementOf (*editor, name), expected) << name;

    EXPECT_EQ (EditorAccess::bandStripViewport (*editor).getScrollBarThickness(), c.scrollBarThickness);
}

// The 1180 x 715 case holds the canvas rectangles unscaled. At 1080 x 654 the knob's left edge is
// 1065 x 1080 / 1180 = 974.7, so 975, and the strip's top is 414 x 654 / 715 = 378.7, so 379. The
// expected bar thickness goes with the height: 6 x 1200 / 715 = 10.07 gives 10, where the width
// ratio would give 9. At 300 high the same sum gives only 2.5, below the 4 expected.
INSTANTIATE_TEST_SUITE_P (
    Sizes, EditorShellLayout, ::testing::Values (LayoutCase { 1180, 715, { { "makerLabel", { 51, 10, 200, 14 } }, { "titleLabel", { 51, 30, 260, 44 } }, { "headerLogoBounds", { 568, 25, 45, 29 } }, { "outputLabel", { 1065, 5, 64, 27 } }, { "outputKnob", { 1065, 31, 64, 34 } }, { "outputValueLabel", { 1065, 67, 64, 16 } }, { "oversamplingBox", { 977, 33, 74, 31 } }, { "oversamplingLabel", { 977, 5, 74, 27 } }, { "rangeBox", { 893, 33, 74, 31 } }, { "rangeLabel", { 893, 5, 74, 27 } }, { "bypassButton", { 809, 28, 70, 27 } }, { "matchPanel", { 29, 81, 1122, 82 } }, { "spectrumAnalyzer", { 29, 169, 1122, 237 } }, { "bandStripViewport", { 29, 414, 1122, 48 } }, { "bandEditor", { 29, 468, 1122, 192 } } }, 6 }, LayoutCase { 1080, 654, { { "makerLabel", { 47, 9, 183, 13 } }, { "outputKnob", { 975, 29, 59, 31 } }, { "oversamplingBox", { 894, 30, 68, 29 } }, { "bypassButton", { 740, 26, 64, 24 } }, { "matchPanel", { 27, 74, 1027, 75 } }, { "spectrumAnalyzer", { 27, 155, 1027, 217 } }, { "bandStripViewport", { 27, 379, 1027, 44 } }, { "bandEditor", { 27, 428, 1027, 176 } } }, 5 },
                                                 // Below the resize limits only a direct setSize gets here; the bar stays usable.
                                                 LayoutCase { 495, 300, {}, 4 },
                                                 LayoutCase { 1800, 1200, {}, 10 }));

TEST_F (EditorShell, OpensAtTheInitialSizeWithScaledHeaderFonts)
{
    EXPECT_EQ (editor->getWidth(), 1080);
    EXPECT_EQ (editor->getHeight(), 654);
    // 20.12 is 22 x 654 / 715. The width ratio 1080 / 1180 would give 20.14, outside the
    // tolerance.
    EXPECT_NEAR (EditorAccess::titleLabel (*editor).getFont().getHeight(), 20.12f, 0.01f);
    EXPECT_NEAR (EditorAccess::makerLabel (*editor).getFont().getHeight(), 9.15f, 0.01f);
    // The captions keep their constructor size at every editor size.
    for (auto* caption : { &EditorAccess::outputLabel (*editor), &EditorAccess::oversamplingLabel (*editor), &EditorAccess::rangeLabel (*editor) })
        EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (EditorAccess::outputValueLabel (*editor).getFont().getHeight(), 13.0f);
}

TEST_F (EditorShell, ResizesWithinLimitsAtTheCanvasAspectRatio)
{
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The fixed ratio narrows these limits further: 600 high needs about 990 wide, and 1800 wide
    // allows about 1091 high, so 760 and 1200 are not reached while the ratio holds.
    EXPECT_EQ (constrainer->getMinimumWidth(), 760);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    // This is 1180 / 715 rounded to a float and widened again. The double quotient differs from
    // the eighth decimal on, which EXPECT_DOUBLE_EQ would reject.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.6503496170043945);

    const juce::Rectangle<int> requests[] = { { 0, 0, 3000, 3000 }, { 0, 0, 100, 100 }, { 0, 0, 1400, 700 } };

    for (auto bounds : requests)
    {
        // checkBounds rewrites bounds in place, hence the loop's copy. The last two flags say that
        // the bottom and right edges are being dragged.
        constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 760);
        EXPECT_LE (bounds.getWidth(), 1800);
        EXPECT_GE (bounds.getHeight(), 600);
        EXPECT_LE (bounds.getHeight(), 1200);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1180.0 / 715.0, 0.01);
    }
}

TEST_F (EditorShell, HeaderTextsAndAlignment)
{
    EXPECT_EQ (EditorAccess::makerLabel (*editor).getText(), "C O R V A N E   S T U D I O");
    EXPECT_EQ (EditorAccess::outputLabel (*editor).getText(), "Output");
    EXPECT_EQ (EditorAccess::oversamplingLabel (*editor).getText(), "Oversampling");
    EXPECT_EQ (EditorAccess::rangeLabel (*editor).getText(), "Range");
    EXPECT_EQ (EditorAccess::bypassButton (*editor).getButtonText(), "Bypass");
    EXPECT_EQ (EditorAccess::addBandButton (*editor).getButtonText(), "+");

    for (auto* left : { &EditorAccess::makerLabel (*editor), &EditorAccess::oversamplingLabel (*editor), &EditorAccess::rangeLabel (*editor) })
        EXPECT_EQ (left->getJustificationType(), juce::Justification (juce::Justification::centredLeft)) << left->getText();
    for (auto* centred : { &EditorAccess::outputLabel (*editor), &EditorAccess::outputValueLabel (*editor) })
        EXPECT_EQ (centred->getJustificationType(), juce::Justification (juce::Justification::centred));

    // The title is hidden and empty here, yet the layout still places it and scales its font.
    EXPECT_FALSE (EditorAccess::titleLabel (*editor).isVisible());
    EXPECT_TRUE (EditorAccess::titleLabel (*editor).getText().isEmpty());
    EXPECT_FALSE (EditorAccess::outputValueLabel (*editor).isVisible());
    EXPECT_EQ (EditorAccess::outputKnob (*editor).getTooltip(), "Output Gain, -24 to +24 dB. Double-click the knob to type an exact value.");
}

TEST_F (EditorShell, GlobalControlsFollowTheirParameters)
{
    EditorAccess::bypassButton (*editor).setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (isSwitchOn (processor.rawParameterValues[rawBypassIndex]->load()));

    processor.setParameterValue (ParamIds::oversampling, 2.0f);
    EXPECT_EQ (EditorAccess::oversamplingBox (*editor).getText(), "4x");
    EXPECT_EQ (EditorAccess::oversamplingBox (*editor).getNumItems(), 4);

    EditorAccess::outputKnob (*editor).setValue (-6.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.rawParameterValues[rawOutputIndex]->load(), -6.5f);
}

TEST_F (EditorShell, RangeBoxStartsAtTwentyFourDecibelsInEveryNewEditor)
{
    const juce::StringArray expected { "+/-3 dB", "+/-6 dB", "+/-12 dB", "+/-24 dB", "+/-48 dB" };
    ASSERT_EQ (EditorAccess::rangeBox (*editor).getNumItems(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (EditorAccess::rangeBox (*editor).getItemText (i), expected[i]);
    EXPECT_EQ (EditorAccess::rangeBox (*editor).getText(), "+/-24 dB");

    EditorAccess::rangeBox (*editor).setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (EditorAccess::rangeBox (*editor).getText(), "+/-3 dB");

    // The old editor goes before the new one is made, as the assignment alone would have both
    // alive at once on one processor.
    editor.reset();
    editor = makeEditor (processor);
    EXPECT_EQ (EditorAccess::rangeBox (*editor).getText(), "+/-24 dB");
}

namespace
{
class EditorValueEntry : public EditorShell
{
protected:
    float outputDb() const { return processor.rawParameterValues[rawOutputIndex]->load(); }

    void doubleClickKnob()
    {
        auto& knob = EditorAccess::outputKnob (*editor);
        knob.mouseDoubleClick (mouseEventAt (knob, juce::ModifierKeys::leftButtonModifier, 2));
    }

    // Null unless the label is being edited. The label makes a text editor for each edit and
    // deletes it afterwards, so the pointer is fetched anew rather than kept.
    juce::TextEditor* field() { return EditorAccess::outputValueLabel (*editor).getCurrentTextEditor(); }

    // A key's effect can arrive through a posted message, so the queue is drained before the
    // caller looks at the result. A failed assertion leaves only this helper, not the test that
    // called it.
    void press (int keyCode)
    {
        ASSERT_NE (field(), nullptr);
        field()->keyPressed (juce::KeyPress (keyCode));
        dispatchPendingMessages();
    }

    void pressReturn() { press (juce::KeyPress::returnKey); }
    void pressEscape() { press (juce::KeyPress::escapeKey); }
};
} // namespace

TEST_F (EditorValueEntry, DoubleClickResetsToZeroAndOpensTheField)
{
    EditorAccess::outputKnob (*editor).setValue (7.25, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (outputDb(), 7.25f);

    doubleClickKnob();

    EXPECT_FLOAT_EQ (outputDb(), 0.0f);
    EXPECT_TRUE (EditorAccess::outputValueLabel (*editor).isVisible());
    ASSERT_NE (field(), nullptr);
    EXPECT_EQ (field()->getText(), "0.00");

    // Escape closes the field without undoing the reset, which has already reached the parameter.
    pressEscape();
    EXPECT_EQ (field(), nullptr);
    EXPECT_FALSE (EditorAccess::outputValueLabel (*editor).isVisible());
    EXPECT_FLOAT_EQ (outputDb(), 0.0f);
}

TEST_F (EditorValueEntry, TypedTextSetsTheOutputWithinItsRange)
{
    // Values beyond the range are clamped, 12.346 is rounded to two decimals, and a unit after the
    // number is ignored. Text without a number counts as 0.
    const std::pair<const char*, float> cases[] = { { "30", 24.0f }, { "-100", -24.0f }, { "-3.5", -3.5f }, { "12.346", 12.35f }, { "6 dB", 6.0f }, { "loud", 0.0f }, { "", 0.0f } };

    for (const auto& [typed, expectedDb] : cases)
    {
        SCOPED_TRACE (typed);
        // Starting from 5 each time makes a result of 0 telling: ignored text would leave 5 in
        // place.
        EditorAccess::outputKnob (*editor).setValue (5.0, juce::sendNotificationSync);
        // onReveal opens the field without the double click's reset, so it shows 5.00 rather than
        // 0.00.
        EditorAccess::outputKnob (*editor).onReveal();
        ASSERT_NE (field(), nullptr);
        EXPECT_EQ (field()->getText(), "5.00");

        field()->setText (typed, false);
        pressReturn();

        EXPECT_NEAR (outputDb(), expectedDb, 1.0e-4f);
        EXPECT_FALSE (EditorAccess::outputValueLabel (*editor).isVisible());
    }
}

TEST_F (EditorValueEntry, ADisabledKnobIgnoresTheResetButStillOpensTheField)
{
    EditorAccess::outputKnob (*editor).setValue (-2.0, juce::sendNotificationSync);
    EditorAccess::outputKnob (*editor).setEnabled (false);

    doubleClickKnob();

    EXPECT_FLOAT_EQ (outputDb(), -2.0f);
    ASSERT_NE (field(), nullptr);
    EXPECT_EQ (field()->getText(), "-2.00");
}
