/*
 * Runs seeded noise through a single band and through the whole processor and checks four things:
 * filters decay at extreme settings, the output does not depend on block sizes, the callback
 * allocates only after an oversampling change, and edits from a second thread leave the output
 * finite. The block-size tests render the same signal through a new processor for each cut pattern
 * and compare the finished buffers, so the band mix and the signal must be repeatable. The setup
 * helpers set the oversampling before preparing, because a later change makes the next
 * processBlock call allocate.
 */
#include "AllocationCounter.h"
#include "BandTestHelpers.h"

#include <gtest/gtest.h>
#include <thread>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
struct FilterShape
{
    int type;
    int slope;
};

// The dynamic-band test below indexes this table with a literal bound of 11, so removing a row
// would make it read past the end and an added row would not be used there.
const FilterShape everyShape[] = {
    { FilterType::bell, 1 },
    { FilterType::lowShelf, 1 },
    { FilterType::highShelf, 1 },
    { FilterType::highPass, 0 },
    { FilterType::highPass, 1 },
    { FilterType::highPass, 2 },
    { FilterType::highPass, 3 },
    { FilterType::lowPass, 0 },
    { FilterType::lowPass, 1 },
    { FilterType::lowPass, 2 },
    { FilterType::lowPass, 3 },
};

// Feeds noise, then silence; true when the output dies away and stays finite throughout.
bool settlesToSilence (double rate, const FilterShape& shape, float frequency, float q, float gain, int channelMode)
{
    // Long decays end in subnormal numbers, which many processors handle very slowly; flushing
    // them to zero keeps the silent windows quick.
    juce::ScopedNoDenormals noDenormals;
    BandProcessor band;
    band.prepare (rate);
    BandParams params;
    params.active = true;
    params.frequency = frequency;
    params.q = q;
    params.gain = gain;
    params.filterType = shape.type;
    params.filterSlope = shape.slope;
    params.channelMode = channelMode;

    constexpr int blockLength = 1024;
    auto buffer = noiseBuffer (2, blockLength, 21, 0.9f);
    juce::dsp::AudioBlock<float> block (buffer);

    // Looks at the samples the latest process call left in the buffer, so it has to run before the
    // next block overwrites them.
    const auto finite = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockLength; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    };

    // Noise through the whole first glide from 0 and then at the settled settings.
    for (int n = 0; n < 8 || band.frequencySmoother.isSmoothing(); ++n)
    {
        auto input = noiseBuffer (2, blockLength, 21 + n, 0.9f);
        // The second argument keeps the existing memory. The block above holds raw pointers to
        // these channels, which would dangle if the copy reallocated.
        buffer.makeCopyOf (input, true);
        band.process (block, params);

        if (! finite())
            return false;
    }

    // Then silence, in quarter-second windows: the output must die out, or (the slowest
    // resonances ring for seconds) end far under its loudest window.
    const auto blocksPerWindow = (int) std::ceil (rate * 0.25 / blockLength);
    // One peak per silent window. The decay is judged against the loudest of them, since the
    // output need not be loudest in the first.
    std::vector<float> windowPeaks;

    // Sixteen windows make at least four seconds of silence at any rate: at 8000 Hz a window is
    // ceil (2000 / 1024) = 2 blocks, at 8 x 384000 Hz it is exactly 750.
    for (int window = 0; window < 16; ++window)
    {
        auto peak = 0.0f;

        for (int n = 0; n < blocksPerWindow; ++n)
        {
            block.clear(); // through the block: a cleared buffer would report silence without looking
            band.process (block, params);

            if (! finite())
                return false;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockLength; ++i)
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
        }

        // Stored before the test below, so that the maximum is never taken over an empty list and
        // includes the current window. An output that keeps growing is then its own maximum and
        // cannot pass as decayed.
        windowPeaks.push_back (peak);

        // A peak under 1e-7 (-140 dB) passes in any window. The relative test, 20 dB under the
        // loudest window, counts only from the third window on, once there is a history to compare
        // with.
        if (peak < 1.0e-7f || (window >= 2 && peak < 0.1f * *std::max_element (windowPeaks.begin(), windowPeaks.end())))
            return true;
    }

    // Still ringing or growing after all the windows: finite, but not decayed.
    return false;
}
} // namespace

