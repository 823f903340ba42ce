#include "engine/BandDynamics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// The detector written out plainly, every step evaluated at every sample: the reference that
// the cached coefficients and the deferred gain computer must match bit for bit.
struct PlainDetector
{
    double sampleRate = 44100.0;
    float threshold = -24.0f, ratio = 2.0f, attack = 15.0f, release = 150.0f, knee = 6.0f;
    float rmsCoefficient = 0.0f, meanSquare = 0.0f, envelope = 0.0f, gainReductionDb = 0.0f;

    void prepare (double rate)
    {
        sampleRate = std::max (rate, 1.0);
        rmsCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.003));
        meanSquare = envelope = gainReductionDb = 0.0f;
    }

    void processSample (float x)
    {
        const auto c = rmsCoefficient;
        meanSquare = x * x * (1.0f - c) + c * meanSquare;
        const auto rms = std::sqrt (meanSquare);
        const auto t = rms > envelope ? std::max (attack, 0.01f) : std::max (release, 1.0f);
        const auto k = std::exp (-1.0f / (t * 0.001f * (float) sampleRate));
        envelope = (1.0f - k) * rms + k * envelope;
        auto level = envelope > 0.0f ? 20.0f * std::log10 (envelope) : -120.0f;
        level = std::max (level, -120.0f);
        const auto over = level - threshold;
        const auto w = std::max (knee, 0.0f);
        const auto s = 1.0f - 1.0f / std::max (ratio, 1.0f);

        if (over <= -w / 2.0f)
            gainReductionDb = 0.0f;
        else if (over >= w / 2.0f)
            gainReductionDb = s * over;
        else
            gainReductionDb = s * ((over + w / 2.0f) * (over + w / 2.0f)) / (2.0f * std::max (w, 0.001f));
    }
};

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

TEST (BandDynamicsGainComputer, KneeAndRatioCases)
{
    struct Case
    {
        float over;
        float knee;
        float ratio;
        float expected;
    };

    const Case cases[] = {
        { 10.0f, 6.0f, 2.0f, 5.0f },     // above the knee: s * over
        { 3.0f, 6.0f, 2.0f, 1.5f },      // upper knee edge joins the straight line
        { -3.0f, 6.0f, 2.0f, 0.0f },     // lower knee edge
        { 0.0f, 6.0f, 2.0f, 0.375f },    // s * 3^2 / 12
        { 0.0f, 0.0f, 2.0f, 0.0f },      // hard knee at the threshold
        { 0.001f, 0.0f, 2.0f, 0.0005f }, // hard knee just above
        { 10.0f, -4.0f, 2.0f, 5.0f },    // a negative knee is a hard knee
        { 30.0f, 6.0f, 1.0f, 0.0f },     // ratio 1 never reduces
        { 30.0f, 6.0f, 0.5f, 0.0f },     // ratios below 1 act as 1
        { 10.0f, 6.0f, 20.0f, 9.5f },    // s = 0.95
        { -50.0f, 24.0f, 20.0f, 0.0f },
    };

    constexpr float threshold = -24.0f;

    for (const auto& c : cases)
    {
        const auto envelope = std::pow (10.0f, (threshold + c.over) / 20.0f);
        EXPECT_NEAR (BandDynamics::computeGainReductionDb (envelope, threshold, c.ratio, c.knee), c.expected, 2.0e-4)
            << "over " << c.over << " knee " << c.knee << " ratio " << c.ratio;
    }
}

TEST (BandDynamicsGainComputer, SilenceReadsAsMinus120Decibels)
{
    // An envelope of 0 is -120 dB: 96 dB under a threshold of -24 with no knee reaching it.
    EXPECT_EQ (BandDynamics::computeGainReductionDb (0.0f, -24.0f, 20.0f, 24.0f), 0.0f);
    EXPECT_NEAR (BandDynamics::computeGainReductionDb (0.0f, -130.0f, 2.0f, 0.0f), 5.0f, 1.0e-4);
    EXPECT_NEAR (BandDynamics::computeGainReductionDb (1.0e-9f, -130.0f, 2.0f, 0.0f), 5.0f, 1.0e-4);
}

