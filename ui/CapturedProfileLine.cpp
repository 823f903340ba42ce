#include "CapturedProfileLine.h"

#include <cmath>

namespace
{
// A profile's levels are band powers; the offset lines a sine up with the live spectra.
constexpr double profileLevelOffsetDb = 6.0206;

// Above this share of the rate the profile was learnt at its bands hold no signal.
constexpr double highestUsableShareOfRate = 0.49;
} // namespace

juce::Path capturedProfileLine (const SpectralProfile& profile, const SpectrumScale& scale)
{
    juce::Path line;
    auto lineOpen = false;

    for (int k = 0; k < numProfileBands; ++k)
    {
        const auto frequency = 20.0 * std::pow (1000.0, (double) k / (double) (numProfileBands - 1));

        if (frequency >= highestUsableShareOfRate * profile.sampleRate)
            break;

        const auto level = profile.levelDb[k];

        if (! std::isfinite (level))
        {
            lineOpen = false;
            continue;
        }

        const juce::Point<float> point { scale.frequencyToX ((float) frequency), scale.levelToY ((float) (level + profileLevelOffsetDb)) };

        if (lineOpen)
            line.lineTo (point);
        else
            line.startNewSubPath (point);

        lineOpen = true;
    }

    return line;
}
