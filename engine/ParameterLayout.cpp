/*
 * Builds the list of parameters that the processor registers: three global ones, then the band
 * parameters made from the descriptor table. The order of the add calls fixes each parameter's
 * position, so new ones belong at the end.
 */
#include "BrevantAudioProcessor.h"

namespace
{
using Kind = BandParameterKind;
using Type = ParameterType;

// Identifiers count bands from 0 and display names from 1, so "gain0" is shown as "Gain 1".
std::unique_ptr<juce::RangedAudioParameter> makeBandParameter (const BandParameterInfo& info, int band)
{
    const juce::ParameterID id { bandParamId (info.kind, band), 1 };
    const auto name = juce::String (info.displayPrefix) + " " + juce::String (band + 1);

    switch (info.type)
    {
        // Switches start off regardless of the default in their table row.
        case Type::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, name, false);
        case Type::choice:
            // The default is an index into the list, and the row's range columns are not read.
            return std::make_unique<juce::AudioParameterChoice> (id, name, info.choices(), (int) info.defaultValue);
        // Continuous kinds leave the switch for the return below it, which also gives the function
        // a result on every path.
        case Type::continuous:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (id,
                                                        name,
                                                        juce::NormalisableRange<float> (info.start, info.end, info.interval, info.skew),
                                                        info.defaultValue,
                                                        info.label);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout BrevantAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIds::bypass, 1 }, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIds::output, 1 },
                                                             "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f, 1.0f),
                                                             0.0f,
                                                             "dB"));
    // The position in this list is used as an exponent elsewhere, so "Off" must stay at 0 and each
    // step must double the factor.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIds::oversampling, 1 },
                                                              "Oversampling",
                                                              getOversamplingChoices(),
                                                              0));

    // Hosts see the fifteen kinds "active" to "mute" band by band, then all "range" parameters:
    // the range kind came later and was appended so that stored host indices stay put.
    for (int band = 0; band < numBands; ++band)
        for (const auto& info : getBandParameterInfos())
            if (info.kind != Kind::range)
                layout.add (makeBandParameter (info, band));

    // With three globals and fifteen kinds per band, band b's range parameter sits at 3 + 15 * 100
    // + b, so band 0 is at 1503 and band 99 at 1602.
    for (int band = 0; band < numBands; ++band)
        layout.add (makeBandParameter (getBandParameterInfo (Kind::range), band));

    return layout;
}
