/*
 * Tests applying a learnt match to the equaliser's bands and taking it back again. The fixture
 * holds the processor under test and a second one, colour, whose two bands are a known EQ. The
 * same noise goes plain into the reference pass and through colour into the target pass, so the
 * right fit is known in advance. The tests then call applyMatch or undoMatch, often with a HostLog
 * attached, and compare parameters, selection, undo snapshot and host notifications. An apply
 * needs both profiles, a prepared processor and learning stopped; an undo needs a successful apply
 * before it.
 */
#include "MatchLearningDriver.h"

#include <gtest/gtest.h>
#include <map>

namespace
{
using namespace MatchLearningDriver;

// With oversampling off this is also the rate the bands run at, so expectedFit (testRate) is the
// fit an apply should have used.
constexpr double testRate = 48000.0;

// Everything the host hears of the processor while it changes itself.
struct HostLog : juce::AudioProcessorListener
{
    // Keeps the index and drops the value: the tests check here which parameter moved and in what
    // order, and read the values from the processor itself.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changeCalls;
        // Counted apart from changeCalls, so that a test can tell what the call was about: both
        // are 1 after an apply.
        nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    // Assigning a fresh log resets the list and the counters in one go, so a counter added later
    // with an initialiser is covered too.
    void clear() { *this = HostLog(); }

    std::vector<int> changes;
    int changeCalls = 0, nonParameterChanges = 0, gestureBegins = 0, gestureEnds = 0;
};

using Builder = juce::String (*) (int);
// The position in this table matters: the snapshot is compared entry by entry at band * 16 +
// position, so the gain of band 2, at position 2, is entry 34. The table also supplies the values
// that allBandValues collects.
const Builder undoOrder[] = { activeParamId, frequencyParamId, gainParamId, qParamId, filterTypeParamId, filterSlopeParamId, channelModeParamId, dynamicEnabledParamId, thresholdParamId, ratioParamId, attackParamId, releaseParamId, kneeParamId, rangeParamId, soloParamId, muteParamId };

// Gives the value in the parameter's own units, not normalised. The pointer is used unchecked, so
// the id must exist.
float plainValue (BrevantAudioProcessor& processor, const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

// Keyed by id, so a test can look up one value or compare them all whatever the order. Bypass,
// output and oversampling are not included, and the tests that need them read them separately.
std::map<juce::String, float> allBandValues (BrevantAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (int band = 0; band < numBands; ++band)
        for (const auto idOf : undoOrder)
            values[idOf (band)] = plainValue (processor, idOf (band));

    return values;
}

void expectBandValues (BrevantAudioProcessor& processor, const std::map<juce::String, float>& expected)
{
    // The tolerance is relative above 1 and absolute below it: 0.00001 for a gain of 0.5 dB, 0.01
    // for 1000 Hz.
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plainValue (processor, id), value, 1.0e-5f * std::max (1.0f, std::abs (value))) << id;
}

struct MatchApply : ::testing::Test
{
    MatchApply()
    {
        // As a host does: the rate first, then the preparation.
        for (auto* p : { &processor, &colour })
        {
            p->setRateAndBufferSizeDetails (testRate, 512);
            p->prepareToPlay (testRate, 512);
        }

        // The target is the reference's noise through a known EQ.
        colour.addBand (200.0f);
        // The gains are set by index, which relies on addBand filling band 0 and then band 1 of a
        // fresh processor.
        TestSignals::setParameter (colour, gainParamId (0), 6.0f);
        colour.addBand (4000.0f);
        TestSignals::setParameter (colour, gainParamId (1), -4.0f);
    }

