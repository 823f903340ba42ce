/*
 * Checks how pushAudio gathers input into fixed-size analysis blocks, and that a learning pass
 * hears the plugin's input before any processing. The fixture stops the engine's own thread,
 * pushes ramp samples from the test thread, and reads the staging block and the FIFO through
 * MatchEQTestAccess. A sample's value gives its channel and frame, so a lost, repeated or swapped
 * frame shows up as a wrong number. Capture needs both a started pass and an accepted sample rate.
 * The last test instead runs a whole processor and compares two learnt profiles.
 */
#include "MatchEQTestAccess.h"
#include "MatchLearningDriver.h"

#include <gtest/gtest.h>

namespace
{
// Each input sample carries its channel and frame number, so a captured block shows exactly
// where every sample came from.
float rampValue (int channel, int frame) { return (float) (channel * 1000000 + frame); }

class MatchCaptureTest : public ::testing::Test
{
protected:
    MatchCaptureTest()
    {
        // With the analysis thread stopped, completed blocks stay in the FIFO for inspection.
        engine.stopThread (-1);
        engine.prepare (44100.0);
    }

    // Pushes the whole buffer as one callback and continues the ramp from the previous push. The
    // frame counter moves on even when the engine captures nothing, so after pushing n frames the
    // first of them is always framesPushed - n.
    void push (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, rampValue (ch, framesPushed + i));

        framesPushed += numSamples;
        engine.pushAudio (buffer);
    }

    MatchEQ engine;
    int framesPushed = 0;
};
} // namespace

TEST_F (MatchCaptureTest, BlocksCompleteAcrossCallbackSizes)
{
    struct Case
    {
        // callsBeforeBlock is the call that completes the first block of 16384 frames: 32 * 512
        // fills it exactly, while 17 * 1000 = 17000 leaves 616 frames over.
        int callbackSize, callsBeforeBlock, fillAfterBlock;
    };

    for (const auto& c : { Case { 512, 32, 0 }, Case { 1000, 17, 616 } })
    {
        SCOPED_TRACE (c.callbackSize);
        MatchEQ fresh;
        fresh.stopThread (-1);
        fresh.prepare (44100.0);
        fresh.startLearning (MatchEQ::LearnMode::reference);

        juce::AudioBuffer<float> buffer (2, c.callbackSize);
        int frame = 0;

        for (int call = 1; call <= c.callsBeforeBlock; ++call)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.callbackSize; ++i)
                    buffer.setSample (ch, i, rampValue (ch, frame + i));

            frame += c.callbackSize;
            fresh.pushAudio (buffer);
            // No block may appear early: after 16 calls of 1000 only 16000 frames are in, so the
            // count stays 0 until call 17.
            EXPECT_EQ (MatchEQTestAccess::blocksWaiting (fresh), call == c.callsBeforeBlock ? 1 : 0) << "call " << call;
        }

        EXPECT_EQ (MatchEQTestAccess::stagingFill (fresh), c.fillAfterBlock);

        const auto* block = MatchEQTestAccess::oldestBlock (fresh);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->passId, MatchEQTestAccess::activePassId (fresh));
        EXPECT_EQ (block->sampleRate, 44100.0);
        EXPECT_EQ (block->numChannels, 2);

        for (int i = 0; i < analysisBlockSize; ++i)
        {
            ASSERT_EQ (block->samples[0][i], rampValue (0, i));
            ASSERT_EQ (block->samples[1][i], rampValue (1, i));
        }

        // The rest of the completing call starts the next block.
        const auto& staging = MatchEQTestAccess::stagingBlock (fresh);

        for (int i = 0; i < c.fillAfterBlock; ++i)
            ASSERT_EQ (staging.samples[0][i], rampValue (0, analysisBlockSize + i));
    }
}

TEST_F (MatchCaptureTest, ChannelLayoutsMapOntoTwoChannels)
{
    struct Case
    {
        // sourceOfSecond is the input channel expected in the second captured channel. Mono input
        // is copied there although the block still reports one channel; with four inputs, channels
        // 2 and 3 are ignored.
        int inputChannels, capturedChannels, sourceOfSecond;
    };

    for (const auto& c : { Case { 1, 1, 0 }, Case { 2, 2, 1 }, Case { 4, 2, 1 } })
    {
        SCOPED_TRACE (c.inputChannels);
        // A new pass for each case empties the staging block. Two and four inputs both capture two
        // channels, so the layout alone would not separate those cases and the fill could exceed
        // 100.
        engine.startLearning (MatchEQ::LearnMode::target);
        push (c.inputChannels, 100);

        const auto& staging = MatchEQTestAccess::stagingBlock (engine);
        ASSERT_EQ (MatchEQTestAccess::stagingFill (engine), 100);
        EXPECT_EQ (staging.numChannels, c.capturedChannels);

        for (int i = 0; i < 100; ++i)
        {
            ASSERT_EQ (staging.samples[0][i], rampValue (0, framesPushed - 100 + i));
            ASSERT_EQ (staging.samples[1][i], rampValue (c.sourceOfSecond, framesPushed - 100 + i));
        }
    }
}

