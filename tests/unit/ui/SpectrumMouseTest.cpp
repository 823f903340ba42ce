/*
 * Drives the analyzer's mouse handlers directly with made-up events and checks the effect on the
 * processor. A press looks for a band node near the pointer and selects it, a drag then writes
 * that band's parameters, and the release closes whatever was opened. The outcome is read from the
 * band parameters, from selectedBand and from the list of parameter gestures noted by
 * GestureRecorder. The order of that list matters, because hosts rely on a begin and end around
 * the values of one movement. Double clicks and the wheel act without a preceding press.
 */
#include "GestureRecorder.h"
#include "MouseEvents.h"
#include "SpectrumTestAccess.h"

#include <gtest/gtest.h>

using SpectrumTesting::setBand;

namespace
{
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// The size must be set before a position is computed, since the conversions between pixels and
// values depend on the plot area.
struct SpectrumMouseTest : public ::testing::Test
{
    SpectrumMouseTest()
    {
        SpectrumTesting::prepare (processor, 48000.0);
        analyzer.setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods = left, int clicks = 1) const
    {
        // The event needs a non-const component, while this helper is const. The cast is allowed
        // because the analyzer member itself is not const.
        return makeMouseEvent (const_cast<SpectrumAnalyzer&> (analyzer), position, mods, clicks);
    }

    // Computed from the band's present values and the present display range, so a position taken
    // before either changes no longer points at the node.
    juce::Point<float> nodeOf (int band) const
    {
        const auto params = processor.getBandParams (band);
        return { analyzer.frequencyToX (params.frequency), analyzer.gainToY (params.gain) };
    }

    void wheel (juce::Point<float> position, float deltaY)
    {
        // The braces zero the other fields, so the vertical movement is the sole input.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        analyzer.mouseWheelMove (event (position), details);
    }

    // Declared first because the analyzer refers to it and must be destroyed before it.
    BrevantAudioProcessor processor;
    SpectrumAnalyzer analyzer { processor };
};
} // namespace

TEST_F (SpectrumMouseTest, CoincidentNodesGrabTheLowerBandAndTwelvePixelsMiss)
{
    // Two bands with equal frequency and gain share one node position; the lower index has to win.
    setBand (processor, 3, 0, 1000.0f, 0.0f, 1.0f);
    setBand (processor, 5, 0, 1000.0f, 0.0f, 1.0f);
    const auto node = nodeOf (3);

    // The grab radius excludes its edge: 11.5 pixels away still hits, exactly 12 does not.
    const std::pair<float, int> cases[] = { { 0.0f, 3 }, { 11.5f, 3 }, { 12.0f, -1 }, { 30.0f, -1 } };

    for (const auto& [offset, expected] : cases)
        EXPECT_EQ (analyzer.findBandAt (node.x, node.y + offset), expected) << offset;

    // Selecting the other band first makes both outcomes visible: 5 must survive the miss, and
    // must give way to 3 on the hit.
    processor.selectedBand.store (5);
    GestureRecorder recorder (processor);
    analyzer.mouseDown (event (node.translated (0.0f, 12.0f)));
    analyzer.mouseDrag (event (node.translated (40.0f, -20.0f)));
    analyzer.mouseUp (event (node.translated (40.0f, -20.0f)));
    EXPECT_EQ (processor.selectedBand.load(), 5) << "a miss leaves the selection";
    EXPECT_TRUE (recorder.events.isEmpty()) << "and a later drag does nothing";

    analyzer.mouseDown (event (node));
    EXPECT_EQ (processor.selectedBand.load(), 3);
}

