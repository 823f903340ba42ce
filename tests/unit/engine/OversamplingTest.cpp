/*
 * Checks what the oversampling choice does to latency, band rates, sound and bypass. The choice is
 * an exponent: indexes 0 to 3 multiply the rate by 1, 2, 4 and 8. Expected latencies come from a
 * separately built JUCE oversampler, and a listener collects what the host is told. The sound
 * tests compare the level of a sine before and after the processor, while the bypass test compares
 * noise with itself.
 */
#include "AllocationCounter.h"
#include "BandTestHelpers.h"

#include <gtest/gtest.h>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        // Reads the latency at the moment of the call, so a report sent before the new value is in
        // place would record the old one.
        if (details.latencyChanged)
            reported.push_back (processor->getLatencySamples());
    }

    std::vector<int> reported;
};

// The filter type and both flags have to match those of the engine, or the numbers differ. The
// cast drops any fraction of a sample.
int expectedLatency (int factorIndex, int channels = 2)
{
    if (factorIndex == 0)
        return 0;

    juce::dsp::Oversampling<float> reference ((size_t) channels, (size_t) factorIndex, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    return (int) reference.getLatencyInSamples();
}

void processSilence (BrevantAudioProcessor& processor, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (OversamplingLatency, EveryChoiceChangeIsReportedOnceAlsoWhileBypassed)
{
    for (const auto bypassed : { false, true })
    {
        BrevantAudioProcessor processor;
        LatencyListener listener;
        processor.addListener (&listener);
        prepareAsHost (processor, 48000.0, 512);
        setParameter (processor, ParamIds::bypass, bypassed ? 1.0f : 0.0f);
        processSilence (processor);
        // Preparing with choice 0 leaves the latency at 0, so there is nothing to report.
        EXPECT_TRUE (listener.reported.empty());

        // Goes up, down, up by two steps and back to off, so each entry is a real change.
        for (const auto index : { 1, 2, 1, 3, 0 })
        {
            setParameter (processor, ParamIds::oversampling, (float) index);
            // Cleared after the parameter is set, so the one report has to come from the
            // processing. The second block shows that it is not repeated.
            listener.reported.clear();
            processSilence (processor);
            processSilence (processor);

            ASSERT_EQ (listener.reported.size(), 1u) << "index " << index << " bypassed " << bypassed;
            EXPECT_EQ (listener.reported.front(), expectedLatency (index));
            EXPECT_EQ (processor.getLatencySamples(), expectedLatency (index));
            // Band 42 was never switched on, yet it has to follow the new rate as well: 384000 Hz
            // at index 3.
            EXPECT_EQ (processor.bands[42].sampleRate, 48000.0 * (1 << index));
        }

        processor.removeListener (&listener);
    }
}

TEST (OversamplingLatency, PrepareReportsTheLatencyOfTheCurrentChoice)
{
    BrevantAudioProcessor processor;
    LatencyListener listener;
    processor.addListener (&listener);
    // Chosen before the first prepare, so that prepare itself has to report the latency.
    setParameter (processor, ParamIds::oversampling, 2.0f);
    prepareAsHost (processor, 44100.0, 256);
    ASSERT_EQ (listener.reported.size(), 1u);
    EXPECT_EQ (listener.reported.front(), expectedLatency (2));

    // Preparing again with the same choice changes nothing the host must hear about.
    prepareAsHost (processor, 44100.0, 256);
    EXPECT_EQ (listener.reported.size(), 1u);
    processor.removeListener (&listener);
}

TEST (OversamplingBands, BandsArePreparedAtTheMultipliedRate)
{
    struct Case
    {
        double hostRate;
        int factorIndex;
    };

    for (const auto c : { Case { 44100.0, 0 }, Case { 44100.0, 1 }, Case { 48000.0, 2 }, Case { 96000.0, 3 } })
    {
        BrevantAudioProcessor processor;
        setParameter (processor, ParamIds::oversampling, (float) c.factorIndex);
        prepareAsHost (processor, c.hostRate, 512);

        // Covers inactive bands too. The last case gives 96000 * 8 = 768000 Hz.
        for (const auto& band : processor.bands)
            ASSERT_EQ (band.sampleRate, c.hostRate * (1 << c.factorIndex));

        EXPECT_EQ (processor.oversampler.getFactor(), 1 << c.factorIndex);
    }
}

TEST (OversamplingHolder, UpsampledBlockSizesAndChannels)
{
    for (int index = 0; index <= 3; ++index)
    {
        Oversampler holder;
        holder.setFactorIndex (index);
        // Zero channels are asked for here, and the holder is expected to work with one.
        holder.prepare (512, 0);
        EXPECT_EQ (holder.numChannels, 1);
        EXPECT_EQ (holder.isActive(), index > 0);
        EXPECT_EQ (holder.getLatencySamples(), expectedLatency (index, 1));

        juce::AudioBuffer<float> buffer (1, 512);
        buffer.clear();
        juce::dsp::AudioBlock<float> block (buffer);
        const auto up = holder.processSamplesUp (block);
        // Shifting by the index gives 512, 1024, 2048 and 4096 samples.
        EXPECT_EQ (up.getNumSamples(), (size_t) (512 << index));

        if (index == 0)
        {
            // Without oversampling the block points at the caller's own memory, so bands working
            // on it write straight into the buffer.
            EXPECT_EQ (up.getChannelPointer (0), buffer.getReadPointer (0));
        }

        holder.processSamplesDown (block);
    }
}

TEST (OversamplingSound, BellKeepsItsResponseAtEveryFactor)
{
    constexpr double rate = 48000.0;

    for (int index = 0; index <= 3; ++index)
    {
        BrevantAudioProcessor processor;
        setParameter (processor, ParamIds::oversampling, (float) index);
        prepareAsHost (processor, rate, 512);
        setupBand (processor, { 0, bell, 1000.0f, 12.0f, 1.0f });

        const auto numSamples = 48000;
        juce::AudioBuffer<float> input (2, numSamples);
        TestSignals::fillSine (input, 1000.0, rate, 0.1f);
        auto output = input;
        TestSignals::processInBlocks (processor, output, 512);

        // Only the second half is measured, after the band's start and the filters' ringing have
        // settled. The sine of 0.1 comes out near 0.4, as 12 dB is a factor of about 3.98.
        const auto start = numSamples / 2;
        const auto gain = amplitudeAt (output.getReadPointer (1), start, numSamples - start, 1000.0, rate) / amplitudeAt (input.getReadPointer (1), start, numSamples - start, 1000.0, rate);
        EXPECT_NEAR (TestSignals::toDb (gain), 12.0, 0.05) << "factor index " << index;
    }
}

TEST (OversamplingBypass, BypassDoesNotDelayTheAudio)
{
    BrevantAudioProcessor processor;
    setParameter (processor, ParamIds::oversampling, 3.0f);
    setParameter (processor, ParamIds::bypass, 1.0f);
    // The output level and the bell would both change the signal, so identical audio shows that
    // bypass skips them along with the oversampling delay.
    setParameter (processor, ParamIds::output, -12.0f);
    prepareAsHost (processor, 48000.0, 512);
    setupBand (processor, { 0, bell, 1000.0f, 12.0f, 1.0f });

    const auto input = noiseBuffer (2, 2048, 4);
    auto output = input;
    TestSignals::processInBlocks (processor, output, 512);
    EXPECT_TRUE (identical (input, output));
    // The latency is still reported while the bypassed audio passes without delay.
    EXPECT_GT (processor.getLatencySamples(), 0);
}

TEST (OversamplingNarrowBuffer, OneChannelBuffersOnAStereoBusKeepTheirGainAtEveryFactor)
{
    // A host may send fewer channels than the bus declares; a stale second channel of the
    // oversampling object must never be read as the right channel.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numSamples = 60 * blockSize;

    // Returns NaN for a failed run, because an ASSERT cannot be used in a lambda that returns a
    // value; the callers assert on the result. The expected peak is around 0.4, so a sample above
    // 1 counts as failed.
    const auto gainAt1kHz = [&] (int factorIndex)
    {
        BrevantAudioProcessor processor;
        setParameter (processor, ParamIds::oversampling, (float) factorIndex);
        prepareAsHost (processor, rate, blockSize);
        // A mid band combines left and right, so whatever was taken for the right channel would
        // end up in the result.
        setupBand (processor, { 0, bell, 1000.0f, 12.0f, 1.0f, 1, midChannel });

        juce::AudioBuffer<float> input (1, numSamples);
        TestSignals::fillSine (input, 1000.0, rate, 0.1f);
        auto output = input;
        {
            // The inner scope leaves the buffers created above out of the count.
            ScopedAllocationCount allocations;
            TestSignals::processInBlocks (processor, output, blockSize);
            EXPECT_EQ (allocations.getCount(), 0u) << "factor index " << factorIndex;
        }

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (output.getSample (0, i)) || std::abs (output.getSample (0, i)) > 1.0f)
                return std::numeric_limits<double>::quiet_NaN();

        const auto start = numSamples / 2;
        return TestSignals::toDb (amplitudeAt (output.getReadPointer (0), start, numSamples - start, 1000.0, rate) / amplitudeAt (input.getReadPointer (0), start, numSamples - start, 1000.0, rate));
    };

    const auto withoutOversampling = gainAt1kHz (0);
    ASSERT_TRUE (std::isfinite (withoutOversampling));

    for (int index = 1; index <= 3; ++index)
    {
        const auto gain = gainAt1kHz (index);
        ASSERT_TRUE (std::isfinite (gain)) << "factor index " << index << ": output not finite or above full scale";
        // Compared with the run without oversampling, not with 12 dB, so the test does not depend
        // on how a mid band treats a single channel.
        EXPECT_NEAR (gain, withoutOversampling, 0.1) << "factor index " << index;
    }
}
