#pragma once

#include "MatchEQTestAccess.h"

#include <gtest/gtest.h>

// Profiles for the stored-form tests: learnt from noise through the engine's own analysis,
// run on the calling thread so that the result is the same on every run.
namespace StoredProfileHelpers
{
constexpr double learnRate = 44100.0;

// Noise whose spectrum tilts with the seed, so that a reference and a target differ.
inline void learnNoise (MatchEQ& engine, int mode, int numBlocks, int seed)
{
    engine.startLearning (mode);

    auto block = std::make_unique<AnalysisBlock>();
    block->sampleRate = learnRate;
    block->numChannels = 2;
    block->passId = MatchEQTestAccess::activePassId (engine);

    juce::Random random (seed);
    const auto smoothing = 0.1f * (float) (seed % 7);
    float previous[2] {};

    for (int b = 0; b < numBlocks && engine.getStatus().mode != MatchEQ::LearnMode::idle; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < analysisBlockSize; ++i)
                block->samples[ch][i] = previous[ch] = smoothing * previous[ch] + (1.0f - smoothing) * (0.5f * random.nextFloat() - 0.25f);

        MatchEQTestAccess::analyse (engine, *block);
    }

    engine.stopLearning();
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
