#pragma once

#include "../match/MatchTypes.h"
#include "SpectrumScale.h"

// The line of a captured Match EQ profile on the spectrum's level scale: one point per profile
// band below 0.49 times the rate it was learnt at, raised to line a sine up with the live
// spectra; a level that is not finite leaves a gap.
juce::Path capturedProfileLine (const SpectralProfile& profile, const SpectrumScale& scale);
