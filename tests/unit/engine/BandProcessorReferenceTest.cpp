/*
 * Holds BandProcessor to a plain per-sample model and demands the same bits, not close values.
 * Both sides receive copies of the same noise and the same parameters, drawn from seeded
 * generators so that a failure repeats. One test runs a single band through process; the other
 * runs chains of bands through the shared kernel, once for each instruction path the machine
 * offers. States, glides and refresh counters live on between blocks, so both sides must see the
 * same blocks in the same order. The order of the model's float operations is part of the
 * reference, because regrouping them can change the last bit.
 */
#include "BandTestHelpers.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// The band written out plainly: every sample takes its smoothed values, checks the refresh,
// picks its channel mode and runs the detector with the time constants and gain computer
// evaluated on the spot. The band processor's runs between refreshes and its detector's
// cached coefficients must give exactly these samples.
struct PlainBand
{
    double sampleRate = 44100.0;
    BandFilter filterLeft, filterRight;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequency, gain, q;
    float threshold = -24.0f, ratio = 2.0f, attack = 15.0f, release = 150.0f, knee = 6.0f;
    // The reduction is fed back: detect writes it after each sample, and the next coefficient
    // refresh reads it.
    float rmsCoefficient = 0.0f, meanSquare = 0.0f, envelope = 0.0f, gainReductionDb = 0.0f;
    float published = 0.0f;
    int refreshCounter = 0;

