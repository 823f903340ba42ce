/*
 * Feeds BandFilter a unit impulse, turns the recorded output into a complex response with a
 * one-frequency Fourier sum, and compares that with a transfer function computed in double
 * precision. Fixed levels, slopes per octave and the symmetry of boost and cut check the same
 * response without the closed formula. The remaining tests look at single samples or raw members:
 * input limits, exact pass-through at zero gain, the band signal, and states that outlive a change
 * of settings. A filter carries its states from sample to sample, so each case starts with a fresh
 * one.
 */
#include "engine/BandFilter.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <vector>

namespace
{
constexpr double testRate = 48000.0;
constexpr double pi = 3.14159265358979323846;
using Complex = std::complex<double>;

// The filter must arrive with zero states, since ringing from earlier input would be added to the
// response. The call leaves its own decayed impulse behind, so a filter is measured once and then
// dropped.
std::vector<float> impulseResponse (BandFilter& filter, int length)
{
    std::vector<float> response ((size_t) length);

    for (int n = 0; n < length; ++n)
        response[(size_t) n] = filter.processSample (n == 0 ? 1.0f : 0.0f).output;

    return response;
}

// Evaluates the Fourier sum at one arbitrary frequency, so probes need not fall on the bins of a
// transform. The response has to have died away by the end of h, or the missing tail shows as an
// error. At 0 Hz every factor is 1; at half the rate the factors alternate between 1 and -1.
Complex measuredResponse (const std::vector<float>& h, double frequency, double rate)
{
    Complex sum;
    const auto w = 2.0 * pi * frequency / rate;

    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar (1.0, -w * (double) n);

    return sum;
}

// The analog state-variable prototype mapped by the prewarped bilinear transform, evaluated
// in double precision: the response the single-precision filter must realise.
Complex analyticStage (double frequency, double rate, double fc, double gainDb, double q, int type)
{
    // Dividing by 40 rather than 20 makes A the square root of the linear gain: +12 dB gives A of
    // about 1.995 and A * A of about 3.98.
    const auto A = std::pow (10.0, gainDb / 40.0);
    auto g = std::tan (pi * fc / rate);
    auto k = 1.0 / q;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;

    switch (type)
    {
        case FilterType::bell:
            // At the centre s * s + 1 vanishes, leaving 1 + m1 / k = A * A, the full gain. The A
            // inside k makes a cut the exact reciprocal of the equal boost.
            k = 1.0 / (q * A);
            m1 = k * (A * A - 1.0);
            break;
        case FilterType::lowShelf:
            // At 0 Hz s is 0 and the result is m0 + m2 = A * A; far above the corner only m0 = 1
            // remains.
            g /= std::sqrt (A);
            m1 = k * (A - 1.0);
            m2 = A * A - 1.0;
            break;
        case FilterType::highShelf:
            g *= std::sqrt (A);
            // The reverse of the low shelf: m0 + m2 = 1 at 0 Hz, and m0 = A * A far above the
            // corner.
            m0 = A * A;
            m1 = k * (1.0 - A) * A;
            m2 = 1.0 - A * A;
            break;
        case FilterType::highPass:
            // Subtracting the band-pass and low-pass parts from the input leaves s * s over the
            // denominator.
            m1 = -k;
            m2 = -1.0;
            break;
        default:
            m0 = 0.0;
            m2 = 1.0;
            break;
    }

    // Both tangents carry the same bilinear warping, so s is exactly j at fc for the types that
    // leave g alone.
    const Complex s (0.0, std::tan (pi * frequency / rate) / g);
    const auto denominator = s * s + k * s + 1.0;
    return m0 + m1 * s / denominator + m2 / denominator;
}

Complex analyticOnePole (double frequency, double rate, double fc, bool highPass)
{
    const Complex s (0.0, std::tan (pi * frequency / rate) / std::tan (pi * fc / rate));
    return highPass ? s / (1.0 + s) : 1.0 / (1.0 + s);
}

// Works at testRate only. The slope matters just for the passes; bells and shelves are one stage
// whatever the slope.
Complex analyticResponse (double frequency, double fc, double gainDb, double q, int type, int slope)
{
    if (type != FilterType::highPass && type != FilterType::lowPass)
        return analyticStage (frequency, testRate, fc, gainDb, q, type);

    const auto stage = analyticStage (frequency, testRate, fc, 0.0, q, type);
    const auto onePole = analyticOnePole (frequency, testRate, fc, type == FilterType::highPass);

    // Slope 0 is the one-pole alone, 1 falls to the default with one second-order stage, 2 puts
    // both in series and 3 squares the stage, which gives 6, 12, 18 and 24 dB per octave.
    switch (slope)
    {
        case 0:
            return onePole;
        case 2:
            return stage * onePole;
        case 3:
            return stage * stage;
        default:
            return stage;
    }
}

// The floor caps silence at -600 dB. Without it a zero magnitude would become minus infinity, and
// the difference of two such values is not a number.
double toDb (double magnitude) { return 20.0 * std::log10 (std::max (magnitude, 1.0e-30)); }

struct ResponseCase
{
    const char* name;
    int type;
    int slope;
    float gainDb;
    float q;
};

const ResponseCase responseCases[] = {
    { "bell +12", FilterType::bell, 1, 12.0f, 1.0f },
    { "bell -12", FilterType::bell, 1, -12.0f, 1.0f },
    { "bell +6 narrow", FilterType::bell, 1, 6.0f, 4.0f },
    { "low shelf +6", FilterType::lowShelf, 1, 6.0f, 0.707f },
    { "low shelf -9", FilterType::lowShelf, 1, -9.0f, 2.0f },
    { "high shelf +6", FilterType::highShelf, 1, 6.0f, 0.707f },
    { "high shelf -9", FilterType::highShelf, 1, -9.0f, 2.0f },
    { "high pass 6", FilterType::highPass, 0, 0.0f, 0.707f },
    { "high pass 12", FilterType::highPass, 1, 0.0f, 0.707f },
    { "high pass 18", FilterType::highPass, 2, 0.0f, 0.707f },
    { "high pass 24", FilterType::highPass, 3, 0.0f, 0.707f },
    { "high pass 12 resonant", FilterType::highPass, 1, 0.0f, 4.0f },
    { "low pass 6", FilterType::lowPass, 0, 0.0f, 0.707f },
    { "low pass 12", FilterType::lowPass, 1, 0.0f, 0.707f },
    { "low pass 18", FilterType::lowPass, 2, 0.0f, 0.707f },
    { "low pass 24", FilterType::lowPass, 3, 0.0f, 0.707f },
};

constexpr float bandFrequency = 1000.0f;
// From five octaves below the band frequency to 20 kHz, staying under the 24 kHz Nyquist limit of
// testRate.
constexpr double probeFrequencies[] = { 31.25, 62.5, 200.0, 500.0, 800.0, 1000.0, 1250.0, 2000.0, 5000.0, 12000.0, 20000.0 };
} // namespace

