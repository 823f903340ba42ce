#pragma once

#include <array>
#include <juce_graphics/juce_graphics.h>

// The analyser's plot rectangle and its three scales: a logarithmic frequency axis over
// three decades, the spectrum's fixed level scale and the gain scale of half-range R.
// A value type built from the current size on demand, so nothing goes stale on resize.
struct SpectrumScale
{
    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float minLevelDb = -72.0f;
    static constexpr float maxLevelDb = 12.0f;

    SpectrumScale (juce::Rectangle<float> localBounds, float displayRangeDb);

    static juce::Rectangle<float> plotAreaFor (juce::Rectangle<float> localBounds);

    float frequencyToX (float frequency) const;
    float xToFrequency (float x) const;
    float levelToY (float levelDb) const;
    float gainToY (float gainDb) const;
    float yToGain (float y) const;

    struct GainTick
    {
        float gainDb;
        float y;
        juce::String label;
    };

    // The gain scale's five ticks, from -R to +R in steps of R / 2, labelled with one decimal
    // and a "+" above 0.
    std::array<GainTick, 5> getGainTicks() const;

    juce::Rectangle<float> plot;
    float rangeDb;
};

juce::String formatFrequency (float frequency);
