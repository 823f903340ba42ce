/*
 * Checks that processBlock, which runs the whole chain of bands, gives the same bits as calling
 * process on the active, unmuted bands one by one in index order. Two processors get the same
 * settings, the same parameter changes and the same noise; after each block their audio and gain
 * reductions are compared. The test is repeated for each kernel path this machine supports.
 */
#include "BandTestHelpers.h"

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
    // The numbers are band indices from chainBands, not entries. Band 7 is dynamic, so its
    // frequency moves while its detector is at work. Block 9 undoes the type and mode changes of
    // block 6, and the other changes stay.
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
    const auto bands = chainBands();
    BrevantAudioProcessor chain, reference;
    configure (chain, bands);
    configure (reference, bands);
    prepareAsHost (chain, 48000.0, 4096);
    prepareAsHost (reference, 48000.0, 4096);

    juce::Random random (7);
    juce::MidiBuffer midi;
    // Mixes single samples, odd lengths and sizes just around 32, so that vector loops meet
    // leftovers of many lengths. No size may exceed the 4096 both processors were prepared for.
    const int blockSizes[] = { 1, 3, 2, 31, 33, 97, 5, 511, 64, 7, 257, 4, 129, 500, 3, 4096, 2048, 1000, 32, 1, 4095 };

    for (int blockIndex = 0; blockIndex < (int) std::size (blockSizes); ++blockIndex)
    {
        changeParameters (chain, blockIndex);
        changeParameters (reference, blockIndex);

        const auto numSamples = blockSizes[blockIndex];
        juce::AudioBuffer<float> chainBuffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                chainBuffer.setSample (ch, i, random.nextFloat() - 0.5f);

        // Copied before processBlock overwrites the noise in place, so both sides start from the
        // same input.
        juce::AudioBuffer<float> referenceBuffer (chainBuffer);
        chain.processBlock (chainBuffer, midi);

        juce::dsp::AudioBlock<float> referenceBlock (referenceBuffer);

        // The reference never goes through processBlock, so this loop has to repeat its choice of
        // bands: active and not muted.
        for (int band = 0; band < numBands; ++band)
            if (reference.isBandActive (band) && ! reference.isBandMuted (band))
                reference.bands[(size_t) band].process (referenceBlock, reference.getBandParams (band));

        // memcmp compares bits, so it tells 0 from -0, which a float comparison would accept as
        // equal.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (chainBuffer.getReadPointer (ch), referenceBuffer.getReadPointer (ch), sizeof (float) * (size_t) numSamples), 0) << "block " << blockIndex << " channel " << ch;

        for (int band = 0; band < numBands; ++band)
        {
            const auto a = chain.getBandGainReductionDb (band), b = reference.getBandGainReductionDb (band);
            ASSERT_EQ (std::memcmp (&a, &b, sizeof (float)), 0) << "block " << blockIndex << " band " << band;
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
