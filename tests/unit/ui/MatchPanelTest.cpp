/*
 * Checks the panel's texts, enabling, status line, host notifications, layout and painting against
 * a real processor and its matching engine. The fixture is itself the harness, so a test presses
 * buttons and feeds audio directly. Audio passes through an analysis thread that feedBlocks waits
 * for; a refresh, called by hand in place of the timer, then carries the engine's state to the
 * controls. A block lasts about 0.37 s, and the block counts are chosen to fall on the wanted side
 * of the limits at 1, 3 and 12 seconds.
 */
#include "MatchPanelTestSupport.h"
#include "OffscreenWindow.h"
#include "ui/BrevantLookAndFeel.h"

namespace
{
using Access = MatchPanelTestAccess;

class MatchPanelTest : public ::testing::Test, protected MatchPanelHarness
{
protected:
    // Enabled state of the seven buttons in row order.
    std::vector<bool> enabledButtons()
    {
        std::vector<bool> enabled;

        // Opacity is checked against the enabled state on each call, so a test that reads the
        // states also covers the dimming. Half of 1/255 is allowed because JUCE stores opacity in
        // 8 bits.
        for (auto* button : Access::buttons (*panel))
        {
            enabled.push_back (button->isEnabled());
            EXPECT_NEAR (button->getAlpha(), button->isEnabled() ? 1.0f : 0.35f, 0.5f / 255.0f) << button->getName();
        }

        return enabled;
    }

    std::vector<bool> enabledSliders()
    {
        std::vector<bool> enabled;

        for (auto* slider : Access::sliders (*panel))
            enabled.push_back (slider->isEnabled());

        return enabled;
    }

    // Makes both profiles from three blocks, about 1.1 s: above the 1 second a pass must keep,
    // below the 3 seconds that automatic dynamics need. The target therefore lacks temporal
    // statistics, and tests that use this expect the hint at the end of the line.
    void learnReadyProfiles()
    {
        learnReference (3, noise (0.2f, 11));
        learnTarget (3, lowPassedNoise());
        refresh();
    }

    // Noise tilted towards the low end, so that the fit has something to correct.
    static Generator lowPassedNoise()
    {
        auto white = noise (0.4f, 23);
        // Holds the last output of each channel, starting at zero. It sits behind a shared pointer
        // because the lambda is not mutable and std::function may copy it; the copies must
        // continue one filter.
        auto state = std::make_shared<std::array<float, 2>>();
        return [white, state] (int channel, juce::int64 sample)
        {
            // One-pole low-pass: each step moves the output a fifth of the way to the input, so
            // from rest a steady 0.4 gives 0.08, then 0.144.
            auto& y = (*state)[(size_t) channel];
            y += 0.2f * (white (channel, sample) - y);
            return y;
        };
    }
};

const juce::String idleMessage = "Learn a reference, then learn the destination track.";
const juce::String temporalHint = " | Relearn Target for at least 3 s for automatic dynamics.";
} // namespace

