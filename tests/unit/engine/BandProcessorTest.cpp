/*
 * Exercises the band filters in two ways: through a whole prepared processor, and on a bare
 * BandProcessor fed a hand-filled BandParams. The processor tests set bands up by parameter,
 * process in blocks of 512 samples and compare the result with a copy of the input kept
 * beforehand, because processing overwrites the buffer. Gains are measured on sine components over
 * the second half of a run, once glides and detectors have settled, while paths that must leave
 * audio alone are compared bit for bit. The bare-band tests read smoothers, filter states, the
 * envelope and the published reduction directly. The snapshot test at the end processes no audio
 * and checks only how raw parameter values become BandParams.
 */
#include "BandTestHelpers.h"

#include <gtest/gtest.h>

using namespace BandTestHelpers;
using TestSignals::setParameter;

namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;

// GoogleTest builds a new fixture for each test, so the processor member starts fresh there but
// not between the cases of a loop. Tests that loop over cases therefore create a local processor
// per case, so that no filter state, envelope or parameter carries over.
class BandProcessorChainTest : public ::testing::Test
{
protected:
    void SetUp() override { prepareAsHost (processor, rate, hostBlock); }

    void run (juce::AudioBuffer<float>& buffer) { TestSignals::processInBlocks (processor, buffer, hostBlock); }

    // Gain in dB of the component at a frequency from one signal to another, over the last half.
    static double gainDbAt (const float* in, const float* out, int numSamples, double frequency)
    {
        // Skipping the first half keeps the start-up transient out of the figure. With a buffer of
        // 48000 samples the measurement covers samples 24000 to 47999. The input must contain the
        // measured frequency, because its amplitude is the divisor.
        const auto start = numSamples / 2;
        return TestSignals::toDb (amplitudeAt (out, start, numSamples - start, frequency, rate) / amplitudeAt (in, start, numSamples - start, frequency, rate));
    }

    BrevantAudioProcessor processor;
};

juce::AudioBuffer<float> sineBuffer (int numChannels, int numSamples, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    TestSignals::fillSine (buffer, frequency, rate, amplitude);
    return buffer;
}
} // namespace

