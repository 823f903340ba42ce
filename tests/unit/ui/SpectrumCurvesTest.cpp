/*
 * Compares the equaliser curves drawn by the analyzer with the band response formula, with sines
 * measured through the processor and with values worked out by hand. A test sets bands or
 * parameters on the processor, ticks the analyzer so that it takes up the change, and then reads
 * the curves back from their paths, one point per pixel column. Reading a path without a tick
 * after the change would compare old curves. Tests of the formula alone call SpectrumResponse
 * directly and need neither a tick nor audio.
 */
#include "SpectrumTestAccess.h"
#include "ui/SpectrumResponse.h"

#include <gtest/gtest.h>

using Access = SpectrumAnalyzerTestAccess;
using SpectrumTesting::pathPoints;
using SpectrumTesting::setBand;

namespace
{
// Shared by the fixture, the formula calls and the sine generator; a tone generated at another
// rate than the processor was prepared for would be measured at the wrong frequency.
constexpr double sampleRate = 48000.0;

// Holds a prepared processor and an analyzer of fixed design size. The 48 dB display range set
// here leaves room for deep filter slopes; a test that needs another range sets its own.
struct SpectrumCurvesTest : public ::testing::Test
{
    SpectrumCurvesTest()
    {
        SpectrumTesting::prepare (processor, sampleRate);
        analyzer.setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);
        analyzer.setDisplayRange (48.0f);
    }

    // The curve's dB at the column nearest a frequency, read back from its path.
    float curveDbAt (const juce::Path& path, float frequency) const
    {
        // The path holds one point per column from the plot's left edge, so the column number is
        // also the index of the point. A frequency outside the plot makes at() throw rather than
        // read a wrong point.
        const auto points = pathPoints (path);
        const auto column = (size_t) juce::roundToInt (analyzer.frequencyToX (frequency) - analyzer.getPlotArea().getX());
        return analyzer.yToGain (points.at (column).y);
    }

    // The frequency a column really stands for. If a frequency falls 312.4 pixels into the plot,
    // the curve is read at column 312, so the expected value must be taken at the frequency of
    // pixel 312 too. On a steep slope the difference would exceed the tolerances.
    float columnFrequency (float frequency) const
    {
        const auto plot = analyzer.getPlotArea();
        return analyzer.xToFrequency (plot.getX() + (float) juce::roundToInt (analyzer.frequencyToX (frequency) - plot.getX()));
    }

    // The plain evaluation: every band, every column, straight from the processor.
    float plainTotalDb (float frequency, bool dynamic) const
    {
        // Goes through the same conversions as the display, so that an unprepared rate of 0 or an
        // oversampling choice beyond the top gives the values expected of the analyzer.
        const auto rate = SpectrumResponse::displaySampleRate (processor.getSampleRate());
        const auto exponent = SpectrumResponse::oversamplingExponent (processor.apvts.getRawParameterValue ("oversampling")->load());
        float total = 0.0f;

        for (const auto band : processor.getActiveBandIndices())
        {
            if (processor.isBandMuted (band))
                continue;

            auto params = processor.getBandParams (band);

            // The reduction is a positive number of dB, hence the subtraction: a gain of 6 with a
            // reduction of 3 is evaluated as a gain of 3. Bands without dynamics keep their set
            // gain in both curves.
            if (dynamic && params.dynamicEnabled)
                params.gain -= processor.getBandGainReductionDb (band);

            // The bands act one after another, so their magnitudes multiply and their dB values
            // add. With no active or unmuted band the sum stays at 0 dB.
            total += SpectrumResponse::bandResponseDb (params, frequency, rate, exponent);
        }

        return total;
    }