    // Both generators start from the same seed, so the two profiles differ only by what colour
    // does to the target. The asserts leave just this helper when they fail; the calling test
    // carries on and meets the failure again at its own applyMatch check.
    void learnBoth (double seconds)
    {
        PinkNoise referenceNoise (5), targetNoise (5);
        ASSERT_TRUE (learn (
            processor.matchEQ, MatchEQ::LearnMode::reference, [&] (auto& b)
            { referenceNoise.fill (b); },
            throughProcessor (processor),
            seconds));
        // Noise is written first and then coloured in place, in pieces of the 512 samples that
        // colour was prepared for.
        ASSERT_TRUE (learn (
            processor.matchEQ, MatchEQ::LearnMode::target, [&] (auto& b)
            { targetNoise.fill (b); TestSignals::processInBlocks (colour, b, 512); },
            throughProcessor (processor),
            seconds));
        ASSERT_TRUE (processor.matchEQ.getStatus().hasTarget);
    }

    // A band layout to come back to: some active bands, solo and range set on inactive ones.
    void setUpEarlierBands()
    {
        // Band 50 is off but has solo and range set, so an apply that looked only at active bands
        // would miss it. Band 3 is the lowest active one, which is what undo has to select.
        const struct
        {
            int band;
            bool active;
            float gain, q, range;
            bool solo;
        } earlier[] = { { 3, true, 5.0f, 3.0f, 0.0f, false }, { 20, true, -7.5f, 0.5f, 4.0f, true }, { 50, false, 2.0f, 8.0f, 7.0f, true }, { 99, true, 1.0f, 1.0f, 12.0f, false } };

        for (const auto& e : earlier)
        {
            TestSignals::setParameter (processor, activeParamId (e.band), e.active ? 1.0f : 0.0f);
            TestSignals::setParameter (processor, gainParamId (e.band), e.gain);
            TestSignals::setParameter (processor, qParamId (e.band), e.q);
            TestSignals::setParameter (processor, rangeParamId (e.band), e.range);
            TestSignals::setParameter (processor, soloParamId (e.band), e.solo ? 1.0f : 0.0f);
            // Type 2 (high shelf) and a threshold of -40 dB are not the defaults, so a value that
            // was reset instead of kept or restored shows up.
            TestSignals::setParameter (processor, filterTypeParamId (e.band), 2.0f);
            TestSignals::setParameter (processor, thresholdParamId (e.band), -40.0f);
        }

        // Neither 0, which an apply selects, nor 3, which undo selects, so both moves are visible.
        processor.selectedBand.store (20);
    }

    // Works the fit out afresh from the current profiles and settings, so it matches an apply only
    // while both are unchanged. The rate is passed in because oversampling changes the rate the
    // bands run at.
    MatchResult expectedFit (double rate) const
    {
        const auto [reference, target] = processor.matchEQ.getProfiles();
        return MatchEQ::fitBands (reference, target, processor.matchEQ.getSettings(), rate);
    }

    void expectBandsHold (const MatchResult& fit)
    {
        // The loop below indexes sixteen bells, so any other count must leave the helper here.
        ASSERT_EQ (fit.bands.size(), 16u);
        // A parameter rounds to the step of its range: with steps of 0.01 dB a fitted gain of
        // 3.14159 is held as 3.14. The fit has to be rounded in the same way before the two are
        // compared.
        const auto snapped = [this] (const juce::String& id, float value)
        { return processor.apvts.getParameter (id)->getNormalisableRange().snapToLegalValue (value); };

        for (int band = 0; band < 16; ++band)
        {
            const auto& bell = fit.bands[(size_t) band];
            // The fixed numbers describe a plain applied band: on, bell, slope index 1, stereo,
            // neither soloed nor muted. Band 3 was a high shelf in the earlier layout, so
            // leftovers from it would be caught here.
            const struct
            {
                juce::String id;
                float value;
            } expected[] = {
                { activeParamId (band), 1.0f },
                { frequencyParamId (band), snapped (frequencyParamId (band), bell.frequency) },
                { gainParamId (band), snapped (gainParamId (band), bell.gain) },
                { qParamId (band), snapped (qParamId (band), bell.q) },
                { filterTypeParamId (band), 0.0f },
                { filterSlopeParamId (band), 1.0f },
                { channelModeParamId (band), 0.0f },
                { dynamicEnabledParamId (band), bell.dynamic ? 1.0f : 0.0f },
                { thresholdParamId (band), snapped (thresholdParamId (band), bell.threshold) },
                { ratioParamId (band), snapped (ratioParamId (band), bell.ratio) },
                { attackParamId (band), snapped (attackParamId (band), bell.attack) },
                { releaseParamId (band), snapped (releaseParamId (band), bell.release) },
                { kneeParamId (band), snapped (kneeParamId (band), bell.knee) },
                { rangeParamId (band), snapped (rangeParamId (band), bell.range) },
                { soloParamId (band), 0.0f },
                { muteParamId (band), 0.0f },
            };

            for (const auto& e : expected)
                EXPECT_NEAR (plainValue (processor, e.id), e.value, 1.0e-4f * std::max (1.0f, std::abs (e.value))) << e.id;
        }
    }

