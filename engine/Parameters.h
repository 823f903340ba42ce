#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's parameter vocabulary: identifiers, display names, ranges and the
// order in which hosts see them. Every other file forms identifiers and choice lists
// through the functions below, never by hand.

constexpr int numBands = 100;
constexpr int numBandParameterKinds = 16;
constexpr int numGlobalParameters = 3;
constexpr int numParameters = numGlobalParameters + numBands * numBandParameterKinds; // 1603

// The kind number fixes the place in the processor's raw-value table (kind * 100 + band).
enum class BandParameterKind
{
    active,
    frequency,
    gain,
    q,
    filterType,
    filterSlope,
    channelMode,
    dynamicEnabled,
    threshold,
    ratio,
    attack,
    release,
    knee,
    solo,
    mute,
    range
};

enum class ParameterType
{
    toggle,
    choice,
    continuous
};

struct BandParameterInfo
{
    BandParameterKind kind;
    const char* idPrefix;
    const char* displayPrefix;
    ParameterType type;
    float start, end, interval, skew;
    float defaultValue; // plain value; the default index for choices
    const char* label;
    const juce::StringArray& (*choices)();
};

// Entries 1600 to 1602 of the raw-value table.
constexpr int rawBypassIndex = 1600;
constexpr int rawOutputIndex = 1601;
constexpr int rawOversamplingIndex = 1602;

constexpr int rawIndex (BandParameterKind kind, int band) noexcept { return static_cast<int> (kind) * numBands + band; }

const juce::StringArray& getFilterTypeChoices();
const juce::StringArray& getFilterSlopeChoices();
const juce::StringArray& getChannelModeChoices();
const juce::StringArray& getOversamplingChoices();

// The sixteen band kinds in raw-table order.
const std::array<BandParameterInfo, numBandParameterKinds>& getBandParameterInfos();
const BandParameterInfo& getBandParameterInfo (BandParameterKind kind);

juce::String bandParamId (BandParameterKind kind, int band);

juce::String activeParamId (int band);
juce::String frequencyParamId (int band);
juce::String gainParamId (int band);
juce::String qParamId (int band);
juce::String filterTypeParamId (int band);
juce::String filterSlopeParamId (int band);
juce::String channelModeParamId (int band);
juce::String dynamicEnabledParamId (int band);
juce::String thresholdParamId (int band);
juce::String ratioParamId (int band);
juce::String attackParamId (int band);
juce::String releaseParamId (int band);
juce::String kneeParamId (int band);
juce::String soloParamId (int band);
juce::String muteParamId (int band);
juce::String rangeParamId (int band);

namespace ParamIds
{
inline constexpr const char* bypass = "bypass";
inline constexpr const char* output = "output";
inline constexpr const char* oversampling = "oversampling";
} // namespace ParamIds

// Reading raw (plain) values.
inline bool isSwitchOn (float rawValue) noexcept { return rawValue >= 0.5f; }
inline int choiceIndex (float rawValue) noexcept { return juce::roundToInt (rawValue); }
