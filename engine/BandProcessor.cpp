/*
 * Filters a block in place through one band, with smoothed frequency, gain and Q and an optional
 * level detector that pulls the gain down. beginBlock takes a pending reset and the new targets;
 * processBegun then picks a loop for the channel mode and solo state. That loop cuts the block
 * into runs of at most 32 samples, and a refresh between runs turns the smoothed values and the
 * detector's reduction into filter coefficients. The samples of a run feed the detector, so a
 * reduction reaches the filter at a later refresh. prepare must come first, since it sets the
 * sample rate and ramp lengths.
 */
#include "BandProcessor.h"

#include "NonFinite.h"

void BandProcessor::prepare (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);
    dynamics.prepare (sampleRate);

    // 0.02f widened to double lies a little below 0.02, which fixes the ramp lengths.
    const auto rampSteps = (int) std::floor (sampleRate * (double) 0.02f);
    // At 48000 Hz the product is just under 960, so the ramps take 959 steps. Resetting a smoother
    // also puts it at its target at once, ending a ramp under way.
    frequencySmoother.reset (rampSteps);
    gainSmoother.reset (rampSteps);
    qSmoother.reset (rampSteps);

    // The full reset below covers a request still pending, so the next block need not repeat it.
    resetRequested.store (false);
    reset();
}

void BandProcessor::reset() noexcept
{
    restartFromSilence();
    publishedGainChange.store (0.0f);
    // A full counter makes the next processed sample refresh the coefficients before it is
    // filtered.
    refreshCounter = refreshInterval;
}

bool BandProcessor::hasFiniteState() const noexcept
{
    const float states[] = { filterLeft.stages[0].ic1eq, filterLeft.stages[0].ic2eq, filterLeft.stages[1].ic1eq, filterLeft.stages[1].ic2eq, filterLeft.onePoleState, filterRight.stages[0].ic1eq, filterRight.stages[0].ic2eq, filterRight.stages[1].ic1eq, filterRight.stages[1].ic2eq, filterRight.onePoleState, dynamics.meanSquare, dynamics.envelope };
    return ! anyNonFinite (states, std::size (states));
}

void BandProcessor::restartFromSilence() noexcept
{
    filterLeft.resetState();
    filterRight.resetState();
    dynamics.reset();
}

// Must run before the samples of a run, with the smoothed values of the run's first sample. The
// state check precedes the detector reading, so a broken envelope cannot reach the coefficients.
void BandProcessor::refreshCoefficients (float frequency, float gain, float q, const BandParams& params) noexcept
{
    refreshCounter = 0;

    // A state that overflowed or took in a NaN would stay so for good; the band starts again
    // from silence, as a fresh band would, and its gain change reads 0 again.
    if (! hasFiniteState())
        restartFromSilence();

    auto reduction = params.dynamicEnabled ? dynamics.getGainReductionDb() : 0.0f;

    // The reduction is a positive number of dB, and a range above 0 caps it. With gain 3,
    // reduction 9 and range 6, the filter gets 3 - 6 = -3 dB; with range 0 it gets -6 dB.
    if (params.range > 0.0f && params.range < reduction)
        reduction = params.range;

    // Relaxed order is enough, as the value stands alone and no other data is handed over with it.
    publishedGainChange.store (reduction, std::memory_order_relaxed);

    CoefficientInputs inputs;
    inputs.sampleRate = sampleRate;
    inputs.frequency = frequency;
    inputs.gain = gain - reduction;
    inputs.q = q;
    inputs.type = params.filterType;
    inputs.slope = params.filterSlope;
    updateFilter (filterLeft, lastLeftInputs, inputs);

    // The other modes run filterLeft alone. lastRightInputs keeps describing what filterRight was
    // last given, so the comparison still holds when stereo returns.
    if (params.channelMode == ChannelMode::stereo)
        updateFilter (filterRight, lastRightInputs, inputs);
}

void BandProcessor::updateFilter (BandFilter& filter, CoefficientInputs& last, const CoefficientInputs& inputs) noexcept
{
    if (inputs == last)
        return;

    filter.update (inputs.sampleRate, inputs.frequency, inputs.gain, inputs.q, inputs.type, inputs.slope);
    last = inputs;
}

