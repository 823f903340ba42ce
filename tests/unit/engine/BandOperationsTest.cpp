/*
 * Runs the band operations of a whole processor (add, remove, solo, set a value) and reads the
 * results back through parameters, the selection and recorded listener events. Most checks are
 * tables: each row puts a processor into a state, performs one operation and compares. Rows that
 * need an untouched processor build their own, while the other tests use the fixture's, which
 * GoogleTest creates anew for each test. Everything runs on one thread, so a reset requested by an
 * operation stays pending until the test itself processes a block.
 */
#include "BandTestHelpers.h"

#include <gtest/gtest.h>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
class BandOperationsTest : public ::testing::Test
{
protected:
    // Switches bands on through their parameters instead of addBand, so a test can choose any set
    // of slots, gaps included.
    void activate (std::initializer_list<int> indices)
    {
        for (const auto band : indices)
            setParameter (processor, activeParamId (band), 1.0f);
    }

    // Reads the value in the parameter's own units, not as 0 to 1. The ID must exist, because the
    // lookup yields a null pointer for an unknown one.
    float plain (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    BrevantAudioProcessor processor;
};

// Records, per parameter, the order of gesture starts, values and gesture ends.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (BrevantAudioProcessor& p) :
        processor (p)
    {
        // Listens to every parameter, so a change that an operation should not have made shows up
        // in the events too.
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    // The processor must outlive the recorder, since the listeners are taken off here through the
    // stored reference.
    ~GestureRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // The value arrives normalised to 0 to 1, so expected texts need the same conversion.
    void parameterValueChanged (int index, float value) override { events.push_back (name (index) + " value " + juce::String (value)); }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back (name (index) + (starting ? " begin" : " end"));
    }

    // Uses the parameter's ID rather than its index, so the expectations do not depend on the
    // order of parameters. The cast relies on each of them being a RangedAudioParameter.
    juce::String name (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }

    BrevantAudioProcessor& processor;
    std::vector<juce::String> events;
};

// Builds the text the recorder writes for a plain value. Both go through the same float-to-string
// conversion, so the strings can be compared exactly.
juce::String normalised (BrevantAudioProcessor& processor, const juce::String& id, float plainValue)
{
    return juce::String (processor.apvts.getParameterRange (id).convertTo0to1 (plainValue));
}
} // namespace

TEST_F (BandOperationsTest, AddBandDefaultFrequenciesAndLimits)
{
    struct Case
    {
        int alreadyActive;
        float requested;
        float expected;
    };

    // A request of zero or less selects a default of 100 Hz doubled per active band, starting over
    // after eight: 3 active give 800, 7 give 12800, 8 give 100 again and 11 give 800. Positive
    // requests are held between 20 and 20000.
    const Case cases[] = {
        { 0, 0.0f, 100.0f },
        { 3, 0.0f, 800.0f },
        { 7, 0.0f, 12800.0f },
        { 8, 0.0f, 100.0f },
        { 11, 0.0f, 800.0f },
        { 0, -50.0f, 100.0f },
        { 2, -1.0f, 400.0f },
        { 0, 5.0f, 20.0f },
        { 0, 30000.0f, 20000.0f },
        { 0, 2500.0f, 2500.0f },
    };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor p;

        for (int band = 0; band < c.alreadyActive; ++band)
            setParameter (p, activeParamId (band), 1.0f);

        ASSERT_TRUE (p.addBand (c.requested));
        // The active bands fill the slots from 0 without gaps, so their count is also the lowest
        // free slot.
        const auto slot = c.alreadyActive;
        EXPECT_NEAR (p.apvts.getRawParameterValue (frequencyParamId (slot))->load(), c.expected, 0.05f)
            << c.alreadyActive << " active, asked " << c.requested;
        EXPECT_TRUE (p.isBandActive (slot));
        EXPECT_EQ (p.selectedBand.load(), slot);
        EXPECT_EQ (p.getNumActiveBands(), c.alreadyActive + 1);
    }
}