    // Ticks once, then checks both curves at all columns. A failing ASSERT leaves this helper but
    // not the test that called it, so a caller's loop goes on to its next change.
    void expectCurvesMatchPlainEvaluation()
    {
        Access::tick (analyzer);
        const auto plot = analyzer.getPlotArea();
        const auto eq = pathPoints (Access::eqCurvePath (analyzer));
        const auto dynamic = pathPoints (Access::dynamicCurvePath (analyzer));
        // A plot of width w has w + 1 points because both the left and the right edge get one.
        ASSERT_EQ (eq.size(), (size_t) plot.getWidth() + 1);
        ASSERT_EQ (dynamic.size(), eq.size());

        for (size_t i = 0; i < eq.size(); ++i)
        {
            const auto x = plot.getX() + (float) i;
            const auto frequency = analyzer.xToFrequency (x);
            // Exact equality, with no tolerance: even a different order of adding the bands could
            // change the last bit of the float sum and fail here.
            ASSERT_EQ (eq[i], juce::Point<float> (x, analyzer.gainToY (plainTotalDb (frequency, false)))) << "column " << i;
            ASSERT_EQ (dynamic[i], juce::Point<float> (x, analyzer.gainToY (plainTotalDb (frequency, true)))) << "column " << i;
        }
    }

    // Declared before the analyzer, which is built on it and must be destroyed first.
    BrevantAudioProcessor processor;
    SpectrumAnalyzer analyzer { processor };
};

// The level of a steady sine after the processor, relative to its level before, taken over
// whole periods once the band has settled.
double measuredGainDb (BrevantAudioProcessor& processor, double frequency)
{
    // One second at 48 kHz. The first half lets the filter settle, and lets it forget the tone of
    // an earlier call; the window lies in the second half.
    const int length = 48000;
    juce::AudioBuffer<float> buffer (2, length);
    TestSignals::fillSine (buffer, frequency, sampleRate, 0.25f);
    // A window that cut a period short would bias the level. At 25 Hz the second half holds 12.5
    // periods, so 12 are used: 12 * 48000 / 25 = 23040 samples, starting at 24960. The frequency
    // must be at least 2 Hz, or no whole period fits.
    const auto periods = std::floor ((double) (length / 2) * frequency / sampleRate);
    const auto window = juce::roundToInt (periods * sampleRate / frequency);
    const auto start = length - window;
    // Taken before processing, because the processor writes its output over the same buffer.
    const auto inputRms = TestSignals::rms (buffer.getReadPointer (0) + start, window);
    TestSignals::processInBlocks (processor, buffer, 512);
    return TestSignals::toDb (TestSignals::rms (buffer.getReadPointer (0) + start, window) / inputRms);
}
} // namespace

TEST_F (SpectrumCurvesTest, NoBandGivesAFlatLineAtZeroDb)
{
    Access::tick (analyzer);

    for (const auto& point : pathPoints (Access::eqCurvePath (analyzer)))
        ASSERT_FLOAT_EQ (point.y, analyzer.gainToY (0.0f));

    // Without dynamics the two curves must be the same path, not merely close.
    EXPECT_TRUE (Access::dynamicCurvePath (analyzer) == Access::eqCurvePath (analyzer));
}

TEST_F (SpectrumCurvesTest, CurveOfEveryFilterTypeIsItsBandResponse)
{
    struct Case
    {
        int type;
        float frequency, gain, q;
        int slope;
    };

    // Type 0 is the bell, 1 and 2 are the low and high shelf, 3 and 4 the high and low pass.
    // Passes have no gain, and their slope index 0 to 3 stands for 6, 12, 18 and 24 dB/oct.
    const Case cases[] = {
        { 0, 1000.0f, 9.0f, 1.4f, 1 },
        { 0, 150.0f, -18.0f, 4.0f, 1 },
        { 1, 200.0f, 6.0f, 0.707f, 1 },
        { 2, 5000.0f, -9.0f, 1.0f, 1 },
        { 3, 120.0f, 0.0f, 0.707f, 0 },
        { 3, 300.0f, 0.0f, 2.0f, 3 },
        { 4, 8000.0f, 0.0f, 0.707f, 2 },
    };

    const float frequencies[] = { 25.0f, 100.0f, 300.0f, 1000.0f, 3000.0f, 10000.0f, 19000.0f };

    for (const auto& c : cases)
    {
        setBand (processor, 0, c.type, c.frequency, c.gain, c.q, c.slope);
        Access::tick (analyzer);
        const auto params = processor.getBandParams (0);

        for (const auto frequency : frequencies)
        {
            // Exponent 0 means no oversampling, so this holds while the processor's oversampling
            // choice is left at the setting that gives 0.
            const auto expected = SpectrumResponse::bandResponseDb (params, columnFrequency (frequency), sampleRate, 0);
            // The display spans -48 to 48 dB, 96 in all. On a plot 480 pixels high one pixel would
            // be 0.2 dB and the tolerance 0.002 dB.
            const auto pixelInDb = 96.0f / analyzer.getPlotArea().getHeight();
            // The expected value is limited because the curve stops at the display's edge. The 300
            // Hz high pass with slope 3 is about 86 dB down at 25 Hz, yet is drawn at -48.
            EXPECT_NEAR (curveDbAt (Access::eqCurvePath (analyzer), frequency), juce::jlimit (-48.0f, 48.0f, expected), pixelInDb * 0.01f)
                << "type " << c.type << " at " << frequency;
        }
    }
}