TEST (BandFilterResponse, MeasuredMagnitudeFollowsTheStateVariableResponse)
{
    for (const auto& c : responseCases)
    {
        BandFilter filter;
        filter.update (testRate, bandFrequency, c.gainDb, c.q, c.type, c.slope);
        const auto h = impulseResponse (filter, 1 << 16);

        for (const auto f : probeFrequencies)
        {
            const auto measured = std::abs (measuredResponse (h, f, testRate));
            const auto expected = std::abs (analyticResponse (f, bandFrequency, c.gainDb, c.q, c.type, c.slope));
            // The decibel test alone would be too strict deep in a stop band. A 24 dB high pass at
            // 31.25 Hz is near (1/32)^4, about 9.5e-7, where 0.01 dB is a difference of only about
            // 1e-9, so a small absolute error is accepted as well.
            const auto withinDb = std::abs (toDb (measured) - toDb (expected)) < 0.01;
            EXPECT_TRUE (withinDb || std::abs (measured - expected) < 2.0e-6)
                << c.name << " at " << f << " Hz: measured " << toDb (measured) << " dB, expected " << toDb (expected) << " dB";
        }
    }
}

// These levels follow from the settings by hand and do not use analyticStage, so an error shared
// by the filter and that formula would still show.
TEST (BandFilterResponse, LandmarkLevels)
{
    struct Landmark
    {
        const char* name;
        int type;
        int slope;
        float gainDb;
        float q;
        double frequency; // 0 and the Nyquist frequency are measured exactly
        double expectedDb;
        double toleranceDb;
    };

    // At its own frequency a pass stage has magnitude q, so 0.707 gives -3.01 dB and two stages in
    // series give -6.02 dB.
    const Landmark landmarks[] = {
        { "bell +12 at its centre", FilterType::bell, 1, 12.0f, 1.0f, 1000.0, 12.0, 0.005 },
        { "bell -12 at its centre", FilterType::bell, 1, -12.0f, 1.0f, 1000.0, -12.0, 0.005 },
        { "low shelf +6 at 0 Hz", FilterType::lowShelf, 1, 6.0f, 0.707f, 0.0, 6.0, 0.005 },
        { "low shelf +6 at Nyquist", FilterType::lowShelf, 1, 6.0f, 0.707f, 24000.0, 0.0, 0.005 },
        { "high shelf +6 at 0 Hz", FilterType::highShelf, 1, 6.0f, 0.707f, 0.0, 0.0, 0.005 },
        { "high shelf +6 at Nyquist", FilterType::highShelf, 1, 6.0f, 0.707f, 24000.0, 6.0, 0.005 },
        { "low pass 24 at its frequency", FilterType::lowPass, 3, 0.0f, 0.707f, 1000.0, -6.02, 0.02 },
        { "low pass 12 at its frequency", FilterType::lowPass, 1, 0.0f, 0.707f, 1000.0, -3.01, 0.02 },
        { "high pass 6 at its frequency", FilterType::highPass, 0, 0.0f, 0.707f, 1000.0, -3.01, 0.02 },
    };

    for (const auto& l : landmarks)
    {
        BandFilter filter;
        filter.update (testRate, bandFrequency, l.gainDb, l.q, l.type, l.slope);
        const auto h = impulseResponse (filter, 1 << 16);
        EXPECT_NEAR (toDb (std::abs (measuredResponse (h, l.frequency, testRate))), l.expectedDb, l.toleranceDb) << l.name;
    }
}

