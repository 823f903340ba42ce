/*
 * Takes two folders, creates them if needed, and fills them with two state files and two reference
 * files. The learnt processor is prepared first, then taught a reference and a target, and only
 * then matched, so that its saved state reflects all of these steps.
 */
#include "StoredProfileHelpers.h"
#include "engine/BrevantAudioProcessor.h"

// Writes the fuzzers' starting corpus: state blocks of a fresh processor and of one after
// learning and a match, and reference files with and without temporal statistics.
namespace
{
void writeState (BrevantAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    file.replaceWithData (block.getData(), block.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: BrevantFuzzSeeds <state corpus folder> <reference corpus folder>\n";
        return 2;
    }

    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute path as it is.
    const juce::File stateFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File referenceFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    stateFolder.createDirectory();
    referenceFolder.createDirectory();

    {
        // Saved without prepareToPlay, so this seed is the state of a processor that has only been
        // constructed.
        BrevantAudioProcessor fresh;
        writeState (fresh, stateFolder.getChildFile ("fresh.state"));

        BrevantAudioProcessor learnt;
        learnt.setRateAndBufferSizeDetails (StoredProfileHelpers::learnRate, 512);
        learnt.prepareToPlay (StoredProfileHelpers::learnRate, 512);
        StoredProfileHelpers::learnNoise (learnt.matchEQ, MatchEQ::LearnMode::reference, 7, 1);
        StoredProfileHelpers::learnNoise (learnt.matchEQ, MatchEQ::LearnMode::target, 33, 2);
        learnt.applyMatch();
        writeState (learnt, stateFolder.getChildFile ("matched.state"));
        learnt.matchEQ.saveReference (referenceFolder.getChildFile ("reference.bveqref"));
    }

    // writeProfile's result is dereferenced at once, so the profile given here has to be one it
    // can write.
    const auto withTemporal = StoredProfileHelpers::learntProfile (MatchEQ::LearnMode::target, true, 3);
    referenceFolder.getChildFile ("temporal.bveqref").replaceWithText (MatchEQ::writeProfile (withTemporal, "BrevantEQReference")->toString());
    return 0;
}
