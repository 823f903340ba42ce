/*
 * Derives the detector's time constants and turns its envelope into a gain reduction. The
 * reduction is evaluated lazily: it is brought up to date when read, or just before the settings
 * change.
 */
#include "BandDynamics.h"

#include <algorithm>
#include <cmath>

namespace
{
float timeConstantCoefficient (float timeMs, double sampleRate) noexcept
{
    // A one-pole smoother with this coefficient keeps 1/e of a step after timeMs: 15 ms at 48 kHz
    // is 720 samples, giving about 0.9986.
    return std::exp (-1.0f / (timeMs * 0.001f * (float) sampleRate));
}
} // namespace

void BandDynamics::prepare (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);
    rmsCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.003));
    // Must follow the new sample rate, which both coefficients depend on.
    updateCoefficients();
    reset();
}

void BandDynamics::reset() noexcept
{
    meanSquare = 0.0f;
    envelope = 0.0f;
    gainReductionDb = 0.0f;
    gainReductionStale = false;
}

void BandDynamics::setParameters (float newThreshold, float newRatio, float newAttack, float newRelease, float newKnee) noexcept
{
    if (newThreshold == threshold && newRatio == ratio && newAttack == attack && newRelease == release && newKnee == knee)
        return;

    // The envelope so far was followed under the old settings; its reduction belongs to them.
    if (gainReductionStale)
        updateGainReduction();

    const auto timesChanged = newAttack != attack || newRelease != release;
    threshold = newThreshold;
    ratio = newRatio;
    attack = newAttack;
    release = newRelease;
    knee = newKnee;

    if (timesChanged)
        updateCoefficients();
}

void BandDynamics::updateCoefficients() noexcept
{
    // The lower limits keep the divisor in the exponent above zero.
    attackCoefficient = timeConstantCoefficient (std::max (attack, 0.01f), sampleRate);
    releaseCoefficient = timeConstantCoefficient (std::max (release, 1.0f), sampleRate);
}

void BandDynamics::updateGainReduction() noexcept
{
    gainReductionDb = computeGainReductionDb (envelope, threshold, ratio, knee);
    gainReductionStale = false;
}

float BandDynamics::computeGainReductionDb (float envelopeLevel, float threshold, float ratio, float knee) noexcept
{
    const auto level = envelopeLevel > 0.0f ? std::max (20.0f * std::log10 (envelopeLevel), -120.0f) : -120.0f;
    const auto over = level - threshold;
    const auto width = std::max (knee, 0.0f);
    // Ratio 4 gives slope 0.75, so 8 dB over the threshold is reduced by 6 dB; ratios of 1 or less
    // give no reduction.
    const auto slope = 1.0f - 1.0f / std::max (ratio, 1.0f);

    if (over <= -width / 2.0f)
        return 0.0f;

    if (over >= width / 2.0f)
        return slope * over;

    // The quadratic meets both straight parts without a step. With a 6 dB knee and ratio 2, the
    // reduction is 0.375 dB at the threshold and 1.5 dB at the upper edge, 3 dB over.
    const auto intoKnee = over + width / 2.0f;
    return slope * (intoKnee * intoKnee) / (2.0f * std::max (width, 0.001f));
}
