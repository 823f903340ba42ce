/*
 * Pins down the parameters a host sees, with their order, ids, names, ranges, defaults and choice
 * texts, and the table of raw values beside them. The two orders differ: the host gets the three
 * global parameters, then fifteen per band, then all the ranges, while the raw table is grouped by
 * kind and ends with the globals. The fixture tests only read a newly built processor, so none
 * depends on another.
 */
#include "engine/BrevantAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Ids count bands from 0 and names from 1, so "active0" is shown as "Active 1".
struct HostIndexCase
{
    int hostIndex;
    const char* id;
    const char* name;
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    BrevantAudioProcessor processor;
};
} // namespace

TEST_F (ParameterLayoutTest, HostOrderIdentifiersAndNames)
{
    const auto& parameters = processor.getParameters();
    // Three global parameters plus sixteen for each of 100 bands.
    ASSERT_EQ (parameters.size(), 1603);

    // The first fifteen parameters of band b start at 3 + 15 * b, which puts the frequency of band
    // 9 at 3 + 135 + 1 = 139. Range stands apart at 1503 + b, behind the last mute at 1502.
    const HostIndexCase cases[] = {
        { 0, "bypass", "Bypass" },
        { 1, "output", "Output" },
        { 2, "oversampling", "Oversampling" },
        { 3, "active0", "Active 1" },
        { 4, "frequency0", "Frequency 1" },
        { 10, "dynamicEnabled0", "Dynamic 1" },
        { 17, "mute0", "Mute 1" },
        { 18, "active1", "Active 2" },
        { 3 + 15 * 9 + 1, "frequency9", "Frequency 10" },
        { 1502, "mute99", "Mute 100" },
        { 1503, "range0", "Range 1" },
        { 1602, "range99", "Range 100" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[c.hostIndex]);
        ASSERT_NE (parameter, nullptr) << c.hostIndex;
        EXPECT_EQ (parameter->getParameterID(), c.id) << c.hostIndex;
        // The argument is a length limit, large enough here that no name is cut.
        EXPECT_EQ (parameter->getName (100), c.name) << c.hostIndex;
        EXPECT_EQ (parameter->getVersionHint(), 1);
    }
}

TEST_F (ParameterLayoutTest, RawValueTableFollowsKindTimesHundredPlusBand)
{
    // Compares addresses, not values: all bands start with the same defaults, so entries swapped
    // between bands would look right by value.
    for (int band = 0; band < numBands; ++band)
        for (const auto& info : getBandParameterInfos())
            ASSERT_EQ (processor.rawParameterValues[(size_t) rawIndex (info.kind, band)],
                       processor.apvts.getRawParameterValue (bandParamId (info.kind, band)));

    EXPECT_EQ (processor.rawParameterValues[0], processor.apvts.getRawParameterValue ("active0"));
    // Range is kind 15, so band 0 is at 15 * 100 + 0 and band 99 at 1599. The globals follow from
    // 1600.
    EXPECT_EQ (processor.rawParameterValues[1500], processor.apvts.getRawParameterValue ("range0"));
    EXPECT_EQ (processor.rawParameterValues[1599], processor.apvts.getRawParameterValue ("range99"));
    EXPECT_EQ (processor.rawParameterValues[1600], processor.apvts.getRawParameterValue ("bypass"));
    EXPECT_EQ (processor.rawParameterValues[1601], processor.apvts.getRawParameterValue ("output"));
    EXPECT_EQ (processor.rawParameterValues[1602], processor.apvts.getRawParameterValue ("oversampling"));
}

