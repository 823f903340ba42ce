#pragma once

#include "MatchEQTestAccess.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>

// Profiles for the stored-form tests: learnt from noise through the engine's own analysis,
// run on the calling thread so that the result is the same on every run.
namespace StoredProfileHelpers
{
constexpr double learnRate = 44100.0;

using Signal = std::function<float (int channel, int frame)>;

// Learns the signal, asked for channel by channel and frame by frame (0 to 16383) of each block,
// and keeps what was learnt.
inline void learnSignal (MatchEQ& engine, int mode, int numBlocks, const Signal& signal)
{
    engine.startLearning (mode);

    auto block = std::make_unique<AnalysisBlock>();
    block->sampleRate = learnRate;
    block->numChannels = 2;
    block->passId = MatchEQTestAccess::activePassId (engine);

    for (int b = 0; b < numBlocks && engine.getStatus().mode != MatchEQ::LearnMode::idle; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < analysisBlockSize; ++i)
                block->samples[ch][i] = signal (ch, i);

        MatchEQTestAccess::analyse (engine, *block);
    }

    engine.stopLearning();
}

// Noise whose spectrum tilts with the seed, so that a reference and a target differ.
inline void learnNoise (MatchEQ& engine, int mode, int numBlocks, int seed)
{
    auto random = std::make_shared<juce::Random> (seed);
    const auto smoothing = 0.1f * (float) (seed % 7);
    auto previous = std::make_shared<std::array<float, 2>>();

    learnSignal (engine, mode, numBlocks, [=] (int ch, int)
                 {
                     auto& last = (*previous)[(size_t) ch];
                     return last = smoothing * last + (1.0f - smoothing) * (0.5f * random->nextFloat() - 0.25f); });
}

// 12 seconds of target give temporal statistics; 2.6 seconds do not.
inline SpectralProfile learntProfile (int mode, bool withTemporal, int seed = 1)
{
    MatchEQ engine;
    learnNoise (engine, mode, withTemporal ? 33 : 7, seed);
    const auto profiles = engine.getProfiles();
    return mode == MatchEQ::LearnMode::reference ? profiles.first : profiles.second;
}

inline void expectSameDouble (double expected, double actual)
{
    EXPECT_NEAR (expected, actual, std::abs (expected) * 1.0e-15);
}

// Each double comes back within the precision of its written form, whole numbers exactly.
inline void expectSameProfile (const SpectralProfile& expected, const SpectralProfile& actual)
{
    ASSERT_EQ (expected.valid, actual.valid);
    ASSERT_EQ (expected.hasTemporal, actual.hasTemporal);
    expectSameDouble (expected.sampleRate, actual.sampleRate);
    expectSameDouble (expected.seconds, actual.seconds);

    for (int k = 0; k < numProfileBands; ++k)
        expectSameDouble (expected.levelDb[k], actual.levelDb[k]);

    expectSameDouble (expected.temporalSampleRate, actual.temporalSampleRate);
    expectSameDouble (expected.temporalSeconds, actual.temporalSeconds);

    for (int i = 0; i < numTemporalBands; ++i)
    {
        expectSameDouble (expected.temporalMean[i], actual.temporalMean[i]);
        expectSameDouble (expected.temporalDeviation[i], actual.temporalDeviation[i]);
        EXPECT_EQ (expected.temporalCount[i], actual.temporalCount[i]);
    }
}
} // namespace StoredProfileHelpers