TEST_F (MatchPanelTest, TextsTooltipsAndOptionSliders)
{
    // Must stay in the row order of Access::buttons: the loop below pairs the two by index and
    // takes its bound from the panel's list.
    const std::pair<const char*, const char*> buttons[] = {
        { "Learn Reference", "Play a representative passage. Learns the input before EQ; stops after 12 seconds of audio." },
        { "Learn Target", "Learn the destination track's input before EQ. The reference is preserved." },
        { "Stop & Keep", "Keep the analysed audio (minimum 1 second). Silence is ignored." },
        { "Apply Match",
          "Replace current EQ bands with 16 editable stereo bells. Bands with intermittent content (requires 3s+ target capture) gain "
          "automatic dynamic mode; Range caps reduction depth, 0 = unlimited. Undo Match restores the previous bands." },
        { "Undo Match", "Restore the EQ bands from before the most recent Apply Match." },
        { "Save Ref...", "Save the learned reference for use in another plugin instance or project." },
        { "Load Ref...", "" }
    };

    const auto panelButtons = Access::buttons (*panel);

    for (size_t i = 0; i < panelButtons.size(); ++i)
    {
        EXPECT_EQ (panelButtons[i]->getButtonText(), buttons[i].first);
        EXPECT_EQ (panelButtons[i]->getName(), buttons[i].first);
        EXPECT_EQ (panelButtons[i]->getTooltip(), buttons[i].second);
    }

    struct SliderCase
    {
        const char* label;
        double minimum, maximum, step, value;
        const char* text;
        const char* tooltip;
    };

    const SliderCase sliders[] = {
        { "Amount", 0.0, 100.0, 1.0, 100.0, "100 %", "Correction strength. Press Apply Match after changing this value." },
        { "Smoothing", 0.15, 2.0, 0.05, 0.5, "0.50 oct", "Spectral smoothing width in octaves. Higher values make broader corrections. Press Apply Match." },
        { "Max +/-", 1.0, 18.0, 0.5, 9.0, "9.0 dB", "Maximum boost/cut of the fitted EQ curve. Press Apply Match." },
    };

    for (size_t i = 0; i < std::size (sliders); ++i)
    {
        const auto& expected = sliders[i];
        auto& slider = *Access::sliders (*panel)[i];
        EXPECT_EQ (Access::labels (*panel)[i]->getText(), expected.label);
        EXPECT_EQ (slider.getMinimum(), expected.minimum);
        EXPECT_EQ (slider.getMaximum(), expected.maximum);
        EXPECT_EQ (slider.getInterval(), expected.step);
        EXPECT_DOUBLE_EQ (slider.getValue(), expected.value) << "the engine's defaults";
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), expected.text);
        EXPECT_EQ (slider.getTooltip(), expected.tooltip);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 64);
        EXPECT_EQ (slider.getTextBoxHeight(), 20);
    }

    EXPECT_EQ (notifications.count, 0) << "building the panel writes nothing";
    EXPECT_EQ (panel->getTimerInterval(), 100);
}

TEST_F (MatchPanelTest, EnablingOpacityAndStatusFollowTheEngine)
{
    using Buttons = std::vector<bool>;

    refresh();
    // Both learning buttons and Load Ref work from the start. Stop & Keep needs a running pass,
    // and the other three need something to apply, undo or save.
    EXPECT_EQ (enabledButtons(), (Buttons { true, true, false, false, false, false, true }));
    EXPECT_EQ (enabledSliders(), (Buttons { true, true, true }));
    EXPECT_EQ (statusLine(), "Ref: empty  |  Target: empty  |  " + idleMessage);
    EXPECT_EQ (Access::status (*panel).getTooltip(), statusLine());

    click (Access::learnReference (*panel));
    feedBlocks (1, noise (0.2f));
    refresh();
    EXPECT_EQ (enabledButtons(), (Buttons { false, false, true, false, false, false, false }));
    EXPECT_EQ (enabledSliders(), (Buttons { false, false, false }));
    EXPECT_TRUE (Access::learnReference (*panel).getToggleState());
    EXPECT_FALSE (Access::learnTarget (*panel).getToggleState());
    EXPECT_EQ (statusLine(), "Learning reference input...  0.4 / 12 s - play audio, then Stop & Keep.");

    // With the earlier block this makes three, about 1.1 s, which is enough for Stop & Keep to
    // accept.
    feedBlocks (2, noise (0.2f));
    refresh();
    EXPECT_EQ (statusLine(), "Learning reference input...  1.1 / 12 s - play audio, then Stop & Keep.");

    click (Access::stop (*panel));
    // Save is enabled as soon as a reference exists, while Apply Match still waits for a target.
    // No refresh is called here: the click must update the panel at once.
    EXPECT_EQ (enabledButtons(), (Buttons { true, true, false, false, false, true, true }));
    EXPECT_EQ (Access::learnReference (*panel).getButtonText(), "Relearn Reference");
    EXPECT_FALSE (Access::learnReference (*panel).getToggleState());
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: empty  |  Reference ready. Learn the destination track.");

    click (Access::learnTarget (*panel));
    EXPECT_TRUE (Access::learnTarget (*panel).getToggleState());
    EXPECT_EQ (statusLine(), "Learning target input...  0.0 / 12 s - play audio, then Stop & Keep.");
    feedBlocks (3, lowPassedNoise());
    click (Access::stop (*panel));

    EXPECT_EQ (enabledButtons(), (Buttons { true, true, false, true, false, true, true }));
    EXPECT_EQ (enabledSliders(), (Buttons { true, true, true }));
    EXPECT_EQ (Access::learnTarget (*panel).getButtonText(), "Relearn Target");
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Target ready. Apply Match replaces the current EQ bands." + temporalHint);
}

