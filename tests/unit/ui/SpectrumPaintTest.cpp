/*
 * Renders the spectrum analyser into an image and checks single pixels of it for legend colours,
 * band nodes and the reduction marker. A test puts the processor into a known state, then calls
 * render(), which ticks the analyser by hand and paints it. Probe positions come from the
 * analyser's own plot area and its frequency and gain mapping, so they move with the layout.
 * Antialiasing blurs edges, which is why colours are compared with tolerances.
 */
#include "SpectrumTestAccess.h"

#include <gtest/gtest.h>
#include <thread>

using Access = SpectrumAnalyzerTestAccess;

namespace
{
constexpr double sampleRate = 48000.0;

const juce::Colour referenceColour { 0xff42d9ed };
const juce::Colour targetColour { 0xffffa052 };
const juce::Colour eqColour { 0xff82e040 };
const juce::Colour dynamicColour { 0xffffb930 };

// Learns a profile from noise through the processor, as the Match EQ panel would.
void learn (BrevantAudioProcessor& processor, int mode)
{
    processor.matchEQ.startLearning (mode);
    juce::AudioBuffer<float> noise (2, 5 * analysisBlockSize);
    juce::Random random (7);

    // The fixed seed gives the same noise on each run. Samples lie between -0.25 and 0.25.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

    TestSignals::processInBlocks (processor, noise, 512);

    // The learned seconds are polled because they may still be rising after the last block was
    // handed over. After 20 seconds the wait gives up without an error, so callers have to assert
    // hasTarget or hasReference themselves.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (processor.matchEQ.getStatus().seconds < 1.3 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    processor.matchEQ.stopLearning();
}

// The largest difference of any colour channel.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

// Antialiased lines cover pixels only partly, so the hue is compared and the brightness only
// needs to reach most of the colour's own.
bool isNear (juce::Colour actual, juce::Colour expected)
{
    // JUCE hues run from 0 to 1, so 0.02 is about 7 degrees. That parts the two orange tones:
    // targetColour has a hue near 0.075, dynamicColour one near 0.110.
    return std::abs (actual.getHue() - expected.getHue()) < 0.02f && actual.getBrightness() > 0.6f * expected.getBrightness();
}

struct SpectrumPaintTest : public ::testing::Test
{
    SpectrumPaintTest()
    {
        SpectrumTesting::prepare (processor, sampleRate);
        analyzer.setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);
    }

    juce::Image render()
    {
        // The tick lets the analyser take in the processor's state before it paints. Calling paint
        // directly leaves child components out of the image.
        Access::tick (analyzer);
        juce::Image image (juce::Image::ARGB, analyzer.getWidth(), analyzer.getHeight(), true);
        juce::Graphics g (image);
        analyzer.paint (g);
        return image;
    }

    // The middle of a legend's colour line, drawn from x + 5 to x + 21 at y + 9.
    static juce::Colour legendLineColour (const juce::Image& image, float legendX, float legendY)
    {
        // With a plot top of 10, legendY is 14 and the line lies at y 23. The probe's 22.5 can
        // round to row 22 or 23, and both touch the line.
        return image.getPixelAt (juce::roundToInt (legendX + 13.0f), juce::roundToInt (legendY + 8.5f));
    }

    // Declared before the analyser, which is built from it, and so also destroyed after it.
    BrevantAudioProcessor processor;
    SpectrumAnalyzer analyzer { processor };
};
} // namespace

TEST_F (SpectrumPaintTest, OnlyTargetValidPutsItsLegendFirstAndEqCorrectionNext)
{
    learn (processor, MatchEQ::LearnMode::target);
    ASSERT_TRUE (processor.matchEQ.getStatus().hasTarget);
    ASSERT_FALSE (processor.matchEQ.getStatus().hasReference);
    processor.addBand (1000.0f);

    const auto image = render();
    const auto plot = analyzer.getPlotArea();
    const auto legendY = plot.getY() + 4.0f;

    // Without a reference the target legend takes the first slot at 8, and the EQ legend follows
    // at 8 + 148 = 156, the slot the target has when both are captured.
    EXPECT_TRUE (isNear (legendLineColour (image, plot.getX() + 8.0f, legendY), targetColour));
    EXPECT_TRUE (isNear (legendLineColour (image, plot.getX() + 156.0f, legendY), eqColour));
    EXPECT_FALSE (isNear (legendLineColour (image, plot.getX() + 8.0f, legendY), referenceColour));
}

