/*
 * Resamples evenly spaced spectrum bins onto bands of constant relative width, choosing
 * interpolation or averaging for each band.
 */
#include "ProfileBandMapping.h"

#include "MatchEQ.h"

#include <cmath>

void mapBinsToProfileBands (const double (&binPower)[numSpectrumBins], double sampleRate, double (&bandPower)[numProfileBands]) noexcept
{
    constexpr int lastBin = numSpectrumBins - 1;
    const auto binWidth = sampleRate / analysisBlockSize;
    // About 1.0276, so a band reaches from f / 1.0276 to f * 1.0276.
    const auto halfBand = std::pow (1000.0, 1.0 / 254.0);

    for (int k = 0; k < numProfileBands; ++k)
    {
        const auto f = MatchEQ::profileBandFrequency (k);

        if (f >= 0.49 * sampleRate)
        {
            bandPower[k] = 0.0;
            continue;
        }

        // At 48 kHz a bin is 2.93 Hz wide, so bands below roughly 54 Hz interpolate.
        if (binWidth > f * halfBand - f / halfBand)
        {
            // The limits leave out bin 0 and keep i + 1 inside the array.
            const auto t = juce::jlimit (1.0, (double) (lastBin - 1), f / binWidth);
            const auto i = (int) t;
            bandPower[k] = binPower[i] + (binPower[i + 1] - binPower[i]) * (t - i);
            continue;
        }

        const auto lo = juce::jlimit (1, lastBin, (int) std::ceil (f / halfBand / binWidth));
        // At 48 kHz, a 1000 Hz band averages bins 333 to 350. Since hi is never below lo, the
        // divisor is at least 1.
        const auto hi = std::min (std::max ((int) std::floor (f * halfBand / binWidth), lo), lastBin);
        auto sum = 0.0;

        for (int b = lo; b <= hi; ++b)
            sum += binPower[b];

        bandPower[k] = sum / (hi - lo + 1);
    }
}