    void prepare (double rate)
    {
        sampleRate = std::max (rate, 1.0);
        // A 3 ms time constant: at 48000 Hz that is 144 samples, so the coefficient is
        // exp(-1/144), about 0.993.
        rmsCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.003));
        // The float 0.02f lies just below 0.02, so at 48000 Hz the product is about 959.99998 and
        // the glide takes 959 steps. A double literal could give 960 and shift every glide.
        const auto steps = (int) std::floor (sampleRate * (double) 0.02f);
        // Resetting a smoother jumps it to its target, which is 0 in a new band, so the first
        // block glides up from zero.
        frequency.reset (steps);
        gain.reset (steps);
        q.reset (steps);
        filterLeft.resetState();
        filterRight.resetState();
        meanSquare = envelope = gainReductionDb = published = 0.0f;
        // Starting at the refresh interval makes the very first sample compute coefficients.
        refreshCounter = 32;
    }

    // Smooths the squared input, follows its root with the attack or release time, and turns the
    // envelope into a reduction in decibels, positive when the gain is to go down.
    void detect (float x)
    {
        meanSquare = x * x * (1.0f - rmsCoefficient) + rmsCoefficient * meanSquare;
        const auto rms = std::sqrt (meanSquare);
        // Times are in milliseconds. The floors keep the division below away from zero; an attack
        // of 15 ms at 48000 Hz is 720 samples.
        const auto t = rms > envelope ? std::max (attack, 0.01f) : std::max (release, 1.0f);
        const auto k = std::exp (-1.0f / (t * 0.001f * (float) sampleRate));
        envelope = (1.0f - k) * rms + k * envelope;
        // An envelope of zero skips the logarithm, and very small ones stop at -120 dB.
        const auto level = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -120.0f) : -120.0f;
        const auto over = level - threshold;
        const auto w = std::max (knee, 0.0f);
        // A ratio of 2 removes half of the excess; ratios below 1 act as 1 and remove nothing.
        const auto s = 1.0f - 1.0f / std::max (ratio, 1.0f);
        // The knee joins both straight parts. With ratio 2 and knee 6, a level at the threshold
        // gives 0.5 * 9 / 12 = 0.375 dB, and 3 dB over gives 0.5 * 36 / 12 = 1.5 dB, the same as
        // the straight line. With a knee of 0 the first two cases cover every level.
        gainReductionDb = over <= -w / 2.0f  ? 0.0f
                          : over >= w / 2.0f ? s * over
                                             : s * ((over + w / 2.0f) * (over + w / 2.0f)) / (2.0f * std::max (w, 0.001f));
    }

    // R is null for mono. An inactive band or an empty block returns before the targets are set,
    // so glides, counter and states stand still until the band runs again.
    void process (float* L, float* R, int numSamples, const BandParams& p)
    {
        if (! p.active || numSamples == 0)
            return;

        frequency.setTargetValue (p.frequency);
        q.setTargetValue (p.q);
        gain.setTargetValue (p.gain);
        threshold = p.threshold;
        ratio = p.ratio;
        attack = p.attack;
        release = p.release;
        knee = p.knee;

        for (int n = 0; n < numSamples; ++n)
        {
            // The smoothers advance on every sample although the filter reads them only at a
            // refresh, so a glide lasts the same time whatever the block length.
            const auto fn = frequency.getNextValue();
            const auto qn = q.getNextValue();
            const auto gn = gain.getNextValue();

            // The counter carries over between blocks. A block of 40 samples starting with a
            // refresh has another at sample 32 and leaves 8, so the next comes 24 samples into the
            // following block.
            if (refreshCounter >= 32)
            {
                refreshCounter = 0;
                auto d = p.dynamicEnabled ? gainReductionDb : 0.0f;

                // A range of 0 means no cap; a range of 6 turns a reduction of 9 dB into 6.
                if (p.range > 0.0f && p.range < d)
                    d = p.range;

                published = d;
                filterLeft.update (sampleRate, fn, gn - d, qn, p.filterType, p.filterSlope);

                // In the other modes the right filter keeps its old coefficients. After a change
                // to mode 0 it runs on them until the next refresh, and the band processor has to
                // do the same.
                if (p.channelMode == 0)
                    filterRight.update (sampleRate, fn, gn - d, qn, p.filterType, p.filterSlope);
            }

            ++refreshCounter;

            if (p.soloMode)
            {
                // Mono stands in for the missing right channel, so the mid is the input itself and
                // the side is silence.
                const auto r = R != nullptr ? R[n] : L[n];
                const auto s = p.channelMode == 4 ? r : p.channelMode == 1 ? (L[n] + r) * 0.5f
                                                    : p.channelMode == 2   ? (L[n] - r) * 0.5f
                                                                           : L[n];
                const auto out = filterLeft.processSample (s);
                // The band-pass peak grows with q, so dividing by it evens out the level of the
                // soloed band. The divisor is the smoothed q of this very sample, while the
                // detector below takes the undivided signal.
                const auto w = out.band / std::max (qn, 0.05f);
                L[n] = w;

                if (R != nullptr)
                    R[n] = w;

                if (p.dynamicEnabled)
                    detect (std::abs (out.band));

                continue;
            }

            if (p.channelMode == 0)
            {
                const auto rl = filterLeft.processSample (L[n]);
                // Mono still runs the right filter, on the left input, so its states move on and
                // its band signal reaches the detector.
                const auto rr = filterRight.processSample (R != nullptr ? R[n] : L[n]);
                L[n] = rl.output;

                if (R != nullptr)
                    R[n] = rr.output;

                // One detector serves both channels and follows the louder one, so they always get
                // the same reduction.
                if (p.dynamicEnabled)
                    detect (std::max (std::abs (rr.band), std::abs (rl.band)));
            }
            else if (p.channelMode == 1 || p.channelMode == 2)
            {
                const auto t = R != nullptr ? R[n] : L[n];
                auto mid = (L[n] + t) * 0.5f;
                auto side = (L[n] - t) * 0.5f;
                // A reference, so the filtered value replaces the mid or the side before the two
                // are put back together.
                auto& x = p.channelMode == 1 ? mid : side;
                const auto out = filterLeft.processSample (x);
                x = out.output;
                L[n] = mid + side;

                if (R != nullptr)
                    R[n] = mid - side;

                if (p.dynamicEnabled)
                    detect (std::abs (out.band));
            }
            else if (p.channelMode == 3)
            {
                const auto out = filterLeft.processSample (L[n]);
                L[n] = out.output;

                if (p.dynamicEnabled)
                    detect (std::abs (out.band));
            }
            else if (p.channelMode == 4 && R != nullptr)
            {
                // In mono this mode does nothing at all: no filtering and no detection. A mode
                // outside 0 to 4 passes the sound in the same way.
                const auto out = filterLeft.processSample (R[n]);
                R[n] = out.output;

                if (p.dynamicEnabled)
                    detect (std::abs (out.band));
            }
        }
    }
};
} // namespace

