#include "engine/NonFinite.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

// The oversampler's look at a 512-frame stereo block after down-sampling, finite throughout
// as nearly every block is, so every sample is tested.
static void BM_NonFiniteCheckOfStereoBlock (benchmark::State& state)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        auto found = false;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            found = found || anyNonFinite (buffer.getReadPointer (ch), (size_t) buffer.getNumSamples());

        benchmark::DoNotOptimize (found);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_NonFiniteCheckOfStereoBlock);
