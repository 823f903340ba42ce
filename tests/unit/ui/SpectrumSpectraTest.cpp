#include "SpectrumTestAccess.h"

#include <gtest/gtest.h>

using Access = SpectrumAnalyzerTestAccess;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int sineBin = 85; // a bin centre near 1 kHz
constexpr int ringSize = AnalyserFifo::size;

// A full-scale sine that repeats exactly every ring, so that every analyser block is identical.
struct SpectrumSpectraTest : public ::testing::Test
{
    SpectrumSpectraTest()
    {
        SpectrumTesting::prepare (processor, sampleRate);
        analyzer.setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);

        for (int i = 0; i < ringSize; ++i)
            period[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * sineBin * i / ringSize);
    }

    void playOneRing()
    {
        juce::AudioBuffer<float> buffer (2, ringSize);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, period.data(), ringSize);

        TestSignals::processInBlocks (processor, buffer, 512);
    }

    // The highest spectrum level that the path shows within a few pixels of x.
    float peakLevelNear (const juce::Path& path, float x) const
    {
        const auto plot = analyzer.getPlotArea();
        auto peak = -1000.0f;

        for (const auto& point : SpectrumTesting::pathPoints (path))
            if (std::abs (point.x - x) <= 3.0f)
                peak = std::max (peak, -72.0f + (plot.getBottom() - point.y) / plot.getHeight() * 84.0f);

        return peak;
    }

    BrevantAudioProcessor processor;
    SpectrumAnalyzer analyzer { processor };
    std::array<float, ringSize> period {};
};
} // namespace

TEST_F (SpectrumSpectraTest, FullScaleSineReadsAboutZeroDbAtItsFrequency)
{
    playOneRing();
    Access::tick (analyzer);

    // No pixel column sits exactly on the bin, and interpolating towards its neighbour costs up to
    // about 1.3 dB.
    const auto x = analyzer.frequencyToX ((float) (sineBin * sampleRate / ringSize));
    EXPECT_NEAR (peakLevelNear (Access::preEqPath (analyzer), x), 0.0f, 1.5f);
    EXPECT_NEAR (peakLevelNear (Access::postEqPath (analyzer), x), 0.0f, 1.5f);

    // Far from the tone the window's side lobes are far down.
    EXPECT_LT (peakLevelNear (Access::preEqPath (analyzer), analyzer.frequencyToX (100.0f)), -60.0f);
}

TEST_F (SpectrumSpectraTest, SteadyToneAlternatesBetweenMagnitudeAndItsDecay)
{
    playOneRing();
    Access::tick (analyzer);
    const auto magnitude = Access::preEqLevel (analyzer, sineBin);
    EXPECT_NEAR (magnitude, 1.0f, 0.01f);

    const float expected[] = { 0.76f * magnitude, magnitude, 0.76f * magnitude, magnitude };

    for (const auto value : expected)
    {
        playOneRing();
        Access::tick (analyzer);
        EXPECT_FLOAT_EQ (Access::preEqLevel (analyzer, sineBin), value);
    }

    // Ticks without a new block change nothing: the decay runs per block, not per tick.
    Access::tick (analyzer);
    Access::tick (analyzer);
    EXPECT_FLOAT_EQ (Access::preEqLevel (analyzer, sineBin), magnitude);
}

TEST_F (SpectrumSpectraTest, LinesAppearWithAudioAndStayAfterItStops)
{
    Access::tick (analyzer);
    EXPECT_TRUE (Access::preEqPath (analyzer).isEmpty());
    EXPECT_TRUE (Access::postEqPath (analyzer).isEmpty());

    playOneRing();
    Access::tick (analyzer);
    ASSERT_FALSE (Access::preEqPath (analyzer).isEmpty());
    ASSERT_FALSE (Access::postEqPath (analyzer).isEmpty());
    EXPECT_EQ (SpectrumTesting::pathPoints (Access::preEqPath (analyzer)).size(), 1057u) << "one point per pixel column";

    const auto preBefore = Access::preEqPath (analyzer);
    const auto postBefore = Access::postEqPath (analyzer);

    for (int i = 0; i < 5; ++i)
        Access::tick (analyzer);

    EXPECT_TRUE (Access::preEqPath (analyzer) == preBefore);
    EXPECT_TRUE (Access::postEqPath (analyzer) == postBefore);
}

TEST_F (SpectrumSpectraTest, PostEqLineShowsTheEq)
{
    SpectrumTesting::setBand (processor, 0, 0, 1000.0f, -12.0f, 1.0f);
    SpectrumTesting::prepare (processor, sampleRate);

    // Let the band settle and drop the block that holds its start, then look with fresh eyes.
    for (int i = 0; i < 3; ++i)
        playOneRing();

    Access::tick (analyzer);
    playOneRing();
    SpectrumAnalyzer fresh { processor };
    fresh.setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);
    Access::tick (fresh);

    const auto x = fresh.frequencyToX ((float) (sineBin * sampleRate / ringSize));
    const auto before = peakLevelNear (Access::preEqPath (fresh), x);
    EXPECT_NEAR (before, 0.0f, 1.5f);
    EXPECT_NEAR (peakLevelNear (Access::postEqPath (fresh), x) - before, -12.0f, 0.2f);
}
