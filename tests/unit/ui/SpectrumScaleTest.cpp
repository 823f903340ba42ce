/*
 * Checks the arithmetic that maps frequency, level and gain to plot pixels and back, along with
 * the frequency and tick labels. It needs no component or processor: a scale is built from plain
 * bounds and a gain range. Most cases use the 1122 x 237 design size, whose plot runs from x 28 to
 * 1084 and from y 10 to 215, and the expected numbers follow from those edges.
 */
#include "ui/SpectrumScale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Placed at the origin, so the expected x and y of a plot are the left and top margins themselves.
juce::Rectangle<float> bounds (float width, float height) { return { 0.0f, 0.0f, width, height }; }
} // namespace

TEST (SpectrumScale, PlotAreaCutsMarginsButNeverGoesNegative)
{
    struct Case
    {
        float width, height;
        juce::Rectangle<float> expected;
    };

    // The margins are 28 left, 38 right, 10 top and 22 bottom: 1122 - 66 = 1056 and 237 - 32 =
    // 205. Once they no longer fit, the size stops at zero, and in the 10 x 5 case the corner
    // stops at the bounds' far edge.
    const Case cases[] = {
        { 1122.0f, 237.0f, { 28.0f, 10.0f, 1056.0f, 205.0f } },
        { 100.0f, 40.0f, { 28.0f, 10.0f, 34.0f, 8.0f } },
        { 50.0f, 20.0f, { 28.0f, 10.0f, 0.0f, 0.0f } },
        { 10.0f, 5.0f, { 10.0f, 5.0f, 0.0f, 0.0f } },
        { 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SpectrumScale::plotAreaFor (bounds (c.width, c.height)), c.expected) << c.width << " x " << c.height;
}

TEST (SpectrumScale, FrequencyAxisIsLogarithmicAndClamped)
{
    const SpectrumScale scale (bounds (1122.0f, 237.0f), 24.0f);
    const auto left = 28.0f, width = 1056.0f;

    struct Case
    {
        float frequency, expectedX;
    };

    // 20 Hz to 20 kHz is three decades, so 200 Hz sits a third of the way along, at 28 + 352 =
    // 380. Frequencies outside the range land on the nearer edge.
    const Case cases[] = {
        { 20.0f, left },
        { 20000.0f, left + width },
        { 200.0f, left + width / 3.0f },
        { 2000.0f, left + 2.0f * width / 3.0f },
        { 5.0f, left },
        { 30000.0f, left + width },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (scale.frequencyToX (c.frequency), c.expectedX, 1.0e-3f) << c.frequency;

    EXPECT_FLOAT_EQ (scale.xToFrequency (left - 50.0f), 20.0f);
    EXPECT_FLOAT_EQ (scale.xToFrequency (left + width + 50.0f), 20000.0f);

    // The round trip is judged as a ratio, since a fixed tolerance in Hz would be too loose at 20
    // Hz or too strict at 20 kHz.
    for (const auto frequency : { 20.0f, 63.0f, 1000.0f, 7777.0f, 20000.0f })
        EXPECT_NEAR (scale.xToFrequency (scale.frequencyToX (frequency)) / frequency, 1.0f, 1.0e-4f) << frequency;
}

TEST (SpectrumScale, LevelScaleSpansMinus72ToPlus12)
{
    const SpectrumScale scale (bounds (1122.0f, 237.0f), 24.0f);
    const auto top = 10.0f, bottom = 215.0f;

    EXPECT_FLOAT_EQ (scale.levelToY (-72.0f), bottom);
    EXPECT_FLOAT_EQ (scale.levelToY (12.0f), top);
    EXPECT_FLOAT_EQ (scale.levelToY (-120.0f), bottom);
    EXPECT_FLOAT_EQ (scale.levelToY (30.0f), top);
    // The scale spans 84 dB, so 0 dB lies 72/84 of the height above the bottom, at about y 39.3.
    EXPECT_NEAR (scale.levelToY (0.0f), bottom - 205.0f * 72.0f / 84.0f, 1.0e-3f);
}

TEST (SpectrumScale, GainScaleFollowsRangeAndInvertsWithinAPixel)
{
    for (const auto range : { 3.0f, 6.0f, 12.0f, 24.0f, 48.0f })
    {
        const SpectrumScale scale (bounds (1122.0f, 237.0f), range);
        EXPECT_FLOAT_EQ (scale.gainToY (range), 10.0f);
        EXPECT_FLOAT_EQ (scale.gainToY (-range), 215.0f);
        EXPECT_FLOAT_EQ (scale.gainToY (0.0f), 112.5f);
        EXPECT_FLOAT_EQ (scale.gainToY (range + 10.0f), 10.0f) << "beyond the range sits on the top edge";
        EXPECT_FLOAT_EQ (scale.yToGain (-40.0f), range);
        EXPECT_FLOAT_EQ (scale.yToGain (400.0f), -range);

        for (int i = 0; i <= 20; ++i)
        {
            const auto gain = -range + 2.0f * range * (float) i / 20.0f;
            // One pixel of the 205 is worth 48 / 205, about 0.23 dB, at a range of 24.
            const auto pixelInDb = 2.0f * range / 205.0f;
            EXPECT_NEAR (scale.yToGain (scale.gainToY (gain)), gain, pixelInDb) << range << " " << gain;
        }
    }
}

TEST (SpectrumScale, ZeroSizedPlotGivesFiniteValues)
{
    // With no width or height, a plain division by the plot size would give infinity or NaN.
    const SpectrumScale scale (bounds (0.0f, 0.0f), 24.0f);
    EXPECT_FLOAT_EQ (scale.xToFrequency (0.0f), 20.0f);
    EXPECT_TRUE (std::isfinite (scale.yToGain (0.0f)));
}

TEST (SpectrumScale, FormatsFrequencies)
{
    const std::pair<float, const char*> cases[] = {
        { 20.0f, "20 Hz" },
        { 50.0f, "50 Hz" },
        { 499.6f, "500 Hz" },
        { 999.4f, "999 Hz" },
        { 1000.0f, "1.00 kHz" },
        { 2000.0f, "2.00 kHz" },
        { 1234.5f, "1.23 kHz" },
        { 20000.0f, "20.00 kHz" },
    };

    for (const auto& [frequency, text] : cases)
        EXPECT_EQ (formatFrequency (frequency), juce::String (text)) << frequency;
}

TEST (SpectrumScale, GainTicksSpanTheRangeInHalves)
{
    const std::pair<float, std::array<const char*, 5>> cases[] = {
        { 3.0f, { "-3.0", "-1.5", "0.0", "+1.5", "+3.0" } },
        { 24.0f, { "-24.0", "-12.0", "0.0", "+12.0", "+24.0" } },
        { 1.0f, { "-1.0", "-0.5", "0.0", "+0.5", "+1.0" } },
    };

    for (const auto& [range, labels] : cases)
    {
        const SpectrumScale scale (bounds (1122.0f, 237.0f), range);
        const auto ticks = scale.getGainTicks();
        // Half of the 205 pixel height is 102.5, so neighbouring ticks are 51.25 pixels apart
        // whatever the range.
        const float expectedY[] = { 215.0f, 163.75f, 112.5f, 61.25f, 10.0f };

        for (size_t i = 0; i < ticks.size(); ++i)
        {
            EXPECT_EQ (ticks[i].label, juce::String (labels[i])) << range;
            EXPECT_FLOAT_EQ (ticks[i].y, expectedY[i]) << range << " " << labels[i];
        }
    }
}
