#include "SpectrumTestAccess.h"

#include <benchmark/benchmark.h>

namespace
{
// A processor with `numActive` bands of every type spread over the spectrum, three of them
// dynamic, and an analyser at its design size with both analyser blocks waiting.
struct SpectrumBench
{
    explicit SpectrumBench (int numActive)
    {
        SpectrumTesting::prepare (processor, 48000.0);
        analyzer.setSize (SpectrumTesting::designWidth, SpectrumTesting::designHeight);
        juce::Random random (3);

        for (int band = 0; band < numActive; ++band)
        {
            SpectrumTesting::setBand (processor, band, band % 5, 20.0f * std::pow (1000.0f, random.nextFloat()), random.nextFloat() * 24.0f - 12.0f, 0.3f + random.nextFloat() * 4.0f, band % 4);
            processor.setParameterValue (dynamicEnabledParamId (band), band < 3 ? 1.0f : 0.0f);
        }

        for (auto* fifo : { &processor.preEqFifo, &processor.postEqFifo })
            for (auto& sample : fifo->block)
                sample = random.nextFloat() - 0.5f;
    }

    // As on the audio thread: new blocks are ready and the dynamic bands' reductions move.
    void publishAudio (int tick)
    {
        processor.preEqFifo.blockReady.store (true);
        processor.postEqFifo.blockReady.store (true);

        for (int band = 0; band < 3; ++band)
            processor.bands[(size_t) band].publishedGainChange.store (0.5f + (float) (tick % 16) * 0.25f);
    }

    // Every band's gain moves, as under automation of all bands at once.
    void moveAllGains (int tick)
    {
        for (const auto band : processor.getActiveBandIndices())
            processor.rawParameterValues[(size_t) rawIndex (BandParameterKind::gain, band)]->store ((float) (tick % 7) - 3.0f);
    }

    BrevantAudioProcessor processor;
    SpectrumAnalyzer analyzer { processor };
};
} // namespace

// One timer tick: two spectra and both curves, with the dynamic bands' reductions moving.
static void BM_SpectrumTick (benchmark::State& state)
{
    SpectrumBench bench ((int) state.range (0));
    int tick = 0;

    for (auto _ : state)
    {
        bench.publishAudio (++tick);
        SpectrumAnalyzerTestAccess::tick (bench.analyzer);
    }
}
BENCHMARK (BM_SpectrumTick)->Arg (16)->Arg (100)->Unit (benchmark::kMillisecond);

// Every band's gain moving between ticks, as under automation of all bands at once.
static void BM_SpectrumTickAllBandsChanged (benchmark::State& state)
{
    SpectrumBench bench ((int) state.range (0));
    int tick = 0;

    for (auto _ : state)
    {
        bench.publishAudio (++tick);
        bench.moveAllGains (tick);
        SpectrumAnalyzerTestAccess::tick (bench.analyzer);
    }
}
BENCHMARK (BM_SpectrumTickAllBandsChanged)->Arg (16)->Arg (100)->Unit (benchmark::kMillisecond);

static void BM_SpectrumPaint (benchmark::State& state)
{
    SpectrumBench bench ((int) state.range (0));
    bench.publishAudio (1);
    SpectrumAnalyzerTestAccess::tick (bench.analyzer);
    juce::Image image (juce::Image::ARGB, SpectrumTesting::designWidth, SpectrumTesting::designHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        bench.analyzer.paint (g);
    }
}
BENCHMARK (BM_SpectrumPaint)->Arg (16)->Arg (100)->Unit (benchmark::kMillisecond);