TEST_F (MatchPanelTest, TheHostHearsOfEveryPassEnd)
{
    // Stop & Keep tells the host itself, and its refresh sees the pass end once more.
    click (Access::learnReference (*panel));
    feedBlocks (3, noise (0.2f));
    click (Access::stop (*panel));
    EXPECT_EQ (notifications.count, 2);

    // A pass that the engine ends after 12 s of audio is reported by the next refresh, once.
    click (Access::learnTarget (*panel));
    // At about 0.37 s each, 32 blocks would reach about 11.8 s and 33 pass the 12 second limit, so
    // the last block ends the pass. feedBlocks accepts the change of mode, as well as a longer
    // time, as proof that a block was taken.
    feedBlocks (33, noise (0.2f));
    ASSERT_EQ (status().mode, MatchEQ::LearnMode::idle);
    EXPECT_EQ (notifications.count, 2);
    refresh();
    EXPECT_EQ (notifications.count, 3);
    refresh();
    EXPECT_EQ (notifications.count, 3);
    EXPECT_FALSE (statusLine().endsWith (temporalHint)) << "a 12 s target carries its temporal statistics";

    // A pass that keeps too little audio ends as well.
    click (Access::learnReference (*panel));
    click (Access::stop (*panel));
    // Three from before, plus the same two as for a kept pass.
    EXPECT_EQ (notifications.count, 5);
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Too little audio: play at least 1 second. Previous profile kept.");
}

TEST_F (MatchPanelTest, ShortTargetAsksForALongerOneAlsoWhileLearning)
{
    learnReadyProfiles();
    ASSERT_TRUE (status().targetLacksTemporal);
    EXPECT_TRUE (statusLine().endsWith (temporalHint));

    // The hint speaks of the stored target, so a new pass for the reference does not remove it.
    click (Access::learnReference (*panel));
    EXPECT_EQ (statusLine(), "Learning reference input...  0.0 / 12 s - play audio, then Stop & Keep." + temporalHint);
}

// The harness's click calls onClick directly and skips JUCE's enabled check, so the handlers are
// also tested behind buttons a user could not press: Apply Match without profiles and Undo Match
// with nothing to restore.
TEST_F (MatchPanelTest, ApplyAndUndoReportTheirOutcome)
{
    // Without both profiles the apply fails with the engine's reason.
    click (Access::apply (*panel));
    EXPECT_EQ (statusLine(), "Ref: empty  |  Target: empty  |  Learn both reference and target first.");

    learnReadyProfiles();
    const auto before = notifications.count;

    click (Access::apply (*panel));
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Match applied. Bands are editable." + temporalHint);
    EXPECT_EQ (notifications.count, before + 1) << "the processor's apply tells the host; the panel adds nothing";
    EXPECT_EQ (enabledButtons()[4], true) << "Undo Match";

    click (Access::undo (*panel));
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Previous EQ bands restored." + temporalHint);
    EXPECT_FALSE (Access::undo (*panel).isEnabled());
    EXPECT_EQ (notifications.count, before + 1) << "undo is not reported";

    // Nothing left to undo: the text stays.
    click (Access::undo (*panel));
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Previous EQ bands restored." + temporalHint);

    // Applying still succeeds under bypass, but the line must then name the bypass, because the
    // correction cannot be heard.
    TestSignals::setParameter (processor, ParamIds::bypass, 1.0f);
    click (Access::apply (*panel));
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Match applied. Turn off Bypass to hear the correction." + temporalHint);
}