TEST_F (SpectrumPaintTest, NarrowPlotLeavesCurveLegendsOutButKeepsCapturedOnes)
{
    learn (processor, MatchEQ::LearnMode::reference);
    learn (processor, MatchEQ::LearnMode::target);
    ASSERT_TRUE (processor.matchEQ.getStatus().hasReference);
    ASSERT_TRUE (processor.matchEQ.getStatus().hasTarget);
    processor.addBand (1000.0f);
    processor.setParameterValue (dynamicEnabledParamId (0), 1.0f);

    // Tells which of the four legends are drawn at one component width. Each is probed where it
    // starts when those before it are present: 8, 156, 304 and 432 pixels into the plot.
    const auto legendsAt = [this] (int width)
    {
        analyzer.setSize (width, SpectrumTesting::designHeight);
        const auto image = render();
        const auto plot = analyzer.getPlotArea();
        const auto y = plot.getY() + 4.0f;
        const auto x = plot.getX() + 8.0f;
        return std::array<bool, 4> { isNear (legendLineColour (image, x, y), referenceColour),
                                     isNear (legendLineColour (image, x + 148.0f, y), targetColour),
                                     isNear (legendLineColour (image, x + 296.0f, y), eqColour),
                                     isNear (legendLineColour (image, x + 424.0f, y), dynamicColour) };
    };

    // 8 + 148 + 148 + 130 px of plot are needed for "EQ Correction", 128 + 148 more for "Dynamic Response".
    EXPECT_EQ (legendsAt (28 + 38 + 433), (std::array<bool, 4> { true, true, false, false }));
    // 28 and 38 are the side margins, so the last number is the plot width, and 433 was one pixel
    // too few. The dynamic legend starts at 8 + 148 + 148 + 128 = 432 and needs 148, which gives
    // 580.
    EXPECT_EQ (legendsAt (28 + 38 + 434), (std::array<bool, 4> { true, true, true, false }));
    EXPECT_EQ (legendsAt (28 + 38 + 580), (std::array<bool, 4> { true, true, true, true }));
}

TEST_F (SpectrumPaintTest, NodeBeyondTheRangeSitsOnTheTopEdge)
{
    processor.addBand (1000.0f);
    processor.setParameterValue (gainParamId (0), 10.0f);
    processor.setParameterValue (muteParamId (0), 1.0f); // keeps the curve away from the node
    // An unselected ring has a blue of 0xcc = 204. The amber of a selected one has only 0x33 = 51
    // and would miss the threshold of 120 in ringAt.
    processor.selectedBand.store (-1);
    analyzer.setDisplayRange (3.0f);

    const auto image = render();
    const auto plot = analyzer.getPlotArea();
    const auto nx = analyzer.frequencyToX (1000.0f);

    // The ring's right side at a given height, in the unselected node colour (blue-grey).
    const auto ringAt = [&] (float y)
    {
        auto blue = 0;

        // The highest blue of two columns and two rows counts, so a ring that falls between pixels
        // is still found.
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = -1; dy < 1; ++dy)
                blue = std::max (blue, (int) image.getPixelAt ((int) (nx + 5.5f) - dx, (int) y + dy).getBlue());

        return blue > 120;
    };

    EXPECT_TRUE (ringAt (plot.getY()));
    EXPECT_FALSE (ringAt (analyzer.gainToY (-1.5f)));
}

