/*
 * Picks the bells of a finished fit that should react to level. The first function filters the
 * bells by cut depth and by the target's temporal statistics, and the second sorts the survivors
 * and thins them greedily.
 */
#include "DynamicBandSelection.h"

#include "MatchEQ.h"

#include <algorithm>
#include <cmath>

namespace DynamicBandSelection
{
std::vector<DynamicCandidate> findDynamicCandidates (const std::vector<MatchBand>& bells, const SpectralProfile& target)
{
    std::vector<DynamicCandidate> candidates;

    for (size_t b = 0; b < bells.size(); ++b)
    {
        const auto& bell = bells[b];

        if (bell.gain > -1.0f || (double) bell.frequency >= 0.45 * target.sampleRate)
            continue;

        const auto i = (size_t) MatchEQ::temporalBandIndex (bell.frequency);

        // The frame count guards against statistics from too short a passage. The deviation and
        // the mean are in decibels.
        if (target.temporalCount[i] >= 64.0 && target.temporalDeviation[i] >= 5.0 && target.temporalMean[i] >= -65.0)
            candidates.push_back ({ (int) b, std::abs (bell.gain), bell.frequency });
    }

    return candidates;
}

std::vector<int> selectDynamicBells (std::vector<DynamicCandidate> candidates)
{
    // A stable sort keeps equally deep cuts in bell order, so the result is repeatable.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const DynamicCandidate& a, const DynamicCandidate& b)
                      { return a.absGain > b.absGain; });

    std::vector<int> selected;
    std::vector<float> selectedFrequencies;

    for (const auto& candidate : candidates)
    {
        if ((int) selected.size() == maxDynamicBells)
            break;

        // 0.75 octave is a ratio of about 1.68: a bell chosen at 1000 Hz rules out those between
        // roughly 595 and 1682 Hz.
        const auto tooClose = std::any_of (selectedFrequencies.begin(), selectedFrequencies.end(), [&] (float f)
                                           { return std::abs (std::log2 ((double) candidate.frequency / (double) f)) < minDynamicSpacingOctaves; });

        if (tooClose)
            continue;

        selected.push_back (candidate.bell);
        selectedFrequencies.push_back (candidate.frequency);
    }

    return selected;
}
} // namespace DynamicBandSelection
