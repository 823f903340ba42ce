#include "MatchEQ.h"

#include <cmath>

// The bilinear transform of the peaking prototype, pre-warped at the bell's centre, so the
// curve drawn and fitted is the one the band filter actually produces at this rate.
double MatchEQ::bellResponseDb (const MatchBand& bell, double frequencyHz, double sampleRate) noexcept
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto centre = (double) bell.frequency < 10.0 ? 10.0 : std::min ((double) bell.frequency, 0.49 * sampleRate);
    const auto d = std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * centre / sampleRate);
    const auto a = std::pow (10.0, (double) bell.gain / 40.0);
    const auto q = (double) bell.q;
    const auto m = 1.0 - d * d;
    const auto boost = a * d / q;
    const auto cut = d / (q * a);
    return 10.0 * std::log10 ((boost * boost + m * m) / (cut * cut + m * m));
}