// One instance per rate, so that the slow ones (the bands at 8 x 384 kHz ring for millions
// of samples) run side by side.
class ProcessorStabilityAtRate : public ::testing::TestWithParam<double>
{
};

// Runs 56 combinations per rate: the bell and shelves take 3 x 8 and the eight passes 8 x 4, as
// they skip the negative gain. At 8000 Hz the 20000 Hz setting lies far above the Nyquist limit of
// 4000 Hz, so the band must stay stable there too.
TEST_P (ProcessorStabilityAtRate, EveryShapeAtTheRangeExtremesDecays)
{
    const auto rate = GetParam();

    for (const auto& shape : everyShape)
        for (const auto frequency : { 20.0f, 20000.0f })
            for (const auto q : { 0.1f, 18.0f })
                for (const auto gain : { -24.0f, 24.0f })
                {
                    if ((shape.type == FilterType::highPass || shape.type == FilterType::lowPass) && gain < 0.0f)
                        continue; // passes ignore the gain

                    EXPECT_TRUE (settlesToSilence (rate, shape, frequency, q, gain, ChannelMode::stereo))
                        << "rate " << rate << " type " << shape.type << " slope " << shape.slope << " f " << frequency << " q " << q
                        << " gain " << gain;
                }
}

// Host rates and the oversampled rates the bands then run at.
INSTANTIATE_TEST_SUITE_P (HostAndOversampledRates,
                          ProcessorStabilityAtRate,
                          ::testing::Values (8000.0, 44100.0, 96000.0, 192000.0, 384000.0, 8000.0 * 8, 384000.0 * 8));

