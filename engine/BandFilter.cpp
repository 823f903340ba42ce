/*
 * Turns a band's settings into coefficients for its state-variable stages and optional first-order
 * stage. Bells and shelves use one stage, while passes combine stages to reach their slope. Only
 * coefficients and shape flags are written, so the filter memory carries on through an update.
 */
#include "BandFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;

float prewarp (double sampleRate, float limitedFrequency) noexcept
{
    return std::tan (limitedFrequency * pi / (float) sampleRate);
}
} // namespace

float limitFilterFrequency (double sampleRate, float frequency) noexcept
{
    if (frequency < 10.0f)
        return 10.0f;

    // Staying below Nyquist keeps the tangent in prewarp finite and positive; at 48 kHz the limit
    // is 23520 Hz.
    const auto limit = 0.98f * (float) (sampleRate * 0.5);
    return std::min (frequency, limit);
}

void SvfStage::setCoefficients (double sampleRate, float frequency, float gainDb, float q, int type) noexcept
{
    const auto fc = limitFilterFrequency (sampleRate, frequency);
    const auto qc = q < 0.05f ? 0.05f : std::min (q, 40.0f);
    // A is the square root of the linear gain, so the full gain is A * A: 6 dB gives A of about
    // 1.41 and a gain of about 2.
    const auto A = std::pow (10.0f, gainDb / 40.0f);
    auto g = prewarp (sampleRate, fc);
    auto k = 1.0f / qc;

    switch (type)
    {
        case FilterType::bell:
            // At the centre the band-pass signal has gain 1 / k, so adding m1 times it to the
            // input gives exactly A * A.
            k = 1.0f / (qc * A);
            m0 = 1.0f;
            m1 = k * (A * A - 1.0f);
            m2 = 0.0f;
            break;
        case FilterType::lowShelf:
            g = g / std::sqrt (A);
            m0 = 1.0f;
            m1 = k * (A - 1.0f);
            m2 = A * A - 1.0f;
            break;
        case FilterType::highShelf:
            g = g * std::sqrt (A);
            m0 = A * A;
            m1 = k * (1.0f - A) * A;
            m2 = 1.0f - A * A;
            break;
        case FilterType::highPass:
            m0 = 1.0f;
            m1 = -k;
            m2 = -1.0f;
            break;
        // Low pass, and also any type value not listed above.
        default:
            m0 = 0.0f;
            m1 = 0.0f;
            m2 = 1.0f;
            break;
    }

    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void BandFilter::update (double sampleRate, float frequency, float gainDb, float q, int type, int slope) noexcept
{
    if (type != FilterType::highPass && type != FilterType::lowPass)
    {
        useOnePole = false;
        bandIsOutput = false;
        numSvfStages = 1;
        stages[0].setCoefficients (sampleRate, frequency, gainDb, q, type);
        return;
    }

    // For passes the reported band signal is the filtered output instead of the first stage's
    // band-pass.
    bandIsOutput = true;

    // Slopes 0 to 3 give filter orders 1 to 4, and any other value falls back to order 2.
    switch (slope)
    {
        case 0:
            numSvfStages = 0;
            useOnePole = true;
            break;
        case 2:
            numSvfStages = 1;
            useOnePole = true;
            break;
        case 3:
            numSvfStages = 2;
            useOnePole = false;
            break;
        default:
            numSvfStages = 1;
            useOnePole = false;
            break;
    }

    for (int i = 0; i < numSvfStages; ++i)
        stages[i].setCoefficients (sampleRate, frequency, 0.0f, q, type);

    if (useOnePole)
    {
        // Uses the same limit and prewarping as the other stages, so all corners stay aligned.
        const auto g1 = prewarp (sampleRate, limitFilterFrequency (sampleRate, frequency));
        onePoleIsHighPass = (type == FilterType::highPass);
        onePoleCoefficient = g1 / (1.0f + g1);
    }
}
