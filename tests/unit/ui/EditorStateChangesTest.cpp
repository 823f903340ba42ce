/*
 * Changes the processor behind an editor that is already open, by a match, its undo, a restored
 * state or a band removed in mid-drag, and checks that one tick of the timers is enough for the
 * editor to follow. The fixture prepares two bands and then opens the editor. The shared check
 * ticks the timers by hand and compares the tabs, the band editor and the EQ curve with the
 * processor, taking a newly made analyser as the reference for the curve.
 */
#include "EditorTestSupport.h"
#include "GestureRecorder.h"
#include "MatchLearningDriver.h"
#include "MatchPanelTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using Access = SpectrumAnalyzerTestAccess;

// The processor's state changes under an open editor whose timers are all running; one period
// of each timer later the strip, the band editor and the spectrum all show the new state.
namespace
{
constexpr double sampleRate = 48000.0;

struct EditorStateChanges : public ::testing::Test
{
    // The bands and the selection are set before the editor opens, so it starts on them. Indices 3
    // and 20 leave gaps: band 20 sits on the second tab, so mixing up a tab's position with its
    // band number fails the checks.
    EditorStateChanges()
    {
        SpectrumTesting::prepare (processor, sampleRate);

        for (const auto band : { 3, 20 })
            SpectrumTesting::setBand (processor, band, 0, band == 3 ? 200.0f : 4000.0f, band == 3 ? 5.0f : -7.0f, 1.0f);

        processor.selectedBand = 20;
        editor = openEditor (processor);
        editor->setSize (1180, 715);
    }

    // A second view of the same processor, opened now: what the editor must show.
    void expectShowsTheProcessorsState()
    {
        EditorInternals::tickAllTimers (*editor);

        juce::StringArray expectedTabs, shownTabs;
        int toggledTab = -1;

        for (const auto band : processor.getActiveBandIndices())
            expectedTabs.add ("Band " + juce::String (band + 1));

        const auto tabs = EditorInternals::bandTabs (*editor);

        for (size_t i = 0; i < tabs.size(); ++i)
        {
            shownTabs.add (tabs[i]->getButtonText());

            if (tabs[i]->getToggleState())
                toggledTab = (int) i;
        }

        const auto selected = processor.selectedBand.load();
        EXPECT_EQ (shownTabs, expectedTabs);
        // A tab's text counts bands from one: "Band 21" gives 21 - 1 = 20. With no tab toggled the
        // result is -1, which must then be the selection too.
        EXPECT_EQ (toggledTab < 0 ? -1 : shownTabs[toggledTab].getTrailingIntValue() - 1, selected);
        EXPECT_EQ (EditorInternals::bandEditorShownBand (*editor), selected);

        auto& spectrum = EditorInternals::spectrum (*editor);
        SpectrumAnalyzer fresh { processor };
        // The curve is compared as a path in the component's own coordinates, so the reference
        // takes the same size before it is ticked.
        fresh.setSize (spectrum.getWidth(), spectrum.getHeight());
        SpectrumAnalyzerTestAccess::tick (fresh);
        EXPECT_TRUE (Access::eqCurvePath (spectrum) == Access::eqCurvePath (fresh)) << "the EQ curve of the bands now active";
    }

    // The target noise also passes through a second processor with a band of its own, so that the
    // two profiles differ by more than their noise. A failed ASSERT in here leaves only this
    // helper, not the test that called it.
    void learnProfiles()
    {
        using namespace MatchLearningDriver;
        PinkNoise referenceNoise (5), targetNoise (9);
        BrevantAudioProcessor colour;
        SpectrumTesting::prepare (colour, sampleRate);
        SpectrumTesting::setBand (colour, 0, 0, 1000.0f, 6.0f, 1.0f);

        ASSERT_TRUE (learn (
            processor.matchEQ, MatchEQ::LearnMode::reference, [&] (auto& b)
            { referenceNoise.fill (b); },
            throughProcessor (processor),
            1.5));
        ASSERT_TRUE (learn (
            processor.matchEQ, MatchEQ::LearnMode::target, [&] (auto& b)
            { targetNoise.fill (b); TestSignals::processInBlocks (colour, b, 512); },
            throughProcessor (processor),
            1.5));
    }

    // Declared before the editor, so it is destroyed after it.
    BrevantAudioProcessor processor;
    std::unique_ptr<BrevantAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorStateChanges, TheOpenEditorRunsAllItsTimers)
{
    EXPECT_TRUE (EditorInternals::allTimersRunning (*editor));
    expectShowsTheProcessorsState();
}

TEST_F (EditorStateChanges, ApplyAndUndoMatchShowAtTheNextTick)
{
    learnProfiles();
    // Stops the test if learning broke off, which the assertions inside the helper cannot do.
    ASSERT_TRUE (processor.matchEQ.getStatus().hasTarget);

    MatchPanelTestAccess::apply (EditorInternals::matchPanel (*editor)).onClick();
    ASSERT_EQ (processor.getNumActiveBands(), 16);
    expectShowsTheProcessorsState();

    MatchPanelTestAccess::undo (EditorInternals::matchPanel (*editor)).onClick();
    ASSERT_EQ (processor.getActiveBandIndices(), (std::vector<int> { 3, 20 }));
    expectShowsTheProcessorsState();
}

TEST_F (EditorStateChanges, ARestoredStateShowsAtTheNextTick)
{
    BrevantAudioProcessor other;

    // band % 5 gives 0, 2 and 2, and the next argument 300, 1000 and 4500.
    for (const auto band : { 0, 7, 42 })
        SpectrumTesting::setBand (other, band, band % 5, 300.0f + 100.0f * (float) band, 4.0f, 2.0f);

    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor.getActiveBandIndices(), (std::vector<int> { 0, 7, 42 }));
    expectShowsTheProcessorsState();
}

TEST_F (EditorStateChanges, ABandRemovedDuringANodeDragShowsAtTheNextTickAndTheDragStillEnds)
{
    auto& spectrum = EditorInternals::spectrum (*editor);
    const auto band = processor.getBandParams (3);
    const juce::Point<float> node { spectrum.frequencyToX (band.frequency), spectrum.gainToY (band.gain) };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    GestureRecorder recorder (processor);

    spectrum.mouseDown (makeMouseEvent (spectrum, node, left));
    spectrum.mouseDrag (makeMouseEvent (spectrum, node.translated (20.0f, 5.0f), left));
    ASSERT_EQ (processor.selectedBand.load(), 3);

    // The button is still held here: the drag and release that follow reach a spectrum whose
    // dragged band is gone.
    processor.removeBand (3);
    expectShowsTheProcessorsState();

    spectrum.mouseDrag (makeMouseEvent (spectrum, node.translated (40.0f, 10.0f), left));
    spectrum.mouseUp (makeMouseEvent (spectrum, node.translated (40.0f, 10.0f), {}));
    expectShowsTheProcessorsState();

    // The drag never brings the band back, and the host sees both of its gestures end.
    EXPECT_EQ (processor.getActiveBandIndices(), std::vector<int> { 20 });
    // Each gesture must end on the parameter it began on, so the removal of band 3 may not send
    // the end to band 0.
    EXPECT_EQ (recorder.events.indexOf ("end frequency0"), -1);
    EXPECT_EQ (recorder.events[recorder.events.size() - 2], "end frequency3");
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "end gain3");
}
