/*
 * Feeds hand-made analysis blocks straight into a matching engine and compares the resulting bin
 * powers, band levels, profiles and status with values worked out independently. The engines that
 * analyse audio have their own thread stopped first, so a test decides exactly which blocks count
 * and in what order. A pass begins with startLearning, each block must carry the id of that pass
 * to be counted, and stopLearning or enough audio turns the sums into a profile. The last tests
 * need no audio and check the settings and the frequency scales.
 */
#include "MatchEQTestAccess.h"
#include "match/ProfileBandMapping.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
constexpr double rate = 44100.0;

using Signal = std::function<float (int frame)>;

AnalysisBlock makeBlock (const Signal& signal, juce::uint64 passId, double sampleRate, int numChannels, int firstFrame = 0)
{
    AnalysisBlock block;
    block.passId = passId;
    block.sampleRate = sampleRate;
    block.numChannels = numChannels;

    // The signal is called once per frame and the value goes to both channels, even for a mono
    // block. A second call would advance the noise generators and make the channels differ.
    for (int i = 0; i < analysisBlockSize; ++i)
        block.samples[0][i] = block.samples[1][i] = signal (firstFrame + i);

    return block;
}

// Uniform white noise of the given peak; its variance is peak^2 / 3.
Signal whiteNoise (float peak, int seed)
{
    // Held by shared pointer, so that copies of the returned function continue one random sequence
    // instead of each starting it again.
    auto random = std::make_shared<std::mt19937> ((unsigned int) seed);
    return [random, peak] (int)
    { return std::uniform_real_distribution<float> (-peak, peak) (*random); };
}

// First difference of white noise: power 4 sin^2 (pi f / R) times that of the noise.
Signal differencedNoise (float peak, int seed)
{
    auto noise = whiteNoise (peak, seed);
    // Shared for the same reason as the generator: the last sample must carry over from one block
    // to the next. It starts at 0, so the first output is the noise sample itself.
    auto previous = std::make_shared<float> (0.0f);
    return [noise, previous] (int frame)
    {
        const auto x = noise (frame);
        const auto y = x - *previous;
        *previous = x;
        return y;
    };
}

class MatchAnalysisTest : public ::testing::Test
{
protected:
    // A negative timeout waits as long as it takes for the thread to end, so it cannot analyse
    // anything alongside the test.
    MatchAnalysisTest() { engine.stopThread (-1); }

    // Zero while nothing is being learnt, so it has to be read after startLearning.
    juce::uint64 pass() const { return MatchEQTestAccess::activePassId (engine); }

    // Learns a reference from consecutive blocks of one signal and stops.
    SpectralProfile learnReference (MatchEQ& e, const Signal& signal, int numBlocks, double sampleRate = rate)
    {
        e.startLearning (MatchEQ::LearnMode::reference);

        // The start frame advances by a block each time, so the signal runs on without a jump at
        // the boundaries.
        for (int b = 0; b < numBlocks; ++b)
            MatchEQTestAccess::analyse (e, makeBlock (signal, MatchEQTestAccess::activePassId (e), sampleRate, 2, b * analysisBlockSize));

        // With less than a second of audio this keeps the earlier profile, and the function then
        // returns that one.
        e.stopLearning();
        return e.getProfiles().first;
    }

    MatchEQ engine;
};
// The reference that an engine whose thread is stopped learns from exactly these blocks.
SpectralProfile referenceLearntFrom (const std::vector<AnalysisBlock>& blocks)
{
    // A new engine has no earlier profile to fall back on, so too few blocks show up as an invalid
    // result.
    MatchEQ engine;
    engine.stopThread (-1);
    engine.startLearning (MatchEQ::LearnMode::reference);

    // Copied because the id is overwritten: blocks built for another engine's pass would otherwise
    // count as stale.
    for (auto block : blocks)
    {
        block.passId = MatchEQTestAccess::activePassId (engine);
        MatchEQTestAccess::analyse (engine, block);
    }

    engine.stopLearning();
    return engine.getProfiles().first;
}
} // namespace