TEST (ProcessorStability, DynamicBandsAtExtremeSettingsStayFinite)
{
    BrevantAudioProcessor processor;
    setParameter (processor, ParamIds::oversampling, 3.0f);
    prepareAsHost (processor, 384000.0, 512);

    for (int band = 0; band < 11; ++band)
    {
        // The settings follow from the index, so that neighbouring bands differ. Band 6, for
        // example, is a high pass of slope 3 at 20 Hz with a Q of 0.1, channel mode 6 % 5 = 1 and
        // a knee of 0.
        const auto& shape = everyShape[band];
        setupBand (processor, { band, shape.type, band % 2 == 0 ? 20.0f : 20000.0f, 24.0f, band % 3 == 0 ? 0.1f : 18.0f, shape.slope, band % 5 });
        setParameter (processor, dynamicEnabledParamId (band), 1.0f);
        setParameter (processor, thresholdParamId (band), -60.0f);
        setParameter (processor, ratioParamId (band), 20.0f);
        setParameter (processor, attackParamId (band), 0.1f);
        setParameter (processor, releaseParamId (band), 5.0f);
        setParameter (processor, kneeParamId (band), band % 2 == 0 ? 0.0f : 24.0f);
    }

    // 38400 frames are a tenth of a second at 384 kHz, or 75 blocks of 512.
    auto buffer = noiseBuffer (2, 38400, 8, 1.0f);
    TestSignals::processInBlocks (processor, buffer, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

namespace
{
// A fixed mix of bands: static and dynamic, every channel mode, passes and shelves.
void configureMix (BrevantAudioProcessor& processor, int oversamplingIndex)
{
    setParameter (processor, ParamIds::oversampling, (float) oversamplingIndex);
    setupBand (processor, { 0, FilterType::bell, 1000.0f, 6.0f, 1.0f });
    setupBand (processor, { 1, FilterType::lowShelf, 150.0f, -4.0f, 0.707f, 1, ChannelMode::mid });
    setupBand (processor, { 2, FilterType::highPass, 40.0f, 0.0f, 0.9f, 2 });
    setupBand (processor, { 3, FilterType::bell, 3000.0f, -8.0f, 3.0f, 1, ChannelMode::side });
    setupBand (processor, { 4, FilterType::highShelf, 8000.0f, 3.0f, 0.707f, 1, ChannelMode::right });
    setupBand (processor, { 5, FilterType::lowPass, 15000.0f, 0.0f, 0.707f, 3, ChannelMode::left });
    // Bands 0 and 3 are dynamic, so their gain depends on the signal's past. That makes them
    // sensitive to any state that is updated per block instead of per sample.
    setParameter (processor, dynamicEnabledParamId (0), 1.0f);
    setParameter (processor, thresholdParamId (0), -30.0f);
    setParameter (processor, dynamicEnabledParamId (3), 1.0f);
    setParameter (processor, thresholdParamId (3), -40.0f);
    setParameter (processor, rangeParamId (3), 4.0f);
    setParameter (processor, ParamIds::output, -1.5f);
}

// The tone runs through the whole left channel but only the first half of the right, at a quarter
// of the level. The channels therefore differ, which gives the side band a signal, and the level
// changes midway. Comparing two renderings relies on every call returning the same samples.
juce::AudioBuffer<float> testProgramme()
{
    auto buffer = noiseBuffer (2, 30000, 77, 0.3f);
    juce::AudioBuffer<float> tones (2, 30000);
    TestSignals::fillSine (tones, 997.0, 48000.0, 0.4f);
    buffer.addFrom (0, 0, tones, 0, 0, 30000);
    buffer.addFrom (1, 0, tones, 1, 0, 15000, 0.25f);
    return buffer;
}

// Renders the test signal in place, reusing the list of cuts from its start when it runs out. The
// list must not be empty, because its size is a divisor, and its entries must be positive for the
// position to advance.
juce::AudioBuffer<float> processCut (int preparedSize, int oversamplingIndex, const std::vector<int>& cuts)
{
    BrevantAudioProcessor processor;
    configureMix (processor, oversamplingIndex);
    prepareAsHost (processor, 48000.0, preparedSize);

    auto buffer = testProgramme();
    juce::MidiBuffer midi;
    int start = 0;

    for (size_t i = 0; start < buffer.getNumSamples(); ++i)
    {
        // The last block is cut to what is left. With { 3, 4096, 1, 700 } six rounds of 4800 use
        // 28800 of the 30000 samples, then come 3 and, in place of 4096, the final 1197.
        const auto length = std::min (cuts[i % cuts.size()], buffer.getNumSamples() - start);
        // Refers to the channels of the large buffer without copying, so the processed samples
        // land in the buffer that is returned.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, length);
        processor.processBlock (block, midi);
        start += length;
    }

    return buffer;
}

// Walks the dimensions of the first buffer, so the second must be at least as large.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return difference;
}

std::vector<int> randomCuts()
{
    juce::Random random (5);
    std::vector<int> cuts;

    // nextInt gives 0 to 4095, so a cut is never empty and never longer than the 4096 samples the
    // processor is prepared for. The fixed seed makes a failure repeatable.
    for (int i = 0; i < 200; ++i)
        cuts.push_back (1 + random.nextInt (4096));

    return cuts;
}
} // namespace

TEST (ProcessorBlockSize, OutputDoesNotDependOnHowTheHostCutsTheSignal)
{
    for (const auto oversamplingIndex : { 0, 1, 3 })
    {
        const auto reference = processCut (4096, oversamplingIndex, { 4096 });

        for (const auto& cuts : { std::vector<int> { 1 }, std::vector<int> { 7 }, std::vector<int> { 64 }, std::vector<int> { 512 }, std::vector<int> { 3, 4096, 1, 700 }, randomCuts() })
        {
            const auto output = processCut (4096, oversamplingIndex, cuts);

            // Without oversampling the results must be identical, so even a rounding difference
            // between two ways of cutting fails here.
            if (oversamplingIndex == 0)
            {
                EXPECT_TRUE (identical (output, reference)) << "first cut " << cuts.front();
                continue;
            }

            // The framework's oversampling stages snap their states below 1e-8 to zero at the end
            // of each block, which is the one place where the cut can show, far below audibility.
            EXPECT_LT (maxDifference (output, reference), 1.0e-5f) << "oversampling " << oversamplingIndex << " first cut " << cuts.front();
        }
    }
}

TEST (ProcessorBlockSize, BlockLongerThanPreparedIsProcessedInPreparedPieces)
{
    for (const auto oversamplingIndex : { 0, 2, 3 })
    {
        const auto inPieces = processCut (256, oversamplingIndex, { 256 });
        // 4096 is sixteen times 256, so dividing the long blocks puts the boundaries where the
        // reference has them, down to the final 48 samples.
        EXPECT_TRUE (identical (processCut (256, oversamplingIndex, { 4096 }), inPieces)) << "oversampling " << oversamplingIndex;
        // 1000 and 300 are no multiples of 256, and 30000 is cut to the remaining 28700, so
        // remainders in mid-signal are covered too.
        EXPECT_TRUE (identical (processCut (256, oversamplingIndex, { 1000, 300, 30000 }), inPieces)) << "oversampling " << oversamplingIndex;
    }
}

TEST (ProcessorAllocation, ProcessBlockAllocatesOnlyWhenOversamplingChanges)
{
    BrevantAudioProcessor processor;
    configureMix (processor, 0);
    setParameter (processor, soloParamId (3), 1.0f);
    prepareAsHost (processor, 48000.0, 512);
    auto buffer = testProgramme();
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, 512);
    juce::AudioBuffer<float> longBlock (buffer.getArrayOfWritePointers(), 2, 0, 3000);
    juce::MidiBuffer midi;

    // The counter lives only around processBlock and is read before it goes out of scope, so
    // parameter changes made between calls are not counted.
    const auto allocationsIn = [&] (juce::AudioBuffer<float>& b)
    {
        ScopedAllocationCount count;
        processor.processBlock (b, midi);
        return count.getCount();
    };

    EXPECT_EQ (allocationsIn (block), 0u);
    setParameter (processor, soloParamId (3), 0.0f);
    EXPECT_EQ (allocationsIn (block), 0u);
    // 3000 samples exceed the prepared 512, so dividing an overlong block must manage without new
    // memory as well.
    EXPECT_EQ (allocationsIn (longBlock), 0u);

    setParameter (processor, ParamIds::oversampling, 3.0f);
    // The first block after the change may allocate; the following ones, short or overlong, must
    // not.
    EXPECT_GT (allocationsIn (block), 0u);
    EXPECT_EQ (allocationsIn (block), 0u);
    EXPECT_EQ (allocationsIn (longBlock), 0u);

    setParameter (processor, ParamIds::bypass, 1.0f);
    EXPECT_EQ (allocationsIn (block), 0u);
    // An oversampling change has to be picked up while bypassed too, again within a single block.
    setParameter (processor, ParamIds::oversampling, 1.0f);
    EXPECT_GT (allocationsIn (block), 0u);
    EXPECT_EQ (allocationsIn (block), 0u);
}

