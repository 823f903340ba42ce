#include "MatchLearningDriver.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlockSize = 256;

// The host's audio thread: noise through the block callback until stopped, watching that
// everything coming out is finite.
class AudioThread
{
public:
    explicit AudioThread (BrevantAudioProcessor& processorToRun) :
        processor (processorToRun), thread ([this]
                                            { run(); }) {}

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }
    bool outputWasFinite() const { return allFinite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, testBlockSize);
        juce::MidiBuffer midi;
        MatchLearningDriver::PinkNoise noise (17);

        while (running.load())
        {
            noise.fill (buffer);
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite = false;

            ++blocks;
        }
    }

    BrevantAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread; // last, so that it starts once everything it uses exists
};

// A state holding a learnt reference and target, so that a match can be applied after it
// is restored.
juce::MemoryBlock stateWithProfiles()
{
    using namespace MatchLearningDriver;
    BrevantAudioProcessor learner;
    learner.setRateAndBufferSizeDetails (testRate, testBlockSize);
    learner.prepareToPlay (testRate, testBlockSize);
    PinkNoise referenceNoise (3), targetNoise (4);

    EXPECT_TRUE (learn (
        learner.matchEQ, MatchEQ::LearnMode::reference, [&] (auto& block)
        { referenceNoise.fill (block); },
        throughProcessor (learner),
        1.2));
    EXPECT_TRUE (learn (
        learner.matchEQ, MatchEQ::LearnMode::target, [&] (auto& block)
        { targetNoise.fill (block); block.applyGainRamp (0, block.getNumSamples(), 0.5f, 1.0f); },
        throughProcessor (learner),
        1.2));

    juce::MemoryBlock state;
    learner.getStateInformation (state);
    return state;
}
} // namespace

TEST (ProcessorStateConcurrency, StateMatchAndBandOperationsWhileAudioAndAnalysisRun)
{
    const auto learntState = stateWithProfiles();

    BrevantAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (testRate, testBlockSize);
    processor.prepareToPlay (testRate, testBlockSize);
    auto& engine = processor.matchEQ;
    AudioThread audio (processor);
    juce::Random random (8);

    // A host may save the state from a thread of its own at any moment.
    std::atomic<bool> saving { true };
    std::thread host ([&]
                      {
        while (saving.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
        } });

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);

        // The analysis thread learns from what the audio thread plays while the bands change.
        const auto mode = round % 2 == 0 ? MatchEQ::LearnMode::reference : MatchEQ::LearnMode::target;
        engine.startLearning (mode);

        for (int step = 0; step < 20; ++step)
        {
            const auto band = random.nextInt (20);
            processor.addBand (20.0f + random.nextFloat() * 15000.0f);
            processor.setParameterValue (gainParamId (band), random.nextFloat() * 30.0f - 15.0f);
            processor.setParameterValue (dynamicEnabledParamId (band), random.nextBool() ? 1.0f : 0.0f);
            processor.setBandSolo (band, random.nextInt (4) == 0);

            if (random.nextBool())
                processor.removeBand (random.nextInt (20));
        }

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_GT (saved.getSize(), 0u);
        EXPECT_EQ (processor.applyMatch().getErrorMessage(), "Stop learning before applying Match.");
        EXPECT_TRUE (MatchLearningDriver::waitFor ([&]
                                                   { return engine.getStatus().seconds > 0.0; }))
            << "a block was analysed during the pass";

        // Restoring abandons the pass and brings back both profiles.
        processor.setStateInformation (learntState.getData(), (int) learntState.getSize());
        EXPECT_EQ (engine.getStatus().mode, MatchEQ::LearnMode::idle);

        const auto applied = processor.applyMatch();
        ASSERT_TRUE (applied.wasOk()) << applied.getErrorMessage();
        EXPECT_EQ (processor.getNumActiveBands(), 16);
        processor.setParameterValue (gainParamId (random.nextInt (16)), 6.0f);
        processor.setBandSolo (random.nextInt (16), true);

        // The audio thread runs the matched bands for a while before they are taken back.
        const auto blocksBefore = audio.blocksProcessed();
        EXPECT_TRUE (MatchLearningDriver::waitFor ([&]
                                                   { return audio.blocksProcessed() > blocksBefore + 4; }));
        EXPECT_TRUE (processor.undoMatch());
        EXPECT_FALSE (processor.canUndoMatch());
    }

    saving = false;
    host.join();
    audio.stop();
    EXPECT_TRUE (audio.outputWasFinite());
    EXPECT_GT (audio.blocksProcessed(), 0);
}
