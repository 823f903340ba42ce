#include "NonFinite.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define BREVANT_X86_NON_FINITE_SCAN 1
#else
#define BREVANT_X86_NON_FINITE_SCAN 0
#endif

bool anyNonFiniteOneByOne (const float* values, std::size_t count) noexcept
{
    std::uint32_t found = 0;

    for (std::size_t i = 0; i < count; ++i)
        found |= nonFiniteBit (values[i]);

    return found != 0;
}

#if BREVANT_X86_NON_FINITE_SCAN
namespace
{
// Each lane doubled, which shifts the sign out and leaves the exponent as the lane's top byte.
__m128i exponentsOnTop (const float* values) noexcept
{
    const auto bits = _mm_castps_si128 (_mm_loadu_ps (values));
    return _mm_add_epi32 (bits, bits);
}
} // namespace

bool anyNonFinite (const float* values, std::size_t count) noexcept
{
    // Bytewise maxima: the top byte of each lane ends as the largest exponent that went
    // through it, all ones if any was an infinity or a NaN. The other bytes mean nothing.
    auto largest = _mm_setzero_si128();
    std::size_t i = 0;

    // Four registers a round, so that one register's maximum need not wait for another's.
    for (; i + 16 <= count; i += 16)
    {
        const auto first = _mm_max_epu8 (exponentsOnTop (values + i), exponentsOnTop (values + i + 4));
        const auto second = _mm_max_epu8 (exponentsOnTop (values + i + 8), exponentsOnTop (values + i + 12));
        largest = _mm_max_epu8 (largest, _mm_max_epu8 (first, second));
    }

    for (; i + 4 <= count; i += 4)
        largest = _mm_max_epu8 (largest, exponentsOnTop (values + i));

    const auto allOnes = _mm_movemask_epi8 (_mm_cmpeq_epi8 (largest, _mm_set1_epi8 (-1)));
    constexpr int topBytes = 0x8888;
    return (allOnes & topBytes) != 0 || anyNonFiniteOneByOne (values + i, count - i);
}
#else
bool anyNonFinite (const float* values, std::size_t count) noexcept
{
    return anyNonFiniteOneByOne (values, count);
}
#endif