TEST_F (MatchPanelTest, ApplyCountsTheDynamicBands)
{
    // Nine blocks are about 3.3 s, enough for temporal statistics. The reference is steady noise
    // as quiet as the noise under the target's tone, so the tone is the excess to be cut, and its
    // quarter-second switching makes that band intermittent.
    learnReference (9, noise (0.05f, 3));
    learnTarget (9, intermittentTone (854.0));
    ASSERT_FALSE (status().targetLacksTemporal);

    click (Access::apply (*panel));

    const auto active = processor.getActiveBandIndices();
    // The number is counted from the processor's bands, so the test does not depend on how many
    // bells the fit makes dynamic. It must not be zero, since the expected text would then have no
    // count.
    const auto dynamic = std::count_if (active.begin(), active.end(), [this] (int band)
                                        { return processor.getBandParams (band).dynamicEnabled; });
    ASSERT_GT (dynamic, 0) << "the burst should make a cutting bell dynamic";
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Match applied (" + juce::String ((int) dynamic) + " dynamic). Bands are editable.");

    // With bypass on the hint replaces the count.
    TestSignals::setParameter (processor, ParamIds::bypass, 1.0f);
    click (Access::apply (*panel));
    EXPECT_EQ (statusLine(), "Ref: ready  |  Target: ready  |  Match applied. Turn off Bypass to hear the correction.");
}

TEST_F (MatchPanelTest, OptionChangesReachTheEngineAndTheHost)
{
    refresh();
    // sendNotificationSync runs the change handler before setValue returns, so the engine can be
    // read straight away. 1.25 lies on the slider's grid, 0.15 + 22 * 0.05, and is not snapped
    // elsewhere. The other two options must keep their defaults.
    Access::sliders (*panel)[1]->setValue (1.25, juce::sendNotificationSync);

    const auto settings = engine().getSettings();
    EXPECT_FLOAT_EQ (settings.amount, 100.0f);
    EXPECT_FLOAT_EQ (settings.smoothing, 1.25f);
    EXPECT_FLOAT_EQ (settings.limit, 9.0f);
    EXPECT_EQ (notifications.count, 1);

    const auto changed = "Ref: empty  |  Target: empty  |  Options changed. Press Apply Match to update the EQ bands.";
    refresh();
    refresh();
    EXPECT_EQ (statusLine(), changed) << "kept while the engine's message stays the same";

    Access::sliders (*panel)[2]->setValue (4.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine().getSettings().limit, 4.5f);
    EXPECT_EQ (notifications.count, 2);

    // A learning button clears the panel's own text.
    click (Access::learnReference (*panel));
    EXPECT_TRUE (statusLine().startsWith ("Learning reference input..."));
    click (Access::stop (*panel));
    EXPECT_EQ (statusLine(), "Ref: empty  |  Target: empty  |  Too little audio: play at least 1 second. Previous profile kept.");
}