TEST_F (MatchAnalysisTest, SineAtABinCentreGivesQuarterSquaredAmplitudeForAnyChannelCount)
{
    constexpr int bin = 1000;
    constexpr float amplitude = 0.5f;
    // Exactly 1000 cycles fit into a block, so the power stays in bin 1000 and the neighbours the
    // window spreads it to.
    const Signal sine = [] (int n)
    { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * bin * n / analysisBlockSize); };

    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // The second round starts while the first pass is still open, so this also needs
        // startLearning to clear the sums.
        engine.startLearning (MatchEQ::LearnMode::reference);
        MatchEQTestAccess::analyse (engine, makeBlock (sine, pass(), rate, channels));

        const auto* power = MatchEQTestAccess::binPower (engine);
        // A sine of amplitude A puts A / 2 into its positive-frequency bin, and the square of that
        // is A^2 / 4, here 0.0625. The same value is expected for one and two channels, so
        // channels must be averaged, not added.
        const auto expected = amplitude * amplitude / 4.0;
        EXPECT_NEAR (power[bin], expected, 0.01 * expected);
        // A Hann window spreads a quarter of the peak power to each neighbour.
        EXPECT_NEAR (power[bin - 1], expected / 4.0, 0.02 * expected);
        EXPECT_NEAR (power[bin + 1], expected / 4.0, 0.02 * expected);
        // Three bins away is outside the main lobe of the Hann window, so next to nothing may
        // remain.
        EXPECT_LT (power[bin + 3], 1.0e-6 * expected);
    }
}

