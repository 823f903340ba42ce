/*
 * Measures what the processor's whole processBlock costs for different band counts, filter shapes,
 * oversampling settings and block sizes. Each benchmark function only picks arguments for
 * runChain, which sets up a fresh processor through its parameters, prepares it, warms it up and
 * then times one block per iteration. Parameters are set before prepareToPlay, and nothing changes
 * them once audio runs. The input is the same noise for every block, so runs differ in
 * configuration and not in signal.
 */
#include "engine/BrevantAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double chainSampleRate = 48000.0;

// Takes the value in the parameter's own units and normalises it, since hosts set parameters from
// 0 to 1. The id must exist: getParameter gives null for an unknown one.
void setPlain (BrevantAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

enum class Shapes
{
    bells,
    // High and low passes in turn, through every slope.
    passes
};

// numBells bands spread over the spectrum, the first numDynamic of them dynamic.
void configureBells (BrevantAudioProcessor& processor, int numBells, int numDynamic, int oversamplingIndex, Shapes shapes)
{
    setPlain (processor, ParamIds::oversampling, (float) oversamplingIndex);

    for (int band = 0; band < numBells; ++band)
    {
        // Equal ratios from 30 Hz up to 30 * 600 = 18000 Hz: with 16 bands, band 0 asks for 30 and
        // band 15 for 18000. The max keeps a single band from dividing by zero.
        setPlain (processor, frequencyParamId (band), 30.0f * std::pow (600.0f, (float) band / (float) std::max (numBells - 1, 1)));
        setPlain (processor, gainParamId (band), (band % 2 == 0 ? 3.0f : -3.0f));
        setPlain (processor, qParamId (band), 1.2f);
        setPlain (processor, dynamicEnabledParamId (band), band < numDynamic ? 1.0f : 0.0f);
        setPlain (processor, thresholdParamId (band), -30.0f);
        setPlain (processor, activeParamId (band), 1.0f);

        if (shapes == Shapes::passes)
        {
            setPlain (processor, filterTypeParamId (band), (float) (band % 2 == 0 ? FilterType::highPass : FilterType::lowPass));
            // Two neighbouring bands share a slope, so each slope gets both pass types: bands 0
            // and 1 use index 0, bands 6 and 7 index 3, and band 8 starts again at 0.
            setPlain (processor, filterSlopeParamId (band), (float) ((band / 2) % 4));
        }
    }
}

void runChain (benchmark::State& state, int numBells, int numDynamic, int oversamplingIndex, int chainBlockSize = 512, Shapes shapes = Shapes::bells)
{
    BrevantAudioProcessor processor;
    configureBells (processor, numBells, numDynamic, oversamplingIndex, shapes);
    processor.setRateAndBufferSizeDetails (chainSampleRate, chainBlockSize);
    processor.prepareToPlay (chainSampleRate, chainBlockSize);

    juce::AudioBuffer<float> source (2, chainBlockSize), buffer (2, chainBlockSize);
    // The fixed seed gives every run the same noise, from -0.25 up to 0.25.
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < chainBlockSize; ++i)
            source.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

    juce::MidiBuffer midi;

    // Keeps the first blocks out of the timing. The count is in blocks, so the time covered
    // varies: about 2.1 s of audio at 512 frames, but 0.27 s at 64.
    for (int warmUp = 0; warmUp < 200; ++warmUp)
    {
        // processBlock works in place, so without a new copy the bands' gains would pile up from
        // block to block.
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        // Channel by channel with the framework's vector copy: the buffer's own converting copy
        // runs sample by sample and would cost more than an inactive chain.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), source.getReadPointer (ch), chainBlockSize);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * chainBlockSize);
    // Inverting the rate gives seconds per frame: 1000 iterations of 512 frames in 10.24 ms yield
    // 2e-8, which the console prints as 20n.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * chainBlockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// ns per stereo frame at 48 kHz in 512-frame blocks unless the name says otherwise.
static void BM_ChainAllBandsInactive (benchmark::State& state) { runChain (state, 0, 0, 0); }
// The last argument is the index of the oversampling choice, not the factor.
static void BM_ChainAllBandsInactiveAt2x (benchmark::State& state) { runChain (state, 0, 0, 1); }
static void BM_ChainSixteenStaticBells (benchmark::State& state) { runChain (state, 16, 0, 0); }
static void BM_ChainSixteenBellsThreeDynamic (benchmark::State& state) { runChain (state, 16, 3, 0); }
static void BM_ChainThirtyTwoStaticBells (benchmark::State& state) { runChain (state, 32, 0, 0); }
static void BM_ChainAllHundredBands (benchmark::State& state) { runChain (state, 100, 0, 0); }
static void BM_ChainSixteenBellsAt8x (benchmark::State& state) { runChain (state, 16, 0, 3); }
static void BM_ChainAllHundredBandsAt8x (benchmark::State& state) { runChain (state, 100, 0, 3); }
static void BM_ChainSixteenPasses (benchmark::State& state) { runChain (state, 16, 0, 0, 512, Shapes::passes); }
// Compare block sizes by ns_per_frame, since an iteration at 2048 frames does 32 times the frames
// of this one.
static void BM_ChainSixteenStaticBellsIn64FrameBlocks (benchmark::State& state) { runChain (state, 16, 0, 0, 64); }
static void BM_ChainSixteenStaticBellsIn2048FrameBlocks (benchmark::State& state) { runChain (state, 16, 0, 0, 2048); }
static void BM_ChainSixteenBellsThreeDynamicIn64FrameBlocks (benchmark::State& state) { runChain (state, 16, 3, 0, 64); }
static void BM_ChainSixteenBellsThreeDynamicIn2048FrameBlocks (benchmark::State& state) { runChain (state, 16, 3, 0, 2048); }

BENCHMARK (BM_ChainAllBandsInactive);
BENCHMARK (BM_ChainAllBandsInactiveAt2x);
BENCHMARK (BM_ChainSixteenStaticBells);
BENCHMARK (BM_ChainSixteenBellsThreeDynamic);
BENCHMARK (BM_ChainThirtyTwoStaticBells);
BENCHMARK (BM_ChainAllHundredBands);
BENCHMARK (BM_ChainSixteenBellsAt8x);
BENCHMARK (BM_ChainAllHundredBandsAt8x);
BENCHMARK (BM_ChainSixteenPasses);
BENCHMARK (BM_ChainSixteenStaticBellsIn64FrameBlocks);
BENCHMARK (BM_ChainSixteenStaticBellsIn2048FrameBlocks);
BENCHMARK (BM_ChainSixteenBellsThreeDynamicIn64FrameBlocks);
BENCHMARK (BM_ChainSixteenBellsThreeDynamicIn2048FrameBlocks);
