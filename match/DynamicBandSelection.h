#pragma once

#include "MatchTypes.h"

#include <vector>

// Which cutting bells of a fit turn dynamic: the deepest cuts first, at most three, each at
// least 0.75 octave from those already chosen so that two dynamic bands never fight over one
// region.
namespace DynamicBandSelection
{
struct DynamicCandidate
{
    int bell = 0;
    float absGain = 0.0f;
    float frequency = 0.0f;
};

constexpr int maxDynamicBells = 3;
constexpr double minDynamicSpacingOctaves = 0.75;

// The bells that cut by at least 1 dB below 0.45 of the target's rate whose temporal band
// swings strongly against the rest of the spectrum while being loud enough to matter, in
// bell order; a fixed cut cannot serve such a band well.
std::vector<DynamicCandidate> findDynamicCandidates (const std::vector<MatchBand>& bells, const SpectralProfile& target);

// Returns the chosen bell indices in the order they were chosen.
std::vector<int> selectDynamicBells (std::vector<DynamicCandidate> candidates);
} // namespace DynamicBandSelection
