/*
 * Runs the skewed band pass in plain float arithmetic by giving BandKernelSteps::run a register
 * that holds a single band's left and right lane. Filter and detector states stay in the lanes
 * structure between calls, so consecutive step ranges continue one another.
 */
#include "BandKernelSteps.h"

#include <cmath>

namespace
{
// One band's left and right channel, lane by lane in plain arithmetic: the path of targets
// without wider registers.
struct ScalarLanes
{
    struct Vector
    {
        float left, right;
    };

    struct Mask
    {
        bool left, right;
    };

    static constexpr int maxRegistersHeld = 4;
    static constexpr int width = 2;

    static Vector load (const float* p) noexcept { return { p[0], p[1] }; }
    static void store (float* p, Vector v) noexcept
    {
        p[0] = v.left;
        p[1] = v.right;
    }
    static Vector broadcast (float x) noexcept { return { x, x }; }
    static Vector add (Vector a, Vector b) noexcept { return { a.left + b.left, a.right + b.right }; }
    static Vector sub (Vector a, Vector b) noexcept { return { a.left - b.left, a.right - b.right }; }
    static Vector mul (Vector a, Vector b) noexcept { return { a.left * b.left, a.right * b.right }; }
    static Vector sqrt (Vector a) noexcept { return { std::sqrt (a.left), std::sqrt (a.right) }; }
    static Vector abs (Vector a) noexcept { return { std::abs (a.left), std::abs (a.right) }; }
    // When either operand is NaN the comparison is false and b is returned, as the SSE and AVX max
    // instructions do, so operand order matters.
    static Vector max (Vector a, Vector b) noexcept { return { a.left > b.left ? a.left : b.left, a.right > b.right ? a.right : b.right }; }
    static Mask greater (Vector a, Vector b) noexcept { return { a.left > b.left, a.right > b.right }; }
    static Vector swapPairs (Vector a) noexcept { return { a.right, a.left }; }
    static Vector select (Mask m, Vector a, Vector b) noexcept { return { m.left ? a.left : b.left, m.right ? a.right : b.right }; }
    static Vector inputPair (float left, float right) noexcept { return { left, right }; }
    // A register is one band wide, so its whole input is the preceding band's last output and
    // nothing of the current register moves up.
    static Vector shiftIn (Vector previous, Vector) noexcept { return previous; }
    static Mask validLanes (Vector band, Vector step, Vector pastEnd) noexcept
    {
        // With 64 samples, step 66 gives pastEnd 2: band 2 has finished, while band 3 takes sample
        // 63.
        return { band.left <= step.left && band.left > pastEnd.left, band.right <= step.right && band.right > pastEnd.right };
    }
};
} // namespace

void runBandKernelStepsScalar (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    BandKernelSteps::run<ScalarLanes> (lanes, samples, firstStep, endStep);
}
