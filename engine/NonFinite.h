#pragma once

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
