#include "BandKernel.h"
#include "BandProcessor.h"
#include "NonFinite.h"

namespace
{
void loadCoefficients (BandKernelLanes& lanes, int lane, const SvfStage& stage) noexcept
{
    lanes.a1[lane] = stage.a1;
    lanes.a2[lane] = stage.a2;
    lanes.a3[lane] = stage.a3;
    lanes.m0[lane] = stage.m0;
    lanes.m1[lane] = stage.m1;
    lanes.m2[lane] = stage.m2;
}

void loadState (BandKernelLanes& lanes, int lane, const SvfStage& stage) noexcept
{
    lanes.ic1eq[lane] = stage.ic1eq;
    lanes.ic2eq[lane] = stage.ic2eq;
}

void storeState (const BandKernelLanes& lanes, int lane, SvfStage& stage) noexcept
{
    stage.ic1eq = lanes.ic1eq[lane];
    stage.ic2eq = lanes.ic2eq[lane];
}

void loadDetector (BandKernelLanes& lanes, int lane, const BandDynamics& dynamics) noexcept
{
    lanes.meanSquare[lane] = dynamics.meanSquare;
    lanes.envelope[lane] = dynamics.envelope;
    lanes.rmsCoefficient[lane] = dynamics.rmsCoefficient;
    lanes.rmsInputWeight[lane] = 1.0f - dynamics.rmsCoefficient;
    lanes.attackCoefficient[lane] = dynamics.getAttackCoefficient();
    lanes.attackInputWeight[lane] = 1.0f - dynamics.getAttackCoefficient();
    lanes.releaseCoefficient[lane] = dynamics.getReleaseCoefficient();
    lanes.releaseInputWeight[lane] = 1.0f - dynamics.getReleaseCoefficient();
}

// Lanes past the last band compute on zeros, and no step counts them as working.
void clearPadding (BandKernelLanes& lanes, int firstLane) noexcept
{
    // Up to the end of the widest register the last band shares; no step reads further.
    const auto endLane = (firstLane + BandKernelLanes::widestRegister - 1) / BandKernelLanes::widestRegister * BandKernelLanes::widestRegister;

    for (int lane = firstLane; lane < endLane; ++lane)
    {
        lanes.a1[lane] = lanes.a2[lane] = lanes.a3[lane] = 0.0f;
        lanes.m0[lane] = lanes.m1[lane] = lanes.m2[lane] = 0.0f;
        lanes.ic1eq[lane] = lanes.ic2eq[lane] = lanes.output[lane] = 0.0f;
        lanes.laneBand[lane] = 1.0e9f;
        lanes.meanSquare[lane] = lanes.envelope[lane] = 0.0f;
        lanes.rmsCoefficient[lane] = lanes.rmsInputWeight[lane] = 0.0f;
        lanes.attackCoefficient[lane] = lanes.attackInputWeight[lane] = 0.0f;
        lanes.releaseCoefficient[lane] = lanes.releaseInputWeight[lane] = 0.0f;
    }
}
} // namespace

bool BandProcessor::canRunInKernel (const BandParams& params, bool hasRight) const noexcept
{
    // A 12 dB/oct pass is one stage too; only its detector would listen to the output rather
    // than the band-pass signal, so it joins the kernel when it is not dynamic.
    const auto isPass = params.filterType == FilterType::highPass || params.filterType == FilterType::lowPass;
    const auto singleStageType = params.filterType == FilterType::bell || params.filterType == FilterType::lowShelf || params.filterType == FilterType::highShelf || (isPass && params.filterSlope == 1 && ! params.dynamicEnabled);
    const auto singleStage = [&params] (const BandFilter& f)
    { return f.numSvfStages == 1 && ! f.useOnePole && (! f.bandIsOutput || ! params.dynamicEnabled); };

    // A refresh with this block's type keeps the shape the kernel computes.
    return hasRight && ! params.soloMode && params.channelMode == ChannelMode::stereo && singleStageType && singleStage (filterLeft) && singleStage (filterRight) && ! frequencySmoother.isSmoothing() && ! qSmoother.isSmoothing() && ! gainSmoother.isSmoothing();
}

