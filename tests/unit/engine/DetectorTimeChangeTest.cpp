#include "BandTestHelpers.h"

#include <gtest/gtest.h>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 480;            // 15 refreshes, so every block ends at the same point of the count
constexpr double toneFrequency = 12000.0; // a quarter of the rate: the mean square barely ripples

enum class Change
{
    attack,
    release
};

struct Case
{
    const char* name;
    int channelMode;
    Change change;
};

// The coefficient of a detector time constant in ms, as the detector forms it.
float timeConstantCoefficient (float timeMs)
{
    return std::exp (-1.0f / (timeMs * 0.001f * (float) rate));
}

// Runs blocks of a tone (or silence) and returns the band's envelope after each one.
std::vector<float> envelopesAfterBlocks (BrevantAudioProcessor& processor, int numBlocks, float amplitude, int& samplesSoFar)
{
    std::vector<float> envelopes;
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, hostBlock);
        TestSignals::fillSine (buffer, toneFrequency, rate, amplitude, samplesSoFar);
        processor.processBlock (buffer, midi);
        samplesSoFar += hostBlock;
        envelopes.push_back (processor.bands[0].dynamics.envelope);
    }

    return envelopes;
}
} // namespace

// A detector whose attack or release alone changes between blocks follows the new time
// constant from the next block on, whether the band runs in the band kernel (a settled plain
// stereo bell) or on its own (a mid bell). Ratio 1 leaves the band's gain alone, so the band
// signal the detector follows is that of the input, and the envelope closes on its target
// geometrically: over n samples the distance shrinks by k^n, which three equally spaced
// envelopes show without knowing the target.
TEST (DetectorTimeChange, EnvelopeFollowsANewAttackOrReleaseAloneOnEitherPath)
{
    constexpr float fastAttack = 2.0f, slowAttack = 200.0f, slowRelease = 1000.0f;
    constexpr float newAttack = 50.0f, newRelease = 40.0f;

    const Case cases[] = {
        { "kernel, release", ChannelMode::stereo, Change::release },
        { "kernel, attack", ChannelMode::stereo, Change::attack },
        { "one by one, release", ChannelMode::mid, Change::release },
        { "one by one, attack", ChannelMode::mid, Change::attack },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrevantAudioProcessor processor;
        prepareAsHost (processor, rate, hostBlock);
        setupBand (processor, { 0, FilterType::bell, (float) toneFrequency, 0.0f, 0.707f, 1, c.channelMode });
        setParameter (processor, dynamicEnabledParamId (0), 1.0f);
        setParameter (processor, ratioParamId (0), 1.0f);

        // Both times set at first; the one under test then drops from a slow to a faster time
        // on its own. The release case settles on the tone with a fast attack.
        const auto releaseCase = c.change == Change::release;
        setParameter (processor, attackParamId (0), releaseCase ? fastAttack : slowAttack);
        setParameter (processor, releaseParamId (0), slowRelease);

        // The release case hears the tone and then silence; the attack case the reverse.
        int samples = 0;
        envelopesAfterBlocks (processor, 20, releaseCase ? 0.5f : 0.0f, samples);
        const auto before = processor.getBandParams (0);
        ASSERT_EQ (processor.bands[0].canRunInKernel (before, true), c.channelMode == ChannelMode::stereo);

        setParameter (processor, releaseCase ? releaseParamId (0) : attackParamId (0), releaseCase ? newRelease : newAttack);
        const auto after = processor.getBandParams (0);
        ASSERT_EQ (releaseCase ? after.attack : after.release, releaseCase ? before.attack : before.release);
        const auto newTime = releaseCase ? after.release : after.attack;

        const auto envelopes = envelopesAfterBlocks (processor, 13, releaseCase ? 0.0f : 0.5f, samples);

        // From 40 ms (the tone's mean square has settled, or the tone's own level has died
        // away), three envelopes 40 ms apart.
        const auto e1 = (double) envelopes[3], e2 = (double) envelopes[7], e3 = (double) envelopes[11];
        ASSERT_GT (e1, 0.0);
        const auto measured = (e3 - e2) / (e2 - e1);
        const auto expected = std::pow ((double) timeConstantCoefficient (newTime), 4.0 * hostBlock);
        EXPECT_NEAR (measured, expected, expected * 0.01) << "envelopes " << e1 << ", " << e2 << ", " << e3;
    }
}
