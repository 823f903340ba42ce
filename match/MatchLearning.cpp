/*
 * Learns spectral profiles from captured blocks. startLearning opens a pass under a new id,
 * analyseBlock adds the band powers of each block of that pass to running sums, and finishLearning
 * averages them into the reference or the target, once enough seconds have gathered or when
 * stopLearning asks for it. The sums, profiles, settings and status are guarded by lock; the
 * spectrum is worked out before the lock is taken, so callers on other threads do not wait for the
 * transform.
 */
#include "MatchEQ.h"
#include "ProfileBandMapping.h"
#include "StoredProfileRange.h"

#include <cmath>

namespace
{
constexpr double secondsToFinish = 12.0;
constexpr double minimumSeconds = 1.0;
constexpr double minimumTemporalSeconds = 3.0;
constexpr double minimumTemporalFrames = 64.0;
constexpr double silenceMeanPower = 1.0e-10;
constexpr double rateTolerance = 0.01;

// A NaN or an infinity gives the fallback, not the nearest limit. jlimit alone would pass a NaN
// on, because it compares false with both bounds.
float sanitise (float value, float fallback, float minimum, float maximum) noexcept
{
    return std::isfinite (value) ? juce::jlimit (minimum, maximum, value) : fallback;
}
} // namespace

double MatchEQ::profileBandFrequency (int band) noexcept
{
    // Logarithmic scale: band 0 is 20 Hz, band 127 is 20 kHz, and each band lies about 5.6 percent
    // above the one before.
    return 20.0 * std::pow (1000.0, band / 127.0);
}

void MatchEQ::analyseBlock (const AnalysisBlock& block)
{
    // Cheap early out; the pass number is checked again under the lock.
    if (block.passId != activePassId.load())
        return;

    std::fill (std::begin (binPower), std::end (binPower), 0.0);

    const auto numChannels = juce::jlimit (0, 2, block.numChannels);
    const auto sampleScale = 1.0 / (numChannels * (double) analysisBlockSize);
    const auto binScale = 1.0 / (numChannels * (double) analysisBlockSize * (double) analysisBlockSize);
    auto meanPower = 0.0;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = block.samples[c];

        for (int i = 0; i < analysisBlockSize; ++i)
        {
            const auto x = samples[i];

            // One such sample would spoil the spectrum and, through it, the sums of the whole
            // pass. Nothing shared has been changed yet, so the block can simply be dropped.
            if (! std::isfinite (x))
                return;

            meanPower += (double) x * (double) x * sampleScale;
            fftBuffer[i] = x;
        }

        std::fill (fftBuffer + analysisBlockSize, std::end (fftBuffer), 0.0f);
        window.multiplyWithWindowingTable (fftBuffer, (size_t) analysisBlockSize);
        fft.performFrequencyOnlyForwardTransform (fftBuffer);

        for (int b = 1; b < numSpectrumBins; ++b)
        {
            const auto m = fftBuffer[b];

            if (! std::isfinite (m))
                return;

            binPower[b] += (double) m * (double) m * binScale;
        }
    }

    // A mean power of 1e-10 is -100 dB. A quieter block adds neither to the average nor to the
    // seconds, so pauses lengthen a pass instead of lowering its levels.
    if (meanPower < silenceMeanPower)
        return;

    const auto rate = block.sampleRate;
    double bandPower[numProfileBands];
    mapBinsToProfileBands (binPower, rate, bandPower);

    const juce::ScopedLock sl (lock);

    // The pass may have ended or been replaced during the transform. The id is changed only under
    // the lock, so it holds from here on.
    if (block.passId != activePassId.load())
        return;

    // A learnt rate of 0 marks the first block of a pass. A later change of rate starts the sums
    // and the seconds again, so one profile never mixes two rates.
    if (learnSampleRate > 0.0 && std::abs (learnSampleRate - rate) > rateTolerance)
    {
        clearPassSums();
        status.seconds = 0.0;
    }

    learnSampleRate = rate;

    for (int k = 0; k < numProfileBands; ++k)
        bandPowerSum[k] += bandPower[k];

    ++blocksAnalysed;
    status.seconds += analysisBlockSize / rate;

    if (status.mode == LearnMode::target)
    {
        // Set up here because the rate is known only from a block; clearPassSums resets the flag,
        // so a change of rate prepares the bands again.
        if (! temporalPrepared)
            prepareTemporal (rate);

        runTemporal (block);
    }

    if (status.seconds >= secondsToFinish)
        finishLearning();
}

void MatchEQ::clearPassSums() noexcept
{
    std::fill (std::begin (bandPowerSum), std::end (bandPowerSum), 0.0);
    blocksAnalysed = 0;
    temporalPrepared = false;

    for (auto* sums : { sumLevel, sumDeviation, sumDeviationSquared, frameCount })
        std::fill (sums, sums + numTemporalBands, 0.0);
}