TEST_F (SpectrumCurvesTest, BellCurveMatchesTheProcessorsMeasuredResponse)
{
    // The band is set before the processor is prepared again, so that preparation already sees its
    // final values.
    setBand (processor, 0, 0, 1000.0f, 8.0f, 1.5f);
    SpectrumTesting::prepare (processor, sampleRate);
    Access::tick (analyzer);

    for (const auto frequency : { 200.0, 700.0, 1000.0, 1500.0, 6000.0 })
    {
        // No path is read here, so the formula is evaluated at the exact frequency of the sine and
        // not at that of the nearest column.
        const auto shown = SpectrumResponse::bandResponseDb (processor.getBandParams (0), (float) frequency, sampleRate, 0);
        EXPECT_NEAR (measuredGainDb (processor, frequency), shown, 0.1) << frequency;
    }
}

// The drawn curve against a sine through the processor, at frequencies where the drawing and
// the band's own filter agree: everywhere for the bell and for the second-order and fourth-order
// passes; on the plateaus and at the corner for the shelves, whose drawn section has a gentler
// knee than the filter; in the pass band and well into the stop band for the 6 and 18 dB/oct
// passes, which are drawn as a scaled second-order section.
TEST_F (SpectrumCurvesTest, EveryTypesCurveMatchesTheProcessorsMeasuredResponse)
{
    struct Case
    {
        int type, slope;
        float frequency, gain, q;
        std::vector<float> at;
        double toleranceDb;
    };

    // The points must stay inside the 48 dB display, as a curve held at the edge could not match a
    // measurement. The 1000 Hz high pass at 18 dB/oct comes close: 200 Hz is 2.32 octaves below
    // the corner, so about 42 dB down.
    const Case cases[] = {
        { 0, 1, 1000.0f, 8.0f, 1.5f, { 200.0f, 700.0f, 1000.0f, 1500.0f, 6000.0f }, 0.1 },
        { 1, 1, 1000.0f, 6.0f, 0.707f, { 25.0f, 40.0f, 1000.0f, 19000.0f }, 0.1 },
        { 1, 1, 500.0f, -9.0f, 1.0f, { 25.0f, 500.0f, 19000.0f }, 0.1 },
        { 2, 1, 2000.0f, 9.0f, 0.707f, { 25.0f, 50.0f, 2000.0f, 19000.0f }, 0.1 },
        { 2, 1, 1500.0f, -6.0f, 1.0f, { 25.0f, 60.0f, 1500.0f, 19000.0f }, 0.1 },
        { 3, 0, 1000.0f, 0.0f, 0.707f, { 30.0f, 60.0f, 12000.0f, 19000.0f }, 0.1 },
        { 3, 1, 1000.0f, 0.0f, 0.707f, { 100.0f, 500.0f, 1000.0f, 4000.0f }, 0.1 },
        { 3, 1, 800.0f, 0.0f, 3.0f, { 200.0f, 800.0f, 1600.0f, 10000.0f }, 0.1 },
        { 3, 2, 1000.0f, 0.0f, 0.707f, { 200.0f, 8000.0f, 12000.0f, 19000.0f }, 0.25 },
        { 3, 3, 1000.0f, 0.0f, 0.707f, { 500.0f, 1000.0f, 2000.0f, 8000.0f }, 0.1 },
        { 4, 0, 2000.0f, 0.0f, 0.707f, { 30.0f, 100.0f, 12000.0f, 19000.0f }, 0.1 },
        { 4, 1, 2000.0f, 0.0f, 0.707f, { 200.0f, 2000.0f, 4000.0f, 12000.0f }, 0.1 },
        { 4, 1, 3000.0f, 0.0f, 2.5f, { 100.0f, 1500.0f, 3000.0f, 9000.0f }, 0.1 },
        { 4, 2, 2000.0f, 0.0f, 0.707f, { 30.0f, 100.0f, 200.0f, 8000.0f }, 0.25 },
        { 4, 3, 2000.0f, 0.0f, 0.707f, { 500.0f, 2000.0f, 4000.0f }, 0.1 },
    };

    for (const auto& c : cases)
    {
        setBand (processor, 0, c.type, c.frequency, c.gain, c.q, c.slope);
        SpectrumTesting::prepare (processor, sampleRate);
        Access::tick (analyzer);

        for (const auto frequency : c.at)
        {
            const auto drawn = curveDbAt (Access::eqCurvePath (analyzer), frequency);
            // The sine is played at the frequency of the column that was read, so that pixel
            // rounding does not count as an error of the curve.
            EXPECT_NEAR (drawn, measuredGainDb (processor, columnFrequency (frequency)), c.toleranceDb)
                << "type " << c.type << ", slope " << c.slope << ", " << c.frequency << " Hz, Q " << c.q << ", at " << frequency << " Hz";
        }
    }
}

