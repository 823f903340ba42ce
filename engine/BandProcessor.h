#pragma once

#include "BandDynamics.h"
#include "BandFilter.h"
#include "BandKernel.h"
#include "BandParams.h"

#include <cstring>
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

    // process() in two halves, so that a chain can look at every band's block before running
    // any: beginBlock takes a pending reset and the new targets and tells whether the band
    // touches the block at all; processBegun then runs the samples.
    bool beginBlock (const juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept;
    void processBegun (juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept;

    // Whether a begun band may run in the band kernel: a plain stereo band on two channels
    // whose filter is one state-variable stage and stays so, with all smoothers at their targets.
    bool canRunInKernel (const BandParams& params, bool hasRight) const noexcept;

    // Runs begun bands, in order, over the same stereo samples in the band kernel. Every band
    // does exactly the operations, in the order, that processBegun would.
    static void processKernelGroup (BandProcessor* const* bands, const BandParams* params, int count, float* left, float* right, int numSamples, BandKernelLanes& lanes) noexcept;

    static constexpr int refreshInterval = 32;

    double sampleRate = 44100.0;
    BandFilter filterLeft;
    BandFilter filterRight;
    BandDynamics dynamics;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencySmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> qSmoother;
    std::atomic<float> publishedGainChange { 0.0f };
    int refreshCounter = 0;
    std::atomic<bool> resetRequested { false };

private:
    // The inputs of a filter's last coefficient update. Recomputing from the same inputs gives
    // the same coefficients, so a refresh that would change nothing can skip the tan and pow.
    struct CoefficientInputs
    {
        double sampleRate = 0.0;
        float frequency = 0.0f, gain = 0.0f, q = 0.0f;
        int type = -1, slope = -1;

        // Bit for bit, so that NaN never matches and -0 never stands in for +0.
        bool operator== (const CoefficientInputs& other) const noexcept
        {
            return std::memcmp (&sampleRate, &other.sampleRate, sizeof (double)) == 0 && std::memcmp (&frequency, &other.frequency, sizeof (float)) == 0 && std::memcmp (&gain, &other.gain, sizeof (float)) == 0 && std::memcmp (&q, &other.q, sizeof (float)) == 0 && type == other.type && slope == other.slope;
        }
    };

    static void updateFilter (BandFilter& filter, CoefficientInputs& last, const CoefficientInputs& inputs) noexcept;

    CoefficientInputs lastLeftInputs, lastRightInputs;

    bool hasFiniteState() const noexcept;
    void restartFromSilence() noexcept;
    void refreshCoefficients (float frequency, float gain, float q, const BandParams& params) noexcept;
    bool refreshChangesNothing (const BandParams& params) const noexcept;
    void refreshInKernel (BandKernelLanes& lanes, int band, const BandParams& params, bool detectorFed) noexcept;

    template <int mode, bool solo>
    void processSamples (float* left, float* right, int numSamples, const BandParams& params) noexcept;
    template <int mode, bool solo>
    void processRun (float* left, float* right, int start, int length, float firstQ, bool dynamic) noexcept;
};
