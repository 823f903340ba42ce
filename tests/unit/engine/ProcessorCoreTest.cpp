/*
 * Checks the processor's basic contract with a host: its fixed properties, accepted channel
 * layouts, output gain, bypass, the feeds to the analyser and the absence of allocation while
 * processing. Most tests run on a freshly prepared processor, send a sine through processBlock()
 * and compare the result with the untouched input. The analyser buffers are read directly, both
 * through the processor and on one of their own to check the handover between writer and reader.
 */
#include "AllocationCounter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class ProcessorCoreTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (sampleRate, blockSize); }

    juce::AudioBuffer<float> makeSine (int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // 997 shares no factor with 48000, so the sine repeats only after 48000 samples, and a
        // block that was shifted or delivered twice would not match.
        TestSignals::fillSine (buffer, 997.0, sampleRate, 0.5f);
        return buffer;
    }

    BrevantAudioProcessor processor;
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (ProcessorCoreTest, FixedProperties)
{
    EXPECT_EQ (processor.getName(), "Brevant EQ");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));
    EXPECT_EQ (processor.getLatencySamples(), 0);
    // A fresh processor has no band selected, which is written as -1.
    EXPECT_EQ (processor.selectedBand.load(), -1);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorCoreTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;

    struct LayoutCase
    {
        Set input, output;
        bool supported;
    };

    // Input and output must be the same, and either mono or stereo. Matching layouts alone are not
    // enough, as the 5.1 and disabled cases show.
    const LayoutCase cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (ProcessorCoreTest, OutputGainAtZeroDbIsBitIdenticalAndScalesOtherwise)
{
    const auto input = makeSine();

    auto unity = input;
    processor.processBlock (unity, midi);

    // Compares without tolerance: at 0 dB and with no bands added, the signal must not change even
    // in the last bit.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (unity.getSample (ch, i), input.getSample (ch, i));

    TestSignals::setParameter (processor, "output", -24.0f);
    auto attenuated = input;
    processor.processBlock (attenuated, midi);
    // -24 dB is 10^(-24 / 20) = 10^-1.2, about 0.063. It is expected from the first sample of the
    // block on, so the gain may not ramp towards a new setting here.
    const auto expectedGain = std::pow (10.0f, -1.2f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_FLOAT_EQ (attenuated.getSample (ch, i), input.getSample (ch, i) * expectedGain);
}

TEST_F (ProcessorCoreTest, BypassPassesInputUntouchedAndFeedsThePostFifo)
{
    // The output gain and the boosted band would both alter the signal audibly, so an exact match
    // with the input shows that bypass skips them.
    TestSignals::setParameter (processor, "output", -12.0f);
    TestSignals::setParameter (processor, "bypass", 1.0f);
    processor.addBand (1000.0f);
    TestSignals::setParameter (processor, "gain0", 12.0f);

    // This length fills one ring exactly, so both buffers have a complete block to hand over once
    // the input has gone through.
    const auto input = makeSine (AnalyserFifo::size);
    auto buffer = input;
    TestSignals::processInBlocks (processor, buffer, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));

    ASSERT_TRUE (processor.postEqFifo.blockReady.load());
    ASSERT_TRUE (processor.preEqFifo.blockReady.load());

    for (int i = 0; i < AnalyserFifo::size; ++i)
    {
        ASSERT_EQ (processor.postEqFifo.block[(size_t) i], input.getSample (0, i));
        ASSERT_EQ (processor.preEqFifo.block[(size_t) i], input.getSample (0, i));
    }
}

// The lowered output makes input and output differ, so the comparison shows that this buffer is
// fed after the gain stage.
TEST_F (ProcessorCoreTest, PostFifoHoldsTheProcessedChannelZero)
{
    TestSignals::setParameter (processor, "output", -6.0f);
    const auto input = makeSine (AnalyserFifo::size);
    auto buffer = input;
    TestSignals::processInBlocks (processor, buffer, blockSize);

    ASSERT_TRUE (processor.postEqFifo.blockReady.load());

    for (int i = 0; i < AnalyserFifo::size; ++i)
        ASSERT_EQ (processor.postEqFifo.block[(size_t) i], buffer.getSample (0, i));
}

TEST (AnalyserFifo, IdleReaderKeepsOnlyTheFirstCompletedRing)
{
    AnalyserFifo fifo;
    std::vector<float> samples (10000);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) i;

    // The push completes two rings and leaves a remainder. The second ring is dropped because
    // nobody has taken the first. If the size were 4096, the write index would end at 10000 - 8192
    // = 1808.
    fifo.pushSamples (samples.data(), (int) samples.size());

    ASSERT_TRUE (fifo.blockReady.load());
    EXPECT_EQ (fifo.writeIndex, 10000 - 2 * AnalyserFifo::size);

    for (int i = 0; i < AnalyserFifo::size; ++i)
        ASSERT_EQ (fifo.block[(size_t) i], (float) i);

    // Once the reader has taken the block, the next completed ring is handed over.
    fifo.blockReady.store (false);
    // Tops up the partly filled ring, which then holds the tail of the first push followed by the
    // start of this one. With a size of 4096, 2288 samples are missing, so the block begins with
    // 8192 and ends with 2287.
    const auto toCompleteRing = AnalyserFifo::size - fifo.writeIndex;
    fifo.pushSamples (samples.data(), toCompleteRing);
    ASSERT_TRUE (fifo.blockReady.load());
    EXPECT_EQ (fifo.block.front(), (float) (2 * AnalyserFifo::size));
    EXPECT_EQ (fifo.block.back(), (float) (toCompleteRing - 1));
}

// With no channel to read from, the analyser buffer must not advance either.
TEST_F (ProcessorCoreTest, ZeroChannelInputIsLeftAloneWithoutCrashing)
{
    juce::AudioBuffer<float> empty (0, blockSize);
    processor.processBlock (empty, midi);
    EXPECT_FALSE (processor.preEqFifo.blockReady.load());
    EXPECT_EQ (processor.preEqFifo.writeIndex, 0);
}

TEST_F (ProcessorCoreTest, ProcessBlockDoesNotAllocate)
{
    processor.addBand (1000.0f);
    TestSignals::setParameter (processor, "gain0", 6.0f);
    auto buffer = makeSine();
    // The buffer is created and one block processed before counting begins, so allocations from
    // the set-up and the first block are not included.
    processor.processBlock (buffer, midi);

    ScopedAllocationCount allocations;

    for (int i = 0; i < 50; ++i)
        processor.processBlock (buffer, midi);

    EXPECT_EQ (allocations.getCount(), 0u);
}
