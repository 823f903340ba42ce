#pragma once

#include "BandKernel.h"

// The skewed pass, written once for every register width. Lanes is one translation unit's
// own register type (internal linkage), so each instantiation stays inside the unit that
// makes it; for the same reason nothing here calls a library template.
//
// Lanes provides: Vector and Mask, width (floats per Vector), load and store (aligned),
// broadcast, add, sub, mul, select (mask ? a : b), inputPair (the two input samples in the
// two highest lanes), shiftIn (the two highest lanes of the previous register, then all but
// the two highest of the current one) and validLanes (laneBand <= step and laneBand > pastEnd).
namespace BandKernelSteps
{
template <typename Lanes, bool masked>
inline void tick (BandKernelLanes& lanes, int offset, typename Lanes::Vector& previous, typename Lanes::Vector two, float* history, bool record, typename Lanes::Mask valid) noexcept
{
    const auto current = Lanes::load (lanes.output + offset);
    const auto x = Lanes::shiftIn (previous, current);
    previous = current;

    const auto ic1eq = Lanes::load (lanes.ic1eq + offset);
    const auto ic2eq = Lanes::load (lanes.ic2eq + offset);
    const auto a2 = Lanes::load (lanes.a2 + offset);
    const auto t = Lanes::sub (x, ic2eq);
    const auto bp = Lanes::add (Lanes::mul (Lanes::load (lanes.a1 + offset), ic1eq), Lanes::mul (a2, t));
    const auto lp = Lanes::add (Lanes::add (ic2eq, Lanes::mul (a2, ic1eq)), Lanes::mul (Lanes::load (lanes.a3 + offset), t));
    auto newIc1eq = Lanes::sub (Lanes::mul (two, bp), ic1eq);
    auto newIc2eq = Lanes::sub (Lanes::mul (two, lp), ic2eq);
    const auto out = Lanes::add (Lanes::add (Lanes::mul (Lanes::load (lanes.m0 + offset), x), Lanes::mul (Lanes::load (lanes.m1 + offset), bp)), Lanes::mul (Lanes::load (lanes.m2 + offset), lp));

    if constexpr (masked)
    {
        newIc1eq = Lanes::select (valid, newIc1eq, ic1eq);
        newIc2eq = Lanes::select (valid, newIc2eq, ic2eq);
    }

    Lanes::store (lanes.ic1eq + offset, newIc1eq);
    Lanes::store (lanes.ic2eq + offset, newIc2eq);
    Lanes::store (lanes.output + offset, out);

    if (record)
        Lanes::store (history + offset, bp);
}

template <typename Lanes>
inline void run (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    constexpr int width = Lanes::width;
    const int numBands = lanes.numBands;
    const int numSamples = samples.numSamples;
    const int numRegisters = (2 * numBands + width - 1) / width;
    const int lastLane = 2 * (numBands - 1);
    const int recordFirst = lanes.recordFirstLane / width;
    const int recordEnd = (lanes.recordEndLane + width - 1) / width;
    const auto two = Lanes::broadcast (2.0f);

    for (int step = firstStep; step < endStep; ++step)
    {
        const auto hasInput = step < numSamples;
        auto previous = hasInput ? Lanes::inputPair (samples.left[step], samples.right[step]) : Lanes::broadcast (0.0f);
        auto* history = lanes.bandPassHistory[step & (BandKernelLanes::historyLength - 1)];

        if (hasInput && step >= numBands - 1)
        {
            // Every band has a sample in this step.
            for (int r = 0; r < numRegisters; ++r)
                tick<Lanes, false> (lanes, r * width, previous, two, history, r >= recordFirst && r < recordEnd, typename Lanes::Mask {});
        }
        else
        {
            // The pass fills or drains: only bands firstBand to lastBand have a sample.
            const int firstBand = step - numSamples + 1 > 0 ? step - numSamples + 1 : 0;
            const int lastBand = step < numBands - 1 ? step : numBands - 1;
            const int firstRegister = 2 * firstBand / width;
            const int endRegister = 2 * lastBand / width + 1;
            const auto stepValue = Lanes::broadcast ((float) step);
            const auto pastEnd = Lanes::broadcast ((float) (step - numSamples));

            if (firstRegister > 0)
                previous = Lanes::load (lanes.output + (firstRegister - 1) * width);

            for (int r = firstRegister; r < endRegister; ++r)
            {
                const auto valid = Lanes::validLanes (Lanes::load (lanes.laneBand + r * width), stepValue, pastEnd);
                tick<Lanes, true> (lanes, r * width, previous, two, history, r >= recordFirst && r < recordEnd, valid);
            }
        }

        const int done = step - (numBands - 1);

        if (done >= 0 && done < numSamples)
        {
            samples.left[done] = lanes.output[lastLane];
            samples.right[done] = lanes.output[lastLane + 1];
        }
    }
}
} // namespace BandKernelSteps
