#include "../match/StoredXml.h"
#include "BrevantAudioProcessor.h"

#include <unordered_set>

// The plug-in state: the parameter tree's "PARAMETERS" document with the Match EQ engine's
// element as its last child, in the framework's binary wrapping.
namespace
{
constexpr auto matchStateTag = "MatchEQ";
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// The text inside a block, found as the framework's unwrapping finds it.
bool stateTextIsRefused (const void* data, int sizeInBytes) noexcept
{
    if (sizeInBytes <= 8)
        return false;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    return length > 0 && StoredXml::holdsRefusedMarkup (static_cast<const char*> (data) + 8, (size_t) std::min (sizeInBytes - 8, length));
}

void appendParamEntry (juce::ValueTree& tree, const juce::String& id, float plainValue)
{
    juce::ValueTree entry (paramType);
    entry.setProperty (idProperty, id, nullptr);
    entry.setProperty (valueProperty, (double) plainValue, nullptr);
    tree.appendChild (entry, nullptr);
}

// States from before the "range" parameters existed have no entries for them; those bands
// restore with no range. Only an entry of type "PARAM" with the exact identifier counts.
void supplyMissingRanges (juce::ValueTree& tree)
{
    std::unordered_set<juce::String> paramIds;

    for (const auto& child : tree)
        if (child.getType() == paramType)
            paramIds.insert (child.getProperty (idProperty).toString());

    for (int band = 0; band < numBands; ++band)
        if (paramIds.count (rangeParamId (band)) == 0)
            appendParamEntry (tree, rangeParamId (band), 0.0f);
}

// The framework keeps a parameter that has no entry in a new tree at its current value; a
// restored state gives such a parameter its default instead, so nothing of the state before
// the restore survives it.
void supplyMissingDefaults (juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::unordered_set<juce::String> entryIds;

    for (const auto& child : tree)
        entryIds.insert (child.getProperty (idProperty).toString());

    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (entryIds.count (ranged->paramID) == 0)
                appendParamEntry (tree, ranged->paramID, ranged->convertFrom0to1 (ranged->getDefaultValue()));
}
} // namespace

void BrevantAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = apvts.copyState().createXml();

    if (xml == nullptr)
        return;

    // An earlier restored state may have left engine elements in the tree; only the engine's
    // own, current element is stored.
    while (auto* stale = xml->getChildByName (matchStateTag))
        xml->removeChildElement (stale, true);

    xml->addChildElement (new juce::XmlElement (matchEQ.createState()));
    copyXmlToBinary (*xml, destData);
}

void BrevantAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = stateTextIsRefused (data, sizeInBytes) ? nullptr : getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (apvts.state.getType()))
    {
        const juce::ScopedLock sl (matchUndoLock);

        // The bands an undo would bring back belong to the state being replaced.
        matchUndoSnapshot.clear();

        auto* matchState = xml->getChildByName (matchStateTag);
        matchEQ.restoreState (matchState);

        if (matchState != nullptr)
            xml->removeChildElement (matchState, true);

        auto tree = juce::ValueTree::fromXml (*xml);
        supplyMissingRanges (tree);
        supplyMissingDefaults (tree, getParameters());
        apvts.replaceState (tree);
    }

    const auto active = getActiveBandIndices();
    selectedBand.store (active.empty() ? -1 : active.front());
}