// A refresh during a drag must not pull the slider from under the mouse, even when the engine's
// value has changed meanwhile. The press goes through a real window peer so that JUCE itself marks
// the slider as held.
TEST_F (MatchPanelTest, HeldSliderIsNotMovedByTheRefresh)
{
    OffscreenWindow window;
    window.setBounds (0, 0, 1122, 82);
    window.addAndMakeVisible (*panel);
    panel->setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    auto& amount = *Access::sliders (*panel)[0];
    auto& smoothing = *Access::sliders (*panel)[1];
    // The panel fills the window, so its coordinates serve for the peer too. At this width the
    // slider spans x 80 to 372 with its centre at 226; the press lands at 166, clear of the text
    // box on the right and left of the thumb, which stands at 100 %.
    const auto press = amount.getBounds().toFloat().getCentre().translated (-60.0f, 0.0f);

    auto mouse = [&] (juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, press, buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    mouse (juce::ModifierKeys());
    mouse (juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (amount.isMouseButtonDown());
    const auto held = amount.getValue();
    EXPECT_LT (held, 100.0) << "the press moved the slider";
    EXPECT_FLOAT_EQ (engine().getSettings().amount, (float) held);

    // Changes the engine without the panel. 150 is out of range and ends as 100, which differs
    // from the held value: had the release written the held value back, the last check would fail.
    engine().setSettings ({ 150.0f, 1.5f, 9.0f });
    refresh();
    EXPECT_EQ (amount.getValue(), held);
    EXPECT_DOUBLE_EQ (smoothing.getValue(), 1.5) << "sliders not held follow at once";

    mouse (juce::ModifierKeys());
    ASSERT_FALSE (amount.isMouseButtonDown());
    refresh();
    EXPECT_DOUBLE_EQ (amount.getValue(), 100.0) << "the engine's sanitised value";

    // The harness owns the panel and deletes it after this window is gone, so it is detached here
    // first.
    window.removeFromDesktop();
    window.removeChildComponent (panel.get());
}

TEST_F (MatchPanelTest, LayoutAtDesignAndInitialSizes)
{
    struct LayoutCase
    {
        int width, height;
        std::vector<int> buttonX, buttonWidth;
        int buttonHeight;
        int optionY, optionHeight;
        std::vector<int> labelX, sliderX, sliderWidth;
        juce::Rectangle<int> status;
    };

    // Widths and heights scale while the gaps stay fixed. Buttons start at x 8 with 4 between them
    // (8 + 185 + 4 = 197), and the options begin 3 below the buttons (3 + 26 + 3 = 32) with the
    // status directly under them (32 + 25 = 57). Labels keep 70 pixels. At 1027 the space for the
    // sliders does not divide evenly, and the last one takes the odd pixel: 261 against 260.
    const LayoutCase cases[] = {
        { 1122, 82, { 8, 197, 363, 507, 673, 828, 972 }, { 185, 162, 140, 162, 151, 140, 140 }, 26, 32, 25, { 6, 376, 746 }, { 80, 450, 820 }, { 292, 292, 292 }, { 6, 57, 1110, 22 } },
        { 1027, 75, { 8, 181, 333, 465, 617, 759, 891 }, { 169, 148, 128, 148, 138, 128, 128 }, 24, 30, 22, { 6, 344, 682 }, { 80, 418, 756 }, { 260, 260, 261 }, { 6, 52, 1015, 20 } },
    };

    for (const auto& expected : cases)
    {
        panel->setSize (expected.width, expected.height);
        const auto buttons = Access::buttons (*panel);

        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (expected.buttonX[i], 3, expected.buttonWidth[i], expected.buttonHeight))
                << buttons[i]->getName() << " at " << expected.width;

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (Access::labels (*panel)[i]->getBounds(), juce::Rectangle<int> (expected.labelX[i], expected.optionY, 70, expected.optionHeight));
            EXPECT_EQ (Access::sliders (*panel)[i]->getBounds(),
                       juce::Rectangle<int> (expected.sliderX[i], expected.optionY, expected.sliderWidth[i], expected.optionHeight));
        }

        EXPECT_EQ (Access::status (*panel).getBounds(), expected.status);
    }

    // The margins take 6 pixels at each side and 3 at top and bottom, so 12 x 6 leaves nothing,
    // and the smaller sizes would give negative extents unless these are clamped.
    for (auto [width, height] : { std::pair<int, int> { 12, 6 }, { 5, 2 }, { 0, 0 } })
    {
        panel->setSize (width, height);

        for (auto* child : panel->getChildren())
            EXPECT_TRUE (child->getBounds().isEmpty()) << width << " x " << height;

        EXPECT_EQ (Access::buttons (*panel)[0]->getPosition(), juce::Point<int> (8, 3));
    }
}

TEST_F (MatchPanelTest, PaintsPanelFillAndAccentOutline)
{
    panel->setSize (200, 60);
    // The image starts fully transparent, so a pixel the panel leaves unpainted shows by its alpha
    // of 0. Calling paint alone leaves out the children, which could cover the probed pixels.
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    panel->paint (g);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (100, 30), BrevantColours::panel);

    // The outline is the accent at a quarter opacity over the fill.
    const auto edge = image.getPixelAt (100, 0);
    const auto expected = BrevantColours::panel.overlaidWith (BrevantColours::accent.withAlpha ((juce::uint8) 0x40));
    EXPECT_NEAR (edge.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (edge.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (edge.getBlue(), expected.getBlue(), 2);
}
