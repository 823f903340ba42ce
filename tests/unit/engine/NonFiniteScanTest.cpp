/*
 * Checks that anyNonFinite answers like the plain anyNonFiniteOneByOne on one buffer, for runs at
 * offsets 1 to 8 and lengths 0 to 72, first with finite values alone and then with a single bad
 * value planted at each position in turn.
 */
#include "engine/NonFinite.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
float fromBits (std::uint32_t bits)
{
    float x;
    // Copies the bit pattern; a numeric conversion of 0x7f800001 would give about 2.1e9 instead of
    // a NaN.
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}
} // namespace

// A bad value at every position of runs of every length around the register and round sizes,
// from every alignment, with bad values just outside the run that must not count.
TEST (NonFiniteScan, FastScanAnswersAsTheOneByOneScan)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN(), fromBits (0x7f800001u), fromBits (0xffc12345u), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    const float finite[] = { FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min(), -0.0f, 1.0f, fromBits (0x7f7fffffu), -FLT_MIN };
    constexpr int maxOffset = 8, maxLength = 72;
    // The longest run ends at 8 + 72 = 80, so index 80 must exist for the bad value behind it.
    std::vector<float> values (maxOffset + maxLength + 1);

    // Starts at 1 to leave an element in front of the run.
    for (int offset = 1; offset <= maxOffset; ++offset)
        for (int length = 0; length <= maxLength; ++length)
        {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = finite[i % std::size (finite)];

            values[(size_t) offset - 1] = bad[0];
            values[(size_t) (offset + length)] = bad[5];
            const auto* run = values.data() + offset;
            ASSERT_FALSE (anyNonFiniteOneByOne (run, (size_t) length));
            ASSERT_FALSE (anyNonFinite (run, (size_t) length)) << "offset " << offset << " length " << length;

            for (int position = 0; position < length; ++position)
                for (const auto value : bad)
                {
                    const auto kept = values[(size_t) (offset + position)];
                    values[(size_t) (offset + position)] = value;
                    ASSERT_TRUE (anyNonFiniteOneByOne (run, (size_t) length));
                    ASSERT_TRUE (anyNonFinite (run, (size_t) length)) << "offset " << offset << " length " << length << " position " << position;
                    // Put back so that the next position is tested with one bad value only.
                    values[(size_t) (offset + position)] = kept;
                }
        }
}