// Between the plateau and the corner the shelves are drawn as the cookbook section with the
// shelf slope S = Q / 2; these values come from evaluating that section by hand.
TEST_F (SpectrumCurvesTest, ShelfCurvesFollowTheCookbookShelfSlope)
{
    struct Case
    {
        int type;
        float frequency, gain, q, at, expectedDb;
    };

    // A shelf passes half its gain at the corner, and these points lie on both sides of it. The 6
    // dB low shelf at 200 Hz has S = 0.3535: at 100 Hz it has climbed to 4.38 dB, at 500 Hz it has
    // fallen to 1.23 dB.
    const Case cases[] = {
        { 1, 200.0f, 6.0f, 0.707f, 100.0f, 4.3802f },
        { 1, 200.0f, 6.0f, 0.707f, 500.0f, 1.2296f },
        { 1, 150.0f, -12.0f, 1.2f, 60.0f, -10.4382f },
        { 1, 150.0f, -12.0f, 1.2f, 300.0f, -2.2995f },
        { 2, 3000.0f, 9.0f, 0.707f, 1000.0f, 1.4830f },
        { 2, 3000.0f, 9.0f, 0.707f, 5000.0f, 6.0534f },
        { 2, 5000.0f, -9.0f, 1.0f, 2000.0f, -1.3091f },
        { 2, 5000.0f, -9.0f, 1.0f, 8000.0f, -6.5484f },
    };

    for (const auto& c : cases)
    {
        // The slope keeps its default, which is harmless because shelves ignore it.
        BandParams band;
        band.filterType = c.type;
        band.frequency = c.frequency;
        band.gain = c.gain;
        band.q = c.q;
        EXPECT_NEAR (SpectrumResponse::bandResponseDb (band, c.at, sampleRate, 0), c.expectedDb, 0.001f)
            << "type " << c.type << ", " << c.frequency << " Hz, Q " << c.q << ", at " << c.at << " Hz";
    }
}