    // The processor is the one that learns, applies and undoes; colour only shapes the target
    // noise.
    BrevantAudioProcessor processor, colour;
    // Destroyed before the processors, being declared after them, so it has to be removed as a
    // listener before a test ends.
    HostLog host;
};
} // namespace

TEST_F (MatchApply, ReplacesTheBandsWithTheFitAndKeepsAnUndoSnapshot)
{
    learnBoth (1.5);
    setUpEarlierBands();
    // Output and bypass get values other than their defaults, so a reset by the apply could not go
    // unnoticed.
    TestSignals::setParameter (processor, ParamIds::output, -6.0f);
    TestSignals::setParameter (processor, ParamIds::bypass, 1.0f);
    const auto before = allBandValues (processor);

    // Attached only around the apply, so the changes made by the setup are not counted.
    processor.addListener (&host);
    ASSERT_TRUE (processor.applyMatch().wasOk());
    processor.removeListener (&host);

    expectBandsHold (expectedFit (testRate));
    EXPECT_EQ (processor.selectedBand.load(), 0);

    // Bands beyond the fitted sixteen lose only active, solo and range. Band 50, for example,
    // drops its solo but keeps its gain of 2 dB.
    for (int band = 16; band < numBands; ++band)
    {
        EXPECT_EQ (plainValue (processor, activeParamId (band)), 0.0f) << band;
        EXPECT_EQ (plainValue (processor, soloParamId (band)), 0.0f) << band;
        EXPECT_EQ (plainValue (processor, rangeParamId (band)), 0.0f) << band;
        EXPECT_EQ (plainValue (processor, gainParamId (band)), before.at (gainParamId (band))) << band;
        EXPECT_EQ (plainValue (processor, filterTypeParamId (band)), before.at (filterTypeParamId (band))) << band;
    }

    EXPECT_EQ (plainValue (processor, ParamIds::output), -6.0f);
    EXPECT_EQ (plainValue (processor, ParamIds::bypass), 1.0f);
    EXPECT_EQ (plainValue (processor, ParamIds::oversampling), 0.0f);

    // The snapshot: every band's sixteen values in their fixed order, as they were.
    ASSERT_TRUE (processor.canUndoMatch());
    ASSERT_EQ (processor.matchUndoSnapshot.size(), 1600u);

    for (int band = 0; band < numBands; ++band)
    {
        for (size_t j = 0; j < 16; ++j)
        {
            const auto& entry = processor.matchUndoSnapshot[(size_t) band * 16 + j];
            EXPECT_EQ (entry.first, undoOrder[j](band));
            // Compared exactly, since the snapshot should hold the very floats that were read
            // before the apply.
            EXPECT_EQ (entry.second, before.at (entry.first));
        }
    }

    // The host sees complete gestures, every band off before anything else and "active" last.
    EXPECT_EQ (host.nonParameterChanges, 1);
    EXPECT_EQ (host.changeCalls, 1);
    // Active, solo and range of 100 bands make 300 changes, and fifteen for each of sixteen fitted
    // bands make 240 more, 540 in all.
    EXPECT_EQ (host.gestureBegins, 300 + 16 * 15);
    EXPECT_EQ (host.gestureEnds, host.gestureBegins);
    // One change is due per gesture even where the value stays the same, such as the active switch
    // of a band that was already off.
    ASSERT_EQ (host.changes.size(), (size_t) host.gestureBegins);
    const auto& parameters = processor.getParameters();
    const auto idAt = [&] (size_t i)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[host.changes[i]])->paramID; };

    // Three entries per band: entry 151 is band 50 with remainder 1, its solo switch.
    for (size_t i = 0; i < 300; ++i)
        EXPECT_EQ (idAt (i), (juce::StringArray { activeParamId ((int) i / 3), soloParamId ((int) i / 3), rangeParamId ((int) i / 3) })[(int) i % 3]);

    // Each fitted band takes fifteen entries after the first 300, so band 2 ends at 300 + 30 + 14
    // = 344. With the switch last, a band is not heard with half its values.
    for (int band = 0; band < 16; ++band)
        EXPECT_EQ (idAt (300 + (size_t) band * 15 + 14), activeParamId (band));
}