TEST_F (SpectrumMouseTest, LeftDragMovesFrequencyThenGainInOneOpenGestureEach)
{
    setBand (processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    // With a range of 6 dB the drag above the plot has a limit that differs from the band's own
    // gain limits.
    analyzer.setDisplayRange (6.0f);
    const auto plot = analyzer.getPlotArea();
    GestureRecorder recorder (processor);

    analyzer.mouseDown (event (nodeOf (0)));
    // Away from the node in both directions, so that one drag has to write both parameters.
    const auto first = juce::Point<float> (analyzer.frequencyToX (300.0f), analyzer.gainToY (-2.0f));
    analyzer.mouseDrag (event (first));
    EXPECT_NEAR (processor.getBandParams (0).frequency, 300.0f, 0.5f);
    EXPECT_NEAR (processor.getBandParams (0).gain, -2.0f, 0.02f);

    // Past the plot: the frequency stays at 20 Hz and the gain within the display range.
    analyzer.mouseDrag (event ({ plot.getX() - 20.0f, plot.getY() - 50.0f }));
    EXPECT_FLOAT_EQ (processor.getBandParams (0).frequency, 20.0f);
    EXPECT_NEAR (processor.getBandParams (0).gain, 6.0f, 0.01f);

    // The begins appear with the first drag and are not repeated by the second, which adds just
    // two values. Both gestures are still open while the button is held.
    const juce::StringArray whileHeld { "begin frequency0", "value frequency0", "begin gain0", "value gain0", "value frequency0", "value gain0" };
    EXPECT_EQ (recorder.events, whileHeld);

    // The release is at the last drag position and adds no values; it ends the gestures in the
    // order they were opened.
    analyzer.mouseUp (event ({ plot.getX() - 20.0f, plot.getY() - 50.0f }));
    auto afterRelease = whileHeld;
    afterRelease.addArray (juce::StringArray { "end frequency0", "end gain0" });
    EXPECT_EQ (recorder.events, afterRelease);
    EXPECT_EQ (processor.selectedBand.load(), 0);
}

TEST_F (SpectrumMouseTest, RightDragMovesGainOnlyAndSolosWhileHeld)
{
    setBand (processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    processor.setParameterValue (soloParamId (0), 1.0f); // soloed before: the release still unsolos

    GestureRecorder recorder (processor);
    analyzer.mouseDown (event (nodeOf (0), right));
    EXPECT_TRUE (processor.isBandSoloed (0));
    // The pointer moves sideways as well, to 5000 Hz, to show that a right drag ignores the
    // horizontal part.
    analyzer.mouseDrag (event ({ analyzer.frequencyToX (5000.0f), analyzer.gainToY (9.0f) }, right));
    EXPECT_FLOAT_EQ (processor.getBandParams (0).frequency, 1000.0f);
    EXPECT_NEAR (processor.getBandParams (0).gain, 9.0f, 0.02f);
    // Released at the origin, far from the node: the release must not move the gain, whatever its
    // position.
    analyzer.mouseUp (event ({}, right));
    EXPECT_FALSE (processor.isBandSoloed (0));

    // Solo is a complete gesture of its own at the press and again at the release. The gain
    // gesture spans the drag and ends after the solo is taken back.
    const juce::StringArray expected { "begin solo0", "value solo0", "end solo0", "begin gain0", "value gain0", "begin solo0", "value solo0", "end solo0", "end gain0" };
    EXPECT_EQ (recorder.events, expected);
}

TEST_F (SpectrumMouseTest, CtrlLeftDragSolosAndMovesBoth)
{
    setBand (processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    analyzer.mouseDown (event (nodeOf (0), ctrlLeft));
    EXPECT_TRUE (processor.isBandSoloed (0));
    // Unlike a right drag, this one must move the frequency too while the band is soloed.
    analyzer.mouseDrag (event ({ analyzer.frequencyToX (4000.0f), analyzer.gainToY (-5.0f) }, ctrlLeft));
    EXPECT_NEAR (processor.getBandParams (0).frequency, 4000.0f, 4.0f);
    EXPECT_NEAR (processor.getBandParams (0).gain, -5.0f, 0.02f);
    analyzer.mouseUp (event ({}, ctrlLeft));
    EXPECT_FALSE (processor.isBandSoloed (0));
}

TEST_F (SpectrumMouseTest, PressAndReleaseWithoutMovingSelectsButOpensNoGesture)
{
    setBand (processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (processor, 1, 0, 5000.0f, 3.0f, 1.0f);
    // Another band is selected beforehand, so the press has a selection to change.
    processor.selectedBand.store (0);

    GestureRecorder recorder (processor);
    analyzer.mouseDown (event (nodeOf (1)));
    analyzer.mouseUp (event (nodeOf (1)));
    EXPECT_EQ (processor.selectedBand.load(), 1);
    // Gestures open with the first drag rather than the press, so a plain click gives the host
    // nothing to record.
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (SpectrumMouseTest, DoubleClickAddsInsideThePlotAndRemovesOnANode)
{
    const auto plot = analyzer.getPlotArea();
    const auto x = analyzer.frequencyToX (1000.0f);

    // Five pixels below the top edge is still inside the plot. The new band takes the first slot,
    // 0, and becomes the selected one.
    analyzer.mouseDoubleClick (event ({ x, plot.getY() + 5.0f }, left, 2));
    ASSERT_EQ (processor.getActiveBandIndices(), std::vector<int> { 0 });
    EXPECT_NEAR (processor.getBandParams (0).frequency, 1000.0f, 1.0f);
    EXPECT_EQ (processor.selectedBand.load(), 0);

    // The margins around the plot add nothing.
    for (const auto outside : { juce::Point<float> (plot.getX() - 1.0f, plot.getCentreY()), juce::Point<float> (x, plot.getBottom()), juce::Point<float> (plot.getRight(), plot.getCentreY()) })
        analyzer.mouseDoubleClick (event (outside, left, 2));

    // A point exactly on the right or bottom edge counts as outside, since a JUCE rectangle does
    // not contain those edges.
    EXPECT_EQ (processor.getNumActiveBands(), 1);

    analyzer.mouseDoubleClick (event (nodeOf (0), left, 2));
    EXPECT_EQ (processor.getNumActiveBands(), 0);
}

TEST_F (SpectrumMouseTest, WheelChangesQInOneCompleteGesture)
{
    setBand (processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (processor, 1, 0, 5000.0f, 0.0f, 2.0f);
    processor.selectedBand.store (1);

    GestureRecorder recorder (processor);
    // Band 1 is selected, yet the band under the pointer takes the wheel. Q is multiplied by exp
    // (2 * deltaY): 1 * exp (0.2) is about 1.22.
    wheel (nodeOf (0), 0.1f);
    EXPECT_NEAR (processor.getBandParams (0).q, std::exp (0.2f), 0.01f);
    EXPECT_EQ (recorder.events, (juce::StringArray { "begin q0", "value q0", "end q0" }));

    // Over free space the selected band takes it; wheel down widens.
    wheel ({ analyzer.frequencyToX (100.0f), analyzer.gainToY (-20.0f) }, -0.1f);
    // The same factor downwards: 2 * exp (-0.2) is about 1.64.
    EXPECT_NEAR (processor.getBandParams (1).q, 2.0f * std::exp (-0.2f), 0.01f);

    processor.setParameterValue (qParamId (1), 18.0f);
    // The factor exp (1) would raise 18 to about 49, so Q has to stay at its upper limit.
    wheel (nodeOf (1), 0.5f);
    EXPECT_FLOAT_EQ (processor.getBandParams (1).q, 18.0f);

    // No band under the pointer and none selected, or no vertical movement: nothing happens.
    recorder.events.clear();
    // Over a node but without vertical movement, so not even an empty gesture may appear.
    wheel (nodeOf (0), 0.0f);
    // -1 stands for no selection, which leaves the wheel over free space without a band to change.
    processor.selectedBand.store (-1);
    wheel ({ analyzer.frequencyToX (100.0f), analyzer.gainToY (-20.0f) }, 0.3f);
    EXPECT_TRUE (recorder.events.isEmpty());
}