TEST (BandProcessorReference, MatchesThePlainPerSampleBandBitForBit)
{
    for (const auto numChannels : { 2, 1 })
    {
        for (const auto seed : { 1, 2, 3, 4 })
        {
            juce::Random random (seed);
            BandProcessor band;
            PlainBand plain;
            // The last seed covers a high rate, where glides and detector times span eight times
            // as many samples.
            const auto rate = seed == 4 ? 384000.0 : 48000.0;
            band.prepare (rate);
            plain.prepare (rate);
            BandParams params;
            params.active = true;

            for (int block = 0; block < 150; ++block)
            {
                // New settings now and then: glides, type and mode changes, dynamics on and off.
                if (block % 5 == 0)
                {
                    // Spreads the frequency evenly over the octaves from 20 Hz to 20 kHz.
                    params.frequency = 20.0f * std::pow (1000.0f, random.nextFloat());
                    params.gain = random.nextFloat() * 48.0f - 24.0f;
                    params.q = 0.1f + random.nextFloat() * 6.0f;
                    params.filterType = random.nextInt (5);
                    params.filterSlope = random.nextInt (4);
                    // One draw in ten gives 7, which no branch handles; both sides must then leave
                    // the sound alone unless the band is soloed.
                    params.channelMode = random.nextInt (10) == 0 ? 7 : random.nextInt (5);
                    params.dynamicEnabled = random.nextBool();
                    params.threshold = -random.nextFloat() * 60.0f;
                    params.ratio = 1.0f + random.nextFloat() * 19.0f;
                    params.attack = 0.1f + random.nextFloat() * 50.0f;
                    params.release = 5.0f + random.nextFloat() * 500.0f;
                    params.knee = random.nextFloat() * 24.0f;
                    params.range = random.nextBool() ? 0.0f : random.nextFloat() * 12.0f;
                    params.soloMode = random.nextInt (4) == 0;
                }

                // A third of the blocks are shorter than 40 samples, and some are empty, so
                // refreshes fall at all positions within a block.
                const auto length = random.nextInt (3) == 0 ? random.nextInt (40) : random.nextInt (1500);
                // The buffer holds at least one sample even for an empty block; only the view
                // below is cut to the drawn length.
                auto buffer = BandTestHelpers::noiseBuffer (numChannels, std::max (length, 1), seed * 1000 + block, 0.7f);
                auto copy = buffer;
                juce::dsp::AudioBlock<float> audio (buffer);
                auto view = audio.getSubBlock (0, (size_t) length);
                band.process (view, params);
                plain.process (copy.getWritePointer (0), numChannels > 1 ? copy.getWritePointer (1) : nullptr, length, params);

                ASSERT_TRUE (BandTestHelpers::identical (buffer, copy)) << "seed " << seed << " block " << block << " channels " << numChannels;
                // Comparing bytes also tells 0 from -0, which == would not.
                const auto published = band.publishedGainChange.load();
                ASSERT_EQ (std::memcmp (&published, &plain.published, sizeof (float)), 0) << "seed " << seed << " block " << block;
            }
        }
    }
}

namespace
{
// Runs begun bands as the block callback does: neighbours the kernel can take are gathered
// and run there, any other band runs alone after them.
void runChainOfBands (std::vector<BandProcessor>& bands, const std::vector<BandParams>& params, juce::dsp::AudioBlock<float>& block, BandKernelLanes& lanes)
{
    std::vector<BandProcessor*> group;
    std::vector<BandParams> groupParams;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;
    // Runs whatever has been gathered and empties the lists. It can be called with nothing
    // gathered, so the kernel must accept a count of 0.
    const auto runGroup = [&]
    {
        BandProcessor::processKernelGroup (group.data(), groupParams.data(), (int) group.size(), left, right, (int) block.getNumSamples(), lanes);
        group.clear();
        groupParams.clear();
    };

    for (size_t k = 0; k < bands.size(); ++k)
    {
        // A band that does not begin is skipped without closing the group, so its neighbours on
        // both sides can still share a kernel run.
        if (! bands[k].beginBlock (block, params[k]))
            continue;

        if (bands[k].canRunInKernel (params[k], right != nullptr))
        {
            group.push_back (&bands[k]);
            groupParams.push_back (params[k]);
        }
        else
        {
            // The gathered bands come earlier in the chain, and this band filters their output, so
            // they must be finished first.
            runGroup();
            bands[k].processBegun (block, params[k]);
        }
    }

    // The bands after the last one that ran alone are still waiting here.
    runGroup();
}

BandParams randomKernelBand (juce::Random& random)
{
    BandParams params;
    params.active = random.nextInt (12) != 0;
    params.frequency = 20.0f * std::pow (1000.0f, random.nextFloat());
    params.gain = random.nextFloat() * 36.0f - 18.0f;
    params.q = 0.1f + random.nextFloat() * 8.0f;
    // Mostly bells and shelves in stereo, which the kernel takes; now and then a band that it
    // does not, which cuts the chain into groups.
    params.filterType = random.nextInt (10) == 0 ? 3 + random.nextInt (2) : random.nextInt (3);
    params.filterSlope = random.nextInt (4);
    params.channelMode = random.nextInt (10) == 0 ? 1 + random.nextInt (4) : stereoChannels;
    params.dynamicEnabled = random.nextInt (3) == 0;
    params.threshold = -random.nextFloat() * 50.0f;
    params.ratio = 1.0f + random.nextFloat() * 10.0f;
    params.attack = 0.1f + random.nextFloat() * 30.0f;
    params.release = 5.0f + random.nextFloat() * 300.0f;
    params.knee = random.nextFloat() * 12.0f;
    params.range = random.nextBool() ? 0.0f : random.nextFloat() * 9.0f;
    return params;
}

// The scalar path is always tested; the wider ones are added only up to what the processor can
// execute.
std::vector<BandKernelPath> pathsToTest()
{
    std::vector<BandKernelPath> paths { BandKernelPath::scalar };

    if (getWidestBandKernelPath() != BandKernelPath::scalar)
        paths.push_back (BandKernelPath::sse2);

    if (getWidestBandKernelPath() == BandKernelPath::avx)
        paths.push_back (BandKernelPath::avx);

    return paths;
}

// The chosen path outlives the test, and a failing ASSERT returns early, so a destructor puts the
// widest one back.
struct RestoreKernelPath
{
    ~RestoreKernelPath() { setBandKernelPath (getWidestBandKernelPath()); }
};
} // namespace