TEST_F (BandOperationsTest, AddBandDefaultFrequencyCountsTheActiveBandsNotTheSlot)
{
    // Active bands that are not the first slots: the free slot and the count of active bands
    // point at different entries of the default table.
    struct Case
    {
        std::vector<int> active;
        int expectedSlot;
        float expected;
    };

    // Runs of active slots, each from its first to its last slot.
    const auto slots = [] (std::initializer_list<std::pair<int, int>> runs)
    {
        std::vector<int> bands;

        for (const auto& [first, last] : runs)
            for (int band = first; band <= last; ++band)
                bands.push_back (band);

        return bands;
    };

    // The frequency comes from the count modulo 8, the slot from the first gap. Slots 0 to 1 and 3
    // to 9 are nine bands, so the new one lands in slot 2 with entry 1, 200 Hz; slots 0 to 15 and
    // 17 to 20 are twenty, giving slot 16 and entry 4, 1600 Hz.
    const Case cases[] = {
        { { 1, 2, 4 }, 0, 800.0f },
        { { 0, 1, 3 }, 2, 800.0f },
        { { 5 }, 0, 200.0f },
        { { 0, 2 }, 1, 400.0f },
        { slots ({ { 0, 1 }, { 3, 9 } }), 2, 200.0f },
        { slots ({ { 0, 9 }, { 11, 11 } }), 10, 800.0f },
        { slots ({ { 3, 13 } }), 0, 800.0f },
        { slots ({ { 0, 15 }, { 17, 20 } }), 16, 1600.0f },
    };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor p;

        for (const auto band : c.active)
            setParameter (p, activeParamId (band), 1.0f);

        juce::String described ("active");

        for (const auto band : c.active)
            described << " " << band;

        ASSERT_TRUE (p.addBand (0.0f)) << described;
        EXPECT_EQ (p.selectedBand.load(), c.expectedSlot) << described;
        EXPECT_NEAR (p.apvts.getRawParameterValue (frequencyParamId (c.expectedSlot))->load(), c.expected, 0.05f) << described;
    }
}

TEST_F (BandOperationsTest, AddBandTakesTheLowestFreeSlotAndKeepsItsSettings)
{
    activate ({ 0, 1, 3 });
    // Written while slot 2 is still inactive. Adding the band must keep them all except the range,
    // which goes from 9 back to 0.
    setParameter (processor, gainParamId (2), -7.5f);
    setParameter (processor, qParamId (2), 3.0f);
    setParameter (processor, filterTypeParamId (2), 4.0f);
    setParameter (processor, filterSlopeParamId (2), 3.0f);
    setParameter (processor, channelModeParamId (2), 2.0f);
    setParameter (processor, dynamicEnabledParamId (2), 1.0f);
    setParameter (processor, ratioParamId (2), 6.0f);
    setParameter (processor, rangeParamId (2), 9.0f);

    ASSERT_TRUE (processor.addBand (440.0f));
    EXPECT_EQ (processor.selectedBand.load(), 2);
    EXPECT_EQ (processor.getActiveBandIndices(), (std::vector<int> { 0, 1, 2, 3 }));

    const auto params = processor.getBandParams (2);
    EXPECT_NEAR (params.frequency, 440.0f, 0.05f);
    EXPECT_EQ (params.gain, -7.5f);
    EXPECT_EQ (params.q, 3.0f);
    EXPECT_EQ (params.filterType, 4);
    EXPECT_EQ (params.filterSlope, 3);
    EXPECT_EQ (params.channelMode, 2);
    EXPECT_TRUE (params.dynamicEnabled);
    EXPECT_EQ (params.ratio, 6.0f);
    EXPECT_EQ (params.range, 0.0f);
}

TEST_F (BandOperationsTest, AddBandFailsWhenEverySlotIsTaken)
{
    for (int band = 0; band < numBands; ++band)
        ASSERT_TRUE (processor.addBand (0.0f));

    // Moves the selection away from where the last successful add left it, so a failed add that
    // touched it would be noticed.
    processor.selectedBand.store (17);
    EXPECT_FALSE (processor.addBand (1000.0f));
    EXPECT_EQ (processor.selectedBand.load(), 17);
    EXPECT_EQ (processor.getNumActiveBands(), numBands);
}