// The expected values come from solving a loop, since lowering the band's gain also lowers the
// signal its detector sees. The input is -14 dB RMS and A adds half the band gain in dB, so with a
// reduction d the level over the threshold is -14 + (5 - d)/2 + 24 = 12.5 - d/2. Ratio 2 gives d =
// 0.5 (12.5 - d/2), hence d = 5 at 10 dB over.
TEST_F (BandProcessorChainTest, DynamicBandLowersItsGainByTheComputedReduction)
{
    // A bell of +5 dB at Q 1 whose band signal (Q x A times the input at its centre) settles
    // 10 dB over a threshold of -24 dB when the reduction is 5 dB at ratio 2.
    struct Case
    {
        const char* name;
        bool dynamic;
        float ratio;
        float range;
        float expectedReduction;
    };

    // A range of 0 means no cap: the first case still reaches 5 dB. Range 3 cuts that to 3, and
    // range 8 has no effect because 5 is already below it. Ratio 20 solves to 11.875 / 1.475,
    // about 8.05 dB, which leaves the signal about 8.5 dB over. The solved levels all lie beyond
    // the 6 dB knee, so the straight-line formula holds.
    const Case cases[] = {
        { "ratio 2", true, 2.0f, 0.0f, 5.0f },
        { "ratio 2, range 3", true, 2.0f, 3.0f, 3.0f },
        { "ratio 2, range 8 above the reduction", true, 2.0f, 8.0f, 5.0f },
        { "ratio 1", true, 1.0f, 0.0f, 0.0f },
        { "ratio 20", true, 20.0f, 0.0f, 11.875f / 1.475f }, // d = 0.95 (12.5 - d/2)
        { "static", false, 2.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor p;
        prepareAsHost (p, rate, hostBlock);
        setupBand (p, { 0, bell, 1000.0f, 5.0f, 1.0f });
        setParameter (p, dynamicEnabledParamId (0), c.dynamic ? 1.0f : 0.0f);
        setParameter (p, thresholdParamId (0), -24.0f);
        setParameter (p, ratioParamId (0), c.ratio);
        setParameter (p, kneeParamId (0), 6.0f);
        setParameter (p, rangeParamId (0), c.range);

        const auto numSamples = (int) rate * 2;
        // The square root of 2 turns an RMS level into a sine's peak: -14 dB RMS is 0.1995, so the
        // peak is about 0.282.
        auto input = sineBuffer (2, numSamples, 1000.0, std::sqrt (2.0f) * std::pow (10.0f, -14.0f / 20.0f));
        auto output = input;
        TestSignals::processInBlocks (p, output, hostBlock);

        // The published figure and the audible result are checked separately, so a meter that
        // disagrees with the sound fails. With range 3 the meter must read 3 dB and the output
        // must gain 5 - 3 = 2 dB at 1 kHz.
        EXPECT_NEAR (p.getBandGainReductionDb (0), c.expectedReduction, 0.1) << c.name;
        EXPECT_NEAR (gainDbAt (input.getReadPointer (0), output.getReadPointer (0), numSamples, 1000.0), 5.0 - c.expectedReduction, 0.1)
            << c.name;
    }
}

// Unlike the 0.1 dB tolerance above, this asks for exact equality: once the cap applies, the
// published value must be the range itself and not something close to it. The input has to push
// the uncapped reduction past 3 dB for that to happen. Threshold, ratio and knee stay at the
// processor's defaults here.
TEST_F (BandProcessorChainTest, RangeCapIsPublishedExactly)
{
    setupBand (processor, { 0, bell, 1000.0f, 5.0f, 1.0f });
    setParameter (processor, dynamicEnabledParamId (0), 1.0f);
    setParameter (processor, rangeParamId (0), 3.0f);
    auto buffer = sineBuffer (2, (int) rate, 1000.0, 0.3f);
    run (buffer);
    EXPECT_EQ (processor.getBandGainReductionDb (0), 3.0f);
}

// Runs the same +12 dB bell in the five channel modes and checks both halves of the contract: the
// addressed signal gains 12 dB at the centre, and the other one of its pair comes through
// unchanged.
TEST_F (BandProcessorChainTest, ChannelModesTouchOnlyTheirSignal)
{
    enum class Touched
    {
        both,
        leftOnly,
        rightOnly,
        midOnly,
        sideOnly
    };

    struct Case
    {
        int mode;
        Touched touched;
    };

    const auto numSamples = (int) rate;
    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
    // Both channels carry 1 kHz, at different levels and 1 radian apart, so the tone is present in
    // left, right, mid and side alike and a boost can be measured in whichever signal a mode
    // addresses. The 5 kHz and 300 Hz tones make the channels differ further away from the bell's
    // centre.
    addSine (left, 1000.0, rate, 0.2f);
    addSine (left, 5000.0, rate, 0.1f);
    addSine (right, 1000.0, rate, 0.1f, 1.0);
    addSine (right, 300.0, rate, 0.15f);

    for (const auto c : { Case { stereoChannels, Touched::both }, Case { leftChannel, Touched::leftOnly }, Case { rightChannel, Touched::rightOnly }, Case { midChannel, Touched::midOnly }, Case { sideChannel, Touched::sideOnly } })
    {
        BrevantAudioProcessor p;
        prepareAsHost (p, rate, hostBlock);
        setupBand (p, { 0, bell, 1000.0f, 12.0f, 2.0f, 1, c.mode });

        juce::AudioBuffer<float> input (2, numSamples);
        input.copyFrom (0, 0, left.data(), numSamples);
        input.copyFrom (1, 0, right.data(), numSamples);
        auto output = input;
        TestSignals::processInBlocks (p, output, hostBlock);

        std::vector<float> midIn, sideIn, midOut, sideOut;

        // Mid is half the sum and side half the difference, so left is mid + side and right is mid
        // - side. Input and output use the same scaling, which therefore cancels in the gain
        // measurement.
        for (int i = 0; i < numSamples; ++i)
        {
            midIn.push_back ((input.getSample (0, i) + input.getSample (1, i)) * 0.5f);
            sideIn.push_back ((input.getSample (0, i) - input.getSample (1, i)) * 0.5f);
            midOut.push_back ((output.getSample (0, i) + output.getSample (1, i)) * 0.5f);
            sideOut.push_back ((output.getSample (0, i) - output.getSample (1, i)) * 0.5f);
        }

        const auto boosted = [&] (const float* in, const float* out)
        { return gainDbAt (in, out, numSamples, 1000.0); };
        // Mid and side modes change both left and right, and the untouched part is recomputed here
        // from rounded floats, so it can only be compared within 1e-6. The vectors must be equally
        // long, as the loop is bounded by the first one.
        const auto sameSignal = [&] (const std::vector<float>& a, const std::vector<float>& b)
        {
            for (size_t i = 0; i < a.size(); ++i)
                if (std::abs (a[i] - b[i]) > 1.0e-6f)
                    return false;

            return true;
        };
        // In left or right mode the other channel needs no conversion, so its samples must keep
        // their exact bits.
        const auto bitIdentical = [&] (int channel)
        { return std::memcmp (input.getReadPointer (channel), output.getReadPointer (channel), sizeof (float) * (size_t) numSamples) == 0; };

        switch (c.touched)
        {
            case Touched::both:
                EXPECT_NEAR (boosted (input.getReadPointer (0), output.getReadPointer (0)), 12.0, 0.05);
                EXPECT_NEAR (boosted (input.getReadPointer (1), output.getReadPointer (1)), 12.0, 0.05);
                break;
            case Touched::leftOnly:
                EXPECT_NEAR (boosted (input.getReadPointer (0), output.getReadPointer (0)), 12.0, 0.05);
                EXPECT_TRUE (bitIdentical (1));
                break;
            case Touched::rightOnly:
                EXPECT_NEAR (boosted (input.getReadPointer (1), output.getReadPointer (1)), 12.0, 0.05);
                EXPECT_TRUE (bitIdentical (0));
                break;
            case Touched::midOnly:
                EXPECT_NEAR (boosted (midIn.data(), midOut.data()), 12.0, 0.05);
                EXPECT_TRUE (sameSignal (sideIn, sideOut));
                break;
            case Touched::sideOnly:
                EXPECT_NEAR (boosted (sideIn.data(), sideOut.data()), 12.0, 0.05);
                EXPECT_TRUE (sameSignal (midIn, midOut));
                break;
        }
    }
}

// On a single channel, stereo, mid and left modes must filter the signal, while side and right
// have nothing to work on and must leave it bit-identical. Dynamics are on with a threshold of -60
// dB, far below the 0.2 sine, so a band that runs is bound to show a reduction.
TEST (BandProcessorMono, ChannelModesOnAMonoBlock)
{
    struct Case
    {
        int mode;
        bool filtered;
    };

    const auto numSamples = (int) rate;

    for (const auto c : { Case { stereoChannels, true }, Case { midChannel, true }, Case { leftChannel, true }, Case { sideChannel, false }, Case { rightChannel, false } })
    {
        BrevantAudioProcessor p;
        useMonoLayout (p);
        // JUCE keeps the old layout when a requested one is refused, and the helper drops the
        // returned result. This stops the test before it would judge mono behaviour on a stereo
        // processor. The layout is set before preparing so that preparation sees the final channel
        // count.
        ASSERT_EQ (p.getTotalNumInputChannels(), 1);
        prepareAsHost (p, rate, hostBlock);
        setupBand (p, { 0, bell, 1000.0f, 12.0f, 2.0f, 1, c.mode });
        setParameter (p, dynamicEnabledParamId (0), 1.0f);
        setParameter (p, thresholdParamId (0), -60.0f);

        auto input = sineBuffer (1, numSamples, 1000.0, 0.2f);
        auto output = input;
        TestSignals::processInBlocks (p, output, hostBlock);

        if (c.filtered)
        {
            EXPECT_FALSE (identical (input, output)) << "mode " << c.mode;
            EXPECT_GT (p.getBandGainReductionDb (0), 1.0f) << "mode " << c.mode;
        }
        else
        {
            EXPECT_TRUE (identical (input, output)) << "mode " << c.mode;
        }

        // For the right mode the detector must not have moved either: both the envelope and the
        // published reduction are still exactly zero. The side mode is held only to unchanged
        // audio.
        if (c.mode == rightChannel)
        {
            EXPECT_EQ (p.bands[0].dynamics.envelope, 0.0f);
            EXPECT_EQ (p.getBandGainReductionDb (0), 0.0f);
        }
    }
}

// The soloed band sits between two other active bands in index order, so neighbours on both sides
// must drop out. The 5 kHz tone measures the level of the band signal, and the 1 kHz tone shows
// whether band 0 still contributes.
TEST_F (BandProcessorChainTest, SoloedBandPlaysItsBandSignalAlone)
{
    struct Case
    {
        const char* name;
        BandSetup soloed;
        double probe;
        double expectedDb;
        double maxDbAt1k; // band 0 alone would lift 1 kHz by 12 dB
    };

    // A for a bell is half its gain in dB, so +6 dB is heard as +3 dB at the centre. The high pass
    // is about unity at 5 kHz, far above its 100 Hz corner, so dividing by Q 0.707 gives about
    // 3.01 dB. It passes 1 kHz at nearly the same level, which is why its limit there is 3.1 dB
    // while the bells at 5 kHz must stay below -6 dB.
    const Case cases[] = {
        { "bell 0 dB: unity at its centre", { 1, bell, 5000.0f, 0.0f, 2.0f }, 5000.0, 0.0, -6.0 },
        { "bell +6 dB: A at its centre", { 1, bell, 5000.0f, 6.0f, 2.0f }, 5000.0, 3.0, -6.0 },
        { "high pass: output over Q", { 1, highPass, 100.0f, 0.0f, 0.707f }, 5000.0, 20.0 * std::log10 (1.0 / 0.707), 3.1 },
    };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor p;
        prepareAsHost (p, rate, hostBlock);
        setupBand (p, { 0, bell, 1000.0f, 12.0f, 1.0f });
        setupBand (p, c.soloed);
        setupBand (p, { 2, lowShelf, 200.0f, 6.0f, 0.707f });
        p.setBandSolo (1, true);

        const auto numSamples = (int) rate;
        auto input = sineBuffer (2, numSamples, 1000.0, 0.1f);
        juce::AudioBuffer<float> high (2, numSamples);
        // Keeping the 5 kHz tone in its own buffer gives a clean reference for the probe. The 1
        // kHz tone mixed into the input does not disturb the result, because the measured span
        // holds whole periods of both.
        TestSignals::fillSine (high, 5000.0, rate, 0.1f);

        for (int ch = 0; ch < 2; ++ch)
            input.addFrom (ch, 0, high, ch, 0, numSamples);

        auto output = input;
        TestSignals::processInBlocks (p, output, hostBlock);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (gainDbAt (high.getReadPointer (ch), output.getReadPointer (ch), numSamples, c.probe), c.expectedDb, 0.05) << c.name;

        EXPECT_LT (gainDbAt (input.getReadPointer (0), output.getReadPointer (0), numSamples, 1000.0), c.maxDbAt1k) << c.name;
    }
}

