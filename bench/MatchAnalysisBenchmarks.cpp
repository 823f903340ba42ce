#include "MatchEQTestAccess.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchRate = 44100.0;

AnalysisBlock makeNoiseBlock (juce::uint64 passId)
{
    AnalysisBlock block;
    block.passId = passId;
    block.sampleRate = benchRate;
    block.numChannels = 2;
    juce::Random random (7);

    for (auto& channel : block.samples)
        for (auto& x : channel)
            x = random.nextFloat() * 0.5f - 0.25f;

    return block;
}

// Analyses stereo noise blocks in one learning pass; the pass is restarted (untimed) before
// it reaches the 12 seconds that would end it.
void analyseBlocks (benchmark::State& state, int mode)
{
    MatchEQ engine;
    engine.stopThread (-1);
    engine.startLearning (mode);
    auto block = makeNoiseBlock (MatchEQTestAccess::activePassId (engine));
    int blocksInPass = 0;

    for (auto _ : state)
    {
        if (++blocksInPass == 30)
        {
            state.PauseTiming();
            engine.startLearning (mode);
            block.passId = MatchEQTestAccess::activePassId (engine);
            blocksInPass = 0;
            state.ResumeTiming();
        }

        MatchEQTestAccess::analyse (engine, block);
    }

    benchmark::DoNotOptimize (engine.getStatus().seconds);
}
} // namespace

// One 16384-frame stereo reference block: window, FFT and band mapping of both channels.
static void BM_MatchAnalyseReferenceBlock (benchmark::State& state) { analyseBlocks (state, MatchEQ::LearnMode::reference); }
BENCHMARK (BM_MatchAnalyseReferenceBlock)->Unit (benchmark::kMillisecond);

// One 16384-frame stereo target block: the above plus the 48-band temporal bank.
static void BM_MatchAnalyseTargetBlock (benchmark::State& state) { analyseBlocks (state, MatchEQ::LearnMode::target); }
BENCHMARK (BM_MatchAnalyseTargetBlock)->Unit (benchmark::kMillisecond);

// The temporal bank alone over one stereo block.
static void BM_MatchTemporalBankBlock (benchmark::State& state)
{
    MatchEQ engine;
    engine.stopThread (-1);
    MatchEQTestAccess::prepareTemporal (engine, benchRate);
    const auto block = makeNoiseBlock (1);

    for (auto _ : state)
        MatchEQTestAccess::runTemporal (engine, block);

    benchmark::DoNotOptimize (MatchEQTestAccess::frameCount (engine, 0));
}
BENCHMARK (BM_MatchTemporalBankBlock)->Unit (benchmark::kMillisecond);

// Audio-thread capture cost per stereo frame, in 512-frame callbacks, including the hand-over
// of every completed block into a FIFO slot.
static void BM_MatchPushAudio (benchmark::State& state)
{
    constexpr int callbackSize = 512;
    MatchEQ engine;
    engine.stopThread (-1);
    engine.prepare (benchRate);
    engine.startLearning (MatchEQ::LearnMode::reference);
    juce::AudioBuffer<float> buffer (2, callbackSize);
    buffer.clear();

    for (auto _ : state)
    {
        engine.pushAudio (buffer);

        if (MatchEQTestAccess::blocksWaiting (engine) > 0)
            MatchEQTestAccess::releaseOldestBlock (engine);
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * callbackSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MatchPushAudio);
