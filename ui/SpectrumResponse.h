#pragma once

#include "../engine/BandParams.h"
#include "../match/BellResponseTerms.h"

// The magnitude that the analyser draws for one band. Bells use the Match EQ's own bell
// formula at the bands' running rate; shelves and passes use the second-order cookbook
// sections at the plain rate, the passes scaled by their slope.
namespace SpectrumResponse
{
// The rate used for the display: the processor's, or 44100 before it has been prepared.
double displaySampleRate (double processorSampleRate) noexcept;

// The "oversampling" choice as an exponent of two, 0 to 3.
int oversamplingExponent (float rawOversamplingValue) noexcept;

// What the responses of all bands at one frequency share: the bells' warped tangent at the
// bands' running rate and the point on the unit circle at the plain rate. A curve sums many
// bands at each frequency, so these are worked out once per frequency, not once per band.
struct FrequencyPoint
{
    FrequencyPoint (float frequency, double sampleRate, int oversamplingExponent);

    double bellTangent;
    double cos1, sin1, cos2, sin2;
};

// One band's shape at a rate, ready to be evaluated at many frequencies: the section's
// coefficients, a bell's centre tangent and gain terms depend on the band alone, so they are
// worked out once. Evaluating runs the very operations of the formulas, so the results are
// bit for bit those of evaluating each band from scratch.
class BandResponse
{
public:
    BandResponse (const BandParams& band, double sampleRate, int oversamplingExponent);

    // The response in dB at a frequency in Hz.
    float at (float frequency) const;
    // The same at a frequency point worked out with this band's rate and exponent.
    float at (const FrequencyPoint& point) const;

    struct Section
    {
        double b0, b1, b2, a0, a1, a2;
    };

private:
    BandParams band;
    double sampleRate;
    int exponent;
    double centreTangent = 0.0;
    BellResponseTerms::GainTerms bellGain;
    Section section {};
};

// One band's response in dB at a frequency in Hz; active, mute, solo and channel mode play no part.
float bandResponseDb (const BandParams& band, float frequency, double sampleRate, int oversamplingExponent);
} // namespace SpectrumResponse