// A solo whose band is muted or removed still keeps the other bands out. The sound itself does not
// stop: the input passes unfiltered, with only the output gain applied.
TEST_F (BandProcessorChainTest, SoloOnABandThatCannotRunSilencesEveryBand)
{
    struct Case
    {
        const char* name;
        bool muteSoloed;
        bool removeSoloed;
    };

    for (const auto c : { Case { "soloed band muted", true, false }, Case { "soloed band removed", false, true } })
    {
        BrevantAudioProcessor p;
        prepareAsHost (p, rate, hostBlock);
        setupBand (p, { 0, bell, 1000.0f, 12.0f, 1.0f });
        setupBand (p, { 1, highPass, 2000.0f, 0.0f, 0.707f, 3 });
        p.setBandSolo (1, true);

        if (c.muteSoloed)
            setParameter (p, muteParamId (1), 1.0f);

        if (c.removeSoloed)
        {
            ASSERT_TRUE (p.removeBand (1));
        }

        // Muting or removing the band must leave its solo flag set, otherwise band 0 would simply
        // run again and the case would test something else.
        ASSERT_TRUE (p.isBandSoloed (1)) << c.name;
        setParameter (p, ParamIds::output, -6.0f);

        auto input = noiseBuffer (2, 8192, 5);
        auto output = input;
        TestSignals::processInBlocks (p, output, hostBlock);

        auto expected = input;
        // The gain is read back from the parameter instead of using -6 directly, so the bit
        // comparison uses the very value the processor holds, including any rounding on the way
        // in. Equality from the first sample also requires the output gain to act without a ramp
        // here.
        expected.applyGain (juce::Decibels::decibelsToGain (p.apvts.getRawParameterValue (ParamIds::output)->load()));
        EXPECT_TRUE (identical (output, expected)) << c.name;
    }
}

