#include "BandTestHelpers.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
struct ChainBand
{
    BandSetup setup;
    bool dynamic = false;
    bool muted = false;
};

// Bells, shelves and passes of every slope on every channel mode, a few dynamic, one muted;
// most runs of neighbours are plain stereo bands, as a typical session has.
std::vector<ChainBand> chainBands()
{
    std::vector<ChainBand> result;
    const int types[] = { 0, 0, 1, 0, 2, 3, 0, 0, 4, 0, 0, 1, 3, 0, 4, 2, 0, 0, 3, 0, 4, 0 };
    const int slopes[] = { 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 3, 1 };
    const int modes[] = { 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 3, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0 };
    const auto count = (int) std::size (types);

    for (int i = 0; i < count; ++i)
    {
        ChainBand band;
        // Entry i sets band i * 3 + 1, so the 22 entries occupy bands 1, 4, 7 up to 64 with unused
        // bands between them. Entry 4, for example, is band 13 of type 2 at about 133 Hz, with
        // gain -0.5 and Q 1.7.
        band.setup = { i * 3 + 1, types[i], 40.0f * std::pow (1.35f, (float) i), (float) (i % 9) - 4.5f, 0.5f + 0.3f * (float) (i % 5), slopes[i], modes[i] };
        // True for entries 2, 9 and 16, which are bands 7, 28 and 49. Entry 9 is also the muted
        // one, so a band that is both dynamic and muted is covered.
        band.dynamic = i % 7 == 2;
        band.muted = i == 9;
        result.push_back (band);
    }

    return result;
}

void configure (BrevantAudioProcessor& processor, const std::vector<ChainBand>& bands)
{
    for (const auto& band : bands)
    {
        setupBand (processor, band.setup);
        setParameter (processor, dynamicEnabledParamId (band.setup.band), band.dynamic ? 1.0f : 0.0f);
        setParameter (processor, thresholdParamId (band.setup.band), -30.0f);
        setParameter (processor, ratioParamId (band.setup.band), 4.0f);
        setParameter (processor, muteParamId (band.setup.band), band.muted ? 1.0f : 0.0f);
    }
}

// The same changes on both processors between blocks: gains and frequencies that set the
// smoothers going, a bell turned into a pass and back, a stereo band turned into a left one.
void changeParameters (BrevantAudioProcessor& processor, int blockIndex)
{
    switch (blockIndex)
    {
        case 3:
            setParameter (processor, gainParamId (4), 9.0f);
            setParameter (processor, frequencyParamId (7), 3000.0f);
            break;
        case 6:
            setParameter (processor, filterTypeParamId (1), 3.0f);
            setParameter (processor, channelModeParamId (13), 3.0f);
            setParameter (processor, qParamId (19), 4.0f);
            break;
        case 9:
            setParameter (processor, filterTypeParamId (1), 0.0f);
            setParameter (processor, channelModeParamId (13), 0.0f);
            break;
        default:
            break;
    }
}
// Bit for bit, except that any NaN equals any other: which operand a NaN came from decides
// its sign and payload, and that is no part of the result.
bool sameApartFromNaNBits (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0;
}

int firstDifference (const float* a, const float* b, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (! sameApartFromNaNBits (a[i], b[i]))
            return i;

    return -1;
}

void runBandsOneAfterAnother (BrevantAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);

    for (int band = 0; band < numBands; ++band)
        if (processor.isBandActive (band) && ! processor.isBandMuted (band))
            processor.bands[(size_t) band].process (block, processor.getBandParams (band));
}

// The chain's output and gain changes against the same bands run one after another.
::testing::AssertionResult sameAsBandsRunOneAfterAnother (BrevantAudioProcessor& chain, BrevantAudioProcessor& reference, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> chainBuffer (input), referenceBuffer (input);
    juce::MidiBuffer midi;
    chain.processBlock (chainBuffer, midi);
    runBandsOneAfterAnother (reference, referenceBuffer);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto at = firstDifference (chainBuffer.getReadPointer (ch), referenceBuffer.getReadPointer (ch), input.getNumSamples());

        if (at >= 0)
            return ::testing::AssertionFailure() << "channel " << ch << " sample " << at << ": " << chainBuffer.getSample (ch, at) << " against " << referenceBuffer.getSample (ch, at);
    }

    for (int band = 0; band < numBands; ++band)
        if (! sameApartFromNaNBits (chain.getBandGainReductionDb (band), reference.getBandGainReductionDb (band)))
            return ::testing::AssertionFailure() << "gain change of band " << band;

    return ::testing::AssertionSuccess();
}

