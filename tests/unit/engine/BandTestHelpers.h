/*
 * Brings a processor into a known state, generates repeatable signals and measures or compares the
 * results. A test picks the bus layout if it needs mono, prepares the processor, sets its bands up
 * and then processes audio. Levels come from correlating with a sine over whole periods, and
 * unchanged audio is established by comparing bits.
 */
#pragma once

#include "TestSignals.h"

#include <complex>
#include <vector>

// Helpers for the band, oversampling and processor tests: preparing a processor as a host
// does, setting up bands by parameter and measuring levels of sine components.
namespace BandTestHelpers
{
// The rate and block size are stored first, so that getSampleRate and getBlockSize already return
// them while prepareToPlay runs.
inline void prepareAsHost (BrevantAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

inline void useMonoLayout (BrevantAudioProcessor& processor)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    processor.setBusesLayout (layout);
}

// Tests fill this by position, as in { 0, bell, 1000.0f, 5.0f, 1.0f }, so the field order is part
// of its use. Swapping two floats would still compile and silently change the bands.
struct BandSetup
{
    int band = 0;
    int type = 0;
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    int slope = 1;
    int channelMode = 0;
};

// The band is activated last, once its other values are in place. Mute, solo and dynamics are not
// touched and keep their earlier settings.
inline void setupBand (BrevantAudioProcessor& processor, const BandSetup& setup)
{
    using TestSignals::setParameter;
    setParameter (processor, frequencyParamId (setup.band), setup.frequency);
    setParameter (processor, gainParamId (setup.band), setup.gain);
    setParameter (processor, qParamId (setup.band), setup.q);
    setParameter (processor, filterTypeParamId (setup.band), (float) setup.type);
    setParameter (processor, filterSlopeParamId (setup.band), (float) setup.slope);
    setParameter (processor, channelModeParamId (setup.band), (float) setup.channelMode);
    setParameter (processor, activeParamId (setup.band), 1.0f);
}

// Complex amplitude of the component at a frequency, over a whole number of its periods
// that fits in the span [start, start + length).
inline std::complex<double> componentAt (const float* data, int start, int length, double frequency, double sampleRate)
{
    // At 48 kHz, 5000 Hz has 9.6 samples per period, so 24000 samples hold 2500 periods. Whole
    // periods keep other tones and any offset from leaking into the sum. The span must hold at
    // least one period, or n would be 0.
    const auto samplesPerPeriod = sampleRate / frequency;
    const auto periods = std::floor (length / samplesPerPeriod);
    const auto n = (int) std::lround (periods * samplesPerPeriod);
    std::complex<double> sum;

    for (int i = 0; i < n; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * (start + i) / sampleRate;
        sum += (double) data[start + i] * std::complex<double> (std::cos (phase), -std::sin (phase));
    }

    // A matching sine sums to half its amplitude times n, so 2/n restores it: 0.2 gives 0.1 n,
    // then 0.2.
    return sum * (2.0 / n);
}

inline double amplitudeAt (const float* data, int start, int length, double frequency, double sampleRate)
{
    return std::abs (componentAt (data, start, length, frequency, sampleRate));
}

// Adds to what the vector already holds, so tones can be stacked; the phase is in radians.
inline void addSine (std::vector<float>& signal, double frequency, double sampleRate, float amplitude, double phase = 0.0)
{
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate + phase);
}

inline juce::AudioBuffer<float> noiseBuffer (int numChannels, int numSamples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

    return buffer;
}

// Comparing bits is stricter than comparing values: 0.0 and -0.0 count as different.
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace BandTestHelpers