// Two processors share the same history; one then gets an extra stretch of audio while its band is
// paused, and the other never sees it. If pausing freezes filters, detector and smoothers, both
// must give bit-identical output for the final buffer.
TEST (BandProcessorFreeze, BandThatDoesNotRunKeepsItsStateFrozen)
{
    // A band left out for a while must carry on exactly as if the skipped blocks never came.
    enum class Pause
    {
        muted,
        inactive,
        soloedAway
    };

    const auto configure = [] (BrevantAudioProcessor& p)
    {
        prepareAsHost (p, rate, hostBlock);
        setupBand (p, { 0, bell, 2000.0f, 4.0f, 1.5f });
        setParameter (p, dynamicEnabledParamId (0), 1.0f);
        setParameter (p, thresholdParamId (0), -40.0f);
    };

    const auto first = noiseBuffer (2, 5000, 1);
    const auto skipped = noiseBuffer (2, 3000, 2);
    const auto last = noiseBuffer (2, 6000, 3);

    for (const auto pause : { Pause::muted, Pause::inactive, Pause::soloedAway })
    {
        BrevantAudioProcessor paused, reference;
        configure (paused);
        configure (reference);

        for (auto* p : { &paused, &reference })
        {
            auto a = first;
            TestSignals::processInBlocks (*p, a, hostBlock);
            // A new gain target leaves a glide running into the pause.
            setParameter (*p, gainParamId (0), -9.0f);
            // A ramp at 48 kHz takes 959 steps, as the smoothing test below shows, so 100 samples
            // leave the gain glide unfinished. The 3000 skipped samples would be enough to
            // complete it, so a smoother that kept running during the pause would show up as a
            // difference.
            auto b = noiseBuffer (2, 100, 9);
            TestSignals::processInBlocks (*p, b, hostBlock);
        }

        switch (pause)
        {
            case Pause::muted:
                setParameter (paused, muteParamId (0), 1.0f);
                break;
            case Pause::inactive:
                setParameter (paused, activeParamId (0), 0.0f);
                break;
            case Pause::soloedAway:
                setupBand (paused, { 1, bell, 500.0f, 3.0f, 1.0f });
                paused.setBandSolo (1, true);
                break;
        }

        auto s = skipped;
        TestSignals::processInBlocks (paused, s, hostBlock);

        // With band 0 muted or inactive nothing filters, so the skipped audio must pass untouched.
        // In the solo case band 1 is playing, and this check does not apply.
        if (pause != Pause::soloedAway)
        {
            EXPECT_TRUE (identical (s, skipped));
        }

        switch (pause)
        {
            case Pause::muted:
                setParameter (paused, muteParamId (0), 0.0f);
                break;
            case Pause::inactive:
                setParameter (paused, activeParamId (0), 1.0f);
                break;
            case Pause::soloedAway:
                paused.setBandSolo (1, false);
                // Band 1 existed only to hold the solo. It must be switched off again, or it would
                // filter the final buffer in one processor and not in the reference.
                setParameter (paused, activeParamId (1), 0.0f);
                break;
        }

        auto outPaused = last, outReference = last;
        TestSignals::processInBlocks (paused, outPaused, hostBlock);
        TestSignals::processInBlocks (reference, outReference, hostBlock);
        EXPECT_TRUE (identical (outPaused, outReference)) << "pause " << (int) pause;
    }
}

