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
    const auto A = std::pow (10.0, (double) band.gain / 40.0);
    const auto q = std::max ((double) band.q, 0.05);
    const auto alpha = sinW0 / (2.0 * q);

    if (band.filterType == lowShelf || band.filterType == highShelf)
    {
        const auto S = juce::jlimit (0.1, 1.0, q / 2.0);
        const auto alphaShelf = sinW0 / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
        const auto beta = 2.0 * std::sqrt (A) * alphaShelf;

        if (band.filterType == lowShelf)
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

    if (band.filterType == highPass)
        return { (1.0 + cosW0) / 2.0, -(1.0 + cosW0), (1.0 + cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha };

    return { (1.0 - cosW0) / 2.0, 1.0 - cosW0, (1.0 - cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha };
}

double magnitudeAt (const Biquad& s, double frequency, double sampleRate)
{
    // z^-1 = e^(-jw): the real and imaginary parts of numerator and denominator.
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto c1 = std::cos (w), s1 = std::sin (w);
    const auto c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const auto numRe = s.b0 + s.b1 * c1 + s.b2 * c2;
    const auto numIm = -(s.b1 * s1 + s.b2 * s2);
    const auto denRe = s.a0 + s.a1 * c1 + s.a2 * c2;
    const auto denIm = -(s.a1 * s1 + s.a2 * s2);
    return std::sqrt ((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
}

// The passes draw one section's curve scaled to the slope the filter actually has.
float slopeFactor (int filterSlope) noexcept
{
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

int oversamplingExponent (float rawOversamplingValue) noexcept { return juce::jlimit (0, 3, juce::roundToInt (rawOversamplingValue)); }

BandResponse::BandResponse (const BandParams& bandToDraw, double rate, int exponent) :
    band (bandToDraw), sampleRate (rate), bellRate (rate * (double) (1 << exponent))
{
    if (band.filterType != bell)
        section = cookbookSection (band, sampleRate);
}

float BandResponse::at (float frequency) const
{
    if (band.filterType == bell)
    {
        MatchBand bellBand;
        bellBand.frequency = band.frequency;
        bellBand.gain = band.gain;
        bellBand.q = band.q;
        return (float) MatchEQ::bellResponseDb (bellBand, (double) frequency, bellRate);
    }

    const auto magnitude = std::max (magnitudeAt (section, (double) frequency, sampleRate), 1.0e-6);
    const auto db = 20.0f * (float) std::log10 (magnitude);

    if (band.filterType == highPass || band.filterType == lowPass)
        return db * slopeFactor (band.filterSlope);

    return db;
}

float bandResponseDb (const BandParams& band, float frequency, double sampleRate, int exponent)
{
    return BandResponse (band, sampleRate, exponent).at (frequency);
}
} // namespace SpectrumResponse