// A sample replaced before both run the block: position is the fraction of the block.
struct PlantedSample
{
    int blockIndex;
    float position;
    int channel;
    float value;
};

void compareChainWithBandsRunOneAfterAnother (const std::vector<PlantedSample>& plants)
{
    const auto bands = chainBands();
    BrevantAudioProcessor chain, reference;
    configure (chain, bands);
    configure (reference, bands);
    prepareAsHost (chain, 48000.0, 4096);
    prepareAsHost (reference, 48000.0, 4096);

    juce::Random random (7);
    const int blockSizes[] = { 1, 3, 2, 31, 33, 97, 5, 511, 64, 7, 257, 4, 129, 500, 3, 4096, 2048, 1000, 32, 1, 4095 };

    for (int blockIndex = 0; blockIndex < (int) std::size (blockSizes); ++blockIndex)
    {
        changeParameters (chain, blockIndex);
        changeParameters (reference, blockIndex);

        const auto numSamples = blockSizes[blockIndex];
        juce::AudioBuffer<float> input (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                input.setSample (ch, i, random.nextFloat() - 0.5f);

        for (const auto& plant : plants)
            if (plant.blockIndex == blockIndex)
                input.setSample (plant.channel, std::min ((int) (plant.position * (float) numSamples), numSamples - 1), plant.value);

        ASSERT_TRUE (sameAsBandsRunOneAfterAnother (chain, reference, input)) << "block " << blockIndex;
    }
}

int countNonFiniteFrames (const juce::AudioBuffer<float>& buffer)
{
    auto count = 0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (! std::isfinite (buffer.getSample (0, i)) || ! std::isfinite (buffer.getSample (1, i)))
            ++count;

    return count;
}
} // namespace

class BandChainKernelOnPath : public ::testing::TestWithParam<BandKernelPath>
{
protected:
    void SetUp() override
    {
        // Relies on the enum running from the narrowest path to the widest, so that a larger value
        // means more instructions are needed.
        if ((int) GetParam() > (int) getWidestBandKernelPath())
            GTEST_SKIP() << "this processor lacks the instructions of the path";

        setBandKernelPath (GetParam());
    }

    // The path outlasts the test that set it, so the widest is put back for whatever runs next.
    void TearDown() override { setBandKernelPath (getWidestBandKernelPath()); }
};

TEST_P (BandChainKernelOnPath, ChainMatchesBandsRunOneAfterAnother)
{
    compareChainWithBandsRunOneAfterAnother ({});
}

// Bad samples at the edges and inside blocks, in gliding and settled bands of every kind.
TEST_P (BandChainKernelOnPath, ChainMatchesBandsRunOneAfterAnotherOnNonFiniteInput)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    compareChainWithBandsRunOneAfterAnother ({
        { 2, 0.5f, 0, nan },
        { 4, 0.0f, 1, inf },
        { 7, 0.3f, 0, -inf },
        { 7, 0.9f, 1, FLT_MAX },
        { 10, 1.0f, 0, 1.0e20f },
        { 12, 0.5f, 1, 1.0e30f },
        { 13, 1.0f, 0, -nan },
        { 15, 0.02f, 0, nan },
        { 15, 0.02f, 1, nan },
        { 17, 0.6f, 1, inf },
        { 19, 0.0f, 0, nan },
        { 20, 0.5f, 0, nan },
    });
}

