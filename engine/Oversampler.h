#pragma once

#include <juce_dsp/juce_dsp.h>

// Holder of the optional up- and down-sampling object. Rebuilt, on whichever thread asks,
// whenever the factor, channel count or block size changes.
class Oversampler
{
public:
    void prepare (int newBlockSize, int channelCount);
    void setFactorIndex (int index);
    void rebuild();

    // The up-sampled block has the given block's channels (at most the object's), so a host
    // buffer narrower than the bus is processed on its own channels only.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept;
    void processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept;

    // 2^factorIndex with an object, 1 without one.
    int getFactor() const noexcept;
    // Whole samples at the host rate, truncated toward zero; 0 without an object.
    int getLatencySamples() const noexcept;
    bool isActive() const noexcept { return oversampling != nullptr; }

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    int factorIndex = 0;
    int blockSize = 512;
    int numChannels = 2;

private:
    size_t hostChannels (const juce::dsp::AudioBlock<float>& block) const noexcept;
};