TEST_F (BandOperationsTest, AddBandClearsTheSlotsRunningState)
{
    prepareAsHost (processor, 48000.0, 512);
    setupBand (processor, { 4, FilterType::bell, 1000.0f, 6.0f, 1.0f });
    setParameter (processor, dynamicEnabledParamId (4), 1.0f);
    // A sine of amplitude 0.5 has an RMS level near -9 dB, far above this threshold, so the band
    // is sure to reduce gain.
    setParameter (processor, thresholdParamId (4), -60.0f);
    // Fills the slots below 4, so that after the removal slot 4 is the lowest free one and the add
    // takes it again.
    activate ({ 0, 1, 2, 3 });

    juce::AudioBuffer<float> buffer (2, 4096);
    TestSignals::fillSine (buffer, 1000.0, 48000.0, 0.5f);
    TestSignals::processInBlocks (processor, buffer, 512);
    ASSERT_GT (processor.getBandGainReductionDb (4), 1.0f);

    ASSERT_TRUE (processor.removeBand (4));
    ASSERT_TRUE (processor.addBand (0.0f));
    // The meter reads zero at once, while the filter and detector states wait for the next block
    // to honour the request.
    EXPECT_EQ (processor.getBandGainReductionDb (4), 0.0f);
    EXPECT_TRUE (processor.bands[4].resetRequested.load());
    EXPECT_NE (processor.bands[4].dynamics.envelope, 0.0f); // the message thread leaves the state alone

    // One silent sample is enough to carry out the reset, and since the input is zero the cleared
    // states stay exactly zero.
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    juce::MidiBuffer midi;
    processor.processBlock (one, midi);
    EXPECT_FALSE (processor.bands[4].resetRequested.load());
    EXPECT_EQ (processor.bands[4].filterLeft.stages[0].ic1eq, 0.0f);
    EXPECT_EQ (processor.bands[4].dynamics.envelope, 0.0f);
}

TEST_F (BandOperationsTest, RemoveBandSelection)
{
    struct Case
    {
        std::initializer_list<int> active;
        int selected;
        int removed;
        bool result;
        int selectedAfter;
    };

    // A selection of -1 stands for no band. Indices outside the bands are refused and leave the
    // selection as it was.
    const Case cases[] = {
        { { 0, 2, 5 }, 2, 2, true, 0 }, // the lowest remaining band
        { { 2 }, 2, 2, true, -1 },      // the last band
        { { 0, 2, 5 }, 5, 2, true, 5 }, // an unselected band
        { { 0, 5 }, 5, 3, false, 5 },   // an inactive band
        { { 0 }, 0, -1, false, 0 },
        { { 0 }, 0, 100, false, 0 },
    };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor p;

        for (const auto band : c.active)
            setParameter (p, activeParamId (band), 1.0f);

        p.selectedBand.store (c.selected);
        EXPECT_EQ (p.removeBand (c.removed), c.result) << c.removed;
        EXPECT_EQ (p.selectedBand.load(), c.selectedAfter) << c.removed;
        EXPECT_FALSE (p.isBandActive (c.removed));
    }
}

// Removal writes the active flag only, so the solo parameter keeps its value.
TEST_F (BandOperationsTest, RemoveBandLeavesItsSoloOn)
{
    activate ({ 1, 3 });
    processor.setBandSolo (3, true);
    ASSERT_TRUE (processor.removeBand (3));
    EXPECT_TRUE (processor.isBandSoloed (3));
}