TEST_F (MatchCaptureTest, NothingIsCapturedWithoutAPassOrBelow8000Hz)
{
    // No pass has been started yet, so even three blocks' worth of audio leaves no trace.
    push (2, 3 * analysisBlockSize);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 0);
    EXPECT_EQ (MatchEQTestAccess::blocksWaiting (engine), 0);

    engine.prepare (7999.0);
    engine.startLearning (MatchEQ::LearnMode::reference);
    push (2, 2 * analysisBlockSize);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 0);
    EXPECT_EQ (MatchEQTestAccess::blocksWaiting (engine), 0);

    // Comparisons with NaN are false, so a plain "rate below 8000" test would let this rate
    // through.
    engine.prepare (std::numeric_limits<double>::quiet_NaN());
    push (2, 100);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 0);

    // The limit itself is accepted, and the pass started at 7999 Hz is still active: capture
    // begins without another startLearning.
    engine.prepare (8000.0);
    push (2, 100);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 100);
}

// No stored profile holds a rate above 768000 Hz, so nothing is learnt there.
TEST_F (MatchCaptureTest, NothingIsCapturedAbove768000Hz)
{
    // Here the pass starts at a valid rate and the rate changes under it, so the limit has to hold
    // for a running pass too.
    engine.startLearning (MatchEQ::LearnMode::reference);
    engine.prepare (768000.5);
    push (2, 2 * analysisBlockSize);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 0);
    EXPECT_EQ (MatchEQTestAccess::blocksWaiting (engine), 0);

    engine.prepare (768000.0);
    push (2, 100);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 100);
}

TEST_F (MatchCaptureTest, StagingRestartsOnChannelChangeNewPassAndPrepare)
{
    engine.startLearning (MatchEQ::LearnMode::reference);
    const auto firstPass = MatchEQTestAccess::activePassId (engine);
    push (2, 1000);
    push (2, 500);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 1500);

    push (1, 300);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 300) << "stereo to mono abandons the stereo frames";
    EXPECT_EQ (MatchEQTestAccess::stagingBlock (engine).numChannels, 1);

    // The input stays mono here, so only the change of pass can explain the restart.
    engine.startLearning (MatchEQ::LearnMode::target);
    push (1, 200);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 200) << "a new pass abandons the old pass's frames";
    EXPECT_GT (MatchEQTestAccess::stagingBlock (engine).passId, firstPass);

    // prepare empties the staging block but the pass goes on, now at the new rate.
    const auto pass = MatchEQTestAccess::activePassId (engine);
    engine.prepare (48000.0);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 0);
    EXPECT_EQ (MatchEQTestAccess::activePassId (engine), pass);

    push (1, analysisBlockSize);
    const auto* block = MatchEQTestAccess::oldestBlock (engine);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->sampleRate, 48000.0);
    EXPECT_EQ (block->passId, pass);
    // 2000 frames came before this push, so the block must start at frame 2000. Had the 200 staged
    // frames survived prepare, it would start at 1800.
    EXPECT_EQ (block->samples[0][0], rampValue (0, framesPushed - analysisBlockSize));
}

TEST_F (MatchCaptureTest, FullFifoDropsTheCompletedBlock)
{
    engine.startLearning (MatchEQ::LearnMode::reference);
    // One callback may span several blocks; these seven fill the FIFO.
    push (2, 7 * analysisBlockSize);
    ASSERT_EQ (MatchEQTestAccess::blocksWaiting (engine), 7);

    push (2, analysisBlockSize + 10);
    EXPECT_EQ (MatchEQTestAccess::blocksWaiting (engine), 7);
    EXPECT_EQ (MatchEQTestAccess::stagingFill (engine), 10) << "capture goes on after a dropped block";
    // The newest block is the one dropped: the oldest still starts at frame 0.
    EXPECT_EQ (MatchEQTestAccess::oldestBlock (engine)->samples[0][0], rampValue (0, 0));
}

TEST (MatchProcessorCapture, LearnsTheInputBeforeTheBandsAndTheOutputGain)
{
    // The same noise learnt through a processor with 16 loud bells and -12 dB output and
    // through a flat one must give the same profile: the engine hears the unprocessed input.
    const auto learnThrough = [] (bool coloured)
    {
        BrevantAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        if (coloured)
        {
            for (int band = 0; band < 16; ++band)
            {
                // Centres rise by 0.55 octave from 40 Hz to about 12.2 kHz, so the bells colour
                // most of the spectrum.
                processor.addBand (40.0f * std::pow (2.0f, (float) band * 0.55f));
                TestSignals::setParameter (processor, gainParamId (band), band % 2 == 0 ? 12.0f : -12.0f);
            }

            TestSignals::setParameter (processor, ParamIds::output, -12.0f);
        }

        // The fixed seed gives both runs identical noise, which the exact comparisons below depend
        // on.
        MatchLearningDriver::PinkNoise noise (21);
        const auto learnt = MatchLearningDriver::learn (
            processor.matchEQ, MatchEQ::LearnMode::reference, [&] (auto& block)
            { noise.fill (block); },
            MatchLearningDriver::throughProcessor (processor),
            1.5);
        EXPECT_TRUE (learnt);
        EXPECT_EQ (processor.getNumActiveBands(), coloured ? 16 : 0);
        return processor.matchEQ.getProfiles().first;
    };

    const auto flat = learnThrough (false);
    const auto coloured = learnThrough (true);
    ASSERT_TRUE (flat.valid);
    ASSERT_TRUE (coloured.valid);
    EXPECT_EQ (coloured.seconds, flat.seconds);

    // Equality is exact, without tolerance, so even a slight trace of the bells or the output gain
    // in the captured signal would fail.
    for (int k = 0; k < numProfileBands; ++k)
        ASSERT_EQ (coloured.levelDb[k], flat.levelDb[k]) << "band " << k;
}