// A single bad frame in a block of settled bands spoils each band only up to its next
// coefficient refresh, where it starts again from silence; no block size stretches that.
TEST_P (BandChainKernelOnPath, OneBadFrameSpoilsNoMoreThanTwoRefreshIntervals)
{
    struct BandKind
    {
        const char* name;
        int channelMode;
        bool dynamic;
    };

    const BandKind kinds[] = { { "stereo bells", ChannelMode::stereo, false }, { "mid bells", ChannelMode::mid, false }, { "dynamic stereo bells", ChannelMode::stereo, true } };
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };

    for (const auto& kind : kinds)
        for (const auto blockSize : { 512, 4096 })
            for (const auto bad : badValues)
            {
                BrevantAudioProcessor processor;

                for (int band = 0; band < 16; ++band)
                {
                    setupBand (processor, { band, FilterType::bell, 30.0f * std::pow (600.0f, (float) band / 15.0f), band % 2 == 0 ? 3.0f : -3.0f, 1.2f, 1, kind.channelMode });
                    setParameter (processor, dynamicEnabledParamId (band), kind.dynamic ? 1.0f : 0.0f);
                    setParameter (processor, thresholdParamId (band), -40.0f);
                }

                prepareAsHost (processor, 48000.0, blockSize);
                juce::MidiBuffer midi;

                // Past every glide of the first block.
                for (int block = 0; block * blockSize < 8192; ++block)
                {
                    auto buffer = noiseBuffer (2, blockSize, block, 0.25f);
                    processor.processBlock (buffer, midi);
                }

                auto poisoned = noiseBuffer (2, blockSize, 99, 0.25f);
                poisoned.setSample (0, 100, bad);
                poisoned.setSample (1, 100, bad);
                processor.processBlock (poisoned, midi);
                EXPECT_LE (countNonFiniteFrames (poisoned), 64) << kind.name << ", " << blockSize << "-sample blocks, " << bad;

                auto next = noiseBuffer (2, blockSize, 100, 0.25f);
                processor.processBlock (next, midi);
                EXPECT_EQ (countNonFiniteFrames (next), 0) << kind.name << ", " << blockSize << "-sample blocks, " << bad;
            }
}

// An overflow reaching a dynamic band's detector after its last refresh of a block, and the
// band made static before the next: its detector is left not finite, which the next refresh
// finds and starts the band again from silence, in the kernel as in the band's own code.
TEST_P (BandChainKernelOnPath, DetectorOverflowedBeforeDynamicsAreSwitchedOffIsCleared)
{
    for (const auto overflow : { 1.0e20f, 1.0e30f })
    {
        BrevantAudioProcessor chain, reference;

        for (auto* processor : { &chain, &reference })
        {
            setupBand (*processor, { 0, FilterType::bell, 300.0f, 4.0f, 1.0f });
            setupBand (*processor, { 1, FilterType::bell, 6000.0f, -3.0f, 0.5f });
            setupBand (*processor, { 2, FilterType::bell, 12000.0f, 2.0f, 2.0f });
            setParameter (*processor, dynamicEnabledParamId (1), 1.0f);
            // Above the noise, so the band lowers no gain and its refreshes change nothing.
            setParameter (*processor, thresholdParamId (1), 0.0f);
            prepareAsHost (*processor, 48000.0, 512);
        }

        for (int block = 0; block < 8; ++block)
        {
            if (block == 5)
                for (auto* processor : { &chain, &reference })
                    setParameter (*processor, dynamicEnabledParamId (1), 0.0f);

            auto input = noiseBuffer (2, 512, block, 0.25f);

            if (block == 4)
                for (int ch = 0; ch < 2; ++ch)
                    input.setSample (ch, 511, overflow);

            ASSERT_TRUE (sameAsBandsRunOneAfterAnother (chain, reference, input)) << overflow << ", block " << block;

            if (block == 4)
            {
                ASSERT_FALSE (std::isfinite (reference.bands[1].dynamics.meanSquare)) << "the overflow should have reached the detector";
            }
        }
    }
}

std::string pathName (const ::testing::TestParamInfo<BandKernelPath>& path)
{
    // Indexed by the enum's value, so the names must stay in the order of BandKernelPath.
    const char* names[] = { "Scalar", "Sse2", "Avx" };
    return names[(int) path.param];
}

INSTANTIATE_TEST_SUITE_P (EveryPath, BandChainKernelOnPath, ::testing::Values (BandKernelPath::scalar, BandKernelPath::sse2, BandKernelPath::avx), pathName);