TEST (BandProcessorReference, KernelChainMatchesThePlainPerSampleBandsBitForBit)
{
    RestoreKernelPath restore;
    auto lanes = std::make_unique<BandKernelLanes>();

    for (const auto path : pathsToTest())
    {
        setBandKernelPath (path);

        for (const auto numBandsInChain : { 1, 2, 3, 4, 5, 9, 16, 37, 100 })
        {
            juce::Random random (numBandsInChain * 31 + (int) path);
            const auto rate = numBandsInChain == 37 ? 384000.0 : 48000.0;
            // Sized once and never grown, because the groups hold pointers to its elements.
            std::vector<BandProcessor> bands ((size_t) numBandsInChain);
            std::vector<PlainBand> plain ((size_t) numBandsInChain);
            std::vector<BandParams> params;

            for (int k = 0; k < numBandsInChain; ++k)
            {
                bands[(size_t) k].prepare (rate);
                plain[(size_t) k].prepare (rate);
                params.push_back (randomKernelBand (random));
            }

            for (int block = 0; block < 40; ++block)
            {
                // Now and then one band changes, so that glides run and end while others keep going.
                if (block % 4 == 3)
                    params[(size_t) random.nextInt (numBandsInChain)] = randomKernelBand (random);

                const auto length = block % 5 == 0 ? 1 + random.nextInt (4096) : 1 + random.nextInt (random.nextBool() ? 70 : 700);
                auto buffer = BandTestHelpers::noiseBuffer (2, length, numBandsInChain * 100 + block, 0.7f);
                auto copy = buffer;
                juce::dsp::AudioBlock<float> audio (buffer);
                runChainOfBands (bands, params, audio, *lanes);

                // Each plain band works through the whole block before the next, so band k hears
                // the finished output of band k - 1, just as in the chain.
                for (int k = 0; k < numBandsInChain; ++k)
                    plain[(size_t) k].process (copy.getWritePointer (0), copy.getWritePointer (1), length, params[(size_t) k]);

                ASSERT_TRUE (BandTestHelpers::identical (buffer, copy)) << "path " << (int) path << " bands " << numBandsInChain << " block " << block;

                for (int k = 0; k < numBandsInChain; ++k)
                {
                    // Inactive bands are compared too: both sides must keep the value from their
                    // last refresh.
                    const auto published = bands[(size_t) k].publishedGainChange.load();
                    ASSERT_EQ (std::memcmp (&published, &plain[(size_t) k].published, sizeof (float)), 0) << "path " << (int) path << " bands " << numBandsInChain << " block " << block << " band " << k;

                    // The detectors, run in the kernel's lanes, follow the plain ones at every sample.
                    const auto& dynamics = bands[(size_t) k].dynamics;
                    // A detector error would reach the sound only at a later refresh, or not at
                    // all for a band below its threshold, so the detector states are compared
                    // directly.
                    ASSERT_EQ (std::memcmp (&dynamics.envelope, &plain[(size_t) k].envelope, sizeof (float)), 0) << "path " << (int) path << " bands " << numBandsInChain << " block " << block << " band " << k;
                    ASSERT_EQ (std::memcmp (&dynamics.meanSquare, &plain[(size_t) k].meanSquare, sizeof (float)), 0) << "path " << (int) path << " bands " << numBandsInChain << " block " << block << " band " << k;
                }
            }
        }
    }
}