TEST_F (SpectrumCurvesTest, BellsRunAtTheOversampledRateOtherTypesAtThePlainRate)
{
    // The type is left at its default, which has to be the bell for the comparison with MatchEQ
    // below to hold.
    BandParams bell;
    bell.frequency = 15000.0f;
    bell.gain = 12.0f;
    bell.q = 2.0f;
    auto shelf = bell;
    shelf.filterType = 2;

    MatchBand matchBell;
    matchBell.frequency = bell.frequency;
    matchBell.gain = bell.gain;
    matchBell.q = bell.q;

    for (const auto frequency : { 5000.0f, 14000.0f, 18000.0f })
    {
        // Exponent 2 means a rate of 2^2 = 4 times the plain one, here 192 kHz. Exact equality
        // ties the drawn bell to the formula that MatchEQ uses.
        EXPECT_EQ (SpectrumResponse::bandResponseDb (bell, frequency, sampleRate, 2), (float) MatchEQ::bellResponseDb (matchBell, frequency, 4.0 * sampleRate));
        // A digital bell is squeezed towards half its sample rate, 24 kHz here, so at these high
        // frequencies the rate visibly changes its shape.
        EXPECT_NE (SpectrumResponse::bandResponseDb (bell, frequency, sampleRate, 2), SpectrumResponse::bandResponseDb (bell, frequency, sampleRate, 0));
        EXPECT_EQ (SpectrumResponse::bandResponseDb (shelf, frequency, sampleRate, 2), SpectrumResponse::bandResponseDb (shelf, frequency, sampleRate, 0));
    }

    // The analyser takes the exponent from the "oversampling" choice and 44100 before preparation.
    EXPECT_EQ (SpectrumResponse::oversamplingExponent (2.0f), 2);
    // The exponent is capped at 3, that is at eight times the plain rate.
    EXPECT_EQ (SpectrumResponse::oversamplingExponent (7.0f), 3);
    EXPECT_EQ (SpectrumResponse::displaySampleRate (0.0), 44100.0);
}

TEST_F (SpectrumCurvesTest, SlopeScalesPassesButNotShelves)
{
    for (const auto frequency : { 40.0f, 150.0f, 400.0f })
    {
        // The slope stays at its default, which must be the unscaled 12 dB/oct one: 24 dB/oct is
        // then twice its dB value and 6 dB/oct half of it.
        BandParams pass;
        pass.filterType = 3;
        pass.frequency = 300.0f;
        pass.q = 0.9f;
        auto steep = pass;
        steep.filterSlope = 3;
        auto gentle = pass;
        gentle.filterSlope = 0;
        EXPECT_FLOAT_EQ (SpectrumResponse::bandResponseDb (steep, frequency, sampleRate, 0), 2.0f * SpectrumResponse::bandResponseDb (pass, frequency, sampleRate, 0));
        EXPECT_FLOAT_EQ (SpectrumResponse::bandResponseDb (gentle, frequency, sampleRate, 0), 0.5f * SpectrumResponse::bandResponseDb (pass, frequency, sampleRate, 0));

        BandParams shelf;
        shelf.filterType = 1;
        shelf.gain = 6.0f;
        auto shelfSteep = shelf;
        shelfSteep.filterSlope = 3;
        // Exact, since the slope must not enter a shelf's calculation at all.
        EXPECT_EQ (SpectrumResponse::bandResponseDb (shelfSteep, frequency, sampleRate, 0), SpectrumResponse::bandResponseDb (shelf, frequency, sampleRate, 0));
    }

    // A response too small to measure counts as -120 dB before the slope.
    BandParams lowPass;
    lowPass.filterType = 4;
    lowPass.frequency = 20.0f;
    lowPass.filterSlope = 3;
    // Slope 3 doubles the floor, -120 * 2 = -240. Just below half the sample rate the low pass has
    // almost no output, and without the floor its logarithm would run far below that.
    EXPECT_GE (SpectrumResponse::bandResponseDb (lowPass, 23999.0f, sampleRate, 0), -240.0f);
}