TEST_F (MatchApply, UndoRestoresEveryBandValueAndSelectsTheLowestActiveBand)
{
    learnBoth (1.5);
    setUpEarlierBands();
    const auto before = allBandValues (processor);
    ASSERT_TRUE (processor.applyMatch().wasOk());
    // Edited between apply and undo: undo covers band values only, so these two have to survive
    // it.
    TestSignals::setParameter (processor, ParamIds::output, 4.5f);
    TestSignals::setParameter (processor, ParamIds::oversampling, 1.0f);

    processor.addListener (&host);
    EXPECT_TRUE (processor.undoMatch());
    processor.removeListener (&host);

    expectBandValues (processor, before);
    EXPECT_EQ (plainValue (processor, ParamIds::output), 4.5f);
    EXPECT_EQ (plainValue (processor, ParamIds::oversampling), 1.0f);
    // Bands 3, 20 and 99 are on again. The lowest is chosen, not band 20, which was selected
    // before the apply.
    EXPECT_EQ (processor.selectedBand.load(), 3);
    EXPECT_FALSE (processor.canUndoMatch());
    EXPECT_TRUE (processor.matchUndoSnapshot.empty());

    EXPECT_EQ (host.changeCalls, 0);
    // All 100 bands are switched off first, then all 1600 stored values are written back.
    EXPECT_EQ (host.gestureBegins, 100 + 1600);
    EXPECT_EQ (host.gestureEnds, host.gestureBegins);

    // Bands come back on only after all other values are in place.
    const auto& parameters = processor.getParameters();
    const auto isActive = [&] (int index)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index])->paramID.startsWith ("active"); };
    ASSERT_EQ (host.changes.size(), 1700u);

    // Entries 0 to 99 are the switch-offs, 100 to 1599 the fifteen other values of each band, and
    // 1600 to 1699 the final switch states.
    for (size_t i = 0; i < host.changes.size(); ++i)
        EXPECT_EQ (isActive (host.changes[i]), i < 100 || i >= 1600) << i;

    // Nothing left to undo: a second undo changes nothing.
    host.clear();
    processor.addListener (&host);
    EXPECT_FALSE (processor.undoMatch());
    processor.removeListener (&host);
    EXPECT_TRUE (host.changes.empty());
    expectBandValues (processor, before);
}

