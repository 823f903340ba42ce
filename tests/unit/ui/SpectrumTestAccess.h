#pragma once

#include "TestSignals.h"
#include "engine/BrevantAudioProcessor.h"
#include "ui/SpectrumAnalyzer.h"

#include <vector>

// Drives the analyser's timer by hand, so tests decide when blocks are taken, and reads the
// held levels and paths that the analyser keeps to itself.
struct SpectrumAnalyzerTestAccess
{
    static void tick (SpectrumAnalyzer& analyzer) { analyzer.timerCallback(); }
    static juce::Timer& timer (SpectrumAnalyzer& analyzer) { return analyzer; }
    static float preEqLevel (const SpectrumAnalyzer& analyzer, int bin) { return analyzer.preEqLevels[bin]; }
    static const juce::Path& preEqPath (const SpectrumAnalyzer& analyzer) { return analyzer.preEqPath; }
    static const juce::Path& postEqPath (const SpectrumAnalyzer& analyzer) { return analyzer.postEqPath; }
    static const juce::Path& eqCurvePath (const SpectrumAnalyzer& analyzer) { return analyzer.eqCurvePath; }
    static const juce::Path& dynamicCurvePath (const SpectrumAnalyzer& analyzer) { return analyzer.dynamicCurvePath; }
    static float levelToY (const SpectrumAnalyzer& analyzer, float level) { return analyzer.levelToY (level); }
};

namespace SpectrumTesting
{
// The design size of the analyser in the editor.
constexpr int designWidth = 1122;
constexpr int designHeight = 237;

inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });

    return points;
}

// Prepares the processor as a host does: the rate is announced before prepareToPlay.
inline void prepare (BrevantAudioProcessor& processor, double sampleRate)
{
    processor.setRateAndBufferSizeDetails (sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);
}

// Makes band `band` active with the given shape through the processor's own parameters.
inline void setBand (BrevantAudioProcessor& processor, int band, int type, float frequency, float gain, float q, int slope = 1)
{
    processor.setParameterValue (frequencyParamId (band), frequency);
    processor.setParameterValue (gainParamId (band), gain);
    processor.setParameterValue (qParamId (band), q);
    processor.setParameterValue (filterTypeParamId (band), (float) type);
    processor.setParameterValue (filterSlopeParamId (band), (float) slope);
    processor.setParameterValue (activeParamId (band), 1.0f);
}
} // namespace SpectrumTesting