TEST_F (BandOperationsTest, SoloOnlyOnActiveBands)
{
    processor.setBandSolo (7, true);
    EXPECT_FALSE (processor.isBandSoloed (7));

    activate ({ 7 });
    processor.setBandSolo (7, true);
    EXPECT_TRUE (processor.isBandSoloed (7));
    processor.setBandSolo (7, false);
    EXPECT_FALSE (processor.isBandSoloed (7));

    // These calls only have to return; there is no band whose state could be checked afterwards.
    processor.setBandSolo (-1, true);
    processor.setBandSolo (100, true);
}

TEST_F (BandOperationsTest, QueriesOutsideTheBandsAreQuiet)
{
    EXPECT_EQ (processor.getBandGainReductionDb (100), 0.0f);
    EXPECT_EQ (processor.getBandGainReductionDb (-1), 0.0f);
    EXPECT_FALSE (processor.isBandActive (-1));
    EXPECT_FALSE (processor.isBandSoloed (100));
    EXPECT_FALSE (processor.isBandMuted (-5));
    EXPECT_EQ (processor.getNumActiveBands(), 0);
    EXPECT_TRUE (processor.getActiveBandIndices().empty());

    // Mute is read straight from its parameter, so it is reported for a band that is not active.
    setParameter (processor, muteParamId (9), 1.0f);
    EXPECT_TRUE (processor.isBandMuted (9));
}

TEST_F (BandOperationsTest, SetParameterValueSnapsToRangeAndStep)
{
    struct Case
    {
        juce::String id;
        float requested;
        float stored;
    };

    // Requests are held to the range and then rounded to the step: 99 dB becomes 24, a q of 0
    // becomes 0.1, and 1000.04 Hz becomes 1000.
    const Case cases[] = {
        { gainParamId (3), 5.004f, 5.0f },
        { gainParamId (3), 99.0f, 24.0f },
        { qParamId (3), 0.0f, 0.1f },
        { filterTypeParamId (3), 3.0f, 3.0f },
        { activeParamId (3), 1.0f, 1.0f },
        { frequencyParamId (3), 1000.04f, 1000.0f },
        { ParamIds::output, -30.0f, -24.0f },
    };

    for (const auto& c : cases)
    {
        processor.setParameterValue (c.id, c.requested);
        EXPECT_NEAR (plain (c.id), c.stored, 1.0e-4f) << c.id;
    }

    // An unknown ID has to be ignored without a crash.
    processor.setParameterValue ("noSuchParameter", 1.0f);
}

TEST_F (BandOperationsTest, EveryOperationIsACompleteChangeGesture)
{
    activate ({ 0, 1 });
    // Created after the two bands are switched on, so those changes are not among the events.
    GestureRecorder recorder (processor);

    const auto gesture = [] (const juce::String& id, const juce::String& value)
    { return std::vector<juce::String> { id + " begin", id + " value " + value, id + " end" }; };
    const auto join = [] (std::initializer_list<std::vector<juce::String>> parts)
    {
        std::vector<juce::String> all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    };

    ASSERT_TRUE (processor.addBand (5.0f));
    // Each parameter's gesture closes before the next begins, and the order is fixed: frequency,
    // active, range. The request of 5 Hz is recorded as the limit of 20.
    EXPECT_EQ (recorder.events,
               join ({ gesture ("frequency2", normalised (processor, "frequency2", 20.0f)), gesture ("active2", "1"), gesture ("range2", normalised (processor, "range2", 0.0f)) }));

    recorder.events.clear();
    processor.setBandSolo (1, true);
    EXPECT_EQ (recorder.events, gesture ("solo1", "1"));

    recorder.events.clear();
    ASSERT_TRUE (processor.removeBand (1));
    EXPECT_EQ (recorder.events, gesture ("active1", "0"));

    recorder.events.clear();
    processor.setParameterValue (gainParamId (0), 6.0f);
    EXPECT_EQ (recorder.events, gesture ("gain0", normalised (processor, "gain0", 6.0f)));

    recorder.events.clear();
    // Band 1 is already inactive here, so both calls must leave without even opening a gesture.
    processor.removeBand (1);
    processor.setBandSolo (1, true);
    EXPECT_TRUE (recorder.events.empty());
}