TEST_F (MatchAnalysisTest, NoiseOfKnownSpectrumGivesExpectedBandLevels)
{
    constexpr float peak = 0.3f;
    // 0.09 / 3 = 0.03, which puts the white level below at about -55.6 dB.
    const auto variance = peak * peak / 3.0;
    // A window normalised to a sum of N has a squared sum of 1.5 N, so white noise of variance
    // s^2 puts 1.5 s^2 / N into every bin.
    const auto whiteLevel = 10.0 * std::log10 (1.5 * variance / analysisBlockSize);
    const auto binWidth = rate / analysisBlockSize;
    // The 128 bands divide a factor of 1000 into 127 equal ratios, and this is half of one such
    // step, about 1.0276. A band reaches from its centre divided by this to its centre multiplied
    // by it.
    const auto halfBand = std::pow (1000.0, 1.0 / 254.0);

    struct Case
    {
        const char* name;
        Signal signal;
        std::function<double (double)> shapeDb;
    };

    const Case cases[] = {
        { "white", whiteNoise (peak, 1), [] (double)
          { return 0.0; } },
        { "differenced", differencedNoise (peak, 2), [] (double f)
          { return 10.0 * std::log10 (4.0 * std::pow (std::sin (juce::MathConstants<double>::pi * f / rate), 2.0)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatchEQ fresh;
        fresh.stopThread (-1);
        // 33 blocks at 44100 Hz reach the 12 seconds that end a pass by themselves.
        fresh.startLearning (MatchEQ::LearnMode::reference);

        for (int b = 0; b < 33; ++b)
            MatchEQTestAccess::analyse (fresh, makeBlock (c.signal, MatchEQTestAccess::activePassId (fresh), rate, 2, b * analysisBlockSize));

        // Nothing has called stopLearning: 32 blocks are 11.9 s and the 33rd brings the pass to
        // 12.3 s, so it must have ended by itself.
        const auto status = fresh.getStatus();
        ASSERT_EQ (status.mode, MatchEQ::LearnMode::idle);
        ASSERT_EQ (status.message, "Reference ready. Learn the destination track.");
        const auto profile = fresh.getProfiles().first;
        ASSERT_TRUE (profile.valid);
        EXPECT_DOUBLE_EQ (profile.seconds, 33.0 * analysisBlockSize / rate);
        EXPECT_EQ (profile.sampleRate, rate);
        EXPECT_FALSE (profile.hasTemporal);

        // Each band's estimate averages 66 channel blocks of roughly one independent value per
        // two bins it covers (neighbouring Hann bins are correlated); allow four deviations.
        for (int k = 0; k < numProfileBands; ++k)
        {
            const auto f = MatchEQ::profileBandFrequency (k);
            const auto binsCovered = f * (halfBand - 1.0 / halfBand) / binWidth;
            const auto independentValues = 66.0 * std::max (1.0, binsCovered / 2.0);
            // 4.34 is 10 / ln 10, which turns a small relative error of a power into decibels. The
            // tolerance comes to about 2.2 dB for the narrowest bands, where the value count is
            // held at 66, and to 0.25 dB at 20 kHz, where a band covers some 404 bins.
            const auto tolerance = 0.1 + 4.0 * 4.34 / std::sqrt (independentValues);
            EXPECT_NEAR (profile.levelDb[k], whiteLevel + c.shapeDb (f), tolerance) << "band " << k;
        }
    }
}

TEST_F (MatchAnalysisTest, NarrowBandsInterpolateAndWideBandsAverageAt44100Hz)
{
    // On a ramp of bin powers (bin b holds b) interpolation is exact, and a band's average
    // stays within half its width of its centre.
    double binPower[numSpectrumBins];
    double bandPower[numProfileBands];

    for (int b = 0; b < numSpectrumBins; ++b)
        binPower[b] = b;

    mapBinsToProfileBands (binPower, rate, bandPower);

    const auto binWidth = rate / analysisBlockSize;
    const auto halfBand = std::pow (1000.0, 1.0 / 254.0);

    for (int k = 0; k < numProfileBands; ++k)
    {
        const auto f = MatchEQ::profileBandFrequency (k);
        const auto centreBin = f / binWidth;

        // Bands widen with frequency and pass the width of one bin here: band 16 is about 0.97
        // bins wide and band 17 about 1.02.
        if (k <= 16)
            EXPECT_NEAR (bandPower[k], centreBin, 1.0e-9) << "band " << k;
        else
            EXPECT_NEAR (bandPower[k], centreBin, 0.5 * (f * halfBand - f / halfBand) / binWidth + 1.0) << "band " << k;
    }

    // A step from bin 17 to bin 18 shows which side of the boundary a band falls on: band 16
    // interpolates across it, band 17 covers bin 19 alone and takes it whole.
    std::fill (std::begin (binPower), std::end (binPower), 0.0);
    // Both bins are set to make a step, not a spike, so band 17 reads 1 from bin 19 without any
    // share of bin 17.
    binPower[18] = binPower[19] = 1.0;
    mapBinsToProfileBands (binPower, rate, bandPower);
    // About 17.74, so interpolating between 0 at bin 17 and 1 at bin 18 gives 0.74.
    const auto t16 = MatchEQ::profileBandFrequency (16) / binWidth;
    EXPECT_NEAR (bandPower[16], t16 - 17.0, 1.0e-12);
    EXPECT_EQ (bandPower[17], 1.0);
}

TEST_F (MatchAnalysisTest, BandsAtOrAbove049OfTheRateRead200dBDown)
{
    // One block is enough at this rate, as it lasts about two seconds and a pass needs one.
    const auto profile = learnReference (engine, whiteNoise (0.3f, 3), 1, 8000.0);
    ASSERT_TRUE (profile.valid);

    for (int k = 0; k < numProfileBands; ++k)
    {
        // The limit is 0.49 x 8000 = 3920 Hz. Band 97 is centred at about 3912 Hz and still
        // measured, band 98 at about 4130 Hz is not.
        if (k >= 98)
            EXPECT_EQ (profile.levelDb[k], -200.0) << "band " << k;
        else
            EXPECT_GT (profile.levelDb[k], -100.0) << "band " << k;
    }
}

TEST_F (MatchAnalysisTest, NonFiniteSilentAndStaleBlocksAddNothing)
{
    const auto noise = whiteNoise (0.3f, 4);
    std::vector<AnalysisBlock> good;

    // The id 0 is a placeholder, replaced by that of the current pass each time the blocks are
    // used.
    for (int b = 0; b < 3; ++b)
        good.push_back (makeBlock (noise, 0, rate, 2, b * analysisBlockSize));

    struct Case
    {
        const char* name;
        std::function<void (AnalysisBlock&)> spoil;
    };

    const Case cases[] = {
        { "NaN sample", [] (AnalysisBlock& b)
          { b.samples[1][5000] = std::numeric_limits<float>::quiet_NaN(); } },
        { "infinite sample", [] (AnalysisBlock& b)
          { b.samples[0][0] = std::numeric_limits<float>::infinity(); } },
        { "near silence", [] (AnalysisBlock& b)
          { for (auto& ch : b.samples) std::fill (std::begin (ch), std::end (ch), 5.0e-6f); } },
        { "earlier pass", [] (AnalysisBlock& b)
          { b.passId -= 1; } },
    };

    // What the three good blocks give alone. A spoilt block that left any trace in the sums would
    // make a later profile differ from this.
    const auto expected = referenceLearntFrom (good);
    ASSERT_TRUE (expected.valid);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.startLearning (MatchEQ::LearnMode::reference);

        for (int b = 0; b < 3; ++b)
        {
            auto block = good[(size_t) b];
            block.passId = pass();
            MatchEQTestAccess::analyse (engine, block);

            // The spoilt block goes in between good ones, so the sums already hold data it could
            // damage and a good block still follows it.
            if (b == 1)
            {
                const auto secondsBefore = engine.getStatus().seconds;
                // Made from a block that was just accepted, so the one change is the sole reason
                // for it to be rejected.
                auto spoilt = block;
                c.spoil (spoilt);
                MatchEQTestAccess::analyse (engine, spoilt);
                EXPECT_EQ (engine.getStatus().seconds, secondsBefore);
            }
        }

        engine.stopLearning();
        const auto profile = engine.getProfiles().first;
        EXPECT_EQ (profile.seconds, expected.seconds);

        // Exact equality is fair because the same blocks are added in the same order, with the
        // same rounding.
        for (int k = 0; k < numProfileBands; ++k)
            ASSERT_EQ (profile.levelDb[k], expected.levelDb[k]) << "band " << k;
    }
}

TEST_F (MatchAnalysisTest, RateChangeRestartsThePassSums)
{
    const auto noise = whiteNoise (0.3f, 5);
    engine.startLearning (MatchEQ::LearnMode::reference);

    for (int b = 0; b < 2; ++b)
        MatchEQTestAccess::analyse (engine, makeBlock (noise, pass(), 48000.0, 2, b * analysisBlockSize));

    EXPECT_DOUBLE_EQ (engine.getStatus().seconds, 2.0 * analysisBlockSize / 48000.0);

    std::vector<AnalysisBlock> at44100;

    for (int b = 0; b < 3; ++b)
    {
        // Keeps a copy of each block, so that the engine used for comparison can learn from the
        // very same samples.
        at44100.push_back (makeBlock (noise, pass(), rate, 2, (b + 2) * analysisBlockSize));
        MatchEQTestAccess::analyse (engine, at44100.back());

        if (b == 0)
        {
            // One block at the new rate, about 0.37 s. Had the two blocks at 48000 Hz been kept,
            // it would be about 1.05 s.
            EXPECT_DOUBLE_EQ (engine.getStatus().seconds, analysisBlockSize / rate);
        }
    }

    EXPECT_EQ (engine.getStatus().mode, MatchEQ::LearnMode::reference) << "the pass goes on";
    engine.stopLearning();

    const auto profile = engine.getProfiles().first;
    // Three blocks make 1.11 s, enough for a profile without the discarded ones.
    const auto expected = referenceLearntFrom (at44100);
    EXPECT_EQ (profile.sampleRate, rate);
    EXPECT_EQ (profile.seconds, expected.seconds);

    for (int k = 0; k < numProfileBands; ++k)
        ASSERT_EQ (profile.levelDb[k], expected.levelDb[k]) << "band " << k;
}

TEST_F (MatchAnalysisTest, TooLittleAudioKeepsThePreviousProfile)
{
    const auto first = learnReference (engine, whiteNoise (0.3f, 6), 3);
    ASSERT_TRUE (first.valid);

    // Two blocks are 0.74 s at 44100 Hz; an idle stop afterwards changes nothing either.
    const auto second = learnReference (engine, differencedNoise (0.3f, 7), 2);
    // A second stop must not replace the message or the length of the failed pass, which are
    // checked below.
    engine.stopLearning();
    const auto status = engine.getStatus();
    EXPECT_EQ (status.message, "Too little audio: play at least 1 second. Previous profile kept.");
    EXPECT_EQ (status.mode, MatchEQ::LearnMode::idle);
    // The status shows the length of the rejected pass, while the profile that was kept still has
    // its own.
    EXPECT_DOUBLE_EQ (status.seconds, 2.0 * analysisBlockSize / rate);
    EXPECT_TRUE (status.hasReference);
    EXPECT_FALSE (status.hasTarget);
    // The returned profile is the first one, although the second pass heard a different signal.
    EXPECT_EQ (second.seconds, first.seconds);

    for (int k = 0; k < numProfileBands; ++k)
        ASSERT_EQ (second.levelDb[k], first.levelDb[k]) << "band " << k;
}

TEST_F (MatchAnalysisTest, StatusFollowsTheLearningModes)
{
    auto status = engine.getStatus();
    EXPECT_EQ (status.mode, MatchEQ::LearnMode::idle);
    EXPECT_EQ (status.message, "Learn a reference, then learn the destination track.");
    EXPECT_FALSE (status.hasReference || status.hasTarget || status.targetLacksTemporal);

    engine.stopLearning();
    EXPECT_EQ (engine.getStatus().message, status.message) << "stopping when idle changes nothing";

    engine.startLearning (MatchEQ::LearnMode::reference);
    EXPECT_EQ (engine.getStatus().mode, MatchEQ::LearnMode::reference);
    EXPECT_EQ (engine.getStatus().message, "Learning reference input...");
    EXPECT_NE (pass(), 0u);

    const auto firstPass = pass();
    engine.startLearning (MatchEQ::LearnMode::target);
    EXPECT_EQ (engine.getStatus().mode, MatchEQ::LearnMode::target);
    EXPECT_EQ (engine.getStatus().message, "Learning target input...");
    // Going from reference to target without a stop still begins a new pass. The new id makes
    // blocks recorded for the reference stale, so they cannot enter the target.
    EXPECT_EQ (pass(), firstPass + 1);

    engine.stopLearning();
    EXPECT_EQ (pass(), 0u);
    EXPECT_EQ (engine.getStatus().mode, MatchEQ::LearnMode::idle);

    // A mode that names no profile learns the target and can still be stopped.
    for (const int mode : { (int) MatchEQ::LearnMode::idle, 7 })
    {
        SCOPED_TRACE (mode);
        engine.startLearning (mode);
        EXPECT_EQ (engine.getStatus().mode, MatchEQ::LearnMode::target);
        EXPECT_EQ (engine.getStatus().message, "Learning target input...");
        engine.stopLearning();
        EXPECT_EQ (pass(), 0u);
    }
}

TEST (MatchSettingsTest, SanitiseReplacesNonFiniteAndClampsEachField)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        MatchSettings in, out;
    };

    // Values outside a range move to its nearest end, but non-finite ones take the default: minus
    // infinity for the smoothing gives 0.5, not the lower end of 0.15. The last row is in range
    // and must come through unchanged.
    const Case cases[] = {
        { { nan, 0.1f, 40.0f }, { 100.0f, 0.15f, 18.0f } },
        { { -5.0f, 3.0f, 0.5f }, { 0.0f, 2.0f, 1.0f } },
        { { inf, -inf, nan }, { 100.0f, 0.5f, 9.0f } },
        { { 42.0f, 1.25f, 6.0f }, { 42.0f, 1.25f, 6.0f } },
    };

    MatchEQ engine;

    for (const auto& c : cases)
    {
        const auto s = MatchEQ::sanitiseSettings (c.in);
        EXPECT_EQ (s.amount, c.out.amount);
        EXPECT_EQ (s.smoothing, c.out.smoothing);
        EXPECT_EQ (s.limit, c.out.limit);

        // The setter has to apply the same rules, so that unchecked values never reach the stored
        // settings.
        engine.setSettings (c.in);
        EXPECT_EQ (engine.getSettings().smoothing, c.out.smoothing);
    }
}

TEST (MatchBandScaleTest, ProfileAndTemporalScalesSpanTwentyHertzToTwentyKilohertz)
{
    EXPECT_DOUBLE_EQ (MatchEQ::profileBandFrequency (0), 20.0);
    EXPECT_NEAR (MatchEQ::profileBandFrequency (127), 20000.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (MatchEQ::temporalBandFrequency (0), 20.0);
    EXPECT_NEAR (MatchEQ::temporalBandFrequency (47), 20000.0, 1.0e-9);

    // The index is the nearest step on a log scale: 1000 Hz lies at 47 x log (50) / log (1000) =
    // 26.6 and gives 27. Frequencies outside the scale take its first or last band, as 10 Hz and
    // 25000 Hz do.
    const std::pair<double, int> nearest[] = { { 10.0, 0 }, { 20.0, 0 }, { 100.0, 11 }, { 1000.0, 27 }, { 5000.0, 38 }, { 19000.0, 47 }, { 20000.0, 47 }, { 25000.0, 47 } };

    for (const auto& [frequency, band] : nearest)
        EXPECT_EQ (MatchEQ::temporalBandIndex (frequency), band) << frequency << " Hz";
}
