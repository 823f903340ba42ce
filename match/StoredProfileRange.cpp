/*
 * Range checks that decide whether a profile may be stored or taken back. Each one answers yes or
 * no and changes nothing. The temporal check measures its part against the main part of the same
 * profile, so it means something only beside a main part that passes.
 */
#include "StoredProfileRange.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isWithin (double value, double low, double high) noexcept
{
    // NaN and both infinities fail; the two bounds themselves pass.
    return std::isfinite (value) && value >= low && value <= high;
}

bool isStorableLevel (double levelDb) noexcept
{
    // The reader's placeholder for a missing level, -999, lies below this range and so fails.
    return isWithin (levelDb, -200.0, 100.0);
}
} // namespace

bool StoredProfileRange::isStorableSampleRate (double sampleRate) noexcept
{
    return isWithin (sampleRate, 8000.0, 768000.0);
}

bool StoredProfileRange::isMainPartStorable (const SpectralProfile& profile) noexcept
{
    return isStorableSampleRate (profile.sampleRate) && isWithin (profile.seconds, 1.0, 15.0) && std::all_of (std::begin (profile.levelDb), std::end (profile.levelDb), isStorableLevel);
}

bool StoredProfileRange::isTemporalPartStorable (const SpectralProfile& profile) noexcept
{
    const auto sampleRate = profile.temporalSampleRate;
    const auto seconds = profile.temporalSeconds;

    if (! isStorableSampleRate (sampleRate) || ! (std::abs (sampleRate - profile.sampleRate) < 1.0) || ! isWithin (seconds, 3.0, 15.0) || ! (seconds <= profile.seconds + 0.01))
        return false;

    // The most 64-sample frames that the temporal seconds can hold.
    const auto maxFrames = std::ceil (seconds * sampleRate / 64.0);

    // At 48000 Hz, 3 seconds hold 2250 frames, so counts up to 2251 pass. A missing count reads as
    // -1 and fails.
    for (int i = 0; i < numTemporalBands; ++i)
        if (! isStorableLevel (profile.temporalMean[i]) || ! isWithin (profile.temporalDeviation[i], 0.0, 200.0) || ! isWithin (profile.temporalCount[i], 0.0, maxFrames + 1.0))
            return false;

    return true;
}

bool StoredProfileRange::isStorable (const SpectralProfile& profile) noexcept
{
    return isMainPartStorable (profile) && (! profile.hasTemporal || isTemporalPartStorable (profile));
}
