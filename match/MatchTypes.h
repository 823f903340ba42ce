/*
 * Sets the array sizes and the records built on them, which hold their data by value. A profile
 * has a main part of 128 levels and an optional temporal part of 48 points, each with its own
 * rate, duration and flag. The sizes reach past this header: a 16384-sample block gives 8193
 * spectrum bins, and a stored profile is accepted only with exactly 128 levels.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// Plain records that carry Match EQ data between the engine, the processor and the interface.

constexpr int numProfileBands = 128;
constexpr int numTemporalBands = 48;
constexpr int analysisBlockSize = 16384;

// The arrays are part of the record, so an instance takes over 128 KB, which matters wherever one
// is copied or put on a stack.
struct AnalysisBlock
{
    float samples[2][analysisBlockSize] {};
    juce::uint64 passId = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
};

struct SpectralProfile
{
    double levelDb[numProfileBands] {};
    double sampleRate = 0.0;
    double seconds = 0.0;
    bool valid = false;
    double temporalMean[numTemporalBands] {};
    double temporalDeviation[numTemporalBands] {};
    double temporalCount[numTemporalBands] {};
    double temporalSampleRate = 0.0;
    double temporalSeconds = 0.0;
    bool hasTemporal = false;

    // Empties the temporal part alone; the main levels, their rate and duration, and valid stay as
    // they were.
    void clearTemporal() noexcept
    {
        std::fill (std::begin (temporalMean), std::end (temporalMean), 0.0);
        std::fill (std::begin (temporalDeviation), std::end (temporalDeviation), 0.0);
        std::fill (std::begin (temporalCount), std::end (temporalCount), 0.0);
        temporalSampleRate = 0.0;
        temporalSeconds = 0.0;
        hasTemporal = false;
    }
};

struct MatchSettings
{
    float amount = 100.0f;
    float smoothing = 0.5f;
    float limit = 9.0f;
};

struct MatchStatus
{
    int mode = 0;
    double seconds = 0.0;
    bool hasReference = false;
    bool hasTarget = false;
    bool targetLacksTemporal = false;
    juce::String message;
};

struct MatchBand
{
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 1.1f;
    bool dynamic = false;
    float threshold = -24.0f;
    float ratio = 2.0f;
    float attack = 15.0f;
    float release = 150.0f;
    float knee = 6.0f;
    float range = 0.0f;
};

struct MatchResult
{
    std::vector<MatchBand> bands;
    juce::String error;
};
