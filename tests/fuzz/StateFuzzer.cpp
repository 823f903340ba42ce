#include "engine/BrevantAudioProcessor.h"

// Arbitrary bytes as a stored plug-in state: the restore must never crash, leak or trip a
// sanitizer, and whatever it accepted must save again.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static BrevantAudioProcessor processor;

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