// One run of samples between coefficient refreshes, with the channel mode and solo listening
// fixed for the whole run. firstQ is the first sample's smoothed Q, already taken.
template <int mode, bool solo>
void BandProcessor::processRun (float* left, float* right, int start, int length, float firstQ, bool dynamic) noexcept
{
    // Read once for the run: targets change in beginBlock, so a smoother at rest here stays at
    // rest to the end of the run.
    const auto smoothing = frequencySmoother.isSmoothing() || qSmoother.isSmoothing() || gainSmoother.isSmoothing();
    auto q = firstQ;

    for (int n = start; n < start + length; ++n)
    {
        // processSamples has already advanced the smoothers for the first sample; doing so here
        // too would shorten the ramps.
        if (n > start && smoothing)
        {
            // A smoother that has arrived only returns its target, so it may be left alone.
            if (frequencySmoother.isSmoothing())
                frequencySmoother.getNextValue();

            q = qSmoother.getNextValue();

            if (gainSmoother.isSmoothing())
                gainSmoother.getNextValue();
        }

        if constexpr (solo)
        {
            const auto l = left[n];
            const auto r = right != nullptr ? right[n] : l;
            float s;

            if constexpr (mode == ChannelMode::right)
                s = r;
            else if constexpr (mode == ChannelMode::mid)
                s = (l + r) * 0.5f;
            else if constexpr (mode == ChannelMode::side)
                s = (l - r) * 0.5f;
            else
                s = l;

            const auto result = filterLeft.processSample (s);
            // The floor of 0.05 keeps a tiny or zero Q from blowing up the result: the band signal
            // is raised at most 20 times.
            const auto w = result.band / std::max (q, 0.05f);
            left[n] = w;

            if (right != nullptr)
                right[n] = w;

            // The detector gets the band signal before the division by Q, as it does without solo.
            if (dynamic)
                dynamics.processSample (std::abs (result.band));
        }
        else if constexpr (mode == ChannelMode::stereo)
        {
            const auto rl = filterLeft.processSample (left[n]);
            // With one channel the right filter reads left[n] too, so this must come before the
            // left result is written back.
            const auto rr = filterRight.processSample (right != nullptr ? right[n] : left[n]);
            left[n] = rl.output;

            if (right != nullptr)
                right[n] = rr.output;

            // The louder channel drives the one detector, so both sides get the same reduction.
            if (dynamic)
                dynamics.processSample (std::max (std::abs (rr.band), std::abs (rl.band)));
        }
        else if constexpr (mode == ChannelMode::mid || mode == ChannelMode::side)
        {
            const auto t = right != nullptr ? right[n] : left[n];
            auto mid = (left[n] + t) * 0.5f;
            auto side = (left[n] - t) * 0.5f;
            // A reference, so the result replaces the chosen part and the other passes through.
            // Left 0.8 and right 0.2 give mid 0.5 and side 0.3, which add back to 0.8 and subtract
            // to 0.2.
            auto& filtered = mode == ChannelMode::mid ? mid : side;
            const auto result = filterLeft.processSample (filtered);
            filtered = result.output;
            left[n] = mid + side;

            if (right != nullptr)
                right[n] = mid - side;

            if (dynamic)
                dynamics.processSample (std::abs (result.band));
        }
        else if constexpr (mode == ChannelMode::left)
        {
            const auto result = filterLeft.processSample (left[n]);
            left[n] = result.output;

            if (dynamic)
                dynamics.processSample (std::abs (result.band));
        }
        else if constexpr (mode == ChannelMode::right)
        {
            // Needs a right channel; processBegun does not choose this path without one.
            const auto result = filterLeft.processSample (right[n]);
            right[n] = result.output;

            if (dynamic)
                dynamics.processSample (std::abs (result.band));
        }
    }
}

template <int mode, bool solo>
void BandProcessor::processSamples (float* left, float* right, int numSamples, const BandParams& params) noexcept
{
    for (int n = 0; n < numSamples;)
    {
        const auto f = frequencySmoother.getNextValue();
        const auto q = qSmoother.getNextValue();
        const auto g = gainSmoother.getNextValue();

        if (refreshCounter >= refreshInterval)
            refreshCoefficients (f, g, q, params);

        // The counter carries over between blocks. After a reset, 100 samples run as 32, 32, 32
        // and 4, and the next block starts with a run of up to 28. A refresh zeroes a full
        // counter, so the length is at least 1.
        const auto length = std::min (numSamples - n, refreshInterval - refreshCounter);
        processRun<mode, solo> (left, right, n, length, q, params.dynamicEnabled);
        refreshCounter += length;
        n += length;
    }
}

void BandProcessor::process (juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept
{
    if (beginBlock (block, params))
        processBegun (block, params);
}

bool BandProcessor::beginBlock (const juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept
{
    // Comes before the active test, so a switched-off band also takes its reset. The exchange
    // reads and clears the flag in one step, so a request raised meanwhile is kept for the next
    // block.
    if (resetRequested.exchange (false))
        reset();

    if (! params.active || block.getNumSamples() == 0 || block.getNumChannels() == 0)
        return false;

    frequencySmoother.setTargetValue (params.frequency);
    qSmoother.setTargetValue (params.q);
    gainSmoother.setTargetValue (params.gain);
    dynamics.setParameters (params.threshold, params.ratio, params.attack, params.release, params.knee);
    return true;
}

// Call only after beginBlock returned true for this block, since channel 0 is taken without a
// check.
void BandProcessor::processBegun (juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    auto* left = block.getChannelPointer (0);
    auto* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;

    if (params.soloMode)
    {
        switch (params.channelMode)
        {
            case ChannelMode::right:
                processSamples<ChannelMode::right, true> (left, right, numSamples, params);
                break;
            case ChannelMode::mid:
                processSamples<ChannelMode::mid, true> (left, right, numSamples, params);
                break;
            case ChannelMode::side:
                processSamples<ChannelMode::side, true> (left, right, numSamples, params);
                break;
            default:
                processSamples<ChannelMode::left, true> (left, right, numSamples, params);
                break;
        }

        return;
    }

    switch (params.channelMode)
    {
        case ChannelMode::stereo:
            processSamples<ChannelMode::stereo, false> (left, right, numSamples, params);
            break;
        case ChannelMode::mid:
            processSamples<ChannelMode::mid, false> (left, right, numSamples, params);
            break;
        case ChannelMode::side:
            processSamples<ChannelMode::side, false> (left, right, numSamples, params);
            break;
        case ChannelMode::left:
            processSamples<ChannelMode::left, false> (left, right, numSamples, params);
            break;
        case ChannelMode::right:
            // Without a right channel, mode -1 matches no branch of the sample loop, so the
            // samples pass unchanged.
            if (right != nullptr)
                processSamples<ChannelMode::right, false> (left, right, numSamples, params);
            else
                processSamples<-1, false> (left, right, numSamples, params);
            break;
        // Other modes leave the samples alone but still move the smoothers and refreshes.
        default:
            processSamples<-1, false> (left, right, numSamples, params);
            break;
    }
}
