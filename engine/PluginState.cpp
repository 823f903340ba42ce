#include "../match/StoredXml.h"
#include "BrevantAudioProcessor.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

// The plug-in state: the parameter tree's "PARAMETERS" document with the Match EQ engine's
// element as its last child, in the framework's binary wrapping.
namespace
{
constexpr auto matchStateTag = "MatchEQ";
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

using ParameterIndex = std::unordered_map<juce::String, juce::RangedAudioParameter*>;

ParameterIndex indexParameters (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    ParameterIndex index;

    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            index.emplace (ranged->paramID, ranged);

    return index;
}

juce::RangedAudioParameter* parameterNamedBy (const juce::ValueTree& entry, const ParameterIndex& index)
{
    const auto found = index.find (entry.getProperty (idProperty).toString());
    return found != index.end() ? found->second : nullptr;
}

float defaultPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// A stored value that is not a finite number gives the default; others are clamped to the
// range. The result is the plain value as the parameter will hold it, on its steps.
float sanitisedPlainValue (const juce::var& stored, const juce::RangedAudioParameter& parameter)
{
    const auto value = stored.isString() ? StoredXml::parseNumber (stored.toString()) : std::numeric_limits<double>::quiet_NaN();

    if (! std::isfinite (value))
        return defaultPlainValue (parameter);

    const auto& range = parameter.getNormalisableRange();
    const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, value);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (clamped));
}

void appendParamEntry (juce::ValueTree& tree, const juce::String& id, float plainValue)
{
    juce::ValueTree entry (paramType);
    entry.setProperty (idProperty, id, nullptr);
    entry.setProperty (valueProperty, (double) plainValue, nullptr);
    tree.appendChild (entry, nullptr);
}

// What a restore gives each parameter, and the elements whose identifier is kept away from the
// parameter tree while it takes the new state: the framework lets any element that carries a
// parameter's identifier set that parameter, and only "PARAM" entries may.
struct RestoredValues
{
    std::unordered_map<juce::RangedAudioParameter*, float> plainValues;
    std::vector<std::pair<juce::ValueTree, juce::var>> hiddenIdentifiers;
};

// Each "PARAM" entry of a known parameter takes a sanitised value; of several entries for one
// parameter the last counts, as in the framework. A parameter without an entry gets one with
// its default, so nothing of the state before the restore survives it; states from before the
// "range" parameters existed have no entries for them, and those bands restore with no range.
RestoredValues prepareEntries (juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parameters, const ParameterIndex& index)
{
    RestoredValues restored;

    for (auto child : tree)
    {
        auto* parameter = parameterNamedBy (child, index);

        if (parameter == nullptr)
            continue;

        if (child.hasType (paramType))
        {
            const auto value = sanitisedPlainValue (child.getProperty (valueProperty), *parameter);
            child.setProperty (valueProperty, (double) value, nullptr);
            restored.plainValues[parameter] = value;
        }
        else
        {
            restored.hiddenIdentifiers.emplace_back (child, child.getProperty (idProperty));
            child.removeProperty (idProperty, nullptr);
        }
    }

    const auto supplyDefault = [&] (juce::RangedAudioParameter& parameter)
    {
        if (restored.plainValues.count (&parameter) == 0)
        {
            restored.plainValues[&parameter] = defaultPlainValue (parameter);
            appendParamEntry (tree, parameter.paramID, defaultPlainValue (parameter));
        }
    };

    for (int band = 0; band < numBands; ++band)
        supplyDefault (*index.at (rangeParamId (band)));

    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            supplyDefault (*ranged);

    return restored;
}

// The distinct names and the elements of trees, counted as the stored-XML reader counts them.
class Census
{
public:
    void add (const juce::ValueTree& tree)
    {
        ++numElements;
        names.insert (tree.getType().toString());

        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.insert (tree.getPropertyName (i).toString());

        for (const auto& child : tree)
            add (child);
    }

    bool fitsTheReader() const { return (int) names.size() <= StoredXml::maximumDistinctNames && numElements <= StoredXml::maximumElements; }

private:
    std::unordered_set<juce::String> names;
    int numElements = 0;
};

// A state that restores must reopen once it is saved, after the restore added what it lacked.
// A save writes the tree and the engine's element, which is measured at its largest.
bool savesWithinTheReadersBounds (const juce::ValueTree& tree)
{
    Census census;
    census.add (tree);
    census.add (juce::ValueTree::fromXml (MatchEQ::largestState()));
    return census.fitsTheReader();
}

// Removes every child element with the tag (in any letter case) in one pass. The framework's
// removal searches its list from the first child, so removing each such element on its own
// costs time in the square of their count; a child taken off the front is found at once, and
// the others are put back in their order.
void removeChildrenNamed (juce::XmlElement& parent, juce::StringRef tag)
{
    std::vector<std::unique_ptr<juce::XmlElement>> kept;

    while (auto* first = parent.getFirstChildElement())
    {
        parent.removeChildElement (first, false);
        std::unique_ptr<juce::XmlElement> child (first);

        if (! child->hasTagName (tag))
            kept.push_back (std::move (child));
    }

    for (auto child = kept.rbegin(); child != kept.rend(); ++child)
        parent.prependChildElement (child->release());
}

// The framework skips a parameter whose plain value did not change, so a switch keeps an
// in-between normalised value that a host wrote (0.53 where the state holds on). Every
// parameter is brought to the normalised form of its restored value, and the host is told.
void settleNormalisedValues (const RestoredValues& restored, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto found = restored.plainValues.find (ranged);

        if (found == restored.plainValues.end())
            continue;

        const auto normalised = ranged->convertTo0to1 (found->second);

        if (ranged->getValue() != normalised)
            ranged->setValueNotifyingHost (normalised);
    }
}
} // namespace

void BrevantAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = apvts.copyState().createXml();

    if (xml == nullptr)
        return;

    // An earlier restored state may have left engine elements in the tree; only the engine's
    // own, current element is stored.
    removeChildrenNamed (*xml, matchStateTag);
    xml->addChildElement (new juce::XmlElement (matchEQ.createState()));
    copyXmlToBinary (*xml, destData);
}

void BrevantAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StoredXml::parseStateBlock (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (apvts.state.getType()))
    {
        const juce::ScopedLock sl (matchUndoLock);

        // The engine takes the first of its elements, the parameter tree everything else.
        std::unique_ptr<juce::XmlElement> matchState (xml->getChildByName (matchStateTag));

        if (matchState != nullptr)
            xml->removeChildElement (matchState.get(), false);

        auto tree = juce::ValueTree::fromXml (*xml);
        auto restored = prepareEntries (tree, getParameters(), indexParameters (getParameters()));

        if (savesWithinTheReadersBounds (tree))
        {
            // The bands an undo would bring back belong to the state being replaced.
            matchUndoSnapshot.clear();
            matchEQ.restoreState (matchState.get());
            apvts.replaceState (tree);

            for (auto& [element, identifier] : restored.hiddenIdentifiers)
                element.setProperty (idProperty, identifier, nullptr);

            settleNormalisedValues (restored, getParameters());
        }
    }

    const auto active = getActiveBandIndices();
    selectedBand.store (active.empty() ? -1 : active.front());
}
