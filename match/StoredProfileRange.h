#pragma once

#include "MatchTypes.h"

// The values a stored profile may hold. The reader takes back only what passes these checks,
// and a learning pass keeps only a profile that passes them, so that whatever the engine holds
// reopens from a reference file or a saved state as it was.
namespace StoredProfileRange
{
bool isStorableSampleRate (double sampleRate) noexcept;

// The sample rate, the seconds and the 128 levels.
bool isMainPartStorable (const SpectralProfile& profile) noexcept;

// The temporal statistics, their rate and seconds, checked against the main part they belong to.
bool isTemporalPartStorable (const SpectralProfile& profile) noexcept;

// The main part and, when the profile has them, the temporal statistics.
bool isStorable (const SpectralProfile& profile) noexcept;
} // namespace StoredProfileRange
