#include "BellResponseTerms.h"
#include "MatchEQ.h"

// The bilinear transform of the peaking prototype, pre-warped at the bell's centre, so the
// curve drawn and fitted is the one the band filter actually produces at this rate.
double MatchEQ::bellResponseDb (const MatchBand& bell, double frequencyHz, double sampleRate) noexcept
{
    using namespace BellResponseTerms;
    const auto centre = centreFrequency (bell.frequency, sampleRate);
    const auto point = pointTerms (warpedTangent (frequencyHz, sampleRate), warpedTangent (centre, sampleRate));
    return responseDb (point, gainTerms (bell.gain, bell.q));
}
