/*
 * Reads and edits the equaliser's bands. Queries take their answers from the current parameter
 * values, or from the one number a band publishes from the audio thread, and give a harmless
 * default for an invalid band. Edits go through host parameters, so the next audio block picks
 * them up from there. Only addBand touches a band's processor directly, and then only through its
 * atomics.
 */
#include "BrevantAudioProcessor.h"

namespace
{
void setNormalisedAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    // The begin and end calls bracket the change, so that a host recording automation sees one
    // complete gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

constexpr float defaultBandFrequencies[] = { 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f, 12800.0f };
} // namespace

BandParams BrevantAudioProcessor::getBandParams (int band) const noexcept
{
    BandParams params;

    // An invalid band gets the struct's defaults, whose active is false, so beginBlock would turn
    // it away. soloMode is not filled in here, since it depends on all bands; runBandChain sets
    // it.
    if (! isValidBand (band))
        return params;

    using Kind = BandParameterKind;
    params.active = isSwitchOn (rawBandValue (Kind::active, band));
    params.frequency = rawBandValue (Kind::frequency, band);
    params.gain = rawBandValue (Kind::gain, band);
    params.q = rawBandValue (Kind::q, band);
    params.filterType = choiceIndex (rawBandValue (Kind::filterType, band));
    params.filterSlope = choiceIndex (rawBandValue (Kind::filterSlope, band));
    params.channelMode = choiceIndex (rawBandValue (Kind::channelMode, band));
    params.dynamicEnabled = isSwitchOn (rawBandValue (Kind::dynamicEnabled, band));
    params.threshold = rawBandValue (Kind::threshold, band);
    params.ratio = rawBandValue (Kind::ratio, band);
    params.attack = rawBandValue (Kind::attack, band);
    params.release = rawBandValue (Kind::release, band);
    params.knee = rawBandValue (Kind::knee, band);
    params.range = rawBandValue (Kind::range, band);
    return params;
}

float BrevantAudioProcessor::getBandGainReductionDb (int band) const noexcept
{
    // This is the amount the last refresh subtracted from the band's gain, so 4 means 4 dB lower.
    return isValidBand (band) ? bands[(size_t) band].publishedGainChange.load() : 0.0f;
}

bool BrevantAudioProcessor::isBandActive (int band) const noexcept
{
    return isValidBand (band) && isSwitchOn (rawBandValue (BandParameterKind::active, band));
}

bool BrevantAudioProcessor::isBandSoloed (int band) const noexcept
{
    return isValidBand (band) && isSwitchOn (rawBandValue (BandParameterKind::solo, band));
}

bool BrevantAudioProcessor::isBandMuted (int band) const noexcept
{
    return isValidBand (band) && isSwitchOn (rawBandValue (BandParameterKind::mute, band));
}

int BrevantAudioProcessor::getNumActiveBands() const noexcept
{
    int count = 0;

    for (int band = 0; band < numBands; ++band)
        count += isBandActive (band) ? 1 : 0;

    return count;
}

std::vector<int> BrevantAudioProcessor::getActiveBandIndices() const
{
    std::vector<int> indices;

    for (int band = 0; band < numBands; ++band)
        if (isBandActive (band))
            indices.push_back (band);

    return indices;
}

void BrevantAudioProcessor::setBandSolo (int band, bool soloed)
{
    if (! isBandActive (band))
        return;

    if (auto* parameter = apvts.getParameter (soloParamId (band)))
        setNormalisedAsGesture (*parameter, soloed ? 1.0f : 0.0f);
}

bool BrevantAudioProcessor::removeBand (int band)
{
    // isBandActive is false for an invalid number too, so the band is known to be a real slot from
    // here on.
    if (! isBandActive (band))
        return false;

    if (auto* parameter = apvts.getParameter (activeParamId (band)))
        setNormalisedAsGesture (*parameter, 0.0f);

    if (selectedBand.load() == band)
    {
        // The list is taken after the switch went to 0, so the removed band is not in it. Removing
        // selected band 2 while 1 and 5 are active selects 1; with none left, the selection
        // becomes -1.
        const auto active = getActiveBandIndices();
        selectedBand.store (active.empty() ? -1 : active.front());
    }

    return true;
}

bool BrevantAudioProcessor::addBand (float frequency)
{
    int slot = -1;

    for (int band = 0; band < numBands && slot < 0; ++band)
        if (! isBandActive (band))
            slot = band;

    if (slot < 0)
        return false;

    // Zero or a negative frequency asks for a default. The count is taken before the new slot is
    // switched on: with three active bands the index is 3, which gives 800 Hz.
    if (frequency <= 0.0f)
        frequency = defaultBandFrequencies[getNumActiveBands() % 8];

    const auto setNormalisedFromRange = [this] (const juce::String& id, float plainValue)
    {
        if (auto* parameter = apvts.getParameter (id))
            setNormalisedAsGesture (*parameter, apvts.getParameterRange (id).convertTo0to1 (plainValue));
    };

    // The frequency is set before the active switch, so that the audio thread does not start the
    // slot at its old frequency.
    setNormalisedFromRange (frequencyParamId (slot), juce::jlimit (20.0f, 20000.0f, frequency));

    if (auto* parameter = apvts.getParameter (activeParamId (slot)))
        setNormalisedAsGesture (*parameter, 1.0f);

    // A range of 0 means no limit on the gain reduction, as refreshCoefficients only caps when it
    // is above 0.
    setNormalisedFromRange (rangeParamId (slot), 0.0f);

    auto& processor = bands[(size_t) slot];
    processor.publishedGainChange.store (0.0f);
    // The filter state belongs to the audio thread, so it is only flagged here; beginBlock does
    // the reset.
    processor.resetRequested.store (true);

    selectedBand.store (slot);
    return true;
}

void BrevantAudioProcessor::setParameterValue (const juce::String& parameterId, float plainValue)
{
    auto* parameter = apvts.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    setNormalisedAsGesture (*parameter, range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}
