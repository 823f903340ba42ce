#include "BandDynamics.h"

#include <algorithm>
#include <cmath>

void BandDynamics::prepare (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);
    rmsCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.003));
    reset();
}

void BandDynamics::reset() noexcept
{
    meanSquare = 0.0f;
    envelope = 0.0f;
    gainReductionDb = 0.0f;
}

void BandDynamics::setParameters (float newThreshold, float newRatio, float newAttack, float newRelease, float newKnee) noexcept
{
    threshold = newThreshold;
    ratio = newRatio;
    attack = newAttack;
    release = newRelease;
    knee = newKnee;
}

void BandDynamics::processSample (float x) noexcept
{
    const auto c = rmsCoefficient;
    meanSquare = x * x * (1.0f - c) + c * meanSquare;
    const auto rms = std::sqrt (meanSquare);

    const auto timeMs = rms > envelope ? std::max (attack, 0.01f) : std::max (release, 1.0f);
    const auto k = std::exp (-1.0f / (timeMs * 0.001f * (float) sampleRate));
    envelope = (1.0f - k) * rms + k * envelope;

    const auto level = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -120.0f) : -120.0f;
    const auto over = level - threshold;
    const auto width = std::max (knee, 0.0f);
    const auto slope = 1.0f - 1.0f / std::max (ratio, 1.0f);

    if (over <= -width / 2.0f)
        gainReductionDb = 0.0f;
    else if (over >= width / 2.0f)
        gainReductionDb = slope * over;
    else
        gainReductionDb = slope * (over + width / 2.0f) * (over + width / 2.0f) / (2.0f * std::max (width, 0.001f));
}
