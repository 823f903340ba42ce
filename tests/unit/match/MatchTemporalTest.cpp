#include "MatchEQTestAccess.h"
#include "MatchLearningDriver.h"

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

namespace
{
// A target of ten blocks of pink noise at 48 kHz; the odd blocks can be quieter and the even
// ones can carry a tone, so the programme alternates every 16384 samples.
struct Programme
{
    double toneFrequency = 1000.0;
    float toneAmplitude = 0.0f;
    float quietGain = 1.0f;
};

constexpr double programmeRate = 48000.0;
constexpr int programmeBlocks = 10;

// Frames come every 64 samples after 4800 samples of warm-up: 181 in the first block, 256 in
// each later one. The five odd blocks hold the quiet (or tone-free) frames.
constexpr double programmeFrames = 181 + 9 * 256;
constexpr double quietFrames = 5 * 256;
constexpr double loudFrames = programmeFrames - quietFrames;
constexpr int falls = 5;
constexpr int rises = 4;

// The 3 ms power envelope, in frames.
constexpr double envelopeFrames = 0.003 * programmeRate / 64.0;

SpectralProfile learnProgramme (const Programme& programme)
{
    MatchEQ engine;
    engine.stopThread (-1);
    engine.startLearning (MatchEQ::LearnMode::target);
    MatchLearningDriver::PinkNoise noise (29);
    juce::AudioBuffer<float> buffer (1, analysisBlockSize);

    for (int b = 0; b < programmeBlocks; ++b)
    {
        AnalysisBlock block;
        block.passId = MatchEQTestAccess::activePassId (engine);
        block.sampleRate = programmeRate;
        block.numChannels = 1;
        noise.fill (buffer);

        for (int i = 0; i < analysisBlockSize; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * programme.toneFrequency * (b * analysisBlockSize + i) / programmeRate;
            const auto x = buffer.getSample (0, i);
            block.samples[0][i] = b % 2 == 0 ? x + programme.toneAmplitude * (float) std::sin (phase) : x * programme.quietGain;
        }

        MatchEQTestAccess::analyse (engine, block);
    }

    engine.stopLearning();
    const auto target = engine.getProfiles().second;
    EXPECT_TRUE (target.hasTemporal);
    EXPECT_EQ (target.temporalCount[20], programmeFrames);
    return target;
}

// After a band's power steps from p0 to p1, its level misses the new one by
// 10·log10 (1 + (p0/p1 - 1)·e^(-t/τ)) dB; this is the area under that, in dB times τ.
double settlingAreaDb (double fromOverTo)
{
    constexpr int steps = 40000;
    constexpr double dx = 40.0 / steps;
    auto area = 0.0;

    for (int n = 0; n < steps; ++n)
        area += 10.0 * std::log10 (1.0 + (fromOverTo - 1.0) * std::exp (-(n + 0.5) * dx)) * dx;

    return area;
}

// Power gain of a temporal band (band pass of Q 1.1, bilinear-warped) at a frequency,
// relative to its centre.
double temporalBandPowerGain (int band, double frequency)
{
    const auto warp = [] (double f)
    { return std::tan (juce::MathConstants<double>::pi * f / programmeRate); };
    const auto ratio = warp (frequency) / warp (MatchEQ::temporalBandFrequency (band));
    return 1.0 / (1.0 + 1.1 * 1.1 * std::pow (ratio - 1.0 / ratio, 2.0));
}
} // namespace

TEST (MatchTemporalStatistics, AWholeSignalSwingingLoudAndQuietAddsNoDeviation)
{
    const auto steady = learnProgramme ({});
    const auto swinging = learnProgramme ({ 1000.0, 0.0f, 0.1f });

    // Every band drops 20 dB in the quiet frames, then lags a little behind each step with
    // the 3 ms envelope: a fall leaves it too loud for a while, a rise too quiet.
    const auto lag = (falls * settlingAreaDb (100.0) + rises * settlingAreaDb (0.01)) * envelopeFrames / programmeFrames;
    const auto expectedShift = -20.0 * quietFrames / programmeFrames + lag;
    EXPECT_NEAR (expectedShift, -10.09, 0.01);

    // Below about 300 Hz the band filters' own ringing adds to the lag.
    for (int i = 20; i < numTemporalBands; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (swinging.temporalMean[i] - steady.temporalMean[i], expectedShift, 0.05);
    }

    // The levels move together, so their distance from the frame's mean does not.
    for (int i = 10; i < numTemporalBands; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_GT (steady.temporalDeviation[i], 0.5) << "the noise's own ripple";
        EXPECT_NEAR (swinging.temporalDeviation[i], steady.temporalDeviation[i], 0.15);
    }
}

TEST (MatchTemporalStatistics, AToneSwitchedOnAndOffSwingsItsBandAgainstTheOthers)
{
    constexpr int toneBand = 27;
    const auto toneFrequency = MatchEQ::temporalBandFrequency (toneBand);
    const auto steady = learnProgramme ({ toneFrequency });

    // The tone is set 20 dB above its band's noise (the band pass gains 1.1 at its centre).
    const auto noisePower = std::pow (10.0, steady.temporalMean[toneBand] / 10.0);
    const auto toneAmplitude = std::sqrt (2.0 * 100.0 * noisePower) / 1.1;
    const auto switched = learnProgramme ({ toneFrequency, (float) toneAmplitude });

    // Pink noise gives every band the same power, so while the tone sounds band j rises by
    // 10·log10 (1 + 100·g_j) dB, g_j its power gain at the tone, and the frame's mean by the
    // average rise over the 48 bands.
    double rise[numTemporalBands];
    auto meanRise = 0.0;

    for (int j = 0; j < numTemporalBands; ++j)
    {
        rise[j] = 10.0 * std::log10 (1.0 + 100.0 * temporalBandPowerGain (j, toneFrequency));
        meanRise += rise[j] / numTemporalBands;
    }

    // A level that takes one value in a share p of the frames and one d dB away in the others
    // deviates by d·sqrt (p·(1 - p)); the noise's own ripple, drowned while the tone sounds,
    // adds to it in the other frames.
    const auto p = loudFrames / programmeFrames;
    const auto expectedDeviation = [&] (int band)
    {
        const auto swing = rise[band] - meanRise;
        const auto ripple = steady.temporalDeviation[band];
        return std::sqrt (p * (1.0 - p) * swing * swing + (1.0 - p) * ripple * ripple);
    };

    EXPECT_NEAR (meanRise, 7.3, 0.1);
    EXPECT_NEAR (switched.temporalDeviation[toneBand], expectedDeviation (toneBand), 0.3);
    EXPECT_NEAR (switched.temporalMean[toneBand], steady.temporalMean[toneBand] + p * rise[toneBand], 0.3);

    // The tone's band swings enough to turn dynamic in a fit; the others, from 1.5 octaves
    // away (and above 100 Hz, below which the 3 ms envelope ripples on its own), do not.
    EXPECT_GE (switched.temporalDeviation[toneBand], 5.0);

    for (int i = 11; i < numTemporalBands; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_LE (switched.temporalDeviation[i], switched.temporalDeviation[toneBand]);

        if (std::abs (i - toneBand) >= 7)
        {
            EXPECT_LT (switched.temporalDeviation[i], 4.0);
        }
    }
}
