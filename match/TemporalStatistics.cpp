/*
 * Gathers statistics on how the level of each enabled band, relative to the other bands of the
 * same moment, averages and varies over time. runTemporal passes blocks through the band filters
 * and follows their power, and after every frameHop samples hands over to evaluateTemporalFrame,
 * which adds to the running sums. prepareTemporal must come first: it sets the coefficients and
 * counters the others rely on, and it leaves the running sums as they are.
 */
#include "MatchEQ.h"

#include <cmath>

namespace
{
constexpr int frameHop = 64;
constexpr int minimumBandsPerFrame = 12;
constexpr double minimumFramePower = 1.0e-14;
constexpr float bandQ = 1.1f;
} // namespace

double MatchEQ::temporalBandFrequency (int band) noexcept
{
    // Log-spaced from 20 Hz at band 0 to 20 kHz at band 47. The 47 is fixed here while
    // temporalBandIndex uses numTemporalBands - 1, so the two are inverses only while there are 48
    // bands.
    return 20.0 * std::pow (1000.0, band / 47.0);
}

int MatchEQ::temporalBandIndex (double frequencyHz) noexcept
{
    const auto x = juce::jlimit (20.0, 20000.0, frequencyHz);
    const auto i = std::lround (std::log (x / 20.0) / std::log (1000.0) * (numTemporalBands - 1));
    return juce::jlimit (0, numTemporalBands - 1, (int) i);
}

void MatchEQ::prepareTemporal (double sampleRate)
{
    envelopeCoeff = (float) std::exp (-1.0 / (0.003 * sampleRate));
    hopCounter = 0;
    warmUpRemaining = (int) std::lround (0.1 * sampleRate);

    for (int i = 0; i < numTemporalBands; ++i)
    {
        auto& band = temporalBands[(size_t) i];
        band.left.resetState();
        band.right.resetState();
        band.powerLeft = 0.0f;
        band.powerRight = 0.0f;

        const auto fc = temporalBandFrequency (i);
        // At 44.1 kHz the limit is 19845 Hz, so band 47 at 20 kHz is off and band 46 near 17.3 kHz
        // stays on.
        bandEnabled[i] = 0.45 * sampleRate > fc;

        if (bandEnabled[i])
        {
            band.left.setCoefficients (sampleRate, (float) fc, 0.0f, bandQ, FilterType::bell);
            band.right.setCoefficients (sampleRate, (float) fc, 0.0f, bandQ, FilterType::bell);
        }
    }

    temporalPrepared = true;
}

void MatchEQ::runTemporal (const AnalysisBlock& block)
{
    const auto* left = block.samples[0];
    const auto* right = block.numChannels >= 2 ? block.samples[1] : block.samples[0];
    const auto c = envelopeCoeff;

    for (int j = 0; j < analysisBlockSize; ++j)
    {
        for (int i = 0; i < numTemporalBands; ++i)
        {
            if (! bandEnabled[i])
                continue;

            auto& band = temporalBands[(size_t) i];
            const auto bpL = band.left.tick (left[j]).bandPass;
            const auto bpR = band.right.tick (right[j]).bandPass;
            band.powerLeft = (1.0f - c) * bpL * bpL + c * band.powerLeft;
            band.powerRight = (1.0f - c) * bpR * bpR + c * band.powerRight;
        }

        // Filters and envelopes settle during the warm-up and no frame is taken: at 48 kHz the
        // first one comes after 4800 + 64 samples.
        if (warmUpRemaining > 0)
        {
            --warmUpRemaining;
            continue;
        }

        if (++hopCounter < frameHop)
            continue;

        hopCounter = 0;
        evaluateTemporalFrame();
    }
}

void MatchEQ::evaluateTemporalFrame() noexcept
{
    double level[numTemporalBands];
    bool hasLevel[numTemporalBands] {};
    auto count = 0;
    auto sum = 0.0;

    for (int i = 0; i < numTemporalBands; ++i)
    {
        if (! bandEnabled[i])
            continue;

        const auto& band = temporalBands[(size_t) i];
        const auto p = (double) std::max (band.powerLeft, band.powerRight);

        if (p > minimumFramePower)
        {
            level[i] = 10.0 * std::log10 (p);
            hasLevel[i] = true;
            sum += level[i];
            ++count;
        }
    }

    // Too few audible bands give no meaningful mean; returning here also keeps a zero count out of
    // the division below.
    if (count < minimumBandsPerFrame)
        return;

    const auto mean = sum / count;

    for (int i = 0; i < numTemporalBands; ++i)
    {
        if (! hasLevel[i])
            continue;

        // Subtracting the frame's mean takes out overall loudness: a band at -40 dB in a frame
        // averaging -50 dB counts as +10, at whatever volume it is played.
        const auto d = level[i] - mean;
        sumLevel[i] += level[i];
        sumDeviation[i] += d;
        sumDeviationSquared[i] += d * d;
        frameCount[i] += 1.0;
    }
}