void MatchEQ::startLearning (int mode)
{
    const juce::ScopedLock sl (lock);

    clearPassSums();
    learnSampleRate = 0.0;

    // Any mode but a reference learns the target, so that every pass can be stopped and ends
    // in a profile; an idle mode would capture on with nothing able to end it.
    status.mode = mode == LearnMode::reference ? LearnMode::reference : LearnMode::target;
    status.seconds = 0.0;
    status.message = mode == LearnMode::reference ? "Learning reference input..." : "Learning target input...";

    // Counting up before use keeps the first id off 0, which means no capture. A new number for
    // each pass also makes blocks still queued from an earlier one fail the check in analyseBlock.
    activePassId = ++passCounter;
    notify();
}

void MatchEQ::stopLearning()
{
    const juce::ScopedLock sl (lock);

    // The pass may already have finished by itself; its message then stays as it is.
    if (status.mode != LearnMode::idle)
        finishLearning();
}

void MatchEQ::finishLearning()
{
    // Cleared before the checks, so that capture also stops on the paths that return early.
    activePassId = 0;

    if (status.seconds < minimumSeconds || blocksAnalysed <= 0)
    {
        status.message = "Too little audio: play at least 1 second. Previous profile kept.";
        status.mode = LearnMode::idle;
        return;
    }

    SpectralProfile profile;

    // The average is taken over powers, not decibels: a sum of 0.02 from 2 blocks is 0.01, or -20
    // dB. The floor keeps an empty band at -200 dB instead of minus infinity.
    for (int k = 0; k < numProfileBands; ++k)
        profile.levelDb[k] = 10.0 * std::log10 (std::max (bandPowerSum[k] / blocksAnalysed, 1.0e-20));

    profile.sampleRate = learnSampleRate;
    profile.seconds = status.seconds;
    profile.valid = true;

    const auto isTarget = status.mode == LearnMode::target;

    if (isTarget)
    {
        profile.temporalSampleRate = learnSampleRate;
        profile.temporalSeconds = status.seconds;

        auto anyEnabled = false;
        auto fewestFrames = 0.0;

        for (int i = 0; i < numTemporalBands; ++i)
        {
            if (! bandEnabled[i])
                continue;

            fewestFrames = anyEnabled ? std::min (fewestFrames, frameCount[i]) : frameCount[i];
            anyEnabled = true;
        }

        // The enabled band with the fewest frames decides for all: with 80 and 50 frames the
        // target is kept without temporal statistics, since 50 is below 64.
        if (status.seconds >= minimumTemporalSeconds && anyEnabled && fewestFrames >= minimumTemporalFrames)
        {
            for (int i = 0; i < numTemporalBands; ++i)
            {
                const auto n = frameCount[i];
                profile.temporalCount[i] = n;

                if (n >= 1.0)
                {
                    const auto meanDeviation = sumDeviation[i] / n;
                    profile.temporalMean[i] = sumLevel[i] / n;
                    // Standard deviation from running sums: deviations 1 and 3 give sums 4 and 10,
                    // so 10 / 2 - 2 * 2 = 1 and the root is 1. Rounding can push the difference
                    // just below zero, hence the max.
                    profile.temporalDeviation[i] = std::sqrt (std::max (0.0, sumDeviationSquared[i] / n - meanDeviation * meanDeviation));
                }
            }

            profile.hasTemporal = true;
        }
    }

    // A profile that no reference file or saved state could give back is not kept, so that
    // nothing is lost when the project reopens.
    if (! StoredProfileRange::isStorable (profile))
    {
        status.message = "Input too loud: levels above 100 dB cannot be stored. Previous profile kept.";
        status.mode = LearnMode::idle;
        return;
    }

    (isTarget ? target : reference) = profile;

    status.message = isTarget ? "Target ready. Apply Match replaces the current EQ bands." : "Reference ready. Learn the destination track.";
    status.mode = LearnMode::idle;
}

MatchStatus MatchEQ::getStatus() const
{
    const juce::ScopedLock sl (lock);

    auto result = status;
    // Worked out from the profiles at each call, so these flags need no upkeep when a profile
    // changes.
    result.hasReference = reference.valid;
    result.hasTarget = target.valid;
    result.targetLacksTemporal = target.valid && ! target.hasTemporal;
    return result;
}

MatchSettings MatchEQ::sanitiseSettings (MatchSettings s) noexcept
{
    s.amount = sanitise (s.amount, 100.0f, 0.0f, 100.0f);
    s.smoothing = sanitise (s.smoothing, 0.5f, 0.15f, 2.0f);
    s.limit = sanitise (s.limit, 9.0f, 1.0f, 18.0f);
    return s;
}

void MatchEQ::setSettings (const MatchSettings& newSettings)
{
    const juce::ScopedLock sl (lock);
    settings = sanitiseSettings (newSettings);
}

MatchSettings MatchEQ::getSettings() const
{
    const juce::ScopedLock sl (lock);
    return settings;
}

std::pair<SpectralProfile, SpectralProfile> MatchEQ::getProfiles() const
{
    const juce::ScopedLock sl (lock);
    return { reference, target };
}
