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
    jassert (count <= BandKernelLanes::maxBands);

    if (count <= 0)
        return;

    // Per band: the samples of its first and next refresh, the sample up to which its detector
    // state has been taken back from the lanes, and whether the pass must stop for its refreshes.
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
        stops[k] = ! band.refreshChangesNothing (params[k]);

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

    const auto poisoned = anyNonFiniteState (lanes, 2 * count);

    for (int k = 0; k < count; ++k)
    {
        auto& band = *bands[k];

        if (params[k].dynamicEnabled && numSamples > detectorTakenAt[k])
            band.dynamics.takeDetectorState (lanes.meanSquare[2 * k], lanes.envelope[2 * k]);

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
