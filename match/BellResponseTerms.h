#pragma once

#include "MatchTypes.h"

#include <cmath>

// The bell magnitude split at its gain. The tangents depend only on the bell's centre and the
// frequency looked at, the gain terms only on the gain and q; code that evaluates many gains at
// fixed frequencies computes the first part once and still runs the very same operations as
// MatchEQ::bellResponseDb, so its results are bit-identical.
namespace BellResponseTerms
{
inline double warpedTangent (double frequencyHz, double sampleRate) noexcept
{
    return std::tan (juce::MathConstants<double>::pi * frequencyHz / sampleRate);
}

inline double centreFrequency (float frequency, double sampleRate) noexcept
{
    return (double) frequency < 10.0 ? 10.0 : std::min ((double) frequency, 0.49 * sampleRate);
}

struct PointTerms
{
    double d = 0.0;
    double mSquared = 0.0;
};

inline PointTerms pointTerms (double frequencyTangent, double centreTangent) noexcept
{
    const auto d = frequencyTangent / centreTangent;
    const auto m = 1.0 - d * d;
    return { d, m * m };
}

struct GainTerms
{
    double a = 1.0;
    double q = 1.0;
    double qTimesA = 1.0;
};

inline GainTerms gainTerms (float gain, float q) noexcept
{
    const auto a = std::pow (10.0, (double) gain / 40.0);
    return { a, (double) q, (double) q * a };
}

inline double responseDb (const PointTerms& point, const GainTerms& gain) noexcept
{
    const auto boost = gain.a * point.d / gain.q;
    const auto cut = point.d / gain.qTimesA;
    return 10.0 * std::log10 ((boost * boost + point.mSquared) / (cut * cut + point.mSquared));
}
} // namespace BellResponseTerms