// A refresh of a band that is not dynamic and whose coefficient inputs have not changed only
// restarts the count and publishes 0; the kernel need not stop for it.
bool BandProcessor::refreshChangesNothing (const BandParams& params) const noexcept
{
    if (params.dynamicEnabled)
        return false;

    CoefficientInputs inputs;
    inputs.sampleRate = sampleRate;
    inputs.frequency = frequencySmoother.getTargetValue();
    inputs.gain = gainSmoother.getTargetValue() - 0.0f; // as the refresh forms it, with no reduction
    inputs.q = qSmoother.getTargetValue();
    inputs.type = params.filterType;
    inputs.slope = params.filterSlope;
    return inputs == lastLeftInputs && inputs == lastRightInputs;
}

void BandProcessor::refreshInKernel (BandKernelLanes& lanes, int band, const BandParams& params, bool detectorFed) noexcept
{
    const auto left = 2 * band, right = left + 1;
    storeState (lanes, left, filterLeft.stages[0]);
    storeState (lanes, right, filterRight.stages[0]);

    if (detectorFed)
        dynamics.takeDetectorState (lanes.meanSquare[left], lanes.envelope[left]);

    // Smoothers at their targets return them unchanged, so the refresh may take them.
    refreshCoefficients (frequencySmoother.getTargetValue(), gainSmoother.getTargetValue(), qSmoother.getTargetValue(), params);
    loadCoefficients (lanes, left, filterLeft.stages[0]);
    loadCoefficients (lanes, right, filterRight.stages[0]);
    loadState (lanes, left, filterLeft.stages[0]);
    loadState (lanes, right, filterRight.stages[0]);

    if (params.dynamicEnabled)
    {
        loadDetector (lanes, left, dynamics);
        loadDetector (lanes, right, dynamics);
    }
}

namespace
{
// Lanes up to the end of the widest register the last of numLanes shares.
size_t paddedLanes (int numLanes) noexcept
{
    return (size_t) ((numLanes + BandKernelLanes::widestRegister - 1) / BandKernelLanes::widestRegister * BandKernelLanes::widestRegister);
}

// The input samples that steps [firstStep, endStep) of a pass of numBands bands read and then
// overwrite with outputs (the output of sample n leaves the last band in step n + numBands - 1).
int overwrittenInputs (const BandKernelSamples& samples, int numBands, int firstStep, int endStep) noexcept
{
    return std::max (std::min (endStep - numBands + 1, samples.numSamples) - firstStep, 0);
}

// Calls copy (live, saved, bytes) for each part of the pass that a stretch start holds: the
// lanes' states and outputs, the detectors when there are any, and the inputs the stretch
// overwrites.
template <typename Copy>
void forEachStretchStartPart (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep, Copy&& copy) noexcept
{
    auto& saved = lanes.stretchStart;
    const auto laneBytes = paddedLanes (2 * lanes.numBands) * sizeof (float);
    copy (lanes.ic1eq, saved.ic1eq, laneBytes);
    copy (lanes.ic2eq, saved.ic2eq, laneBytes);
    copy (lanes.output, saved.output, laneBytes);

    if (lanes.detectFirstLane < lanes.detectEndLane)
    {
        copy (lanes.meanSquare, saved.meanSquare, laneBytes);
        copy (lanes.envelope, saved.envelope, laneBytes);
    }

    if (const auto inputs = overwrittenInputs (samples, lanes.numBands, firstStep, endStep); inputs > 0)
    {
        copy (samples.left + firstStep, saved.left, (size_t) inputs * sizeof (float));
        copy (samples.right + firstStep, saved.right, (size_t) inputs * sizeof (float));
    }
}

void saveStretchStart (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    forEachStretchStartPart (lanes, samples, firstStep, endStep, [] (const float* live, float* saved, size_t bytes)
                             { std::memcpy (saved, live, bytes); });
}

void restoreStretchStart (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    forEachStretchStartPart (lanes, samples, firstStep, endStep, [] (float* live, const float* saved, size_t bytes)
                             { std::memcpy (live, saved, bytes); });
}

bool anyLaneNonFinite (const BandKernelLanes& lanes) noexcept
{
    const auto numLanes = paddedLanes (2 * lanes.numBands);
    return anyNonFinite (lanes.ic1eq, numLanes) || anyNonFinite (lanes.ic2eq, numLanes);
}

bool bandLanesFinite (const BandKernelLanes& lanes, int band) noexcept
{
    const auto left = 2 * band, right = left + 1;
    return (nonFiniteBit (lanes.ic1eq[left]) | nonFiniteBit (lanes.ic1eq[right]) | nonFiniteBit (lanes.ic2eq[left]) | nonFiniteBit (lanes.ic2eq[right])) == 0;
}

// The first sample of a band's refreshes, every refreshInterval from firstRefresh, that the
// band takes after step (band k takes sample n in step n + k).
int firstRefreshAfter (int firstRefresh, int band, int step) noexcept
{
    if (firstRefresh + band > step)
        return firstRefresh;

    return firstRefresh + ((step - band - firstRefresh) / BandProcessor::refreshInterval + 1) * BandProcessor::refreshInterval;
}

static_assert (BandProcessor::refreshInterval == 32, "a set of steps modulo the interval is one 32-bit word");

// The steps, modulo refreshInterval, in which bands that the pass does not stop for refresh.
std::uint32_t unstoppedRefreshSteps (const int* firstRefresh, const bool* stops, int count, int numSamples) noexcept
{
    std::uint32_t steps = 0;

    for (int k = 0; k < count; ++k)
        if (! stops[k] && firstRefresh[k] < numSamples)
            steps |= 1u << ((firstRefresh[k] + k) % BandProcessor::refreshInterval);

    return steps;
}

// Whether any step in [firstStep, endStep) is in a set of steps modulo refreshInterval.
bool anyStepIn (std::uint32_t steps, int firstStep, int endStep) noexcept
{
    const auto length = endStep - firstStep;

    if (length <= 0)
        return false;

    if (length >= BandProcessor::refreshInterval)
        return steps != 0;

    const auto shift = (unsigned) (firstStep % BandProcessor::refreshInterval);
    const auto rotated = shift == 0 ? steps : (steps >> shift) | (steps << (32u - shift));
    return (rotated & ((1u << length) - 1u)) != 0;
}
} // namespace

