#pragma once

#include "BandDynamics.h"
#include "BandFilter.h"
#include "BandParams.h"

#include <juce_dsp/juce_dsp.h>

// The running state of one band slot: filters per channel path, the detector and the
// parameter smoothers. Runs on the audio thread; the message thread only raises
// resetRequested and reads publishedGainChange.
class BandProcessor
{
public:
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept;

    static constexpr int refreshInterval = 32;

    double sampleRate = 44100.0;
    BandFilter filterLeft;
    BandFilter filterRight;
    BandDynamics dynamics;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencySmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> qSmoother;
    std::atomic<float> publishedGainChange{0.0f};
    int refreshCounter = 0;
    std::atomic<bool> resetRequested{false};

private:
    void refreshCoefficients (float frequency, float gain, float q, const BandParams& params) noexcept;
    template <int mode, bool solo>
    void processSamples (float* left, float* right, int numSamples, const BandParams& params) noexcept;
    template <int mode, bool solo>
    void processRun (float* left, float* right, int start, int length, float firstQ, bool dynamic) noexcept;
};
