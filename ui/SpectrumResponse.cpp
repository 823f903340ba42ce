/*
 * Turns one band's settings into the decibel curve to draw. The BandResponse constructor does the
 * per-band work, FrequencyPoint the per-frequency work, and at() joins the two. Bells go through
 * warped tangents, other types through a biquad evaluated on the unit circle. Nothing checks that
 * a point was built with the band's own rate and exponent, so callers must keep them equal.
 */
#include "SpectrumResponse.h"

#include "../engine/BandFilter.h"
#include "../match/MatchEQ.h"

#include <cmath>

namespace
{
using Biquad = SpectrumResponse::BandResponse::Section;

Biquad cookbookSection (const BandParams& band, double sampleRate)
{
    const auto w0 = juce::MathConstants<double>::twoPi * (double) band.frequency / sampleRate;
    const auto cosW0 = std::cos (w0);
    const auto sinW0 = std::sin (w0);
    // Square root of the linear gain: +12 dB gives about 1.995, and a shelf's plateau reaches A
    // squared, about 3.98.
    const auto A = std::pow (10.0, (double) band.gain / 40.0);
    // The floor keeps alpha finite when q is 0.
    const auto q = std::max ((double) band.q, 0.05);
    const auto alpha = sinW0 / (2.0 * q);

    if (band.filterType == FilterType::lowShelf || band.filterType == FilterType::highShelf)
    {
        // Shelves take their slope from q: 1 gives 0.5, and 2 or more gives 1. Staying at or below
        // 1 keeps the square root's argument from dropping under 2.
        const auto S = juce::jlimit (0.1, 1.0, q / 2.0);
        const auto alphaShelf = sinW0 / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
        const auto beta = 2.0 * std::sqrt (A) * alphaShelf;

        if (band.filterType == FilterType::lowShelf)
            return { A * ((A + 1.0) - (A - 1.0) * cosW0 + beta),
                     2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0),
                     A * ((A + 1.0) - (A - 1.0) * cosW0 - beta),
                     (A + 1.0) + (A - 1.0) * cosW0 + beta,
                     -2.0 * ((A - 1.0) + (A + 1.0) * cosW0),
                     (A + 1.0) + (A - 1.0) * cosW0 - beta };

        return { A * ((A + 1.0) + (A - 1.0) * cosW0 + beta),
                 -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0),
                 A * ((A + 1.0) + (A - 1.0) * cosW0 - beta),
                 (A + 1.0) - (A - 1.0) * cosW0 + beta,
                 2.0 * ((A - 1.0) - (A + 1.0) * cosW0),
                 (A + 1.0) - (A - 1.0) * cosW0 - beta };
    }

    if (band.filterType == FilterType::highPass)
        return { (1.0 + cosW0) / 2.0, -(1.0 + cosW0), (1.0 + cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha };

    // Low pass, and the fallback for types not matched above. The passes ignore the band's gain.
    return { (1.0 - cosW0) / 2.0, 1.0 - cosW0, (1.0 - cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha };
}

double magnitudeAt (const Biquad& s, const SpectrumResponse::FrequencyPoint& point)
{
    // z^-1 = e^(-jw): the real and imaginary parts of numerator and denominator.
    const auto numRe = s.b0 + s.b1 * point.cos1 + s.b2 * point.cos2;
    const auto numIm = -(s.b1 * point.sin1 + s.b2 * point.sin2);
    const auto denRe = s.a0 + s.a1 * point.cos1 + s.a2 * point.cos2;
    const auto denIm = -(s.a1 * point.sin1 + s.a2 * point.sin2);
    // Coefficients are not divided by a0; the common factor cancels in this ratio.
    return std::sqrt ((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
}

// The shift doubles the rate per step: 48000 with exponent 2 gives 192000.
double bellRateOf (double sampleRate, int exponent) noexcept { return sampleRate * (double) (1 << exponent); }

// The passes draw one section's curve scaled to the slope the filter actually has.
float slopeFactor (int filterSlope) noexcept
{
    // One section falls at 12 dB per octave, so codes 0 to 3 stand for 6, 12, 18 and 24. Code 1
    // takes the default.
    switch (filterSlope)
    {
        case 0:
            return 0.5f;
        case 2:
            return 1.5f;
        case 3:
            return 2.0f;
        default:
            return 1.0f;
    }
}
} // namespace

namespace SpectrumResponse
{
double displaySampleRate (double processorSampleRate) noexcept { return processorSampleRate > 0.0 ? processorSampleRate : 44100.0; }

// Rounds, then limits: 1.6 becomes 2 and 7 becomes 3, which bounds the shift in bellRateOf.
int oversamplingExponent (float rawOversamplingValue) noexcept { return juce::jlimit (0, 3, juce::roundToInt (rawOversamplingValue)); }

FrequencyPoint::FrequencyPoint (float frequency, double sampleRate, int exponent) :
    bellTangent (BellResponseTerms::warpedTangent ((double) frequency, bellRateOf (sampleRate, exponent)))
{
    const auto w = juce::MathConstants<double>::twoPi * (double) frequency / sampleRate;
    cos1 = std::cos (w);
    sin1 = std::sin (w);
    cos2 = std::cos (2.0 * w);
    sin2 = std::sin (2.0 * w);
}

BandResponse::BandResponse (const BandParams& bandToDraw, double rate, int oversamplingExponent) :
    band (bandToDraw), sampleRate (rate), exponent (oversamplingExponent)
{
    if (band.filterType == FilterType::bell)
    {
        // The bell is the Match EQ's own, with a band that carries only f0, gain and q.
        MatchBand bell;
        bell.frequency = band.frequency;
        bell.gain = band.gain;
        bell.q = band.q;
        const auto bellRate = bellRateOf (sampleRate, exponent);
        // Must use the same rate as FrequencyPoint's bellTangent, because at() combines both
        // tangents.
        centreTangent = BellResponseTerms::warpedTangent (BellResponseTerms::centreFrequency (bell.frequency, bellRate), bellRate);
        bellGain = BellResponseTerms::gainTerms (bell.gain, bell.q);
    }
    else
    {
        // For a bell the section stays all zero and would evaluate to 0 / 0, so at() has to branch
        // on the same type.
        section = cookbookSection (band, sampleRate);
    }
}

float BandResponse::at (float frequency) const { return at (FrequencyPoint (frequency, sampleRate, exponent)); }

float BandResponse::at (const FrequencyPoint& point) const
{
    if (band.filterType == FilterType::bell)
        return (float) BellResponseTerms::responseDb (BellResponseTerms::pointTerms (point.bellTangent, centreTangent), bellGain);

    // Stops the logarithm at -120 dB where a pass reaches zero, such as a high pass at 0 Hz.
    const auto magnitude = std::max (magnitudeAt (section, point), 1.0e-6);
    const auto db = 20.0f * (float) std::log10 (magnitude);

    // Scaling decibels also scales the level at the cutoff and any resonance: -3 dB becomes -6 dB
    // with code 3.
    if (band.filterType == FilterType::highPass || band.filterType == FilterType::lowPass)
        return db * slopeFactor (band.filterSlope);

    return db;
}

float bandResponseDb (const BandParams& band, float frequency, double sampleRate, int exponent)
{
    return BandResponse (band, sampleRate, exponent).at (frequency);
}
} // namespace SpectrumResponse
