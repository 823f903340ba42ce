#include "MatchEQTestAccess.h"

#include <gtest/gtest.h>

namespace
{
AnalysisBlock noiseBlock (juce::Random& random, juce::uint64 passId, double sampleRate, int numChannels)
{
    AnalysisBlock block;
    block.passId = passId;
    block.sampleRate = sampleRate;
    block.numChannels = numChannels;

    for (int i = 0; i < analysisBlockSize; ++i)
    {
        block.samples[0][i] = 0.5f * random.nextFloat() - 0.25f;
        block.samples[1][i] = numChannels == 1 ? block.samples[0][i] : 0.5f * random.nextFloat() - 0.25f;
    }

    return block;
}

class MatchTemporalTest : public ::testing::Test
{
protected:
    MatchTemporalTest() { engine.stopThread (-1); }

    void analyseNoise (double sampleRate)
    {
        MatchEQTestAccess::analyse (engine, noiseBlock (random, MatchEQTestAccess::activePassId (engine), sampleRate, 2));
    }

    MatchEQ engine;
    juce::Random random { 11 };
};
} // namespace

TEST_F (MatchTemporalTest, BandsBelow045OfTheRateAreEnabled)
{
    for (const auto& [rate, enabled] : { std::pair { 48000.0, 48 }, { 44100.0, 47 }, { 8000.0, 36 } })
    {
        MatchEQTestAccess::prepareTemporal (engine, rate);
        EXPECT_EQ (MatchEQTestAccess::enabledTemporalBands (engine), enabled) << rate << " Hz";
    }
}

TEST_F (MatchTemporalTest, MonoBlockFeedsBothStagesAlike)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        MatchEQTestAccess::prepareTemporal (engine, 44100.0);
        MatchEQTestAccess::runTemporal (engine, noiseBlock (random, 1, 44100.0, channels));

        for (int i = 0; i < 47; ++i)
        {
            const auto band = MatchEQTestAccess::temporalBand (engine, i);
            EXPECT_GT (band.powerLeft, 0.0f);

            if (channels == 1)
                EXPECT_EQ (band.powerLeft, band.powerRight) << "band " << i;
            else
                EXPECT_NE (band.powerLeft, band.powerRight) << "band " << i;
        }
    }
}

TEST_F (MatchTemporalTest, FramesStartAfterTheWarmUpAndRestartWithTheRate)
{
    // Steady noise gives every enabled band a level in every frame; the first frame comes 64
    // samples after a warm-up of 0.1 s, then one every 64 samples across blocks.
    engine.startLearning (MatchEQ::LearnMode::target);

    analyseNoise (48000.0);
    EXPECT_EQ (MatchEQTestAccess::frameCount (engine, 0), std::floor ((16384 - 4800) / 64.0));
    EXPECT_EQ (MatchEQTestAccess::frameCount (engine, 47), std::floor ((16384 - 4800) / 64.0));

    analyseNoise (48000.0);
    EXPECT_EQ (MatchEQTestAccess::frameCount (engine, 20), std::floor ((2 * 16384 - 4800) / 64.0));

    analyseNoise (44100.0);
    EXPECT_EQ (MatchEQTestAccess::frameCount (engine, 20), std::floor ((16384 - 4410) / 64.0));
    EXPECT_EQ (MatchEQTestAccess::frameCount (engine, 47), 0.0) << "20 kHz lies above 0.45 of 44100 Hz";
    EXPECT_EQ (MatchEQTestAccess::enabledTemporalBands (engine), 47);
}

TEST_F (MatchTemporalTest, ReferencePassLeavesTheBankAlone)
{
    engine.startLearning (MatchEQ::LearnMode::reference);

    for (int b = 0; b < 4; ++b)
        analyseNoise (44100.0);

    EXPECT_EQ (MatchEQTestAccess::frameCount (engine, 10), 0.0);
    engine.stopLearning();
    const auto reference = engine.getProfiles().first;
    EXPECT_TRUE (reference.valid);
    EXPECT_FALSE (reference.hasTemporal);
    EXPECT_EQ (reference.temporalSampleRate, 0.0);
}
