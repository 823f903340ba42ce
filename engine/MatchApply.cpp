/*
 * Writes the result of a match into the band parameters and can take it back once. Applying first
 * computes the fit, then saves the plain values of all bands, switches the bands off, and fills
 * and activates one band for each fitted entry. Undo replays the saved values in two passes, with
 * the active switches last, and then drops them. Both hold matchUndoLock while they touch the
 * snapshot and the parameters, so neither can run in the middle of the other.
 */
#include "BrevantAudioProcessor.h"

namespace
{
// The order in which a band's values are kept for undo.
using IdBuilder = juce::String (*) (int);
// Undo restores just the kinds listed here, so a new band parameter has to be added or it will
// keep its value from after the match.
constexpr IdBuilder snapshotOrder[] = { activeParamId,
                                        frequencyParamId,
                                        gainParamId,
                                        qParamId,
                                        filterTypeParamId,
                                        filterSlopeParamId,
                                        channelModeParamId,
                                        dynamicEnabledParamId,
                                        thresholdParamId,
                                        ratioParamId,
                                        attackParamId,
                                        releaseParamId,
                                        kneeParamId,
                                        rangeParamId,
                                        soloParamId,
                                        muteParamId };

// These three are positions in the choice lists: "Bell" is 0, "12 dB/oct" is 1 and "Stereo" is 0.
// Reordering a list means changing them too.
constexpr float bellTypeIndex = 0.0f;
constexpr float twelveDbSlopeIndex = 1.0f;
constexpr float stereoModeIndex = 0.0f;
} // namespace

juce::Result BrevantAudioProcessor::applyMatch()
{
    // The choice index is the power of two of the factor: index 2 ("4x") at a 48 kHz host rate
    // gives 4 * 48000 = 192000 Hz. The clamp keeps the shift between 0 and 3.
    const auto factorIndex = juce::jlimit (0, 3, choiceIndex (rawValue (rawOversamplingIndex)));
    const auto bandRate = (double) (1 << factorIndex) * getSampleRate();
    const auto result = matchEQ.computeMatch (bandRate);

    // Leaving before the snapshot is touched means a failed match changes no band and an earlier
    // match can still be undone.
    if (result.error.isNotEmpty())
        return juce::Result::fail (result.error);

    const juce::ScopedLock scopedLock (matchUndoLock);

    // Only one level of undo is kept: a second match replaces the snapshot of the first.
    matchUndoSnapshot.clear();
    matchUndoSnapshot.reserve ((size_t) numBands * std::size (snapshotOrder));

    for (int band = 0; band < numBands; ++band)
    {
        for (const auto idOf : snapshotOrder)
        {
            const auto id = idOf (band);
            // The pointer is used unchecked, so each identifier formed from snapshotOrder must
            // exist in the parameter layout.
            matchUndoSnapshot.emplace_back (id, apvts.getRawParameterValue (id)->load());
        }
    }

    // Every band goes silent before anything is rewritten, and "active" comes last for each
    // fitted band, so the audio thread never runs a band with half of its new values.
    for (int band = 0; band < numBands; ++band)
    {
        setParameterValue (activeParamId (band), 0.0f);
        // The loop over the fitted bands does not write solo, so this is where an old solo is
        // cleared, on fitted and unused bands alike.
        setParameterValue (soloParamId (band), 0.0f);
        setParameterValue (rangeParamId (band), 0.0f);
    }

    // Fitted entry k always lands in band k, whatever that band held before, so the list must not
    // be longer than numBands. Bands past its end stay inactive but keep their old frequency, gain
    // and other values.
    for (size_t k = 0; k < result.bands.size(); ++k)
    {
        const auto& fitted = result.bands[k];
        const auto band = (int) k;
        setParameterValue (frequencyParamId (band), fitted.frequency);
        setParameterValue (gainParamId (band), fitted.gain);
        setParameterValue (qParamId (band), fitted.q);
        setParameterValue (filterTypeParamId (band), bellTypeIndex);
        setParameterValue (filterSlopeParamId (band), twelveDbSlopeIndex);
        setParameterValue (channelModeParamId (band), stereoModeIndex);
        setParameterValue (dynamicEnabledParamId (band), fitted.dynamic ? 1.0f : 0.0f);
        setParameterValue (thresholdParamId (band), fitted.threshold);
        setParameterValue (ratioParamId (band), fitted.ratio);
        setParameterValue (attackParamId (band), fitted.attack);
        setParameterValue (releaseParamId (band), fitted.release);
        setParameterValue (kneeParamId (band), fitted.knee);
        setParameterValue (rangeParamId (band), fitted.range);
        setParameterValue (muteParamId (band), 0.0f);
        setParameterValue (activeParamId (band), 1.0f);
    }

    selectedBand.store (result.bands.empty() ? -1 : 0);
    // Tells the host that state beyond the parameters has changed as well.
    updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
    return juce::Result::ok();
}

bool BrevantAudioProcessor::undoMatch()
{
    const juce::ScopedLock scopedLock (matchUndoLock);

    if (matchUndoSnapshot.empty())
        return false;

    // All bands go off first, including any that were activated after the match.
    for (int band = 0; band < numBands; ++band)
        setParameterValue (activeParamId (band), 0.0f);

    // Bands come back on only once all of their other values are in place.
    const auto isActiveEntry = [] (const std::pair<juce::String, float>& entry)
    { return entry.first.startsWith ("active"); };

    // Edits made to the bands since the match are overwritten too, because the snapshot covers
    // every band and not just the fitted ones.
    for (const auto& entry : matchUndoSnapshot)
        if (! isActiveEntry (entry))
            setParameterValue (entry.first, entry.second);

    for (const auto& entry : matchUndoSnapshot)
        if (isActiveEntry (entry))
            setParameterValue (entry.first, entry.second);

    // Makes undo a single step: canUndoMatch now returns false until another match is applied.
    matchUndoSnapshot.clear();

    // Read after the active switches are restored, so the selection follows the bands that came
    // back.
    const auto active = getActiveBandIndices();
    selectedBand.store (active.empty() ? -1 : active.front());
    return true;
}

bool BrevantAudioProcessor::canUndoMatch() const
{
    const juce::ScopedLock scopedLock (matchUndoLock);
    return ! matchUndoSnapshot.empty();
}
