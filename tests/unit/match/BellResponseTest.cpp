#include "match/MatchEQ.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>

namespace
{
MatchBand makeBell (float frequency, float gain, float q = 1.1f)
{
    MatchBand bell;
    bell.frequency = frequency;
    bell.gain = gain;
    bell.q = q;
    return bell;
}

// Magnitude of the digital peaking filter built from the same prototype, evaluated on the
// unit circle: an independent route to the same curve.
double digitalPeakDb (double centre, double gainDb, double q, double frequency, double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto k = 1.0 / std::tan (pi * centre / sampleRate);
    const auto z = std::polar (1.0, 2.0 * pi * frequency / sampleRate);
    const auto s = k * (z - 1.0) / (z + 1.0);
    const auto h = (s * s + (a / q) * s + 1.0) / (s * s + s / (a * q) + 1.0);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

TEST (MatchBellResponse, ReturnsTheGainAtTheLimitedCentre)
{
    struct Case
    {
        float frequency;
        float gain;
        double sampleRate;
        double evaluatedAt;
    };

    const Case cases[] = {
        { 1000.0f, 6.0f, 48000.0, 1000.0 },
        { 1000.0f, -12.5f, 44100.0, 1000.0 },
        { 5.0f, 4.0f, 48000.0, 10.0 }, // below 10 Hz the centre is 10 Hz
        { 0.0f, -3.0f, 48000.0, 10.0 },
        { 30000.0f, 8.0f, 48000.0, 23520.0 }, // above 0.49 of the rate it is 0.49 of the rate
        { 20000.0f, -9.0f, 8000.0, 3920.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (MatchEQ::bellResponseDb (makeBell (c.frequency, c.gain), c.evaluatedAt, c.sampleRate), c.gain, 1.0e-9)
            << c.frequency << " Hz at " << c.sampleRate;
}

TEST (MatchBellResponse, ZeroGainIsFlatEverywhere)
{
    for (double f = 20.0; f < 23000.0; f *= 1.3)
        EXPECT_NEAR (MatchEQ::bellResponseDb (makeBell (1000.0f, 0.0f), f, 48000.0), 0.0, 1.0e-12) << f;
}

TEST (MatchBellResponse, MatchesTheDigitalPeakingFilterAroundTheCentre)
{
    const struct
    {
        float frequency, gain, q;
    } bells[] = { { 1000.0f, 6.0f, 1.1f }, { 250.0f, -9.0f, 0.4f }, { 12000.0f, 3.0f, 4.0f }, { 60.0f, -18.0f, 0.05f } };

    for (const auto& b : bells)
        for (double f = 20.0; f < 20000.0; f *= 1.17)
            EXPECT_NEAR (MatchEQ::bellResponseDb (makeBell (b.frequency, b.gain, b.q), f, 48000.0),
                         digitalPeakDb (b.frequency, b.gain, b.q, f, 48000.0),
                         1.0e-9)
                << b.frequency << " Hz bell at " << f;
}

TEST (MatchBellResponse, IsSymmetricInLogFrequencyAndFallsAwayFromTheCentre)
{
    // Far below the Nyquist limit the warping is negligible: a bell is symmetric on a log axis.
    const auto bell = makeBell (100.0f, 6.0f);
    const auto below = MatchEQ::bellResponseDb (bell, 50.0, 192000.0);
    const auto above = MatchEQ::bellResponseDb (bell, 200.0, 192000.0);
    EXPECT_NEAR (below, above, 1.0e-3);
    EXPECT_GT (below, 0.0);
    EXPECT_LT (below, 6.0);
    EXPECT_LT (MatchEQ::bellResponseDb (bell, 10.0, 192000.0), below);

    // A cut mirrors a boost of the same size.
    EXPECT_NEAR (MatchEQ::bellResponseDb (makeBell (100.0f, -6.0f), 70.0, 192000.0), -MatchEQ::bellResponseDb (bell, 70.0, 192000.0), 1.0e-9);
}
