#pragma once

#include "MatchTypes.h"

constexpr int numSpectrumBins = analysisBlockSize / 2 + 1;

// Turns the bin powers 0 to 8192 of one 16384-point transform at the given rate into the
// powers of the 128 profile bands: bands narrower than one bin interpolate between their
// neighbouring bins, wider ones average the bins they cover, and bands at or above 0.49 of
// the rate get no power.
void mapBinsToProfileBands (const double (&binPower)[numSpectrumBins], double sampleRate, double (&bandPower)[numProfileBands]) noexcept;
