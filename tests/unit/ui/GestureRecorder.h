/*
 * Writes the processor's parameter callbacks down as short strings in the order they arrive, so a
 * test can compare a whole gesture with a list such as "begin gain0", "value gain0", "end gain0".
 * It listens from its construction to its destruction, so the processor must outlive it.
 */
#pragma once

#include "engine/BrevantAudioProcessor.h"

#include <ostream>

namespace juce
{
// Failed comparisons of recorded events show the events.
inline void PrintTo (const StringArray& strings, std::ostream* stream) { *stream << "{ " << strings.joinIntoString (", ") << " }"; }
} // namespace juce

// Records every change gesture and value the processor reports, as a host sees them.
struct GestureRecorder : public juce::AudioProcessorListener
{
    explicit GestureRecorder (BrevantAudioProcessor& p) :
        processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    juce::String idOf (int index) const
    {
        // A parameter of another type is recorded with an empty ID.
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        return parameter != nullptr ? parameter->paramID : juce::String();
    }

    // The value itself is left out, so the expected lists do not depend on exact numbers.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("value " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }

    BrevantAudioProcessor& processor;
    juce::StringArray events;
};