// Each ramp is one step shorter than 20 ms of samples: 48000 x 0.02 = 960, so 959. Blocks of a
// single sample advance the smoothers one step per call, which allows the exact end of the glide
// to be located.
TEST (BandProcessorSmoothing, RampLengthsAndTheFirstGlide)
{
    struct Case
    {
        double rate;
        int rampSteps;
    };

    for (const auto c : { Case { 44100.0, 881 }, Case { 48000.0, 959 }, Case { 96000.0, 1919 } })
    {
        BandProcessor band;
        band.prepare (c.rate);
        BandParams params;
        params.active = true;
        params.frequency = 1000.0f;
        params.gain = 6.0f;
        params.q = 1.0f;

        float sample = 0.0f;
        // The block only refers to this one sample through the pointer array, so both must outlive
        // it. The sample is silent, as only the smoothers matter.
        float* channels[] = { &sample };
        juce::dsp::AudioBlock<float> block (channels, 1, 1);

        // Stops one step early: 958 calls at 48 kHz must still be gliding, and the next call must
        // land exactly on the targets for frequency, gain and Q.
        for (int n = 0; n < c.rampSteps - 1; ++n)
            band.process (block, params);

        EXPECT_TRUE (band.frequencySmoother.isSmoothing()) << c.rate;
        EXPECT_LT (band.frequencySmoother.getCurrentValue(), 1000.0f) << c.rate;
        band.process (block, params);
        EXPECT_FALSE (band.frequencySmoother.isSmoothing()) << c.rate;
        EXPECT_EQ (band.frequencySmoother.getCurrentValue(), 1000.0f);
        EXPECT_EQ (band.gainSmoother.getCurrentValue(), 6.0f);
        EXPECT_EQ (band.qSmoother.getCurrentValue(), 1.0f);

        // After a later prepare the smoothers sit on their last targets: no glide.
        band.prepare (c.rate);
        band.process (block, params);
        EXPECT_FALSE (band.frequencySmoother.isSmoothing());
        EXPECT_EQ (band.frequencySmoother.getCurrentValue(), 1000.0f);
    }
}

