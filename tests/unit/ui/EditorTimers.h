#pragma once

#include "SpectrumTestAccess.h"
#include "ui/BrevantAudioProcessorEditor.h"

#include <array>

// The editor's four refresh timers: its own (the band strip), the band editor's, the spectrum's
// and the Match EQ panel's. Tests run them by hand, so that nothing depends on when real time
// would fire them.
namespace EditorTimers
{
inline std::array<juce::Timer*, 4> of (BrevantAudioProcessorEditor& editor)
{
    return { &editor, &editor.bandEditor, &SpectrumAnalyzerTestAccess::timer (editor.spectrumAnalyzer), &editor.matchPanel };
}

// Draining the message queue (a button's click, a text editor's Return) then never runs a refresh.
inline void hold (BrevantAudioProcessorEditor& editor)
{
    for (auto* timer : of (editor))
        timer->stopTimer();
}

inline bool allRunning (BrevantAudioProcessorEditor& editor)
{
    for (auto* timer : of (editor))
        if (! timer->isTimerRunning())
            return false;

    return true;
}

// One period of every timer, as if each had fired once.
inline void tickAll (BrevantAudioProcessorEditor& editor)
{
    for (auto* timer : of (editor))
        timer->timerCallback();
}
} // namespace EditorTimers
