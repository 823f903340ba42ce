/*
 * Runs the same pass two bands at a time by handing BandKernelSteps::run a 4-lane register type
 * built on SSE2 intrinsics. Comparisons yield all-ones or all-zero lanes, which select uses as bit
 * masks to keep old states where a band has no sample.
 */
#include "BandKernelSteps.h"

#if BREVANT_X86_BAND_KERNELS
#include <emmintrin.h>

namespace
{
// Two bands in one 4-lane register: the x86-64 baseline.
struct Sse2Lanes
{
    using Vector = __m128;
    using Mask = __m128;

    // Up to 8 bands fit in four registers and keep their states there during full steps; a ninth
    // sends the pass through memory.
    static constexpr int maxRegistersHeld = 4;
    static constexpr int width = 4;

    // The address must be 16-byte aligned, which the lane arrays give at offsets that are
    // multiples of width.
    static Vector load (const float* p) noexcept { return _mm_load_ps (p); }
    static void store (float* p, Vector v) noexcept { _mm_store_ps (p, v); }
    static Vector broadcast (float x) noexcept { return _mm_set1_ps (x); }
    static Vector add (Vector a, Vector b) noexcept { return _mm_add_ps (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm_mul_ps (a, b); }
    static Vector sqrt (Vector a) noexcept { return _mm_sqrt_ps (a); }
    static Vector abs (Vector a) noexcept { return _mm_and_ps (a, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
    static Vector max (Vector a, Vector b) noexcept { return _mm_max_ps (a, b); }
    static Mask greater (Vector a, Vector b) noexcept { return _mm_cmpgt_ps (a, b); }
    static Vector swapPairs (Vector a) noexcept { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1)); }
    static Vector select (Mask m, Vector a, Vector b) noexcept { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); }
    static Vector inputPair (float left, float right) noexcept { return _mm_setr_ps (0.0f, 0.0f, left, right); }
    // Yields previous lanes 2 and 3, then current lanes 0 and 1, so the upper band reads what the
    // lower one produced a step earlier.
    static Vector shiftIn (Vector previous, Vector current) noexcept { return _mm_shuffle_ps (previous, current, _MM_SHUFFLE (1, 0, 3, 2)); }
    static Mask validLanes (Vector band, Vector step, Vector pastEnd) noexcept { return _mm_and_ps (_mm_cmple_ps (band, step), _mm_cmpgt_ps (band, pastEnd)); }
};
} // namespace

void runBandKernelStepsSse2 (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    BandKernelSteps::run<Sse2Lanes> (lanes, samples, firstStep, endStep);
}
#endif
