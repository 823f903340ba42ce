#include "CraftedStoredXml.h"
#include "engine/BrevantAudioProcessor.h"

#include <benchmark/benchmark.h>

// The slowest states the reader accepts, each at one of its bounds and within the size limit,
// restored into a processor that holds the same state already, and saved after that restore.
namespace
{
using namespace CraftedStoredXml;

std::string stateText (const std::string& body) { return "<PARAMETERS>" + body + "</PARAMETERS>"; }

// Every name the bound allows, in descending order, on elements up to the element bound.
juce::MemoryBlock manyNames()
{
    return textBlock (stateText (namedElements (StoredXml::maximumElements - 1, 0, StoredXml::maximumDistinctNames - 1)));
}

// As many elements with the most attributes as the size limit holds, their names cycling
// through all that the name bound leaves after the root's and the elements'.
juce::MemoryBlock manyAttributes()
{
    const auto perElement = elementsWithAttributes (1, StoredXml::maximumAttributesPerElement, 1).size();
    const auto count = (StoredXml::maximumStateBlockBytes - 64) / (int) perElement;
    return textBlock (stateText (elementsWithAttributes (count, StoredXml::maximumAttributesPerElement, StoredXml::maximumDistinctNames - 2)));
}

// Up to the element bound, nearly all at the deepest level the reader accepts.
juce::MemoryBlock deepElements()
{
    const auto chain = StoredXml::maximumNestingDepth - 2;
    return textBlock (stateText (emptyElementsInChain (chain, StoredXml::maximumElements - 1 - chain)));
}

// Foreign elements followed by as many stray engine elements, up to the element bound.
juce::MemoryBlock strayMatchStates()
{
    const auto numForeign = (StoredXml::maximumElements - 1) / 2;
    return textBlock (stateText (repeated ("<f/>", numForeign) + repeated ("<MatchEQ/>", StoredXml::maximumElements - 1 - numForeign)));
}

// The crafted elements come before the entries supplied for the parameters.
bool restoredCrafted (BrevantAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
    return ! processor.apvts.state.getChild (0).hasType ("PARAM");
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
