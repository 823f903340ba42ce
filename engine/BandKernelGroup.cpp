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

// Lanes past the last band compute on zeros, and no step counts them as working.
void clearPadding (BandKernelLanes& lanes, int firstLane) noexcept
{
    for (int lane = firstLane; lane < BandKernelLanes::laneCount; ++lane)
    {
        lanes.a1[lane] = lanes.a2[lane] = lanes.a3[lane] = 0.0f;
        lanes.m0[lane] = lanes.m1[lane] = lanes.m2[lane] = 0.0f;
        lanes.ic1eq[lane] = lanes.ic2eq[lane] = lanes.output[lane] = 0.0f;
        lanes.laneBand[lane] = 1.0e9f;
    }
}
} // namespace

bool BandProcessor::canRunInKernel (const BandParams& params, bool hasRight) const noexcept
{
    const auto singleStageType = params.filterType == bell || params.filterType == lowShelf || params.filterType == highShelf;
    const auto singleStage = [] (const BandFilter& f)
    { return f.numSvfStages == 1 && ! f.useOnePole && ! f.bandIsOutput; };

    // A refresh with this block's type keeps the shape the kernel computes.
    return hasRight && ! params.soloMode && params.channelMode == stereoChannels && singleStageType && singleStage (filterLeft) && singleStage (filterRight) && ! frequencySmoother.isSmoothing() && ! qSmoother.isSmoothing() && ! gainSmoother.isSmoothing();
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
    inputs.gain = gainSmoother.getTargetValue() - 0.0f;
    inputs.q = qSmoother.getTargetValue();
    inputs.type = params.filterType;
    inputs.slope = params.filterSlope;
    return inputs == lastLeftInputs && inputs == lastRightInputs;
}

void BandProcessor::refreshInKernel (BandKernelLanes& lanes, int band, const BandParams& params) noexcept
{
    const auto left = 2 * band, right = left + 1;
    storeState (lanes, left, filterLeft.stages[0]);
    storeState (lanes, right, filterRight.stages[0]);
    // Smoothers at their targets return them unchanged, so the refresh may take them.
    refreshCoefficients (frequencySmoother.getTargetValue(), gainSmoother.getTargetValue(), qSmoother.getTargetValue(), params);
    loadCoefficients (lanes, left, filterLeft.stages[0]);
    loadCoefficients (lanes, right, filterRight.stages[0]);
    loadState (lanes, left, filterLeft.stages[0]);
    loadState (lanes, right, filterRight.stages[0]);
}

// Feeds each dynamic band's detector the samples the pass has finished for it since its last
// feed (band k has finished the samples before doneSteps - k). The bands take turns sample by
// sample, so that their independent detector recurrences overlap.
void BandProcessor::feedDetectors (BandProcessor* const* bands, const int* dynamicBands, int numDynamic, const BandKernelLanes& lanes, int* fedTo, int doneSteps, int numSamples) noexcept
{
    auto longest = 0;

    for (int i = 0; i < numDynamic; ++i)
    {
        const auto k = dynamicBands[i];
        longest = std::max (longest, std::min (doneSteps - k, numSamples) - fedTo[k]);
    }

    for (int j = 0; j < longest; ++j)
    {
        for (int i = 0; i < numDynamic; ++i)
        {
            const auto k = dynamicBands[i];
            const auto n = fedTo[k] + j;

            if (n >= std::min (doneSteps - k, numSamples))
                continue;

            const auto* bandPass = lanes.bandPassHistory[(n + k) & (BandKernelLanes::historyLength - 1)];
            bands[k]->dynamics.processSample (std::max (std::abs (bandPass[2 * k + 1]), std::abs (bandPass[2 * k])));
        }
    }

    for (int i = 0; i < numDynamic; ++i)
    {
        const auto k = dynamicBands[i];
        fedTo[k] = std::max (fedTo[k], std::min (doneSteps - k, numSamples));
    }
}

namespace
{
bool anyNonFiniteState (const BandKernelLanes& lanes, int numLanes) noexcept
{
    std::uint32_t found = 0;

    for (int lane = 0; lane < numLanes; ++lane)
        found |= nonFiniteBit (lanes.ic1eq[lane]) | nonFiniteBit (lanes.ic2eq[lane]);

    return found != 0;
}
} // namespace

void BandProcessor::processKernelGroup (BandProcessor* const* bands, const BandParams* params, int count, float* left, float* right, int numSamples, BandKernelLanes& lanes) noexcept
{
    if (count <= 0)
        return;

    // Per band: the sample of its next refresh, the first sample its detector has not been
    // fed, and whether the pass must stop for its refreshes.
    int firstRefresh[BandKernelLanes::maxBands];
    int nextRefresh[BandKernelLanes::maxBands];
    int detectorFedTo[BandKernelLanes::maxBands];
    int dynamicBands[BandKernelLanes::maxBands];
    int numDynamic = 0;
    bool stops[BandKernelLanes::maxBands];
    int stoppingBands[BandKernelLanes::maxBands];
    int numStopping = 0;

    lanes.numBands = count;
    lanes.recordFirstLane = BandKernelLanes::laneCount;
    lanes.recordEndLane = 0;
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
        detectorFedTo[k] = 0;
        stops[k] = ! band.refreshChangesNothing (params[k]);

        if (stops[k])
            stoppingBands[numStopping++] = k;

        if (params[k].dynamicEnabled)
        {
            dynamicBands[numDynamic++] = k;
            lanes.recordFirstLane = std::min (lanes.recordFirstLane, 2 * k);
            lanes.recordEndLane = std::max (lanes.recordEndLane, 2 * k + 2);
        }
    }

    const BandKernelSamples samples { left, right, numSamples };
    const auto numSteps = numSamples + count - 1;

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

        runBandKernelSteps (lanes, samples, step, stop);
        step = stop;
        feedDetectors (bands, dynamicBands, numDynamic, lanes, detectorFedTo, step, numSamples);

        for (int i = 0; i < numStopping; ++i)
        {
            const auto k = stoppingBands[i];

            if (nextRefresh[k] >= numSamples || nextRefresh[k] + k != stop)
                continue;

            bands[k]->refreshInKernel (lanes, k, params[k]);
            nextRefresh[k] += refreshInterval;
        }
    }

    const auto poisoned = anyNonFiniteState (lanes, 2 * count);

    for (int k = 0; k < count; ++k)
    {
        auto& band = *bands[k];
        storeState (lanes, 2 * k, band.filterLeft.stages[0]);
        storeState (lanes, 2 * k + 1, band.filterRight.stages[0]);

        // The refreshes the pass did not stop for restarted the count and published 0.
        if (firstRefresh[k] < numSamples)
        {
            const auto lastRefresh = firstRefresh[k] + (numSamples - 1 - firstRefresh[k]) / refreshInterval * refreshInterval;
            band.refreshCounter = numSamples - lastRefresh;

            if (! stops[k])
                band.publishedGainChange.store (0.0f, std::memory_order_relaxed);
        }
        else
        {
            band.refreshCounter += numSamples;
        }

        if (poisoned && ! band.hasFiniteState())
            band.restartFromSilence();
    }
}