// Opposite gains at the same q must give reciprocal responses, so their decibel values cancel at
// every probe.
TEST (BandFilterResponse, BellCutMirrorsBoost)
{
    BandFilter boost, cut;
    boost.update (testRate, bandFrequency, 12.0f, 1.5f, FilterType::bell, 1);
    cut.update (testRate, bandFrequency, -12.0f, 1.5f, FilterType::bell, 1);
    const auto hb = impulseResponse (boost, 1 << 15);
    const auto hc = impulseResponse (cut, 1 << 15);

    for (const auto f : probeFrequencies)
        EXPECT_NEAR (toDb (std::abs (measuredResponse (hb, f, testRate))), -toDb (std::abs (measuredResponse (hc, f, testRate))), 0.005)
            << f << " Hz";
}

TEST (BandFilterResponse, PassSlopesPerOctave)
{
    // One octave deep in the stop band, at a rate high enough that the frequency warping
    // toward Nyquist barely steepens the low passes.
    constexpr double highRate = 192000.0;

    for (const auto type : { FilterType::highPass, FilterType::lowPass })
    {
        for (int slope = 0; slope < 4; ++slope)
        {
            BandFilter filter;
            filter.update (highRate, bandFrequency, 0.0f, 0.707f, type, slope);
            const auto h = impulseResponse (filter, 1 << 16);
            const auto inner = type == FilterType::highPass ? 125.0 : 4000.0;
            const auto outer = type == FilterType::highPass ? 62.5 : 8000.0;
            const auto perOctave = toDb (std::abs (measuredResponse (h, inner, highRate))) - toDb (std::abs (measuredResponse (h, outer, highRate)));
            // Slope 3 expects 4 * 6.02 = 24.08 dB. The low pass gets more room because it is
            // measured nearer its corner: a first-order one falls from -12.30 to -18.13 dB between
            // 4 and 8 times the corner, 5.83 dB before warping.
            EXPECT_NEAR (perOctave, 6.02 * (slope + 1), type == FilterType::highPass ? 0.1 : 0.35) << "type " << type << " slope " << slope;
        }
    }
}

