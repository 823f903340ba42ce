#include "BandProcessor.h"
#include "StereoSvfStage.h"

#include <utility>

namespace
{
template <typename Function, int... lanes>
inline void forEachLane (Function&& function, std::integer_sequence<int, lanes...>) noexcept
{
    (function (std::integral_constant<int, lanes> {}), ...);
}

// A filter of one state-variable stage alone (a bell or a shelf) gives the same result as
// BandFilter::processSample without its tests for the other shapes.
template <bool singleStage>
inline FilterOutput processLaneSample (BandFilter& filter, float x) noexcept
{
    if constexpr (singleStage)
    {
        const auto r = filter.stages[0].tick (x);
        return { r.output, r.bandPass };
    }
    else
    {
        return filter.processSample (x);
    }
}

bool isSingleStage (const BandFilter& filter) noexcept { return filter.numSvfStages == 1 && ! filter.useOnePole && ! filter.bandIsOutput; }
} // namespace

// One band's recurrences wait about twenty cycles on each sample, so bands run one after
// another leave the processor idle. Here band k works on sample i - k in loop step i: it
// reads the sample band k - 1 wrote one step before, and the bands' recurrences overlap.
template <int count, bool singleStage>
void BandProcessor::runInterleaved (BandProcessor* const* bands, const BandParams* params, float* left, float* right, int numSamples) noexcept
{
    InterleavedLane lanes[(size_t) count];
    StereoSvfStage stages[(size_t) count];

    for (size_t k = 0; k < (size_t) count; ++k)
    {
        auto& band = *bands[k];
        // Smoothers at their targets return them unchanged, so the refreshes may take them.
        lanes[k] = { band.filterLeft, band.filterRight, band.dynamics, band.refreshCounter, params[k].dynamicEnabled, band.frequencySmoother.getTargetValue(), band.gainSmoother.getTargetValue(), band.qSmoother.getTargetValue() };

        if constexpr (singleStage)
            stages[k].load (band.filterLeft.stages[0], band.filterRight.stages[0]);
    }

    const auto step = [&] (auto lane, int n) noexcept
    {
        constexpr int k = decltype (lane)::value;
        auto& state = lanes[k];

        if constexpr (singleStage)
        {
            auto& stage = stages[k];

            if (state.refreshCounter >= refreshInterval)
            {
                stage.storeState (state.filterLeft.stages[0], state.filterRight.stages[0]);
                bands[k]->refreshLane (state, params[k]);
                stage.load (state.filterLeft.stages[0], state.filterRight.stages[0]);
            }

            const auto r = stage.tick (left[n], right[n]);

            if (state.dynamic)
                state.dynamics.processSample (std::max (std::abs (r.bandRight()), std::abs (r.bandLeft())));
        }
        else
        {
            if (state.refreshCounter >= refreshInterval)
                bands[k]->refreshLane (state, params[k]);

            const auto rl = processLaneSample<singleStage> (state.filterLeft, left[n]);
            const auto rr = processLaneSample<singleStage> (state.filterRight, right[n]);
            left[n] = rl.output;
            right[n] = rr.output;

            if (state.dynamic)
                state.dynamics.processSample (std::max (std::abs (rr.band), std::abs (rl.band)));
        }

        ++state.refreshCounter;
    };

    const auto lanesInOrder = std::make_integer_sequence<int, count> {};
    const auto edgeStep = [&] (int i) noexcept
    {
        forEachLane (
            [&] (auto lane) noexcept
            {
                const auto n = i - decltype (lane)::value;

                if (n >= 0 && n < numSamples)
                    step (lane, n);
            },
            lanesInOrder);
    };

    const auto filled = std::min (count - 1, numSamples);

    for (int i = 0; i < filled; ++i)
        edgeStep (i);

    for (int i = filled; i < numSamples; ++i)
        forEachLane ([&] (auto lane) noexcept
                     { step (lane, i - decltype (lane)::value); },
                     lanesInOrder);

    for (int i = std::max (numSamples, filled); i < numSamples + count - 1; ++i)
        edgeStep (i);

    for (int k = 0; k < count; ++k)
    {
        if constexpr (singleStage)
            stages[k].storeState (lanes[k].filterLeft.stages[0], lanes[k].filterRight.stages[0]);

        auto& band = *bands[k];
        band.filterLeft = lanes[k].filterLeft;
        band.filterRight = lanes[k].filterRight;
        band.dynamics = lanes[k].dynamics;
        band.refreshCounter = lanes[k].refreshCounter;
    }
}

// Whether every band keeps the single-stage shape for the whole block: it has it now, and a
// refresh with this block's type gives it again.
bool BandProcessor::keepsSingleStage (const BandParams& params) const noexcept
{
    const auto singleStageType = params.filterType == bell || params.filterType == lowShelf || params.filterType == highShelf;
    return singleStageType && isSingleStage (filterLeft) && isSingleStage (filterRight);
}

template <int count>
void BandProcessor::runInterleavedShape (BandProcessor* const* bands, const BandParams* params, float* left, float* right, int numSamples) noexcept
{
    for (int k = 0; k < count; ++k)
        if (! bands[k]->keepsSingleStage (params[k]))
            return runInterleaved<count, false> (bands, params, left, right, numSamples);

    runInterleaved<count, true> (bands, params, left, right, numSamples);
}

void BandProcessor::processInterleaved (BandProcessor* const* bands, const BandParams* params, int count, float* left, float* right, int numSamples) noexcept
{
    switch (count)
    {
        case 1:
            runInterleavedShape<1> (bands, params, left, right, numSamples);
            break;
        case 2:
            runInterleavedShape<2> (bands, params, left, right, numSamples);
            break;
        case 3:
            runInterleavedShape<3> (bands, params, left, right, numSamples);
            break;
        case 4:
            runInterleavedShape<4> (bands, params, left, right, numSamples);
            break;
        default:
            break;
    }
}
