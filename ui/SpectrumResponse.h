#pragma once

#include "../engine/BandParams.h"

// The magnitude that the analyser draws for one band. Bells use the Match EQ's own bell
// formula at the bands' running rate; shelves and passes use the second-order cookbook
// sections at the plain rate, the passes scaled by their slope.
namespace SpectrumResponse
{
// The rate used for the display: the processor's, or 44100 before it has been prepared.
double displaySampleRate (double processorSampleRate) noexcept;

// The "oversampling" choice as an exponent of two, 0 to 3.
int oversamplingExponent (float rawOversamplingValue) noexcept;

// One band's shape at a rate, ready to be evaluated at many frequencies: the section's
// coefficients depend on the band alone, so they are worked out once.
class BandResponse
{
public:
    BandResponse (const BandParams& band, double sampleRate, int oversamplingExponent);

    // The response in dB at a frequency in Hz.
    float at (float frequency) const;

    struct Section
    {
        double b0, b1, b2, a0, a1, a2;
    };

private:
    BandParams band;
    double sampleRate;
    double bellRate;
    Section section {};
};

// One band's response in dB at a frequency in Hz; active, mute, solo and channel mode play no part.
float bandResponseDb (const BandParams& band, float frequency, double sampleRate, int oversamplingExponent);
} // namespace SpectrumResponse
