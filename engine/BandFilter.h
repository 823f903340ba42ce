#pragma once

// One band's filter on one signal path: up to two state-variable stages and an optional
// first-order stage. All sample arithmetic is single precision.

struct SvfStage
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;

    void setCoefficients (double sampleRate, float frequency, float gainDb, float q, int type) noexcept;

    struct Tick
    {
        float output;
        float bandPass;
    };

    Tick tick (float x) noexcept
    {
        const auto t = x - ic2eq;
        const auto bp = a1 * ic1eq + a2 * t;
        const auto lp = ic2eq + a2 * ic1eq + a3 * t;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        return { m0 * x + m1 * bp + m2 * lp, bp };
    }

    void resetState() noexcept { ic1eq = ic2eq = 0.0f; }
};

struct FilterOutput
{
    float output;
    float band;
};

// The filter shapes, in the order of the "filterType" choice list. Scoped, and plain ints
// underneath, since parameters and snapshots carry the choice as its index.
namespace FilterType
{
enum : int
{
    bell,
    lowShelf,
    highShelf,
    highPass,
    lowPass
};
} // namespace FilterType

// The frequency every stage actually uses: at least 10 Hz, at most just below Nyquist.
float limitFilterFrequency (double sampleRate, float frequency) noexcept;

struct BandFilter
{
    SvfStage stages[2];
    float onePoleCoefficient = 0.0f;
    float onePoleState = 0.0f;
    bool onePoleIsHighPass = false;
    int numSvfStages = 1;
    bool useOnePole = false;
    bool bandIsOutput = false;

    void update (double sampleRate, float frequency, float gainDb, float q, int type, int slope) noexcept;

    FilterOutput processSample (float x) noexcept
    {
        auto band = 0.0f;

        if (numSvfStages >= 1)
        {
            const auto r = stages[0].tick (x);
            x = r.output;
            band = r.bandPass;
        }

        if (useOnePole)
        {
            const auto d = (x - onePoleState) * onePoleCoefficient;
            const auto s = d + onePoleState;
            onePoleState = s + d;
            x = onePoleIsHighPass ? x - s : s;
        }

        if (numSvfStages == 2)
            x = stages[1].tick (x).output;

        return { x, bandIsOutput ? x : band };
    }

    void resetState() noexcept
    {
        stages[0].resetState();
        stages[1].resetState();
        onePoleState = 0.0f;
    }
};
