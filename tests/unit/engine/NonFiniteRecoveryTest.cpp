/*
 * Checks that the equaliser comes back to finite output after NaN, infinite or huge samples, or
 * after overflowing by its own gain. Each test sets up the bands, prepares the processor, streams
 * blocks through processBlock and judges the output only from a chosen block on. The first sweeps
 * kinds of bad samples over band sets and oversampling choices, the second drives a stack of bells
 * into overflow, and the third compares a poisoned processor with a twin that was given silence.
 */
#include "BandTestHelpers.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
constexpr double recoveryRate = 48000.0;
constexpr int recoveryBlock = 512;

// The two bell sets differ only in the dynamics switch, so a failure in one of them alone points
// to the dynamics. The mix brings in the other filter types, slopes and channel modes.
enum class BandSet
{
    staticBells,
    dynamicBells,
    hundredBandMix
};

void configureBandSet (BrevantAudioProcessor& processor, BandSet set)
{
    // Inside this function the local count hides the engine's constant of the same name.
    const auto numBands = set == BandSet::hundredBandMix ? 100 : 16;

    for (int band = 0; band < numBands; ++band)
    {
        // Evenly spaced in log frequency from 30 Hz to 18 kHz; with 16 bands each one lies about
        // 1.53 times above the last.
        const auto frequency = 30.0f * std::pow (600.0f, (float) band / (float) (numBands - 1));
        const auto gain = band % 2 == 0 ? 3.0f : -3.0f;

        // Band 7, for example, gets type 2, Q 1.1, slope 3 and channel mode 1. Dividing by 5
        // before taking the mode lets every type meet every mode within 25 bands.
        if (set == BandSet::hundredBandMix)
            setupBand (processor, { band, band % 5, frequency, gain, 0.5f + 0.2f * (float) (band % 4), band % 4, (band / 5) % 5 });
        else
            setupBand (processor, { band, bell, frequency, gain, 1.2f });

        // In the mix every third band is dynamic, 34 of the 100.
        const auto dynamic = set == BandSet::dynamicBells || (set == BandSet::hundredBandMix && band % 3 == 0);
        setParameter (processor, dynamicEnabledParamId (band), dynamic ? 1.0f : 0.0f);
        setParameter (processor, thresholdParamId (band), -40.0f);
        setParameter (processor, ratioParamId (band), 4.0f);
    }
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

// A band's reported gain change could stay non-finite while the audio is fine again, so it is
// checked separately.
bool allGainChangesFinite (const BrevantAudioProcessor& processor)
{
    for (int band = 0; band < numBands; ++band)
        if (! std::isfinite (processor.getBandGainReductionDb (band)))
            return false;

    return true;
}

struct BadInput
{
    const char* name;
    float value;
    bool wholeBlock;
};
} // namespace

TEST (NonFiniteRecovery, OutputAndGainChangesTurnFiniteOnceTheInputDoes)
{
    // FLT_MAX and 1e30 are finite themselves, but their squares overflow a float, so testing the
    // input for finiteness would not catch them.
    const BadInput badInputs[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
        { "+Inf", std::numeric_limits<float>::infinity(), false },
        { "-Inf", -std::numeric_limits<float>::infinity(), false },
        { "FLT_MAX", FLT_MAX, false },
        { "1e30", 1.0e30f, false },
        { "NaN block", std::numeric_limits<float>::quiet_NaN(), true },
    };

    // A new processor for each of the 54 combinations keeps one case's damage out of the next.
    // Choices 0, 1 and 3 mean off, 2x and 8x.
    for (const auto set : { BandSet::staticBells, BandSet::dynamicBells, BandSet::hundredBandMix })
        for (const auto oversamplingIndex : { 0, 1, 3 })
            for (const auto& bad : badInputs)
            {
                BrevantAudioProcessor processor;
                configureBandSet (processor, set);
                setParameter (processor, ParamIds::oversampling, (float) oversamplingIndex);
                prepareAsHost (processor, recoveryRate, recoveryBlock);
                juce::MidiBuffer midi;

                for (int block = 0; block < 12; ++block)
                {
                    auto buffer = noiseBuffer (2, recoveryBlock, block, 0.25f);

                    if (block == 4)
                    {
                        // The short cases replace sample 100 alone, the block case samples 0 to
                        // 511, in both channels.
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = bad.wholeBlock ? 0 : 100; i < (bad.wholeBlock ? recoveryBlock : 101); ++i)
                                buffer.setSample (ch, i, bad.value);
                    }

                    processor.processBlock (buffer, midi);

                    // Block 4 is the bad one and block 5 is left for recovery; from block 6 on
                    // nothing non-finite may remain.
                    if (block >= 6)
                    {
                        ASSERT_TRUE (allFinite (buffer)) << bad.name << " set " << (int) set << " oversampling " << oversamplingIndex << " block " << block;
                        ASSERT_TRUE (allGainChangesFinite (processor)) << bad.name << " set " << (int) set << " oversampling " << oversamplingIndex << " block " << block;
                    }
                }
            }
}

