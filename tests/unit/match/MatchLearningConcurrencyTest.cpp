/*
 * Checks learning across threads: audio enters through the processor's block callback, the
 * analysis thread takes it from a FIFO, and the test thread starts and stops passes and reads
 * status and profiles. The fixture ties these together by playing one analysis block, then polling
 * the status until its seconds grow, so elapsed time can be checked exactly. Pass lengths are
 * chosen around time limits, a block of 16384 samples lasting about 0.37 s at 44100 Hz. The tests
 * without the fixture build their own engines and stress destruction and simultaneous calls.
 */
#include "AllocationCounter.h"
#include "TestSignals.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr double hostRate = 44100.0;
constexpr int hostBlockSize = 512;
constexpr double blockSeconds = analysisBlockSize / hostRate;

// A host that plays broadband noise into the processor while the analysis thread learns.
class MatchLearningConcurrency : public ::testing::Test
{
protected:
    MatchLearningConcurrency() { processor.prepareToPlay (hostRate, hostBlockSize); }

    MatchEQ& engine() { return processor.matchEQ; }

    // Fills both channels with independent noise between -0.25 and 0.25. One analysis block is
    // 16384 / 512 = 32 whole host blocks, so playing it leaves no partial analysis block behind.
    void play (int numFrames)
    {
        juce::AudioBuffer<float> buffer (2, numFrames);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numFrames; ++i)
                buffer.setSample (ch, i, 0.5f * random.nextFloat() - 0.25f);

        TestSignals::processInBlocks (processor, buffer, hostBlockSize);
    }

    // Polls the status as the panel would, until the condition holds or a generous limit passes.
    template <typename Condition>
    bool awaitStatus (Condition condition)
    {
        // A steady clock keeps the limit right even if the system time changes during the wait.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (! condition (engine().getStatus()))
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    // Plays one analysis block of audio at a time and waits for the thread to take it in, so
    // that no block is dropped by a full FIFO.
    void playAnalysedBlocks (int numBlocks)
    {
        // A failed ASSERT in this helper returns from the helper alone, so the calling test
        // carries on and its later expectations fail as well.
        for (int b = 0; b < numBlocks; ++b)
        {
            // The snapshot must come before the audio. Taken afterwards, it could already include
            // the new block, and the wait would then run to its limit.
            const auto before = engine().getStatus();
            play (analysisBlockSize);
            // The idle case is needed for the block that completes a pass: the mode then changes
            // by itself, and no further rise in seconds has to be seen.
            ASSERT_TRUE (awaitStatus ([&] (const MatchStatus& s)
                                      { return s.mode == MatchEQ::LearnMode::idle || s.seconds > before.seconds; }));
        }
    }

    BrevantAudioProcessor processor;
    // The fixed seed and a new fixture for each test make the noise repeatable.
    juce::Random random { 3 };
};
} // namespace

TEST_F (MatchLearningConcurrency, TwelveSecondTargetGetsTemporalStatistics)
{
    engine().startLearning (MatchEQ::LearnMode::target);
    // 33 is the smallest count that reaches 12 s: 32 blocks last 11.89 s and 33 last 12.26 s.
    // Nothing here calls stopLearning, so the idle mode below comes from the engine itself.
    playAnalysedBlocks (33);

    const auto status = engine().getStatus();
    EXPECT_EQ (status.mode, MatchEQ::LearnMode::idle) << "the pass ends by itself after 12 s";
    EXPECT_EQ (status.message, "Target ready. Apply Match replaces the current EQ bands.");
    EXPECT_DOUBLE_EQ (status.seconds, 33 * blockSeconds);
    EXPECT_TRUE (status.hasTarget);
    EXPECT_FALSE (status.targetLacksTemporal);

    const auto target = engine().getProfiles().second;
    ASSERT_TRUE (target.hasTemporal);
    EXPECT_EQ (target.temporalSampleRate, hostRate);
    EXPECT_DOUBLE_EQ (target.temporalSeconds, 33 * blockSeconds);

    // After 4410 samples of warm-up one frame every 64 samples of the 33 blocks.
    const auto frames = std::floor ((33.0 * analysisBlockSize - 4410.0) / 64.0);
    // Guards the arithmetic: 33 * 16384 = 540672, less 4410 is 536262, and divided by 64 that is
    // 8379.09, rounded down. A change of block size fails here before it confuses the band checks.
    ASSERT_EQ (frames, 8379.0);

    for (int i = 0; i < numTemporalBands; ++i)
    {
        SCOPED_TRACE (i);
        // Band 47 lies at 20 kHz, above 0.45 * 44100 = 19845 Hz, so it is disabled at this rate
        // and counts no frames.
        EXPECT_EQ (target.temporalCount[i], i < 47 ? frames : 0.0);

        if (i < 47)
        {
            EXPECT_TRUE (std::isfinite (target.temporalMean[i]));
            EXPECT_GT (target.temporalDeviation[i], 0.0);
        }
    }
}

