/*
 * Carries audio from the audio thread to the analysis thread. pushAudio gathers samples in one
 * staging block and copies each full block into a FIFO, from which run hands them to analyseBlock
 * one at a time. A nonzero activePassId switches capture on, and its value travels with each block
 * so that the analysis can drop blocks of an ended pass.
 */
#include "MatchEQ.h"

#include "StoredProfileRange.h"

#include <algorithm>

MatchEQ::MatchEQ() :
    juce::Thread ("Match EQ analysis"),
    fifoBlocks (std::make_unique<AnalysisBlock[]> ((size_t) fifoCapacity)),
    temporalBands (std::make_unique<TemporalBand[]> ((size_t) numTemporalBands))
{
    status.message = "Learn a reference, then learn the destination track.";
    startThread();
}

MatchEQ::~MatchEQ()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void MatchEQ::prepare (double sampleRate) noexcept
{
    captureSampleRate = sampleRate;
    stagingFill = 0;
    // Id 0 matches no running pass, so the next captured push starts a new block.
    stagingBlock.passId = 0;
}

void MatchEQ::pushAudio (const juce::AudioBuffer<float>& input) noexcept
{
    const auto passId = activePassId.load();

    // Only audio at a rate that a stored profile can hold is learnt; a rate that is not a
    // number captures nothing either.
    if (passId == 0 || input.getNumChannels() == 0 || ! StoredProfileRange::isStorableSampleRate (captureSampleRate))
        return;

    const auto channels = std::min (input.getNumChannels(), 2);

    if (stagingBlock.passId != passId || std::abs (stagingBlock.sampleRate - captureSampleRate) > 0.01 || stagingBlock.numChannels != channels)
    {
        stagingBlock.sampleRate = captureSampleRate;
        stagingFill = 0;
        stagingBlock.passId = passId;
        stagingBlock.numChannels = channels;
    }

    const auto* first = input.getReadPointer (0);
    const auto* second = input.getReadPointer (channels - 1);
    const auto numSamples = input.getNumSamples();

    for (int done = 0; done < numSamples;)
    {
        // With room for 100 samples left and 256 coming in, the first turn copies 100 and
        // completes the block; the second starts the next block with the other 156.
        const auto count = std::min (numSamples - done, analysisBlockSize - stagingFill);
        std::copy_n (first + done, count, stagingBlock.samples[0] + stagingFill);
        std::copy_n (second + done, count, stagingBlock.samples[1] + stagingFill);
        done += count;
        stagingFill += count;

        if (stagingFill == analysisBlockSize)
        {
            stagingFill = 0;
            int start1, size1, start2, size2;
            fifo.prepareToWrite (1, start1, size1, start2, size2);

            // A full FIFO drops the block; the pass simply takes longer.
            if (size1 > 0)
            {
                fifoBlocks[(size_t) start1] = stagingBlock;
                fifo.finishedWrite (1);
            }
        }
    }
}

void MatchEQ::run()
{
    while (! threadShouldExit())
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);

        if (size1 > 0)
        {
            analyseBlock (fifoBlocks[(size_t) start1]);
            // The slot is released only after the analysis, or pushAudio could overwrite it while
            // it is being read.
            fifo.finishedRead (1);
            continue;
        }

        // pushAudio does not call notify, so a running pass polls every 5 ms; otherwise the thread
        // sleeps until startLearning or the destructor wakes it.
        wait (activePassId.load() != 0 ? 5 : -1);
    }
}