TEST_F (MatchApply, UndoWithoutEarlierBandsSelectsNone)
{
    learnBoth (1.5);
    ASSERT_TRUE (processor.applyMatch().wasOk());
    EXPECT_TRUE (processor.undoMatch());
    // The snapshot held nothing but inactive bands, so there is none to select, and -1 stands for
    // no selection.
    EXPECT_EQ (processor.getNumActiveBands(), 0);
    EXPECT_EQ (processor.selectedBand.load(), -1);
}

TEST_F (MatchApply, OnlyTheLastSuccessfulApplyIsUndone)
{
    learnBoth (1.5);
    setUpEarlierBands();
    ASSERT_TRUE (processor.applyMatch().wasOk());

    // A second apply over the first: undo goes back to the first apply's bands.
    TestSignals::setParameter (processor, gainParamId (2), 4.0f);
    // This is the state the second apply overwrites. A snapshot kept from the first apply would
    // bring back the earlier bands and lose the 4 dB edit.
    const auto edited = allBandValues (processor);
    ASSERT_TRUE (processor.applyMatch().wasOk());
    EXPECT_TRUE (processor.undoMatch());
    expectBandValues (processor, edited);

    // A failed apply leaves the parameters, the selection, the host and the snapshot alone.
    ASSERT_TRUE (processor.applyMatch().wasOk());
    // A successful apply would select 0, so 7 shows whether the failed one touched the selection.
    processor.selectedBand.store (7);
    processor.matchEQ.startLearning (MatchEQ::LearnMode::target);
    const auto beforeFailure = allBandValues (processor);
    processor.addListener (&host);
    EXPECT_EQ (processor.applyMatch().getErrorMessage(), "Stop learning before applying Match.");
    processor.removeListener (&host);
    processor.matchEQ.stopLearning();

    EXPECT_EQ (host.changeCalls, 0);
    EXPECT_TRUE (host.changes.empty());
    expectBandValues (processor, beforeFailure);
    EXPECT_EQ (processor.selectedBand.load(), 7);
    // The snapshot still belongs to the last successful apply, which ran over the edited bands, so
    // undo returns to those.
    ASSERT_TRUE (processor.canUndoMatch());
    EXPECT_TRUE (processor.undoMatch());
    expectBandValues (processor, edited);
}

TEST_F (MatchApply, FitsAtTheRateTheBandsRunAt)
{
    learnBoth (1.5);
    // Choice 2 is 4x, so the bands run at 192 kHz. No block is processed between this change and
    // the apply.
    TestSignals::setParameter (processor, ParamIds::oversampling, 2.0f);
    ASSERT_TRUE (processor.applyMatch().wasOk());

    const auto at192k = expectedFit (4.0 * testRate);
    const auto at48k = expectedFit (testRate);
    expectBandsHold (at192k);
    EXPECT_EQ (plainValue (processor, ParamIds::oversampling), 2.0f);

    // The two rates give different fits, so the check above tells them apart.
    bool differs = false;

    for (size_t b = 0; b < 16; ++b)
        differs = differs || std::abs (at192k.bands[b].gain - at48k.bands[b].gain) >= 0.01f;

    EXPECT_TRUE (differs);
}

TEST (MatchApplyFailure, NeedsProfilesAndRunningAudio)
{
    BrevantAudioProcessor processor;
    // This processor has neither profiles nor a rate, so the message also fixes which of the two
    // is checked first.
    EXPECT_EQ (processor.applyMatch().getErrorMessage(), "Learn both reference and target first.");

    // Profiles learnt straight from the capture path of a processor that never ran.
    PinkNoise noise (3);
    const auto feed = [&processor] (juce::AudioBuffer<float>& block)
    { processor.matchEQ.pushAudio (block); };
    ASSERT_TRUE (learn (
        processor.matchEQ, MatchEQ::LearnMode::reference, [&] (auto& b)
        { noise.fill (b); },
        feed,
        1.5));
    ASSERT_TRUE (learn (
        processor.matchEQ, MatchEQ::LearnMode::target, [&] (auto& b)
        { noise.fill (b); },
        feed,
        1.5));
    ASSERT_TRUE (processor.matchEQ.getStatus().hasTarget);

    HostLog host;
    processor.addListener (&host);
    // Both profiles exist by now, so what is left to refuse is that the processor was never
    // prepared.
    EXPECT_EQ (processor.applyMatch().getErrorMessage(), "Start audio playback before applying Match.");
    processor.removeListener (&host);

    EXPECT_FALSE (processor.canUndoMatch());
    EXPECT_EQ (processor.getNumActiveBands(), 0);
    EXPECT_EQ (processor.selectedBand.load(), -1);
    EXPECT_TRUE (host.changes.empty());
    EXPECT_EQ (host.changeCalls, 0);
}