TEST (ProcessorConcurrency, BandEditsWhileTheAudioThreadRuns)
{
    BrevantAudioProcessor processor;
    prepareAsHost (processor, 48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    // The thread uses the processor and the atomics by reference, so it must be joined before they
    // go out of scope. An ASSERT before the join would return early and destroy a running thread,
    // which ends the program.
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite = false;

            ++blocks;
        } });

    // A generator of its own: juce::Random is not made for use from two threads at once.
    juce::Random random (9);

    for (int step = 0; step < 400; ++step)
    {
        const auto band = random.nextInt (24);

        // Values 0 to 5 have their own case and 6 falls to the default, which switches the
        // oversampling among indices 0 to 2 while audio runs.
        switch (random.nextInt (7))
        {
            case 0:
                processor.addBand (random.nextFloat() * 20000.0f);
                break;
            case 1:
                processor.removeBand (band);
                break;
            case 2:
                processor.setBandSolo (band, random.nextBool());
                break;
            case 3:
                processor.setParameterValue (gainParamId (band), random.nextFloat() * 48.0f - 24.0f);
                break;
            case 4:
                processor.setParameterValue (dynamicEnabledParamId (band), random.nextBool() ? 1.0f : 0.0f);
                break;
            case 5:
                processor.setParameterValue (filterTypeParamId (band), (float) random.nextInt (5));
                break;
            default:
                processor.setParameterValue (ParamIds::oversampling, (float) random.nextInt (3));
                break;
        }

        // The results are dropped; the calls are here to read band state while the other thread
        // may be changing it.
        processor.getBandParams (band);
        processor.getBandGainReductionDb (band);

        if (step % 50 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // The edits can finish before the audio thread has done much, so wait for 50 blocks, but for
    // no more than five seconds, so that a stalled thread fails the test and does not hang it.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (blocks.load() < 50 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();

    running = false;
    audio.join();
    EXPECT_TRUE (allFinite.load());
    EXPECT_GE (blocks.load(), 50);
}