// Switching dynamics off must publish a reduction of zero at once, yet leave the envelope as it
// was, so that switching them back on resumes from the old level.
TEST (BandProcessorDynamics, StaticBandPublishesZeroAndKeepsItsDetector)
{
    BandProcessor band;
    band.prepare (48000.0);
    BandParams params;
    params.active = true;
    params.dynamicEnabled = true;
    params.threshold = -50.0f;

    juce::AudioBuffer<float> buffer (2, 4800);
    TestSignals::fillSine (buffer, 1000.0, 48000.0, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    band.process (block, params);
    ASSERT_GT (band.publishedGainChange.load(), 1.0f);

    params.dynamicEnabled = false;
    const auto envelope = band.dynamics.envelope;
    // Processing overwrote the buffer, so the sine is written again. The block refers to the
    // buffer's memory and sees the new samples without being rebuilt.
    TestSignals::fillSine (buffer, 1000.0, 48000.0, 0.5f);
    band.process (block, params);
    EXPECT_EQ (band.publishedGainChange.load(), 0.0f);
    EXPECT_EQ (band.dynamics.envelope, envelope);

    params.dynamicEnabled = true;
    // One sample is enough to publish more than 1 dB only because the envelope was kept.
    auto one = block.getSubBlock (0, 1);
    band.process (one, params);
    EXPECT_GT (band.publishedGainChange.load(), 1.0f);
}

// A reset is requested through an atomic flag, and the next process call carries it out before
// touching audio, then lowers the flag.
TEST (BandProcessorReset, RequestedResetClearsRunningStateBeforeTheNextBlock)
{
    BandProcessor band;
    band.prepare (48000.0);
    BandParams params;
    params.active = true;
    params.dynamicEnabled = true;
    params.gain = 6.0f;

    juce::AudioBuffer<float> buffer (2, 2000);
    TestSignals::fillSine (buffer, 1000.0, 48000.0, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    band.process (block, params);
    // Proves that there is filter state to clear; without it the zero checks below could pass for
    // a band that never ran.
    ASSERT_NE (band.filterLeft.stages[0].ic1eq, 0.0f);

    band.resetRequested.store (true);
    buffer.clear();
    auto one = block.getSubBlock (0, 1);
    band.process (one, params);
    EXPECT_FALSE (band.resetRequested.load());
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f); // silence through cleared states stays silent
    EXPECT_EQ (band.filterLeft.stages[0].ic1eq, 0.0f);
    EXPECT_EQ (band.filterRight.stages[0].ic2eq, 0.0f);
    EXPECT_EQ (band.dynamics.envelope, 0.0f);
    // The counter starts over with the reset and has advanced by one for this one-sample block.
    EXPECT_EQ (band.refreshCounter, 1);
}

TEST_F (BandProcessorChainTest, BandParamsSnapshot)
{
    // Indices that name no band must give an inactive set of defaults instead of reading outside
    // the parameter table.
    for (const auto band : { -1, 100, 1000 })
    {
        const auto params = processor.getBandParams (band);
        EXPECT_FALSE (params.active);
        EXPECT_EQ (params.frequency, 1000.0f);
        EXPECT_EQ (params.q, 0.707f);
        EXPECT_EQ (params.filterSlope, 1);
        EXPECT_EQ (params.threshold, -24.0f);
        EXPECT_EQ (params.release, 150.0f);
        EXPECT_EQ (params.knee, 6.0f);
        EXPECT_EQ (params.range, 0.0f);
    }

    // Writes straight into the raw value of band 7, past the parameter's own range and step
    // handling, so that fractional values such as 2.4 reach the snapshot code.
    const auto store = [this] (BandParameterKind kind, float value)
    { processor.rawParameterValues[(size_t) rawIndex (kind, 7)]->store (value); };

    store (BandParameterKind::active, 0.5f);
    store (BandParameterKind::dynamicEnabled, 0.4999f);
    store (BandParameterKind::filterType, 2.4f);
    store (BandParameterKind::filterSlope, 2.6f);
    store (BandParameterKind::channelMode, 4.0f);
    store (BandParameterKind::frequency, 1234.5f);
    store (BandParameterKind::gain, -3.25f);
    store (BandParameterKind::attack, 0.1f);
    store (BandParameterKind::range, 7.0f);
    store (BandParameterKind::solo, 1.0f);

    // Switches count as on from 0.5 upwards, so 0.5 is true and 0.4999 false. Whole-number
    // settings round to the nearest instead of truncating: 2.4 becomes 2 and 2.6 becomes 3.
    const auto params = processor.getBandParams (7);
    EXPECT_TRUE (params.active);
    EXPECT_FALSE (params.dynamicEnabled);
    EXPECT_EQ (params.filterType, 2);
    EXPECT_EQ (params.filterSlope, 3);
    EXPECT_EQ (params.channelMode, 4);
    EXPECT_EQ (params.frequency, 1234.5f);
    EXPECT_EQ (params.gain, -3.25f);
    EXPECT_EQ (params.attack, 0.1f);
    EXPECT_EQ (params.range, 7.0f);
    // The stored solo value of 1 must not show up here; the solo tests set the state through
    // setBandSolo instead.
    EXPECT_FALSE (params.soloMode);
}
