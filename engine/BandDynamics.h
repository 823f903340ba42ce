#pragma once

// Level detector and soft-knee gain computer of a dynamic band.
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
    float gainReductionDb = 0.0f;

    void prepare (double rate) noexcept;
    void reset() noexcept;
    void setParameters (float newThreshold, float newRatio, float newAttack, float newRelease, float newKnee) noexcept;
    void processSample (float x) noexcept;
};