TEST_F (SpectrumPaintTest, ReductionMarkerShowsOnlyAboveATenthOfADecibel)
{
    processor.addBand (1000.0f);
    processor.setParameterValue (gainParamId (0), 6.0f);
    processor.setParameterValue (qParamId (0), 0.5f);
    processor.setParameterValue (dynamicEnabledParamId (0), 1.0f);

    const auto nx = analyzer.frequencyToX (1000.0f);
    // The probe stays halfway between 6 and 3 dB whatever the reduction, so each call reads the
    // same pixel. A 3 dB marker covers it; 0.05 dB or a muted band has to leave it dark.
    const auto markerMiddle = [&] (float reduction)
    {
        processor.bands[0].publishedGainChange.store (reduction);
        const auto image = render();
        const auto y = (analyzer.gainToY (6.0f) + analyzer.gainToY (3.0f)) / 2.0f;
        return image.getPixelAt (juce::roundToInt (nx + 7.5f), juce::roundToInt (y));
    };

    const auto marker = markerMiddle (3.0f);
    EXPECT_GT (marker.getRed(), 180);
    EXPECT_LT (marker.getBlue(), 100);
    EXPECT_LT (markerMiddle (0.05f).getRed(), 60);

    processor.setParameterValue (muteParamId (0), 1.0f);
    EXPECT_LT (markerMiddle (3.0f).getRed(), 60) << "a muted band shows no reduction";
}

// A node's ring, read along the row through its centre to the right of its centre dot: its
// colour, and how many pixels of it the row crosses (the ring's thickness).
TEST_F (SpectrumPaintTest, SelectedNodesAreAmberAndFilledAndSoloedNodesHaveAThickRing)
{
    const juce::Colour amber { 0xffffcc33 };
    const juce::Colour plain { 0xffb9c2cc };
    const juce::Colour background { 0xff0b0d10 };
    const float frequencies[] = { 100.0f, 500.0f, 2000.0f, 8000.0f };

    // Muted, the bands keep their nodes while the curve stays flat, away from them.
    for (int band = 0; band < 4; ++band)
    {
        SpectrumTesting::setBand (processor, band, 0, frequencies[band], 6.0f, 1.0f);
        processor.setParameterValue (muteParamId (band), 1.0f);
    }

    processor.setParameterValue (soloParamId (1), 1.0f);
    processor.setParameterValue (soloParamId (3), 1.0f);
    processor.selectedBand.store (2);
    const auto image = render();

    struct Look
    {
        juce::Colour ring;
        bool filled;
        float thickness;
    };

    // Band 0 is the plain case, bands 1 and 3 are soloed, and band 2 is selected.
    const Look expected[] = { { plain, false, 1.6f }, { plain, false, 3.0f }, { amber, true, 1.6f }, { plain, false, 3.0f } };

    for (int band = 0; band < 4; ++band)
    {
        SCOPED_TRACE ("band " + juce::String (band));
        const auto nx = analyzer.frequencyToX (frequencies[band]);
        const auto ny = analyzer.gainToY (6.0f);
        const auto row = (int) std::floor (ny);
        auto ink = 0.0f;
        auto brightest = background;

        for (int x = (int) std::floor (nx + 3.0f); x <= (int) std::ceil (nx + 9.0f); ++x)
        {
            const auto pixel = image.getPixelAt (x, row);
            // Adds the share of the pixel that the ring covers. Green runs from 13 in the
            // background to 194 in a plain ring, so a half covered pixel of about 104 adds 0.5,
            // and the sum is the thickness in pixels.
            ink += (float) (pixel.getGreen() - background.getGreen()) / (float) (expected[band].ring.getGreen() - background.getGreen());
            brightest = pixel.getBrightness() > brightest.getBrightness() ? pixel : brightest;
        }

        // The tolerance keeps the two thicknesses apart: 1.6 + 0.45 = 2.05 is still below 3.0 -
        // 0.45 = 2.55.
        EXPECT_NEAR (ink, expected[band].thickness, 0.45f);
        EXPECT_LE (colourDistance (brightest, expected[band].ring), 12) << brightest.toDisplayString (false);

        const auto centre = image.getPixelAt (juce::roundToInt (nx + 1.0f), row);
        EXPECT_EQ (colourDistance (centre, amber) <= 24, expected[band].filled) << centre.toDisplayString (false);
    }
}
