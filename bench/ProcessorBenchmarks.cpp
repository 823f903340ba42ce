/*
 * Times processBlock on a processor left at its initial parameters, fed with repeatable stereo
 * noise, as a baseline for the cost per frame.
 */
#include "engine/BrevantAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
}
} // namespace

// ns per stereo frame: the reported time divided by the frame count.
static void BM_ProcessBlockAllBandsInactive (benchmark::State& state)
{
    BrevantAudioProcessor processor;
    processor.prepareToPlay (benchSampleRate, benchBlockSize);
    juce::AudioBuffer<float> source (2, benchBlockSize), buffer (2, benchBlockSize);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Restores the input that processBlock overwrote. The copy is inside the timed loop, so
        // the reported figure includes it; passing true reuses the existing allocation.
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // One item is a stereo frame, so a block counts as 512 items, not 1024.
    state.SetItemsProcessed (state.iterations() * benchBlockSize);
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * benchBlockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessBlockAllBandsInactive);
