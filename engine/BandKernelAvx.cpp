// Compiled with AVX enabled (and no FMA); only called where the processor has AVX. Nothing in
// here may be an inline function or template instantiation that another translation unit
// could share: the linker could keep this unit's copy for callers on any processor.
#include "BandKernelSteps.h"

#if BREVANT_X86_BAND_KERNELS
#include <immintrin.h>

namespace
{
// Four bands in one 8-lane register.
struct AvxLanes
{
    using Vector = __m256;
    using Mask = __m256;

    static constexpr int maxRegistersHeld = 4;
    static constexpr int width = 8;

    static Vector load (const float* p) noexcept { return _mm256_load_ps (p); }
    static void store (float* p, Vector v) noexcept { _mm256_store_ps (p, v); }
    static Vector broadcast (float x) noexcept { return _mm256_set1_ps (x); }
    static Vector add (Vector a, Vector b) noexcept { return _mm256_add_ps (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm256_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm256_mul_ps (a, b); }
    static Vector sqrt (Vector a) noexcept { return _mm256_sqrt_ps (a); }
    static Vector abs (Vector a) noexcept { return _mm256_and_ps (a, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))); }
    static Vector max (Vector a, Vector b) noexcept { return _mm256_max_ps (a, b); }
    static Mask greater (Vector a, Vector b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static Vector swapPairs (Vector a) noexcept { return _mm256_permute_ps (a, _MM_SHUFFLE (2, 3, 0, 1)); }
    // Bitwise: the compiler turns a blend into sign-bit arithmetic that AVX lacks for 8 lanes.
    static Vector select (Mask m, Vector a, Vector b) noexcept { return _mm256_or_ps (_mm256_and_ps (m, a), _mm256_andnot_ps (m, b)); }
    static Vector inputPair (float left, float right) noexcept { return _mm256_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, left, right); }

    static Vector shiftIn (Vector previous, Vector current) noexcept
    {
        // [previous 4..7, current 0..3], then per half: its two upper lanes, then current's two lower.
        const auto straddle = _mm256_permute2f128_ps (previous, current, 0x21);
        return _mm256_shuffle_ps (straddle, current, _MM_SHUFFLE (1, 0, 3, 2));
    }

    static Mask validLanes (Vector band, Vector step, Vector pastEnd) noexcept
    {
        return _mm256_and_ps (_mm256_cmp_ps (band, step, _CMP_LE_OQ), _mm256_cmp_ps (band, pastEnd, _CMP_GT_OQ));
    }
};
} // namespace

void runBandKernelStepsAvx (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
    BandKernelSteps::run<AvxLanes> (lanes, samples, firstStep, endStep);
}
#endif