TEST_F (SpectrumCurvesTest, DynamicCurveSitsTheReductionBelowTheEqCurve)
{
    // A bell reaches its full gain at its centre, so the curves should read 6 dB and 6 - 3 = 3 dB
    // there. The tolerance covers the nearest column lying slightly off 1000 Hz.
    setBand (processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    processor.setParameterValue (dynamicEnabledParamId (0), 1.0f);
    analyzer.setDisplayRange (24.0f);
    // Stores the reduction directly where the audio side would publish it, so that no signal has
    // to be processed to trigger the dynamics.
    processor.bands[0].publishedGainChange.store (3.0f);
    Access::tick (analyzer);

    EXPECT_NEAR (curveDbAt (Access::eqCurvePath (analyzer), 1000.0f), 6.0f, 0.05f);
    EXPECT_NEAR (curveDbAt (Access::dynamicCurvePath (analyzer), 1000.0f), 3.0f, 0.05f);

    // Muted, the band takes part in neither curve.
    processor.setParameterValue (muteParamId (0), 1.0f);
    Access::tick (analyzer);
    EXPECT_NEAR (curveDbAt (Access::eqCurvePath (analyzer), 1000.0f), 0.0f, 1.0e-4f);
    EXPECT_TRUE (Access::dynamicCurvePath (analyzer) == Access::eqCurvePath (analyzer));
}

// Whatever changes between ticks, the next tick's curves equal the plain evaluation bit for bit.
TEST_F (SpectrumCurvesTest, CurvesEqualThePlainEvaluationThroughChanges)
{
    // The fixed seed makes a failure repeatable.
    juce::Random random (42);

    for (int band = 0; band < 24; ++band)
    {
        // The bands go into slots four apart, wrapping at numBands, where a later band replaces an
        // earlier one. Frequencies are spread evenly by octave from 20 Hz to 20 kHz: a draw of 0.5
        // gives 20 * 1000^0.5, about 632 Hz. Gains run from -18 to 18 dB and Q from 0.2 to 6.2.
        setBand (processor, band * 4 % numBands, random.nextInt (5), 20.0f * std::pow (1000.0f, random.nextFloat()), random.nextFloat() * 36.0f - 18.0f, 0.2f + random.nextFloat() * 6.0f, random.nextInt (4));
        processor.setParameterValue (dynamicEnabledParamId (band * 4 % numBands), band % 3 == 0 ? 1.0f : 0.0f);
        processor.bands[(size_t) (band * 4 % numBands)].publishedGainChange.store (band % 2 == 0 ? random.nextFloat() * 6.0f : 0.0f);
    }

    // Muted before the first comparison, so that unmuting it later is a real change.
    processor.setParameterValue (muteParamId (8), 1.0f);
    analyzer.setDisplayRange (24.0f);
    expectCurvesMatchPlainEvaluation();

    // The changes build on one another, so their order matters: band 12 becomes a high pass first,
    // because its slope would not affect the curve of a bell or shelf.
    const std::function<void()> changes[] = {
        [&]
        { processor.setParameterValue (gainParamId (4), 3.5f); },
        [&]
        { processor.setParameterValue (filterTypeParamId (12), 3.0f); },
        [&]
        { processor.setParameterValue (filterSlopeParamId (12), 0.0f); },
        [&]
        { processor.bands[0].publishedGainChange.store (1.25f); },
        [&]
        { processor.removeBand (16); },
        [&]
        { processor.setParameterValue (muteParamId (8), 0.0f); },
        [&]
        { processor.setParameterValue ("oversampling", 3.0f); },
        [&]
        { analyzer.setSize (700, 200); },
        [&]
        { SpectrumTesting::prepare (processor, 96000.0); },
    };

    for (const auto& change : changes)
    {
        change();
        // Checking after each single change shows which one left a curve out of date.
        expectCurvesMatchPlainEvaluation();
    }
}

TEST_F (SpectrumCurvesTest, GainScaleFollowsTheDisplayRange)
{
    setBand (processor, 0, 0, 1000.0f, 10.0f, 1.0f);
    const auto plot = analyzer.getPlotArea();

    // The 10 dB bell is far above this 3 dB range, so its peak has to be held at the edge.
    analyzer.setDisplayRange (3.0f);
    Access::tick (analyzer);
    EXPECT_FLOAT_EQ (pathPoints (Access::eqCurvePath (analyzer)).at ((size_t) juce::roundToInt (analyzer.frequencyToX (1000.0f) - plot.getX())).y,
                     plot.getY())
        << "beyond the range the curve runs along the top edge";

    // Pairs of requested and applied range: requests are limited to 1 to 48 dB, and 12 passes
    // unchanged.
    const std::pair<float, float> ranges[] = { { 100.0f, 48.0f }, { 0.0f, 1.0f }, { 12.0f, 12.0f } };

    for (const auto& [requested, applied] : ranges)
    {
        analyzer.setDisplayRange (requested);
        // The applied range is symmetrical: its positive end lies on the plot's top edge and its
        // negative end on the bottom edge.
        EXPECT_FLOAT_EQ (analyzer.gainToY (applied), plot.getY()) << requested;
        EXPECT_FLOAT_EQ (analyzer.yToGain (plot.getBottom()), -applied) << requested;
    }
}
