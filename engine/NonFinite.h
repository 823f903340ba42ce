#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// 1 for an infinity or a NaN (an exponent of all ones), 0 otherwise. Integer operations only,
// so that many tests combine with | without a chain of floating-point dependencies or a branch.
inline std::uint32_t nonFiniteBit (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
}

// Whether any of count floats is an infinity or a NaN, by the same test, four at a time where
// the processor has 4-lane registers.
bool anyNonFinite (const float* values, std::size_t count) noexcept;

// The one-by-one scan, which the tests hold the fast one to.
bool anyNonFiniteOneByOne (const float* values, std::size_t count) noexcept;