TEST_F (MatchLearningConcurrency, ShortTargetIsStoredWithoutTemporalStatistics)
{
    engine().startLearning (MatchEQ::LearnMode::target);
    // Seven blocks are 2.6 s: enough for a usable target, but well short of the 12 s pass that
    // yields temporal statistics.
    playAnalysedBlocks (7);
    engine().stopLearning();

    const auto status = engine().getStatus();
    EXPECT_EQ (status.message, "Target ready. Apply Match replaces the current EQ bands.");
    EXPECT_DOUBLE_EQ (status.seconds, 7 * blockSeconds);
    EXPECT_TRUE (status.hasTarget);
    EXPECT_TRUE (status.targetLacksTemporal);
    EXPECT_FALSE (status.hasReference);

    const auto target = engine().getProfiles().second;
    EXPECT_FALSE (target.hasTemporal);
    EXPECT_EQ (target.temporalCount[10], 0.0);
}

TEST_F (MatchLearningConcurrency, TooLittleAudioKeepsThePreviousReferenceEvenWhileBypassed)
{
    // Bypass stays on for both passes, so the first one succeeding shows that capture does not
    // depend on the processing being active.
    TestSignals::setParameter (processor, "bypass", 1.0f);

    engine().startLearning (MatchEQ::LearnMode::reference);
    // Three blocks are 1.11 s, just over the 1 second minimum; the two blocks of the second pass
    // are 0.74 s, just under it.
    playAnalysedBlocks (3);
    engine().stopLearning();
    ASSERT_EQ (engine().getStatus().message, "Reference ready. Learn the destination track.");
    // Holds a copy, so the comparison below is against the profile as it was before the second
    // pass.
    const auto first = engine().getProfiles().first;

    engine().startLearning (MatchEQ::LearnMode::reference);
    playAnalysedBlocks (2);
    engine().stopLearning();

    const auto status = engine().getStatus();
    EXPECT_EQ (status.message, "Too little audio: play at least 1 second. Previous profile kept.");
    EXPECT_TRUE (status.hasReference);

    const auto kept = engine().getProfiles().first;
    // Exact equality is intended: the old profile must be left untouched, not learnt again to a
    // similar result.
    EXPECT_EQ (kept.seconds, first.seconds);

    for (int k = 0; k < numProfileBands; ++k)
        ASSERT_EQ (kept.levelDb[k], first.levelDb[k]) << "band " << k;
}

TEST_F (MatchLearningConcurrency, StartingDuringAPassRestartsIt)
{
    engine().startLearning (MatchEQ::LearnMode::target);
    playAnalysedBlocks (3);
    // One more block goes into the FIFO under the old pass number as the new pass starts.
    play (analysisBlockSize);
    // Starts without stopping first. The target pass already has more than 1 s of audio, so the
    // missing target checked at the end comes from the restart and not from a lack of material.
    engine().startLearning (MatchEQ::LearnMode::reference);

    auto status = engine().getStatus();
    EXPECT_EQ (status.mode, MatchEQ::LearnMode::reference);
    EXPECT_EQ (status.seconds, 0.0);
    EXPECT_EQ (status.message, "Learning reference input...");

    playAnalysedBlocks (3);
    status = engine().getStatus();
    EXPECT_DOUBLE_EQ (status.seconds, 3 * blockSeconds) << "the old pass's queued block adds nothing";

    engine().stopLearning();
    status = engine().getStatus();
    EXPECT_TRUE (status.hasReference);
    EXPECT_FALSE (status.hasTarget) << "the abandoned target pass stores nothing";
}