TEST (BandDynamicsDetector, SteadyLevelSettlesOnTheRmsAndItsReduction)
{
    BandDynamics dynamics;
    dynamics.prepare (48000.0);
    dynamics.setParameters (-24.0f, 2.0f, 5.0f, 50.0f, 6.0f);

    // A constant magnitude 10 dB over the threshold.
    const auto x = std::pow (10.0f, -14.0f / 20.0f);

    for (int n = 0; n < 48000; ++n)
        dynamics.processSample (x);

    EXPECT_NEAR (dynamics.envelope, x, x * 1.0e-4f);
    EXPECT_NEAR (dynamics.getGainReductionDb(), 5.0f, 1.0e-3f);

    for (int n = 0; n < 48000; ++n)
        dynamics.processSample (0.0f);

    EXPECT_EQ (dynamics.getGainReductionDb(), 0.0f);

    dynamics.reset();
    EXPECT_EQ (dynamics.envelope, 0.0f);
    EXPECT_EQ (dynamics.meanSquare, 0.0f);
    EXPECT_EQ (dynamics.getGainReductionDb(), 0.0f);
}

TEST (BandDynamicsDetector, AttackIsFasterThanRelease)
{
    BandDynamics dynamics;
    dynamics.prepare (48000.0);
    dynamics.setParameters (-40.0f, 4.0f, 1.0f, 500.0f, 0.0f);

    for (int n = 0; n < 480; ++n) // 10 ms
        dynamics.processSample (0.5f);

    const auto afterAttack = dynamics.envelope;
    EXPECT_GT (afterAttack, 0.4f);

    for (int n = 0; n < 480; ++n)
        dynamics.processSample (0.0f);

    EXPECT_GT (dynamics.envelope, afterAttack * 0.9f);
}

TEST (BandDynamicsDetector, MatchesThePlainPerSampleEvaluationBitForBit)
{
    struct Settings
    {
        float threshold, ratio, attack, release, knee;
    };

    const Settings settings[] = {
        { -24.0f, 2.0f, 15.0f, 150.0f, 6.0f },
        { -40.0f, 8.0f, 0.1f, 5.0f, 0.0f },
        { -12.0f, 1.0f, 200.0f, 2000.0f, 24.0f },
        { -30.0f, 3.5f, 0.0f, 0.5f, 12.0f },
        { -60.0f, 20.0f, 2.0f, 40.0f, 3.0f },
        { -30.0f, 3.5f, 0.0f, 0.5f, 12.0f },
    };

    for (const auto rate : { 44100.0, 96000.0, 384000.0 })
    {
        BandDynamics dynamics;
        PlainDetector plain;
        dynamics.prepare (rate);
        plain.prepare (rate);
        juce::Random random (11);
        int n = 0;

        for (int block = 0; block < 60; ++block)
        {
            const auto& s = settings[(size_t) block % std::size (settings)];
            dynamics.setParameters (s.threshold, s.ratio, s.attack, s.release, s.knee);
            plain.threshold = s.threshold;
            plain.ratio = s.ratio;
            plain.attack = s.attack;
            plain.release = s.release;
            plain.knee = s.knee;

            // Loud and quiet stretches, so that attack, release and the knee all come into play;
            // some blocks feed nothing, as a band that turned its dynamics off.
            const auto level = (block % 3 == 0) ? 0.8f : (block % 3 == 1 ? 0.05f : 0.002f);
            const auto length = block % 7 == 5 ? 0 : 200 + random.nextInt (700);

            for (int i = 0; i < length; ++i, ++n)
            {
                const auto x = std::abs (random.nextFloat() * 2.0f - 1.0f) * level;
                dynamics.processSample (x);
                plain.processSample (x);

                // The band reads the reduction once per 32 samples; read at other moments too.
                if (n % 32 == 0 || random.nextInt (9) == 0)
                {
                    ASSERT_TRUE (sameBits (dynamics.getGainReductionDb(), plain.gainReductionDb)) << "rate " << rate << " sample " << n;
                }

                ASSERT_TRUE (sameBits (dynamics.envelope, plain.envelope)) << "rate " << rate << " sample " << n;
            }

            ASSERT_TRUE (sameBits (dynamics.getGainReductionDb(), plain.gainReductionDb)) << "rate " << rate << " block " << block;
        }
    }
}
