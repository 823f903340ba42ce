#include "match/ProfileBandMapping.h"

#include "match/MatchEQ.h"

#include <gtest/gtest.h>

// Power put into one bin at a time shows exactly which bands take it: a band wider than a bin
// averages the bins whose centres lie between its centre divided and multiplied by the
// half-band factor, edges included.
namespace
{
constexpr int lastBin = numSpectrumBins - 1;

struct BandBins
{
    bool averaged = false;
    int lo = 0;
    int hi = -1;
};

// The bins of band k, found by comparing each bin's centre frequency with the band's edges.
BandBins binsOfBand (int k, double rate)
{
    const auto binWidth = rate / analysisBlockSize;
    const auto halfBand = std::pow (1000.0, 1.0 / 254.0);
    const auto f = MatchEQ::profileBandFrequency (k);
    BandBins bins;

    if (f >= 0.49 * rate || binWidth > f * halfBand - f / halfBand)
        return bins;

    bins.averaged = true;
    bins.lo = lastBin + 1;

    for (int b = 1; b <= lastBin; ++b)
    {
        if (b * binWidth >= f / halfBand && b * binWidth <= f * halfBand)
        {
            bins.lo = std::min (bins.lo, b);
            bins.hi = b;
        }
    }

    return bins;
}

std::vector<double> bandPowersOfOneBin (int bin, double rate)
{
    double binPower[numSpectrumBins] {};
    binPower[bin] = 1.0;
    double bandPower[numProfileBands];
    mapBinsToProfileBands (binPower, rate, bandPower);
    return { std::begin (bandPower), std::end (bandPower) };
}
} // namespace

// A few bands' first and last bins, worked out by hand from the band and bin frequencies.
TEST (MatchBandMapping, BandsTakeTheirFirstAndLastBinsAndNotTheirNeighbours)
{
    struct Case
    {
        double rate;
        int band, lo, hi;
    };

    // The highest band with power at 8000 Hz reaches past the last bin and stops there.
    for (const auto& c : { Case { 44100.0, 17, 19, 19 },
                           Case { 44100.0, 64, 235, 248 },
                           Case { 44100.0, 127, 7232, 7635 },
                           Case { 48000.0, 20, 20, 20 },
                           Case { 48000.0, 100, 1530, 1615 },
                           Case { 8000.0, 60, 1043, 1100 },
                           Case { 8000.0, 97, 7797, 8192 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, band " + juce::String (c.band));
        const auto share = 1.0 / (c.hi - c.lo + 1);

        for (const auto& [bin, expected] : { std::pair { c.lo - 1, 0.0 }, { c.lo, share }, { c.hi, share }, { c.hi + 1, 0.0 } })
        {
            if (bin > lastBin)
                continue;

            EXPECT_EQ (expected, bandPowersOfOneBin (bin, c.rate)[(size_t) c.band]) << "bin " << bin;
        }

        const auto bins = binsOfBand (c.band, c.rate);
        EXPECT_TRUE (bins.averaged);
        EXPECT_EQ (c.lo, bins.lo);
        EXPECT_EQ (c.hi, bins.hi);
    }
}

// Each averaged band's edge bins, just inside and just outside: every band takes a unit of
// power in one bin as 1 / its bin count when the bin is one of its own, interpolates it when
// the band is narrower than a bin, and takes nothing otherwise.
TEST (MatchBandMapping, EachBinJustInsideAndOutsideABandsEdgesGoesWhereItBelongs)
{
    for (const auto rate : { 8000.0, 44100.0, 48000.0 })
    {
        BandBins bands[numProfileBands];

        for (int k = 0; k < numProfileBands; ++k)
            bands[k] = binsOfBand (k, rate);

        const auto expectedPower = [&] (int k, int bin)
        {
            const auto& band = bands[k];

            if (band.averaged)
                return bin >= band.lo && bin <= band.hi ? 1.0 / (band.hi - band.lo + 1) : 0.0;

            const auto f = MatchEQ::profileBandFrequency (k);

            if (f >= 0.49 * rate)
                return 0.0;

            const auto t = f / (rate / analysisBlockSize);
            return std::max (0.0, 1.0 - std::abs (t - bin));
        };

        for (int k = 0; k < numProfileBands; ++k)
        {
            if (! bands[k].averaged)
                continue;

            for (const auto bin : { bands[k].lo - 1, bands[k].lo, bands[k].hi, bands[k].hi + 1 })
            {
                if (bin < 1 || bin > lastBin)
                    continue;

                const auto powers = bandPowersOfOneBin (bin, rate);

                for (int j = 0; j < numProfileBands; ++j)
                    ASSERT_NEAR (expectedPower (j, bin), powers[(size_t) j], 1.0e-12) << rate << " Hz, power in bin " << bin << " (an edge of band " << k << "), band " << j;
            }
        }
    }
}