TEST_F (ParameterLayoutTest, RangesDefaultsAndLabels)
{
    struct RangeCase
    {
        const char* id;
        float start, end, interval, skew, defaultValue;
        const char* label;
    };

    // The fields are start, end, step, skew, default and unit. A skew of 1 is linear, and one
    // below 1 gives the low end more of the control's travel.
    const RangeCase cases[] = {
        { "output", -24, 24, 0.01f, 1, 0, "dB" },
        { "frequency7", 20, 20000, 0.1f, 0.25f, 1000, "Hz" },
        { "gain7", -24, 24, 0.01f, 1, 0, "dB" },
        { "q7", 0.1f, 18, 0.001f, 0.4f, 0.707f, "" },
        { "threshold7", -60, 0, 0.01f, 1, -24, "dB" },
        { "ratio7", 1, 20, 0.01f, 0.45f, 2, ":1" },
        { "attack7", 0.1f, 200, 0.01f, 0.35f, 15, "ms" },
        { "release7", 5, 2000, 0.1f, 0.35f, 150, "ms" },
        { "knee7", 0, 24, 0.01f, 1, 6, "dB" },
        { "range7", 0, 24, 0.01f, 1, 0, "dB" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (c.id));
        ASSERT_NE (parameter, nullptr) << c.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, c.start) << c.id;
        EXPECT_EQ (range.end, c.end) << c.id;
        EXPECT_EQ (range.interval, c.interval) << c.id;
        EXPECT_EQ (range.skew, c.skew) << c.id;
        EXPECT_FALSE (range.symmetricSkew);
        // The framework keeps a default as its normalised form, so a skewed default comes back
        // from the round trip within a rounding step of the float given.
        EXPECT_NEAR (parameter->get(), c.defaultValue, 1.0e-6f) << c.id;
        EXPECT_EQ (parameter->getLabel(), c.label) << c.id;
    }

    // With a skew of 0.25 the midpoint becomes 0.5^4 = 1/16 of the span, so half travel is 1268.75
    // Hz. The two linear ranges below give their plain middle.
    EXPECT_NEAR (processor.apvts.getParameterRange ("frequency0").convertFrom0to1 (0.5f), 20.0f + 19980.0f / 16.0f, 0.05f);
    EXPECT_FLOAT_EQ (processor.apvts.getParameterRange ("threshold0").convertFrom0to1 (0.5f), -30.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getParameterRange ("knee0").convertFrom0to1 (0.5f), 12.0f);
}

TEST_F (ParameterLayoutTest, FreshProcessorHasDefaultBands)
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto p = processor.getBandParams (band);
        ASSERT_FALSE (p.active);
        EXPECT_EQ (p.frequency, 1000.0f);
        EXPECT_EQ (p.gain, 0.0f);
        EXPECT_NEAR (p.q, 0.707f, 1.0e-6f);
        EXPECT_EQ (p.filterType, 0);
        // Index 1 is 12 dB/oct; the other choices start at their first entry.
        EXPECT_EQ (p.filterSlope, 1);
        EXPECT_EQ (p.channelMode, 0);
        EXPECT_FALSE (p.dynamicEnabled);
        EXPECT_EQ (p.threshold, -24.0f);
        EXPECT_EQ (p.ratio, 2.0f);
        EXPECT_EQ (p.attack, 15.0f);
        EXPECT_EQ (p.release, 150.0f);
        EXPECT_EQ (p.knee, 6.0f);
        EXPECT_EQ (p.range, 0.0f);
        EXPECT_FALSE (processor.isBandSoloed (band));
        EXPECT_FALSE (processor.isBandMuted (band));
    }

    EXPECT_EQ (processor.rawParameterValues[rawBypassIndex]->load(), 0.0f);
    EXPECT_EQ (processor.rawParameterValues[rawOutputIndex]->load(), 0.0f);
    EXPECT_EQ (processor.rawParameterValues[rawOversamplingIndex]->load(), 0.0f);
}

TEST (ParameterVocabulary, ChoiceListsAreSharedObjects)
{
    // Equal addresses mean that the getter returns a reference to one lasting list and does not
    // build a new one per call.
    EXPECT_EQ (&getFilterTypeChoices(), &getFilterTypeChoices());
    // The order of the texts gives the stored numbers their meaning: a filter type of 2 is a high
    // shelf.
    EXPECT_EQ (getFilterTypeChoices(), juce::StringArray ({ "Bell", "Low Shelf", "High Shelf", "High Pass", "Low Pass" }));
    EXPECT_EQ (getFilterSlopeChoices(), juce::StringArray ({ "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct" }));
    EXPECT_EQ (getChannelModeChoices(), juce::StringArray ({ "Stereo", "Mid", "Side", "Left", "Right" }));
    EXPECT_EQ (getOversamplingChoices(), juce::StringArray ({ "Off", "2x", "4x", "8x" }));
}

TEST (ParameterVocabulary, IdentifierBuildersAndSwitchReading)
{
    EXPECT_EQ (activeParamId (0), "active0");
    EXPECT_EQ (gainParamId (12), "gain12");
    EXPECT_EQ (rangeParamId (99), "range99");
    EXPECT_EQ (dynamicEnabledParamId (3), "dynamicEnabled3");
    // A switch counts as on from 0.5 upwards, that value included.
    EXPECT_TRUE (isSwitchOn (0.5f));
    EXPECT_FALSE (isSwitchOn (0.4999f));
    // A choice goes to the nearest index, up or down, so a value slightly off a whole number still
    // selects the intended entry.
    EXPECT_EQ (choiceIndex (2.4f), 2);
    EXPECT_EQ (choiceIndex (2.6f), 3);
}
