/*
 * Checks the path capturedProfileLine draws for a spectral profile: where it ends, how high it
 * sits and where it breaks. Each test builds a flat profile, changes some levels if needed, and
 * compares the points of the returned path with positions worked out from the same SpectrumScale.
 * The band spacing is restated in bandFrequency, so a change to the spacing has to be made here
 * too.
 */
#include "ui/CapturedProfileLine.h"

#include "SpectrumTestAccess.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
const SpectrumScale scale ({ 0.0f, 0.0f, 1122.0f, 237.0f }, 24.0f);

SpectralProfile flatProfile (double sampleRate, double levelDb)
{
    SpectralProfile profile;
    profile.valid = true;
    profile.sampleRate = sampleRate;
    std::fill (std::begin (profile.levelDb), std::end (profile.levelDb), levelDb);
    return profile;
}

int subPathCount (const juce::Path& path)
{
    int count = 0;

    for (juce::Path::Iterator it (path); it.next();)
        count += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    return count;
}

// Spaces the bands evenly in ratio over three decades: k = 0 gives 20 Hz and k = 127 gives 20 x
// 1000 = 20000 Hz, each band about 5.6% above the last.
double bandFrequency (int k) { return 20.0 * std::pow (1000.0, k / 127.0); }
} // namespace

TEST (CapturedProfileLine, StopsBelowFortyNinePercentOfTheLearntRate)
{
    // 0.49 x 32000 = 15680 Hz lies between bands 122 and 123; at 44100 Hz all 128 bands fit.
    // Band 123 lies between 0.49 and 0.5 of 32500 Hz.
    ASSERT_LT (bandFrequency (122), 15680.0);
    ASSERT_GE (bandFrequency (123), 15680.0);
    ASSERT_GE (bandFrequency (123), 0.49 * 32500.0);
    ASSERT_LT (bandFrequency (123), 0.5 * 32500.0);

    // At 8000 Hz the limit is 3920 Hz, just above band 97 at about 3912 Hz, so bands 0 to 97 make
    // 98 points.
    const std::pair<double, size_t> cases[] = { { 32000.0, 123 }, { 32500.0, 123 }, { 44100.0, 128 }, { 96000.0, 128 }, { 8000.0, 98 } };

    for (const auto& [rate, points] : cases)
    {
        const auto line = SpectrumTesting::pathPoints (capturedProfileLine (flatProfile (rate, -30.0), scale));
        ASSERT_EQ (line.size(), points) << rate;

        if (! line.empty())
        {
            EXPECT_FLOAT_EQ (line.back().x, scale.frequencyToX ((float) bandFrequency ((int) points - 1))) << rate;
        }
    }
}

TEST (CapturedProfileLine, SitsSixDecibelsAboveTheStoredLevels)
{
    auto profile = flatProfile (48000.0, 0.0);

    // The steady 0.4 dB slope gives each band its own level, so a line shifted by one band fails.
    for (int k = 0; k < numProfileBands; ++k)
        profile.levelDb[k] = -60.0 + 0.4 * k;

    const auto line = SpectrumTesting::pathPoints (capturedProfileLine (profile, scale));
    ASSERT_EQ (line.size(), (size_t) numProfileBands);

    for (int k = 0; k < numProfileBands; k += 9)
    {
        EXPECT_FLOAT_EQ (line[(size_t) k].x, scale.frequencyToX ((float) bandFrequency (k))) << k;
        EXPECT_FLOAT_EQ (line[(size_t) k].y, scale.levelToY ((float) (profile.levelDb[k] + 6.0206))) << k;
    }
}

TEST (CapturedProfileLine, LevelsThatAreNotFiniteLeaveGaps)
{
    auto profile = flatProfile (48000.0, -20.0);
    profile.levelDb[0] = std::numeric_limits<double>::quiet_NaN();
    profile.levelDb[40] = std::numeric_limits<double>::infinity();
    profile.levelDb[41] = -std::numeric_limits<double>::infinity();
    profile.levelDb[90] = std::numeric_limits<double>::quiet_NaN();

    const auto path = capturedProfileLine (profile, scale);
    // Bands 40 and 41 share one gap and band 0 only moves the start, so four dropped bands leave
    // three pieces of 39 + 48 + 37 = 124 points.
    EXPECT_EQ (subPathCount (path), 3) << "bands 1-39, 42-89 and 91-127";
    const auto line = SpectrumTesting::pathPoints (path);
    ASSERT_EQ (line.size(), (size_t) numProfileBands - 4);
    EXPECT_FLOAT_EQ (line.front().x, scale.frequencyToX ((float) bandFrequency (1)));

    for (const auto& point : line)
        EXPECT_TRUE (std::isfinite (point.y));

    // Nothing finite at all draws nothing.
    EXPECT_TRUE (capturedProfileLine (flatProfile (48000.0, std::numeric_limits<double>::quiet_NaN()), scale).isEmpty());
}
