#include "engine/BrevantAudioProcessor.h"

#include <cmath>

// Arbitrary bytes as a stored plug-in state. After any input every parameter is finite and in
// its range, a block of noise comes out finite, and what is saved restores to the same bytes.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "StateFuzzer: %s\n", what);
        std::abort();
    }
}

// Each parameter with the raw value the audio thread reads, looked up once.
struct CheckedParameter
{
    const juce::RangedAudioParameter* parameter;
    const std::atomic<float>* plainValue;
};

std::vector<CheckedParameter> checkedParameters (const BrevantAudioProcessor& processor)
{
    std::vector<CheckedParameter> checked;

    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        check (ranged != nullptr, "a parameter is not ranged");
        checked.push_back ({ ranged, processor.apvts.getRawParameterValue (ranged->paramID) });
    }

    return checked;
}

void checkParameters (const std::vector<CheckedParameter>& parameters)
{
    for (const auto& [parameter, plainValue] : parameters)
    {
        const auto& range = parameter->getNormalisableRange();
        const auto plain = plainValue->load();
        const auto normalised = parameter->getValue();
        check (std::isfinite (plain) && plain >= range.start && plain <= range.end, "a plain value is not finite or out of range");
        check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "a normalised value is not finite or out of range");
    }
}

// The most gain, in dB, that the settings could give anywhere: a bell or shelf its gain, a pass
// or shelf its resonance, a mid or side band its channel sum. A legal stack of many loud bands
// exceeds the float range, and such settings are not asked to give finite audio.
double largestSettingsGainDb (const BrevantAudioProcessor& processor)
{
    double total = std::max (0.0f, processor.apvts.getRawParameterValue (ParamIds::output)->load());

    for (int band = 0; band < numBands; ++band)
    {
        const auto params = processor.getBandParams (band);

        if (params.active)
            total += std::max (0.0f, params.gain) + 6.0 + (params.filterType != 0 ? 12.0 + 40.0 * std::log10 (std::max (1.0f, params.q)) : 0.0);
    }

    return total;
}

void checkNoiseComesOutFinite (BrevantAudioProcessor& processor)
{
    // Bands start from silence, so no earlier input's settings carry into this one.
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    if (largestSettingsGainDb (processor) < 600.0)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                check (std::isfinite (buffer.getSample (ch, i)), "a processed sample is not finite");
}

BrevantAudioProcessor& preparedProcessor()
{
    static BrevantAudioProcessor processor;
    static const bool prepared = []
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        return true;
    }();
    juce::ignoreUnused (prepared);
    return processor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = preparedProcessor();
    static const auto parameters = checkedParameters (processor);

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    checkParameters (parameters);
    checkNoiseComesOutFinite (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    checkParameters (parameters);

    juce::MemoryBlock savedAgain;
    processor.getStateInformation (savedAgain);
    check (saved == savedAgain, "save, restore, save gave different bytes");
    return 0;
}