TEST_F (MatchLearningConcurrency, ProcessBlockDuringAPassDoesNotAllocate)
{
    engine().startLearning (MatchEQ::LearnMode::reference);
    // Allocated and filled before counting begins, so that the buffer's own memory is not counted.
    juce::AudioBuffer<float> buffer (2, 3 * analysisBlockSize);
    TestSignals::fillSine (buffer, 440.0, hostRate, 0.25f);

    std::size_t allocations = 0;
    {
        ScopedAllocationCount count;
        // Three whole blocks are completed and handed over; with the thread busy some may be dropped.
        TestSignals::processInBlocks (processor, buffer, hostBlockSize);
        // Read inside the scope and checked outside it, which keeps the test framework's own work
        // out of the count.
        allocations = count.getCount();
    }

    EXPECT_EQ (allocations, 0u);
    // Shows that a pass really was capturing; without this, a callback that skipped learning would
    // also pass the allocation check.
    EXPECT_TRUE (awaitStatus ([] (const MatchStatus& s)
                              { return s.seconds > 0.0; }));
}

TEST (MatchThreadConcurrency, DestroyingRightAfterConstructionIsClean)
{
    // Each engine dies at once, possibly before its thread has got going, and the repeats give
    // different timings a chance to occur.
    for (int i = 0; i < 20; ++i)
        MatchEQ engine;
}

TEST (MatchThreadConcurrency, DestroyingWhileTheThreadWaitsWithoutLimitReturnsPromptly)
{
    auto engine = std::make_unique<MatchEQ>();

    while (! engine->isThreadRunning())
        std::this_thread::yield();

    // Give the idle thread time to reach its unlimited wait; only the destructor's wake-up ends it.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    // The bound is generous for a slow machine yet still tells a woken thread from one that has to
    // be waited out.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
}

TEST (MatchThreadConcurrency, AudioAndMessageThreadsRunAlongsideTheAnalysis)
{
    auto processor = std::make_unique<BrevantAudioProcessor>();
    processor->prepareToPlay (48000.0, 256);
    auto& engine = processor->matchEQ;
    // Shared by two threads, hence atomic: the test thread clears it and the audio thread reads it
    // before each block.
    std::atomic<bool> running { true };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::Random random (5);
                           juce::MidiBuffer midi;

                           while (running)
                           {
                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 256; ++i)
                                       buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                               processor->processBlock (buffer, midi);
                           } });

    for (int round = 0; round < 40; ++round)
    {
        // Rounds alternate between reference and target. As a stop follows just rounds 0, 3, 6 and
        // so on, many starts land on a pass that is still open.
        engine.startLearning (round % 2 == 0 ? MatchEQ::LearnMode::reference : MatchEQ::LearnMode::target);
        engine.setSettings ({ (float) round, 1.0f, 6.0f });

        for (int poll = 0; poll < 10; ++poll)
        {
            const auto status = engine.getStatus();
            EXPECT_GE (status.seconds, 0.0);
            EXPECT_FALSE (status.message.isEmpty());
            // The amount runs from 0 to 39, inside the accepted 0 to 100, so it must come back
            // unclamped. This thread is the one that sets it, so no other value may appear.
            EXPECT_EQ (engine.getSettings().amount, (float) round);
            EXPECT_FALSE (engine.getProfiles().first.hasTemporal) << "a reference pass never gathers temporal statistics";
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        if (round % 3 == 0)
            engine.stopLearning();
    }

    // Destroy the engine while capture and analysis are still going.
    engine.startLearning (MatchEQ::LearnMode::target);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    running = false;
    // The join must come before the reset because the audio thread calls into the processor. The
    // engine reference is dangling once the processor is gone.
    audio.join();
    processor.reset();
}
