#pragma once

#include "EditorTestAccess.h"
#include "SpectrumTestAccess.h"
#include "ui/BandStripButton.h"
#include "ui/BrevantAudioProcessorEditor.h"

#include <array>
#include <vector>

// The parts of an open editor that tests reach into, in one place: its children and its four
// refresh timers (its own for the band strip, the band editor's, the spectrum's and the Match
// EQ panel's). Tests run the timers by hand, so that nothing depends on when real time would
// fire them.
namespace EditorInternals
{
inline SpectrumAnalyzer& spectrum (BrevantAudioProcessorEditor& editor) { return BrevantEditorTestAccess::spectrumAnalyzer (editor); }
inline BandEditor& bandEditor (BrevantAudioProcessorEditor& editor) { return BrevantEditorTestAccess::bandEditor (editor); }
inline MatchEQPanel& matchPanel (BrevantAudioProcessorEditor& editor) { return BrevantEditorTestAccess::matchPanel (editor); }

// The band tabs as the strip shows them, left to right.
inline std::vector<BandStripButton*> bandTabs (BrevantAudioProcessorEditor& editor)
{
    std::vector<BandStripButton*> found;

    for (auto* child : BrevantEditorTestAccess::bandStripContent (editor).getChildren())
        if (auto* tab = dynamic_cast<BandStripButton*> (child))
            found.push_back (tab);

    return found;
}

// The band the band editor shows, read from its heading ("Band 4"): -1 when it shows none.
inline int bandEditorShownBand (BrevantAudioProcessorEditor& editor)
{
    for (auto* child : bandEditor (editor).getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("Band "))
            return label->getText().fromFirstOccurrenceOf ("Band ", false, false).getIntValue() - 1;

    return -1;
}

inline std::array<juce::Timer*, 4> timers (BrevantAudioProcessorEditor& editor)
{
    return { &editor, &bandEditor (editor), &SpectrumAnalyzerTestAccess::timer (spectrum (editor)), &matchPanel (editor) };
}

// Draining the message queue (a button's click, a text editor's Return) then never runs a refresh.
inline void holdTimers (BrevantAudioProcessorEditor& editor)
{
    for (auto* timer : timers (editor))
        timer->stopTimer();
}

inline bool allTimersRunning (BrevantAudioProcessorEditor& editor)
{
    for (auto* timer : timers (editor))
        if (! timer->isTimerRunning())
            return false;

    return true;
}

// One period of every timer, as if each had fired once.
inline void tickAllTimers (BrevantAudioProcessorEditor& editor)
{
    for (auto* timer : timers (editor))
        timer->timerCallback();
}
} // namespace EditorInternals
