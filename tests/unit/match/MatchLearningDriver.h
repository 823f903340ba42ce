#pragma once

#include "TestSignals.h"

#include <functional>

// Drives a learning pass the way audio reaches the engine, one analysis block at a time, and
// waits for each block to be analysed so that none is dropped by a full FIFO.
namespace MatchLearningDriver
{
// Paul Kellet's economy pink filter over seeded white noise: the same seed gives the same
// noise, so a reference and a coloured target differ only by the colouring.
class PinkNoise
{
public:
    explicit PinkNoise (juce::int64 seed) :
        random (seed) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            const auto pink = 0.05f * (b0 + b1 + b2 + white * 0.1848f);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, pink);
        }
    }

private:
    juce::Random random;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

using Source = std::function<void (juce::AudioBuffer<float>&)>;
using Feed = std::function<void (juce::AudioBuffer<float>&)>;

inline bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

// Learns until the pass ends by itself or maxSeconds were analysed, then keeps what it has.
inline bool learn (MatchEQ& engine, int mode, const Source& source, const Feed& feed, double maxSeconds = 13.0)
{
    engine.startLearning (mode);
    juce::AudioBuffer<float> block (2, analysisBlockSize);

    while (engine.getStatus().mode != MatchEQ::LearnMode::idle)
    {
        if (engine.getStatus().seconds >= maxSeconds)
        {
            engine.stopLearning();
            break;
        }

        const auto before = engine.getStatus().seconds;
        source (block);
        feed (block);

        if (! waitFor ([&]
                       { const auto s = engine.getStatus(); return s.mode == MatchEQ::LearnMode::idle || s.seconds > before; }))
            return false;
    }

    return true;
}

// Feeds through the processor's block callback, as a host would.
inline Feed throughProcessor (BrevantAudioProcessor& processor)
{
    return [&processor] (juce::AudioBuffer<float>& block)
    { TestSignals::processInBlocks (processor, block, 512); };
}
} // namespace MatchLearningDriver
