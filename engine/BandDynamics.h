#pragma once

#include <cmath>

// Level detector and soft-knee gain computer of a dynamic band.
//
// The band reads the gain reduction only once per coefficient refresh, so the gain computer
// (a log10 per evaluation) runs when it is read, with the settings the detector was fed
// under, and the attack and release coefficients are recomputed only when their inputs
// change. Both give exactly the values a per-sample evaluation would.
struct BandDynamics
{
    double sampleRate = 44100.0;
    float threshold = -24.0f;
    float ratio = 2.0f;
    float attack = 15.0f;
    float release = 150.0f;
    float knee = 6.0f;
    float rmsCoefficient = 0.0f;
    float meanSquare = 0.0f;
    float envelope = 0.0f;

    BandDynamics() noexcept { updateCoefficients(); }

    void prepare (double rate) noexcept;
    void reset() noexcept;
    void setParameters (float newThreshold, float newRatio, float newAttack, float newRelease, float newKnee) noexcept;

    // x is the magnitude of the band signal, 0 or more.
    void processSample (float x) noexcept
    {
        meanSquare = x * x * (1.0f - rmsCoefficient) + rmsCoefficient * meanSquare;
        const auto rms = std::sqrt (meanSquare);
        const auto k = rms > envelope ? attackCoefficient : releaseCoefficient;
        envelope = (1.0f - k) * rms + k * envelope;
        gainReductionStale = true;
    }

    // Current gain reduction in dB, 0 or more.
    float getGainReductionDb() noexcept
    {
        if (gainReductionStale)
            updateGainReduction();

        return gainReductionDb;
    }

    // For a detector run elsewhere: its time-constant coefficients, and its state after it has
    // been fed at least one sample.
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

    void takeDetectorState (float newMeanSquare, float newEnvelope) noexcept
    {
        meanSquare = newMeanSquare;
        envelope = newEnvelope;
        gainReductionStale = true;
    }

    // The gain computer on its own: reduction in dB for an envelope level.
    static float computeGainReductionDb (float envelopeLevel, float threshold, float ratio, float knee) noexcept;

private:
    void updateCoefficients() noexcept;
    void updateGainReduction() noexcept;

    float gainReductionDb = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    bool gainReductionStale = false;
};
