/*
 * Runs the filter stages of a left and right channel together, in SSE lanes where SSE2 is
 * available and as two scalar stages elsewhere. A caller copies both stages in with load, ticks
 * once per sample pair and copies the state out with storeState. Tick advances the copies, so
 * between those two calls the original SvfStage objects hold old state. Both variants offer the
 * same calls, which lets calling code ignore the choice made here.
 */
#pragma once

#include "BandFilter.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BREVANT_PACKED_STEREO_SVF 1
#else
#define BREVANT_PACKED_STEREO_SVF 0
#endif

// The left and right stages of one band ticked together. Each lane repeats SvfStage::tick's
// operations in the same order, and packed single-precision operations round each lane as the
// scalar ones do, so both channels come out bit for bit as from two SvfStage::tick calls.
struct StereoSvfStage
{
    struct Tick
    {
#if BREVANT_PACKED_STEREO_SVF
        __m128 band;

        float bandLeft() const noexcept { return _mm_cvtss_f32 (band); }
        // _mm_cvtss_f32 reads the lowest lane, so lane 1 is first copied there.
        float bandRight() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (band, band, _MM_SHUFFLE (1, 1, 1, 1))); }
#else
        float left, right;

        float bandLeft() const noexcept { return left; }
        float bandRight() const noexcept { return right; }
#endif
    };

#if BREVANT_PACKED_STEREO_SVF
    __m128 a1, a2, a3, m0, m1, m2, ic1eq, ic2eq;

    // _mm_setr_ps takes the lowest lane first: left is lane 0 and right is lane 1, the order
    // laneOf and tick rely on. The two upper lanes hold zeros.
    static __m128 pair (float l, float r) noexcept { return _mm_setr_ps (l, r, 0.0f, 0.0f); }
    static float laneOf (__m128 v, int lane) noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, v);
        return values[lane];
    }

    void load (const SvfStage& l, const SvfStage& r) noexcept
    {
        a1 = pair (l.a1, r.a1);
        a2 = pair (l.a2, r.a2);
        a3 = pair (l.a3, r.a3);
        m0 = pair (l.m0, r.m0);
        m1 = pair (l.m1, r.m1);
        m2 = pair (l.m2, r.m2);
        ic1eq = pair (l.ic1eq, r.ic1eq);
        ic2eq = pair (l.ic2eq, r.ic2eq);
    }

    // Tick leaves the coefficients alone, so the two integrator states are enough to carry on from
    // here.
    void storeState (SvfStage& l, SvfStage& r) const noexcept
    {
        l.ic1eq = laneOf (ic1eq, 0);
        r.ic1eq = laneOf (ic1eq, 1);
        l.ic2eq = laneOf (ic2eq, 0);
        r.ic2eq = laneOf (ic2eq, 1);
    }

    // Filters the samples in place.
    Tick tick (float& left, float& right) noexcept
    {
        // Interleaving gives (left, right, 0, 0), the lane order of the coefficients.
        const auto x = _mm_unpacklo_ps (_mm_load_ss (&left), _mm_load_ss (&right));
        const auto two = _mm_set1_ps (2.0f);
        const auto t = _mm_sub_ps (x, ic2eq);
        const auto bp = _mm_add_ps (_mm_mul_ps (a1, ic1eq), _mm_mul_ps (a2, t));
        const auto lp = _mm_add_ps (_mm_add_ps (ic2eq, _mm_mul_ps (a2, ic1eq)), _mm_mul_ps (a3, t));
        // The new state is twice the output minus the old state: bp 0.5 and ic1eq 0.25 give 0.75.
        // Both bp and lp read the old states, so they must be computed before these two lines.
        ic1eq = _mm_sub_ps (_mm_mul_ps (two, bp), ic1eq);
        ic2eq = _mm_sub_ps (_mm_mul_ps (two, lp), ic2eq);
        const auto out = _mm_add_ps (_mm_add_ps (_mm_mul_ps (m0, x), _mm_mul_ps (m1, bp)), _mm_mul_ps (m2, lp));
        _mm_store_ss (&left, out);
        _mm_store_ss (&right, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        return { bp };
    }
#else
    SvfStage leftStage, rightStage;

    void load (const SvfStage& l, const SvfStage& r) noexcept
    {
        leftStage = l;
        rightStage = r;
    }

    // This variant copies the whole stage back, so coefficients changed on l or r since load are
    // overwritten.
    void storeState (SvfStage& l, SvfStage& r) const noexcept
    {
        l = leftStage;
        r = rightStage;
    }

    // Filters the samples in place.
    Tick tick (float& left, float& right) noexcept
    {
        const auto l = leftStage.tick (left);
        const auto r = rightStage.tick (right);
        left = l.output;
        right = r.output;
        return { l.bandPass, r.bandPass };
    }
#endif
};
