#include "CraftedStoredXml.h"
#include "engine/BrevantAudioProcessor.h"

#include <benchmark/benchmark.h>

// The slowest states a restore accepts, each at one of the reader's bounds and within the size
// limit, restored into a processor that holds the same state already, and saved after that
// restore.
namespace
{
using namespace CraftedStoredXml;

// A default processor's state, and the room that it leaves within the bounds once a restore has
// measured it with the engine's element at its largest.
struct DefaultState
{
    DefaultState()
    {
        BrevantAudioProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);

        auto measured = StoredXml::parseStateBlock (block.getData(), (int) block.getSize());
        measured->replaceChildElement (measured->getChildByName ("MatchEQ"), new juce::XmlElement (MatchEQ::largestState()));
        const auto census = censusOf (*measured);
        namesLeft = StoredXml::maximumDistinctNames - census.numNames;
        elementsLeft = StoredXml::maximumElements - census.numElements;
    }

    juce::MemoryBlock with (const std::string& content) const { return textBlock (insertedBeforeRootEnd (text, content)); }

    juce::String text;
    int namesLeft = 0;
    int elementsLeft = 0;
};

// Every name left, in descending order, on every element left.
juce::MemoryBlock manyNames()
{
    const DefaultState state;
    return state.with (namedElements (state.elementsLeft, 0, state.namesLeft));
}

// As many elements with the most attributes as the size limit holds, their names cycling
// through all that are left beside the elements' own.
juce::MemoryBlock manyAttributes()
{
    const DefaultState state;
    const auto perElement = (int) elementsWithAttributes (1, StoredXml::maximumAttributesPerElement, 1).size();
    const auto count = (StoredXml::maximumStateBlockBytes - 64 - (int) state.text.getNumBytesAsUTF8()) / perElement;
    return state.with (elementsWithAttributes (count, StoredXml::maximumAttributesPerElement, state.namesLeft - 1));
}

// Every element left, nearly all at the deepest level the reader accepts.
juce::MemoryBlock deepElements()
{
    const DefaultState state;
    const auto chain = StoredXml::maximumNestingDepth - 2;
    return state.with (emptyElementsInChain (chain, state.elementsLeft - chain));
}

// Foreign elements followed by as many stray engine elements, all the elements left.
juce::MemoryBlock strayMatchStates()
{
    const DefaultState state;
    const auto numForeign = state.elementsLeft / 2;
    return state.with (repeated ("<f/>", numForeign) + repeated ("<MatchEQ/>", state.elementsLeft - numForeign));
}

// The crafted elements follow the parameters' entries.
bool restoredCrafted (BrevantAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
    const auto& tree = processor.apvts.state;
    return ! tree.getChild (tree.getNumChildren() - 1).hasType ("PARAM");
}

void restoreState (benchmark::State& state, juce::MemoryBlock (*craft)())
{
    const auto block = craft();
    BrevantAudioProcessor processor;

    if (! restoredCrafted (processor, block))
        return state.SkipWithError ("the crafted state was refused");

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.counters["bytes"] = (double) block.getSize();
}

void saveAfterRestore (benchmark::State& state, juce::MemoryBlock (*craft)())
{
    BrevantAudioProcessor processor;

    if (! restoredCrafted (processor, craft()))
        return state.SkipWithError ("the crafted state was refused");

    juce::MemoryBlock saved;

    for (auto _ : state)
        processor.getStateInformation (saved);

    state.counters["bytes"] = (double) saved.getSize();
}
} // namespace

BENCHMARK_CAPTURE (restoreState, ManyNames, manyNames)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (saveAfterRestore, ManyNames, manyNames)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, ManyAttributes, manyAttributes)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (saveAfterRestore, ManyAttributes, manyAttributes)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, DeepElements, deepElements)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (saveAfterRestore, DeepElements, deepElements)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, StrayMatchStates, strayMatchStates)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (saveAfterRestore, StrayMatchStates, strayMatchStates)->Unit (benchmark::kMillisecond);
