/*
 * Holds the one table that describes each kind of band parameter, and the choice lists it refers
 * to. Identifiers are formed by looking up a kind's row and appending the band number, so the
 * layout, the match code and the state code all arrive at the same strings. The choice lists are
 * built on first use and returned by reference.
 */
#include "Parameters.h"

namespace
{
// Gives rows without choices a function to point at, so the choices member can be called on any
// row without a null check.
const juce::StringArray& noChoices()
{
    static const juce::StringArray none;
    return none;
}

using Kind = BandParameterKind;
using Type = ParameterType;

const std::array<BandParameterInfo, numBandParameterKinds> bandParameterInfos { {
    { Kind::active, "active", "Active", Type::toggle, 0, 1, 1, 1, 0, "", noChoices },
    { Kind::frequency, "frequency", "Frequency", Type::continuous, 20.0f, 20000.0f, 0.1f, 0.25f, 1000.0f, "Hz", noChoices },
    { Kind::gain, "gain", "Gain", Type::continuous, -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB", noChoices },
    { Kind::q, "q", "Q", Type::continuous, 0.1f, 18.0f, 0.001f, 0.4f, 0.707f, "", noChoices },
    { Kind::filterType, "filterType", "Filter type", Type::choice, 0, 0, 0, 0, 0, "", getFilterTypeChoices },
    { Kind::filterSlope, "filterSlope", "Filter slope", Type::choice, 0, 0, 0, 0, 1, "", getFilterSlopeChoices },
    { Kind::channelMode, "channelMode", "Channel mode", Type::choice, 0, 0, 0, 0, 0, "", getChannelModeChoices },
    { Kind::dynamicEnabled, "dynamicEnabled", "Dynamic", Type::toggle, 0, 1, 1, 1, 0, "", noChoices },
    { Kind::threshold, "threshold", "Threshold", Type::continuous, -60.0f, 0.0f, 0.01f, 1.0f, -24.0f, "dB", noChoices },
    { Kind::ratio, "ratio", "Ratio", Type::continuous, 1.0f, 20.0f, 0.01f, 0.45f, 2.0f, ":1", noChoices },
    { Kind::attack, "attack", "Attack", Type::continuous, 0.1f, 200.0f, 0.01f, 0.35f, 15.0f, "ms", noChoices },
    { Kind::release, "release", "Release", Type::continuous, 5.0f, 2000.0f, 0.1f, 0.35f, 150.0f, "ms", noChoices },
    { Kind::knee, "knee", "Knee", Type::continuous, 0.0f, 24.0f, 0.01f, 1.0f, 6.0f, "dB", noChoices },
    { Kind::solo, "solo", "Solo", Type::toggle, 0, 1, 1, 1, 0, "", noChoices },
    { Kind::mute, "mute", "Mute", Type::toggle, 0, 1, 1, 1, 0, "", noChoices },
    { Kind::range, "range", "Range", Type::continuous, 0.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB", noChoices },
} };
} // namespace

const juce::StringArray& getFilterTypeChoices()
{
    // A parameter holds the position in this list and not the text, so inserting or reordering
    // entries changes what stored values mean. The same goes for the other lists.
    static const juce::StringArray choices { "Bell", "Low Shelf", "High Shelf", "High Pass", "Low Pass" };
    return choices;
}

const juce::StringArray& getFilterSlopeChoices()
{
    // The table's default of 1 selects "12 dB/oct".
    static const juce::StringArray choices { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct" };
    return choices;
}

const juce::StringArray& getChannelModeChoices()
{
    static const juce::StringArray choices { "Stereo", "Mid", "Side", "Left", "Right" };
    return choices;
}

const juce::StringArray& getOversamplingChoices()
{
    static const juce::StringArray choices { "Off", "2x", "4x", "8x" };
    return choices;
}

const std::array<BandParameterInfo, numBandParameterKinds>& getBandParameterInfos() { return bandParameterInfos; }

// No bounds check: the kind must be one of the enumerators, whose values 0 to 15 match the sixteen
// rows.
const BandParameterInfo& getBandParameterInfo (BandParameterKind kind) { return bandParameterInfos[(size_t) kind]; }

// Joins prefix and zero-based band without a separator, so q of band 12 is "q12". Saved states
// find parameters by these strings, so a changed prefix would leave old entries unmatched and
// those parameters at their defaults.
juce::String bandParamId (BandParameterKind kind, int band) { return juce::String (getBandParameterInfo (kind).idPrefix) + juce::String (band); }

// These wrappers share the signature of a function from band to identifier, which lets applyMatch
// keep them in an array and call them in a loop.
juce::String activeParamId (int band) { return bandParamId (Kind::active, band); }
juce::String frequencyParamId (int band) { return bandParamId (Kind::frequency, band); }
juce::String gainParamId (int band) { return bandParamId (Kind::gain, band); }
juce::String qParamId (int band) { return bandParamId (Kind::q, band); }
juce::String filterTypeParamId (int band) { return bandParamId (Kind::filterType, band); }
juce::String filterSlopeParamId (int band) { return bandParamId (Kind::filterSlope, band); }
juce::String channelModeParamId (int band) { return bandParamId (Kind::channelMode, band); }
juce::String dynamicEnabledParamId (int band) { return bandParamId (Kind::dynamicEnabled, band); }
juce::String thresholdParamId (int band) { return bandParamId (Kind::threshold, band); }
juce::String ratioParamId (int band) { return bandParamId (Kind::ratio, band); }
juce::String attackParamId (int band) { return bandParamId (Kind::attack, band); }
juce::String releaseParamId (int band) { return bandParamId (Kind::release, band); }
juce::String kneeParamId (int band) { return bandParamId (Kind::knee, band); }
juce::String soloParamId (int band) { return bandParamId (Kind::solo, band); }
juce::String muteParamId (int band) { return bandParamId (Kind::mute, band); }
juce::String rangeParamId (int band) { return bandParamId (Kind::range, band); }