// The stack's own gain (960 dB at 1 kHz) does not fit in float, so it overflows for as long as
// its resonances ring loudly enough; once they have died down it must not stay broken.
TEST (NonFiniteRecovery, OverflowingBellStackRecoversWhenTheInputFallsSilent)
{
    for (const auto oversamplingIndex : { 0, 1, 3 })
    {
        BrevantAudioProcessor processor;

        // Forty times 24 dB is a factor of 10^48, while a float ends near 3.4 * 10^38.
        for (int band = 0; band < 40; ++band)
            setupBand (processor, { band, bell, 1000.0f, 24.0f, 18.0f });

        setParameter (processor, ParamIds::oversampling, (float) oversamplingIndex);
        prepareAsHost (processor, recoveryRate, recoveryBlock);
        juce::MidiBuffer midi;
        auto overflowed = false;

        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> buffer (2, recoveryBlock);
            // The start offset keeps the sine continuous from block to block.
            TestSignals::fillSine (buffer, 1000.0, recoveryRate, 0.5f, block * recoveryBlock);
            processor.processBlock (buffer, midi);
            overflowed = overflowed || ! allFinite (buffer);
        }

        // Without an overflow here, the silent part below would prove nothing.
        EXPECT_TRUE (overflowed) << "the stack's gain should exceed float at 1 kHz";

        // The ringing takes a while to fall under what the stack can amplify without
        // overflowing; after that every block stays finite.
        auto lastNonFinite = -1;
        // 288000 samples make 562 whole blocks, so the last bad block has to come before block
        // 281, about three seconds in. If none is bad, lastNonFinite stays at -1 and passes.
        const auto silentBlocks = (int) (6.0 * recoveryRate / recoveryBlock);

        for (int block = 0; block < silentBlocks; ++block)
        {
            juce::AudioBuffer<float> buffer (2, recoveryBlock);
            buffer.clear();
            processor.processBlock (buffer, midi);

            if (! allFinite (buffer))
                lastNonFinite = block;
        }

        EXPECT_LT (lastNonFinite, silentBlocks / 2) << "oversampling " << oversamplingIndex;
    }
}

// After the bad block a band starts again from silence: its output is that of a band that
// never saw the bad samples but had silence instead.
TEST (NonFiniteRecovery, PoisonedBandsContinueAsBandsThatHeardSilence)
{
    // One setup for both processors, so that a single input sample is all that differs between
    // them.
    const auto configure = [] (BrevantAudioProcessor& processor)
    {
        setupBand (processor, { 0, bell, 800.0f, 6.0f, 2.0f });
        setupBand (processor, { 1, highPass, 60.0f, 0.0f, 0.707f, 0 });
        setupBand (processor, { 2, lowPass, 9000.0f, 0.0f, 0.9f, 3 });
        setupBand (processor, { 3, lowShelf, 200.0f, -4.0f, 0.707f, 1, midChannel });
        setupBand (processor, { 4, bell, 3000.0f, 5.0f, 1.0f });
        setParameter (processor, dynamicEnabledParamId (4), 1.0f);
        setParameter (processor, thresholdParamId (4), -30.0f);
    };

    BrevantAudioProcessor poisoned, clean;
    configure (poisoned);
    configure (clean);
    prepareAsHost (poisoned, recoveryRate, recoveryBlock);
    prepareAsHost (clean, recoveryRate, recoveryBlock);
    juce::MidiBuffer midi;

    // Silence until every glide from the first block has ended.
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> a (2, recoveryBlock), b (2, recoveryBlock);
        a.clear();
        b.clear();

        // One NaN in the left channel only. The rest of this block and all of block 7 are silent,
        // which gives the bands time to restart before the noise.
        if (block == 6)
            a.setSample (0, 300, std::numeric_limits<float>::quiet_NaN());

        poisoned.processBlock (a, midi);
        clean.processBlock (b, midi);
    }

    for (int block = 0; block < 4; ++block)
    {
        auto a = noiseBuffer (2, recoveryBlock, 40 + block, 0.3f);
        // Copied before either processor runs, since both work in place.
        auto b = a;
        poisoned.processBlock (a, midi);
        clean.processBlock (b, midi);
        ASSERT_TRUE (identical (a, b)) << "block " << block;
    }
}