TEST_F (MatchApply, FittedBellsUndoAKnownEqualiser)
{
    // The other tests compare an apply with a fit from the same profiles; this one judges how good
    // the fit is, and learns for 13 seconds instead of 1.5.
    learnBoth (13.0);
    ASSERT_TRUE (processor.applyMatch().wasOk());

    std::vector<MatchBand> fitted, known;

    for (int band = 0; band < 16; ++band)
    {
        // Read back from the processor, so the rounded values the bands really use are judged.
        const auto params = processor.getBandParams (band);
        MatchBand bell;
        bell.frequency = params.frequency;
        bell.gain = params.gain;
        bell.q = params.q;
        // A static band gets range 0, so the lowered pass leaves its gain alone whatever its range
        // parameter says.
        bell.range = params.dynamicEnabled ? params.range : 0.0f;
        fitted.push_back (bell);
    }

    for (int band = 0; band < 2; ++band)
    {
        const auto params = colour.getBandParams (band);
        MatchBand bell;
        bell.frequency = params.frequency;
        bell.gain = params.gain;
        bell.q = params.q;
        known.push_back (bell);
    }

    // Over the shared band the fit plus the known EQ is flat up to a level offset, whether
    // the dynamic bells rest or pull down by their whole range.
    for (const bool lowered : { false, true })
    {
        std::vector<double> residual;

        for (int k = 0; k < numProfileBands; ++k)
        {
            const auto f = MatchEQ::profileBandFrequency (k);
            double sum = 0.0;

            // Taken by copy, because the lowered pass changes the gain and fitted is needed
            // unchanged afterwards. A gain of 2 dB with a range of 3 dB counts as -1 dB.
            for (auto bell : fitted)
            {
                if (lowered)
                    bell.gain -= bell.range;
                sum += MatchEQ::bellResponseDb (bell, f, testRate);
            }

            for (const auto& bell : known)
                sum += MatchEQ::bellResponseDb (bell, f, testRate);

            residual.push_back (sum);
        }

        // Taking off the mean removes the level offset: sums of 2.5, 3.0 and 3.5 dB have a mean of
        // 3 and a worst deviation of 0.5.
        const auto mean = std::accumulate (residual.begin(), residual.end(), 0.0) / (double) residual.size();
        double worst = 0.0;

        for (int k = 0; k < numProfileBands; ++k)
            worst = std::max (worst, std::abs (residual[(size_t) k] - mean));

        EXPECT_LT (worst, lowered ? 2.0 : 1.0) << (lowered ? "lowered" : "resting");
    }

    const auto limit = processor.matchEQ.getSettings().limit;

    for (int p = 0; p < 2048; ++p)
    {
        // Evenly spaced in log frequency, from 20 Hz at p = 0 to 20 kHz at p = 2047. The limit
        // applies to the sum of all bells, so overlapping bells may not exceed it together either.
        const auto f = 20.0 * std::pow (1000.0, p / 2047.0);
        double sum = 0.0;

        for (const auto& bell : fitted)
            sum += MatchEQ::bellResponseDb (bell, f, testRate);

        EXPECT_LE (std::abs (sum), limit + 0.01) << f;
    }
}
