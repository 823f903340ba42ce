#pragma once

#include "BandKernel.h"

// The skewed pass, written once for every register width. Lanes is one translation unit's
// own register type (internal linkage), so each instantiation stays inside the unit that
// makes it; for the same reason nothing here calls a library template.
//
// Lanes provides: Vector and Mask, width (floats per Vector), load and store (aligned),
// broadcast, add, sub, mul, sqrt, abs, max (a > b ? a : b), greater, select (mask ? a : b),
// inputPair (the two input samples in the two highest lanes), shiftIn (the two highest lanes
// of the previous register, then all but the two highest of the current one), swapPairs (each
// band's left and right lane exchanged) and validLanes (laneBand <= step and laneBand > pastEnd).
namespace BandKernelSteps
{
// One step of BandDynamics::processSample in every lane, fed max(|right|, |left|) of the band.
template <typename Lanes>
inline void detect (const BandKernelLanes& lanes, int offset, typename Lanes::Vector bp, typename Lanes::Vector& meanSquare, typename Lanes::Vector& envelope) noexcept
{
    const auto magnitude = Lanes::max (Lanes::abs (bp), Lanes::abs (Lanes::swapPairs (bp)));
    meanSquare = Lanes::add (Lanes::mul (Lanes::mul (magnitude, magnitude), Lanes::load (lanes.rmsInputWeight + offset)), Lanes::mul (Lanes::load (lanes.rmsCoefficient + offset), meanSquare));
    const auto rms = Lanes::sqrt (meanSquare);
    const auto rising = Lanes::greater (rms, envelope);
    const auto k = Lanes::select (rising, Lanes::load (lanes.attackCoefficient + offset), Lanes::load (lanes.releaseCoefficient + offset));
    const auto weight = Lanes::select (rising, Lanes::load (lanes.attackInputWeight + offset), Lanes::load (lanes.releaseInputWeight + offset));
    envelope = Lanes::add (Lanes::mul (weight, rms), Lanes::mul (k, envelope));
}

// SvfStage::tick in every lane, in its order of operations: the output, the band-pass value
// and the new states for input x and states ic1eq and ic2eq.
template <typename Lanes>
struct StageStep
{
    typename Lanes::Vector output, bandPass, ic1eq, ic2eq;
};

template <typename Lanes>
inline StageStep<Lanes> stageStep (const BandKernelLanes& lanes, int offset, typename Lanes::Vector x, typename Lanes::Vector ic1eq, typename Lanes::Vector ic2eq, typename Lanes::Vector two) noexcept
{
    const auto a2 = Lanes::load (lanes.a2 + offset);
    const auto t = Lanes::sub (x, ic2eq);
    const auto bp = Lanes::add (Lanes::mul (Lanes::load (lanes.a1 + offset), ic1eq), Lanes::mul (a2, t));
    const auto lp = Lanes::add (Lanes::add (ic2eq, Lanes::mul (a2, ic1eq)), Lanes::mul (Lanes::load (lanes.a3 + offset), t));
    const auto out = Lanes::add (Lanes::add (Lanes::mul (Lanes::load (lanes.m0 + offset), x), Lanes::mul (Lanes::load (lanes.m1 + offset), bp)), Lanes::mul (Lanes::load (lanes.m2 + offset), lp));
    return { out, bp, Lanes::sub (Lanes::mul (two, bp), ic1eq), Lanes::sub (Lanes::mul (two, lp), ic2eq) };
}

template <typename Lanes, bool masked>
inline void tick (BandKernelLanes& lanes, int offset, typename Lanes::Vector& previous, typename Lanes::Vector two, float* history, bool detecting, typename Lanes::Mask valid) noexcept
{
    const auto current = Lanes::load (lanes.output + offset);
    const auto x = Lanes::shiftIn (previous, current);
    previous = current;

    const auto ic1eq = Lanes::load (lanes.ic1eq + offset);
    const auto ic2eq = Lanes::load (lanes.ic2eq + offset);
    auto result = stageStep<Lanes> (lanes, offset, x, ic1eq, ic2eq, two);

    if constexpr (masked)
    {
        result.ic1eq = Lanes::select (valid, result.ic1eq, ic1eq);
        result.ic2eq = Lanes::select (valid, result.ic2eq, ic2eq);
    }

    Lanes::store (lanes.ic1eq + offset, result.ic1eq);
    Lanes::store (lanes.ic2eq + offset, result.ic2eq);
    Lanes::store (lanes.output + offset, result.output);

    if (detecting)
        Lanes::store (history + offset, result.bandPass);
}

template <int index>
struct RegisterIndex
{
    static constexpr int value = index;
};

template <int... indices>
struct RegisterIndices
{
};

template <int count, int... indices>
struct MakeRegisterIndices : MakeRegisterIndices<count - 1, count - 1, indices...>
{
};

template <int... indices>
struct MakeRegisterIndices<0, indices...>
{
    using Type = RegisterIndices<indices...>;
};

template <typename Function, int... indices>
inline void forEachRegister (Function&& function, RegisterIndices<indices...>) noexcept
{
    (function (RegisterIndex<indices> {}), ...);
}

// Steps in which every band has a sample, for a pass of few enough registers that their
// states and outputs stay in registers from step to step instead of going through memory.
template <typename Lanes, int numRegisters, bool anyDetecting>
inline void runFullStepsInRegisters (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep, int historyStep, int detectFirst, int detectEnd) noexcept
{
    using Vector = typename Lanes::Vector;
    constexpr int width = Lanes::width;
    const auto registers = typename MakeRegisterIndices<numRegisters>::Type {};
    const int lastLane = 2 * (lanes.numBands - 1);
    const auto two = Lanes::broadcast (2.0f);
    constexpr unsigned registerCount = numRegisters;
    Vector ic1eq[registerCount], ic2eq[registerCount], output[registerCount];

    forEachRegister ([&] (auto index) noexcept
                     {
        constexpr int r = decltype (index)::value;
        ic1eq[r] = Lanes::load (lanes.ic1eq + r * width);
        ic2eq[r] = Lanes::load (lanes.ic2eq + r * width);
        output[r] = Lanes::load (lanes.output + r * width); },
                     registers);

    for (int step = firstStep; step < endStep; ++step)
    {
        auto previous = Lanes::inputPair (samples.left[step], samples.right[step]);
        auto* history = lanes.bandPassHistory[(step - historyStep) & (BandKernelLanes::historyLength - 1)];

        forEachRegister ([&] (auto index) noexcept
                         {
            constexpr int r = decltype (index)::value;
            constexpr int offset = r * width;
            const auto x = Lanes::shiftIn (previous, output[r]);
            previous = output[r];
            const auto result = stageStep<Lanes> (lanes, offset, x, ic1eq[r], ic2eq[r], two);
            ic1eq[r] = result.ic1eq;
            ic2eq[r] = result.ic2eq;
            output[r] = result.output;

            if constexpr (anyDetecting)
                if (r >= detectFirst && r < detectEnd)
                    Lanes::store (history + offset, result.bandPass); },
                         registers);

        Lanes::store (lanes.output + (numRegisters - 1) * width, output[numRegisters - 1]);
        const int done = step - (lanes.numBands - 1);
        samples.left[done] = lanes.output[lastLane];
        samples.right[done] = lanes.output[lastLane + 1];
    }

    forEachRegister ([&] (auto index) noexcept
                     {
        constexpr int r = decltype (index)::value;
        Lanes::store (lanes.ic1eq + r * width, ic1eq[r]);
        Lanes::store (lanes.ic2eq + r * width, ic2eq[r]);
        Lanes::store (lanes.output + r * width, output[r]); },
                     registers);
}

template <typename Lanes, int numRegisters>
inline bool runFullStepsInRegistersUpTo (int count, BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep, int historyStep, int detectFirst, int detectEnd) noexcept
{
    if constexpr (numRegisters == 0)
    {
        return false;
    }
    else
    {
        if (count == numRegisters)
        {
            if (detectFirst < detectEnd)
                runFullStepsInRegisters<Lanes, numRegisters, true> (lanes, samples, firstStep, endStep, historyStep, detectFirst, detectEnd);
            else
                runFullStepsInRegisters<Lanes, numRegisters, false> (lanes, samples, firstStep, endStep, historyStep, detectFirst, detectEnd);

            return true;
        }

        return runFullStepsInRegistersUpTo<Lanes, numRegisters - 1> (count, lanes, samples, firstStep, endStep, historyStep, detectFirst, detectEnd);
    }
}

// The filters' steps [firstStep, endStep), which keep the band-pass values of dynamic bands'
// registers for runDetectorSteps (at most historyLength steps while there are any).
template <typename Lanes>
inline void runFilterSteps (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    constexpr int width = Lanes::width;
    const int numBands = lanes.numBands;
    const int numSamples = samples.numSamples;
    const int numRegisters = (2 * numBands + width - 1) / width;
    const int lastLane = 2 * (numBands - 1);
    const int detectFirst = lanes.detectFirstLane / width;
    const int detectEnd = (lanes.detectEndLane + width - 1) / width;
    const auto two = Lanes::broadcast (2.0f);

    const int fullFirst = firstStep > numBands - 1 ? firstStep : numBands - 1;
    const int fullEnd = endStep < numSamples ? endStep : numSamples;

    for (int step = firstStep; step < endStep; ++step)
    {
        if (step == fullFirst && fullFirst < fullEnd && runFullStepsInRegistersUpTo<Lanes, Lanes::maxRegistersHeld> (numRegisters, lanes, samples, fullFirst, fullEnd, firstStep, detectFirst, detectEnd))
        {
            step = fullEnd - 1;
            continue;
        }

        const auto hasInput = step < numSamples;
        auto previous = hasInput ? Lanes::inputPair (samples.left[step], samples.right[step]) : Lanes::broadcast (0.0f);
        auto* history = lanes.bandPassHistory[(step - firstStep) & (BandKernelLanes::historyLength - 1)];

        if (hasInput && step >= numBands - 1)
        {
            // Every band has a sample in this step.
            for (int r = 0; r < numRegisters; ++r)
                tick<Lanes, false> (lanes, r * width, previous, two, history, r >= detectFirst && r < detectEnd, typename Lanes::Mask {});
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
                tick<Lanes, true> (lanes, r * width, previous, two, history, r >= detectFirst && r < detectEnd, valid);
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

// The detectors of dynamic bands' registers over the same steps, apart from the filters so
// that the filters' recurrences need not wait for theirs.
template <typename Lanes>
inline void runDetectorSteps (BandKernelLanes& lanes, int numSamples, int firstStep, int endStep) noexcept
{
    constexpr int width = Lanes::width;
    const int detectFirst = lanes.detectFirstLane / width;
    const int detectEnd = (lanes.detectEndLane + width - 1) / width;

    for (int step = firstStep; step < endStep; ++step)
    {
        const auto* history = lanes.bandPassHistory[(step - firstStep) & (BandKernelLanes::historyLength - 1)];
        const auto full = step >= lanes.numBands - 1 && step < numSamples;
        const auto stepValue = Lanes::broadcast ((float) step);
        const auto pastEnd = Lanes::broadcast ((float) (step - numSamples));

        for (int r = detectFirst; r < detectEnd; ++r)
        {
            const auto offset = r * width;
            const auto oldMeanSquare = Lanes::load (lanes.meanSquare + offset);
            const auto oldEnvelope = Lanes::load (lanes.envelope + offset);
            auto meanSquare = oldMeanSquare, envelope = oldEnvelope;
            detect<Lanes> (lanes, offset, Lanes::load (history + offset), meanSquare, envelope);

            if (! full)
            {
                const auto valid = Lanes::validLanes (Lanes::load (lanes.laneBand + offset), stepValue, pastEnd);
                meanSquare = Lanes::select (valid, meanSquare, oldMeanSquare);
                envelope = Lanes::select (valid, envelope, oldEnvelope);
            }

            Lanes::store (lanes.meanSquare + offset, meanSquare);
            Lanes::store (lanes.envelope + offset, envelope);
        }
    }
}

template <typename Lanes>
inline void run (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    // Without dynamic bands no band-pass values are kept, and the stretch runs in one piece.
    const auto detecting = lanes.detectFirstLane < lanes.detectEndLane;
    const auto pieceLength = detecting ? BandKernelLanes::historyLength : endStep - firstStep;

    for (int piece = firstStep; piece < endStep; piece += pieceLength)
    {
        const auto pieceEnd = endStep - piece < pieceLength ? endStep : piece + pieceLength;
        runFilterSteps<Lanes> (lanes, samples, piece, pieceEnd);

        if (detecting)
            runDetectorSteps<Lanes> (lanes, samples.numSamples, piece, pieceEnd);
    }
}
} // namespace BandKernelSteps