void BandProcessor::processKernelGroup (BandProcessor* const* bands, const BandParams* params, int count, float* left, float* right, int numSamples, BandKernelLanes& lanes) noexcept
{
    jassert (count <= BandKernelLanes::maxBands);

    if (count <= 0)
        return;

    // Per band: the samples of its first and next refresh, the sample up to which its detector
    // state has been taken back from the lanes, and whether the pass stops for its refreshes.
    int firstRefresh[BandKernelLanes::maxBands];
    int nextRefresh[BandKernelLanes::maxBands];
    int detectorTakenAt[BandKernelLanes::maxBands];
    bool stops[BandKernelLanes::maxBands];
    int stoppingBands[BandKernelLanes::maxBands];
    int numStopping = 0;

    lanes.numBands = count;
    lanes.detectFirstLane = BandKernelLanes::laneCount;
    lanes.detectEndLane = 0;
    clearPadding (lanes, 2 * count);

    for (int k = 0; k < count; ++k)
    {
        auto& band = *bands[k];
        loadCoefficients (lanes, 2 * k, band.filterLeft.stages[0]);
        loadCoefficients (lanes, 2 * k + 1, band.filterRight.stages[0]);
        loadState (lanes, 2 * k, band.filterLeft.stages[0]);
        loadState (lanes, 2 * k + 1, band.filterRight.stages[0]);
        lanes.laneBand[2 * k] = lanes.laneBand[2 * k + 1] = (float) k;

        firstRefresh[k] = nextRefresh[k] = std::max (refreshInterval - band.refreshCounter, 0);
        detectorTakenAt[k] = 0;
        // A state that is not finite, a detector left so by a band no longer dynamic among
        // them, is for the band's next refresh to find.
        stops[k] = ! band.refreshChangesNothing (params[k]) || ! band.hasFiniteState();

        if (stops[k])
            stoppingBands[numStopping++] = k;

        // The detectors of bands that are not dynamic run on in their lanes too but are
        // never read back: their state stays frozen, as the band's own would.
        loadDetector (lanes, 2 * k, band.dynamics);
        loadDetector (lanes, 2 * k + 1, band.dynamics);

        if (params[k].dynamicEnabled)
        {
            lanes.detectFirstLane = std::min (lanes.detectFirstLane, 2 * k);
            lanes.detectEndLane = std::max (lanes.detectEndLane, 2 * k + 2);
        }
    }

    const BandKernelSamples samples { left, right, numSamples };
    const auto numSteps = numSamples + count - 1;

    // The pass looks at the states of the bands it does not stop for after each stretch in
    // which one of them refreshes. A state stays not finite from the step that made it so
    // until its band starts again, so a band whose state is finite then was so at each of its
    // refreshes before. One whose state is not may already have been so at a refresh inside
    // the stretch: the stretch runs again from how it began, and the pass stops for the band's
    // refreshes from then on, where the band's own rule decides.
    auto unstoppedRefreshes = unstoppedRefreshSteps (firstRefresh, stops, count, numSamples);

    // Band k refreshes before its sample n, which it takes in step n + k.
    for (int step = 0; step < numSteps;)
    {
        auto stop = numSteps;

        for (int i = 0; i < numStopping; ++i)
        {
            const auto k = stoppingBands[i];

            if (nextRefresh[k] < numSamples)
                stop = std::min (stop, nextRefresh[k] + k);
        }

        const auto saved = anyStepIn (unstoppedRefreshes, step + 1, stop);

        if (saved)
        {
            stop = std::min (stop, step + BandKernelLanes::longestSavedStretch);
            saveStretchStart (lanes, samples, step, stop);
        }

        runBandKernelSteps (lanes, samples, step, stop);

        if (anyStepIn (unstoppedRefreshes, step + 1, stop + 1) && anyLaneNonFinite (lanes))
        {
            auto runAgain = false;

            for (int k = 0; k < count; ++k)
            {
                if (stops[k] || bandLanesFinite (lanes, k))
                    continue;

                stops[k] = true;
                stoppingBands[numStopping++] = k;
                nextRefresh[k] = firstRefreshAfter (firstRefresh[k], k, step);
                runAgain = runAgain || (nextRefresh[k] < numSamples && nextRefresh[k] + k < stop);
            }

            unstoppedRefreshes = unstoppedRefreshSteps (firstRefresh, stops, count, numSamples);

            if (runAgain)
            {
                jassert (saved);
                restoreStretchStart (lanes, samples, step, stop);
                continue;
            }
        }

        step = stop;

        for (int i = 0; i < numStopping; ++i)
        {
            const auto k = stoppingBands[i];

            if (nextRefresh[k] >= numSamples || nextRefresh[k] + k != stop)
                continue;

            const auto detectorFed = params[k].dynamicEnabled && nextRefresh[k] > detectorTakenAt[k];
            bands[k]->refreshInKernel (lanes, k, params[k], detectorFed);
            detectorTakenAt[k] = nextRefresh[k];
            nextRefresh[k] += refreshInterval;
        }
    }

    for (int k = 0; k < count; ++k)
    {
        auto& band = *bands[k];

        if (params[k].dynamicEnabled && numSamples > detectorTakenAt[k])
            band.dynamics.takeDetectorState (lanes.meanSquare[2 * k], lanes.envelope[2 * k]);

        storeState (lanes, 2 * k, band.filterLeft.stages[0]);
        storeState (lanes, 2 * k + 1, band.filterRight.stages[0]);

        // The refreshes the pass did not stop for restarted the count and published 0, as
        // every refresh of a band that is not dynamic does.
        if (firstRefresh[k] < numSamples)
        {
            const auto lastRefresh = firstRefresh[k] + (numSamples - 1 - firstRefresh[k]) / refreshInterval * refreshInterval;
            band.refreshCounter = numSamples - lastRefresh;

            if (! params[k].dynamicEnabled)
                band.publishedGainChange.store (0.0f, std::memory_order_relaxed);
        }
        else
        {
            band.refreshCounter += numSamples;
        }
    }
}
