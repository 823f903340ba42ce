/*
 * Destroys a spectrum or a whole editor while a mouse button is still down and compares the events
 * recorded up to then, and again afterwards, with fixed lists. Each case presses, checks what was
 * reported while held, destroys the component without sending a mouse-up, and checks again. The
 * cases of a test share one processor, so each must leave band 0 unsoloed and its gestures closed
 * for the next.
 */
#include "EditorTestSupport.h"
#include "GestureRecorder.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using SpectrumTesting::setBand;

// Whatever is torn down in the middle of a gesture, the host sees it ended and the band
// unsoloed, in the order a mouse-up gives.
namespace
{
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

struct GestureTeardownTest : public ::testing::Test
{
    GestureTeardownTest()
    {
        SpectrumTesting::prepare (processor, 48000.0);
        setBand (processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    }

    // Grabs band 0's node, wherever the last case left it, with the given buttons and drags it once.
    void pressAndDrag (SpectrumAnalyzer& analyzer, juce::ModifierKeys mods) const
    {
        const auto band = processor.getBandParams (0);
        const juce::Point<float> node { analyzer.frequencyToX (band.frequency), analyzer.gainToY (band.gain) };
        analyzer.mouseDown (makeMouseEvent (analyzer, node, mods));
        // Moves 30 px right and 10 px up, so that a node drag changes both frequency and gain.
        analyzer.mouseDrag (makeMouseEvent (analyzer, node.translated (30.0f, -10.0f), mods));
    }

    BrevantAudioProcessor processor;
};

// Frequency and gain each open a gesture of their own, and both stay open while the button is
// held.
const juce::StringArray nodeDrag { "begin frequency0", "value frequency0", "begin gain0", "value gain0" };
const juce::StringArray nodeDragReleased { "begin frequency0", "value frequency0", "begin gain0", "value gain0", "end frequency0", "end gain0" };
// The right button solos the band first. Switching solo is a complete gesture in itself, so only
// the gain gesture is open while the button is held.
const juce::StringArray gainDrag { "begin solo0", "value solo0", "end solo0", "begin gain0", "value gain0" };
// The solo is taken back before the gain gesture ends.
const juce::StringArray gainDragReleased { "begin solo0", "value solo0", "end solo0", "begin gain0", "value gain0", "begin solo0", "value solo0", "end solo0", "end gain0" };
} // namespace

TEST_F (GestureTeardownTest, DestroyingTheSpectrumEndsItsDrags)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        juce::StringArray whileHeld, afterTeardown;
    };

    const Case cases[] = { { "node drag", left, nodeDrag, nodeDragReleased }, { "right-button gain drag", right, gainDrag, gainDragReleased } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureRecorder recorder (processor);
        auto analyzer = std::make_unique<SpectrumAnalyzer> (processor);
        analyzer->setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);
        pressAndDrag (*analyzer, c.mods);
        EXPECT_EQ (recorder.events, c.whileHeld);

        // Runs the destructor with the drag still open.
        analyzer.reset();
        EXPECT_EQ (recorder.events, c.afterTeardown);
        EXPECT_FALSE (processor.isBandSoloed (0));
    }
}

TEST_F (GestureTeardownTest, ClosingTheEditorEndsEveryOpenGesture)
{
    struct Case
    {
        const char* name;
        std::function<void (BrevantAudioProcessorEditor&)> press;
        juce::StringArray whileHeld, afterTeardown;
    };

    const Case cases[] = {
        { "node drag", [this] (BrevantAudioProcessorEditor& editor)
          { pressAndDrag (EditorInternals::spectrum (editor), left); },
          nodeDrag,
          nodeDragReleased },
        { "right-button gain drag", [this] (BrevantAudioProcessorEditor& editor)
          { pressAndDrag (EditorInternals::spectrum (editor), right); },
          gainDrag,
          gainDragReleased },
        { "momentary solo on a band tab", [] (BrevantAudioProcessorEditor& editor)
          {
              // Band 0 is the band the fixture set up, so its tab comes first.
              auto* tab = EditorInternals::bandTabs (editor).at (0);
              tab->mouseDown (mouseEventAt (*tab, right));
          },
          { "begin solo0", "value solo0", "end solo0" },
          { "begin solo0", "value solo0", "end solo0", "begin solo0", "value solo0", "end solo0" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        // Attached after the editor has opened, so nothing reported during the opening gets into
        // the list.
        GestureRecorder recorder (processor);
        c.press (*editor);
        EXPECT_EQ (recorder.events, c.whileHeld);
        // The expected list doubles as the expected solo state: false for the node drag, true for
        // the other two cases.
        EXPECT_TRUE (processor.isBandSoloed (0) == c.whileHeld.contains ("begin solo0"));

        editor.reset();
        EXPECT_EQ (recorder.events, c.afterTeardown);
        EXPECT_FALSE (processor.isBandSoloed (0));
    }
}
