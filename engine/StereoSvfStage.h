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
        float left, right;
        float bandLeft, bandRight;
    };

#if BREVANT_PACKED_STEREO_SVF
    __m128 a1, a2, a3, m0, m1, m2, ic1eq, ic2eq;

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

    void storeState (SvfStage& l, SvfStage& r) const noexcept
    {
        l.ic1eq = laneOf (ic1eq, 0);
        r.ic1eq = laneOf (ic1eq, 1);
        l.ic2eq = laneOf (ic2eq, 0);
        r.ic2eq = laneOf (ic2eq, 1);
    }

    Tick tick (float left, float right) noexcept
    {
        const auto x = pair (left, right);
        const auto two = _mm_set1_ps (2.0f);
        const auto t = _mm_sub_ps (x, ic2eq);
        const auto bp = _mm_add_ps (_mm_mul_ps (a1, ic1eq), _mm_mul_ps (a2, t));
        const auto lp = _mm_add_ps (_mm_add_ps (ic2eq, _mm_mul_ps (a2, ic1eq)), _mm_mul_ps (a3, t));
        ic1eq = _mm_sub_ps (_mm_mul_ps (two, bp), ic1eq);
        ic2eq = _mm_sub_ps (_mm_mul_ps (two, lp), ic2eq);
        const auto out = _mm_add_ps (_mm_add_ps (_mm_mul_ps (m0, x), _mm_mul_ps (m1, bp)), _mm_mul_ps (m2, lp));
        const auto both = _mm_movelh_ps (out, bp);
        alignas (16) float values[4];
        _mm_store_ps (values, both);
        return { values[0], values[1], values[2], values[3] };
    }
#else
    SvfStage leftStage, rightStage;

    void load (const SvfStage& l, const SvfStage& r) noexcept
    {
        leftStage = l;
        rightStage = r;
    }

    void storeState (SvfStage& l, SvfStage& r) const noexcept
    {
        l = leftStage;
        r = rightStage;
    }

    Tick tick (float left, float right) noexcept
    {
        const auto l = leftStage.tick (left);
        const auto r = rightStage.tick (right);
        return { l.output, r.output, l.bandPass, r.bandPass };
    }
#endif
};