// The upper bound scales with the rate as 0.49 * rate: 44100 gives 21609 and 32000 gives 15680.
// The tangent used for prewarping has no bound at half the rate, so the limit has to stay below
// it.
TEST (BandFilterLimits, FrequencyIsHeldBetweenTenHertzAndJustBelowNyquist)
{
    struct Case
    {
        double rate;
        float frequency;
        float expected;
    };

    const Case cases[] = {
        { 44100.0, 5.0f, 10.0f },
        { 44100.0, 9.99f, 10.0f },
        { 44100.0, 10.0f, 10.0f },
        { 44100.0, 25000.0f, 21609.0f },
        { 44100.0, 21000.0f, 21000.0f },
        { 32000.0, 20000.0f, 15680.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (limitFilterFrequency (c.rate, c.frequency), c.expected) << c.rate << " " << c.frequency;
}

TEST (BandFilterLimits, QOutsideItsLimitsActsAsTheLimit)
{
    struct Case
    {
        float q;
        float actsAs;
    };

    for (const auto c : { Case { 0.01f, 0.05f }, Case { 0.0f, 0.05f }, Case { 50.0f, 40.0f }, Case { 1000.0f, 40.0f } })
    {
        for (const auto type : { FilterType::bell, FilterType::lowShelf, FilterType::highShelf, FilterType::highPass, FilterType::lowPass })
        {
            SvfStage limited, reference;
            limited.setCoefficients (testRate, 1000.0f, 6.0f, c.q, type);
            reference.setCoefficients (testRate, 1000.0f, 6.0f, c.actsAs, type);
            // Comparing whole objects byte by byte asks for identical coefficients, not close
            // ones, and brings any member added to SvfStage into the check.
            EXPECT_EQ (std::memcmp (&limited, &reference, sizeof (SvfStage)), 0) << c.q << " type " << type;
        }
    }
}

// With A = 1 the weights in analyticStage become 1, 0 and 0 for these three types, so exact
// equality can be demanded while the states keep moving. The seeded noise is the same on every
// run.
TEST (BandFilterBehaviour, ZeroGainBellAndShelvesPassTheSignalUnchanged)
{
    for (const auto type : { FilterType::bell, FilterType::lowShelf, FilterType::highShelf })
    {
        BandFilter filter;
        filter.update (testRate, 700.0f, 0.0f, 3.0f, type, 1);
        juce::Random random (7);

        for (int n = 0; n < 4000; ++n)
        {
            const auto x = random.nextFloat() * 2.0f - 1.0f;
            ASSERT_EQ (filter.processSample (x).output, x) << "type " << type << " sample " << n;
        }
    }
}

TEST (BandFilterBehaviour, BandSignalIsBandPassForBellsAndOutputForPasses)
{
    struct Case
    {
        int type;
        int slope;
        bool bandIsOutput;
    };

    for (const auto c : { Case { FilterType::bell, 1, false }, Case { FilterType::lowShelf, 3, false }, Case { FilterType::highPass, 0, true }, Case { FilterType::highPass, 2, true }, Case { FilterType::lowPass, 3, true } })
    {
        // The twin has the same settings, and its first stage is ticked directly with the same
        // input, so its states keep step with the first stage inside the filter.
        BandFilter filter, stageOnly;
        filter.update (testRate, 1500.0f, 4.0f, 1.2f, c.type, c.slope);
        stageOnly.update (testRate, 1500.0f, 4.0f, 1.2f, c.type, c.slope);
        juce::Random random (3);

        for (int n = 0; n < 2000; ++n)
        {
            const auto x = random.nextFloat() - 0.5f;
            const auto r = filter.processSample (x);

            if (c.bandIsOutput)
            {
                ASSERT_EQ (r.band, r.output);
            }
            else
            {
                // Exactly one tick per sample; a second call would push the twin a sample ahead.
                ASSERT_EQ (r.band, stageOnly.stages[0].tick (x).bandPass);
            }
        }
    }
}

TEST (BandFilterBehaviour, UpdateKeepsTheStatesOfEveryStage)
{
    BandFilter filter;
    filter.update (testRate, 300.0f, 0.0f, 0.707f, FilterType::lowPass, 3);

    // Charges the stages first; an update that cleared states would go unnoticed if they were
    // still zero.
    for (int n = 0; n < 100; ++n)
        filter.processSample (0.5f);

    const auto before = filter;
    // Two updates with no sample between them, through another type, slope and q, so any
    // difference from the copy comes from update itself.
    filter.update (testRate, 3000.0f, 0.0f, 2.0f, FilterType::highPass, 0);
    filter.update (testRate, 2000.0f, 6.0f, 1.0f, FilterType::bell, 1);

    EXPECT_EQ (filter.stages[0].ic1eq, before.stages[0].ic1eq);
    EXPECT_EQ (filter.stages[0].ic2eq, before.stages[0].ic2eq);
    EXPECT_EQ (filter.stages[1].ic1eq, before.stages[1].ic1eq);
    EXPECT_EQ (filter.stages[1].ic2eq, before.stages[1].ic2eq);
    EXPECT_EQ (filter.onePoleState, before.onePoleState);
}
