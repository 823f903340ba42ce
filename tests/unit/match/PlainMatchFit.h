/*
 * Works out, slowly and directly, 16 bell gains that move a target spectrum towards a reference,
 * for comparison with the engine's own fit. fit() validates its input, builds a smoothed
 * difference curve, then adjusts one bell at a time against a running total of all responses.
 * scaleSearch() shrinks the gains together until feasible() finds the summed response within the
 * limit. With temporal statistics, up to three cuts become dynamic and the scale is searched
 * again. The order of the floating-point operations is part of the result, so rearranging a sum
 * can break the comparison.
 */
#pragma once

#include "match/MatchEQ.h"

#include <algorithm>
#include <cmath>

// The fit written out the plain way: every response from MatchEQ::bellResponseDb, every curve
// recomputed, no early exits. The engine's fit must agree with it bit for bit.
namespace PlainMatchFit
{
// When fit() refuses its input it sets only the message, so both scales stay 1 and the dynamic
// count stays 0.
struct Outcome
{
    MatchResult result;
    float firstScale = 1.0f;
    float secondScale = 1.0f;
    int selectedDynamic = 0;
};

// Bands are evenly spaced in pitch: k = 0 gives 20 Hz and k = 127 gives 20000 Hz.
inline double bandFrequency (int k) { return 20.0 * std::pow (1000.0, k / 127.0); }

// Nearest of 48 log-spaced points; 1000 Hz gives 0.566 * 47 = 26.6, so index 27. Frequencies
// outside 20 to 20000 Hz land on the end points.
inline int temporalIndex (double f)
{
    const auto x = std::clamp (f, 20.0, 20000.0);
    return std::clamp ((int) std::lround (std::log (x / 20.0) / std::log (1000.0) * 47.0), 0, 47);
}

// Samples the summed response at 512 log-spaced points up to 20 kHz or 0.49 of the rate, so that
// overlapping bells are judged together and not one by one.
inline bool feasible (const std::vector<MatchBand>& bells, float s, double rate, float limit, bool withRange)
{
    const auto highest = std::min (0.49 * rate, 20000.0);

    for (int p = 0; p < 512; ++p)
    {
        const auto f = 20.0 * std::pow (highest / 20.0, p / 511.0);
        double sum = 0.0, lowered = 0.0;

        for (const auto& bell : bells)
        {
            auto scaled = bell;
            scaled.gain = bell.gain * s;
            sum += MatchEQ::bellResponseDb (scaled, f, rate);
            // Gain minus range is the bell at its full reduction, so lowered is the sum with the
            // ranges fully applied.
            scaled.gain = bell.gain * s - bell.range * s;
            lowered += MatchEQ::bellResponseDb (scaled, f, rate);
        }

        if (std::abs (sum) > limit || (withRange && std::abs (lowered) > limit))
            return false;
    }

    return true;
}

// Bisection that relies on smaller scales being feasible whenever a larger one is. 17 halvings
// leave an interval of 2^-17, and returning lo gives the side that passed, or 0 if no trial did.
inline float scaleSearch (const std::vector<MatchBand>& bells, double rate, float limit, bool withRange)
{
    float lo = 0.0f, hi = 1.0f;

    if (feasible (bells, 1.0f, rate, limit, withRange))
        return 1.0f;

    for (int trial = 1; trial < 18; ++trial)
    {
        const auto s = (lo + hi) / 2.0f;
        (feasible (bells, s, rate, limit, withRange) ? lo : hi) = s;
    }

    return lo;
}

inline Outcome fit (const SpectralProfile& reference, const SpectralProfile& target, MatchSettings settings, double rate)
{
    Outcome outcome;
    auto& result = outcome.result;
    // NaN compares false with 8000, so the finite test is needed to reject it.
    const auto badRate = [] (double r)
    { return ! std::isfinite (r) || r < 8000.0; };

    if (! reference.valid || ! target.valid)
        return { { {}, "Learn both reference and target first." } };
    if (badRate (reference.sampleRate) || badRate (target.sampleRate))
        return { { {}, "Invalid spectral profile sample rate." } };
    if (badRate (rate))
        return { { {}, "Start audio playback before applying Match." } };

    settings = MatchEQ::sanitiseSettings (settings);
    // At 44100 Hz throughout this is 19845 Hz, which leaves out band 127 at 20000 Hz.
    const auto upper = std::min ({ 20000.0, 0.45 * reference.sampleRate, 0.45 * target.sampleRate, 0.45 * rate });
    double maxRef = -1.0e300, maxTgt = -1.0e300;

    for (int k = 0; k < 128; ++k)
    {
        maxRef = std::max (maxRef, reference.levelDb[k]);
        maxTgt = std::max (maxTgt, target.levelDb[k]);
    }

    double mask[128] {}, difference[128] {}, sum = 0.0;
    int count = 0;

    for (int k = 0; k < 128; ++k)
    {
        if (! std::isfinite (reference.levelDb[k]) || ! std::isfinite (target.levelDb[k]))
            return { { {}, "Invalid spectral profile." } };

        // Each profile is held to its own peak: with a peak of -20 dB, a band at -75 dB or below
        // is left out.
        if (bandFrequency (k) <= upper && reference.levelDb[k] > maxRef - 55.0 && target.levelDb[k] > maxTgt - 55.0)
        {
            mask[k] = 1.0;
            difference[k] = reference.levelDb[k] - target.levelDb[k];
            sum += difference[k];
            ++count;
        }
    }

    if (count < 8)
        return { { {}, "Not enough shared frequency content. Learn a broader passage." } };

    // Taking off the mean keeps a plain loudness difference from turning into equaliser gain.
    const auto mean = sum / count;
    const auto spacing = std::log2 (1000.0) / 127.0;
    // 2.355 turns a Gaussian's full width at half maximum into its standard deviation, here in
    // octaves like spacing.
    const auto sigma = (double) settings.smoothing / 2.355;
    double curve[128] {};

    for (int l = 0; l < 128; ++l)
    {
        if (mask[l] == 0.0)
            continue;

        double num = 0.0, den = 0.0;

        for (int m = 0; m < 128; ++m)
        {
            const auto x = (double) (l - m) * spacing / sigma;
            const auto w = std::exp (-0.5 * (x * x)) * mask[m];
            num += (difference[m] - mean) * w;
            den += w;
        }

        // The limit applies before the amount: a smoothed difference of 20 dB with limit 12 and
        // amount 50 gives 6 dB, not 10.
        if (den > 0.0)
            curve[l] = (double) settings.amount * std::clamp (num / den, (double) -settings.limit, (double) settings.limit) / 100.0;
    }

    const auto top = std::min (0.9 * upper, 16000.0);
    std::vector<MatchBand> bells (16);

    for (int l = 0; l < 16; ++l)
        bells[(size_t) l].frequency = (float) (30.0 * std::pow (top / 30.0, l / 15.0));

    const auto responseAt = [rate] (const MatchBand& bell, int k)
    {
        const auto f = bandFrequency (k);
        return f < 0.49 * rate ? MatchEQ::bellResponseDb (bell, f, rate) : 0.0;
    };

    // Running sum of the bell responses; subtracting a bell's own part leaves what the others
    // contribute.
    double total[128] {};

    // Coarse steps come first, then finer ones. Both trials start from g0, so a bell moves at most
    // one step per visit and 4 * (3 + 1 + 0.25 + 0.05) = 17.2 dB in all.
    for (const float step : { 3.0f, 1.0f, 0.25f, 0.05f })
    {
        for (int pass = 0; pass < 4; ++pass)
        {
            for (auto& bell : bells)
            {
                double own[128], rest[128], err = 0.0;

                for (int k = 0; k < 128; ++k)
                {
                    own[k] = responseAt (bell, k);
                    rest[k] = total[k] - own[k];
                    err += (total[k] - curve[k]) * (total[k] - curve[k]);
                }

                const auto g0 = bell.gain;
                auto best = g0;

                for (const float trialGain : { g0 - step, g0 + step })
                {
                    auto trial = bell;
                    trial.gain = std::clamp (trialGain, -settings.limit, settings.limit);
                    double response[128], trialErr = 0.0;

                    for (int k = 0; k < 128; ++k)
                    {
                        response[k] = responseAt (trial, k);
                        const auto e = response[k] + rest[k] - curve[k];
                        trialErr += e * e;
                    }

                    // Strictly less: on a tie the present gain stays, and the lower trial, tested
                    // first, beats an equal higher one.
                    if (trialErr < err)
                    {
                        err = trialErr;
                        best = trial.gain;
                        std::copy (std::begin (response), std::end (response), std::begin (own));
                    }
                }

                bell.gain = best;

                // Done even if no trial won, since own + (total - own) can round and skipping it
                // could change the last bits.
                for (int k = 0; k < 128; ++k)
                    total[k] = own[k] + rest[k];
            }
        }
    }

    // Each bell is within the limit by itself, but neighbours overlap and their sum may not be.
    outcome.firstScale = scaleSearch (bells, rate, settings.limit, false);

    for (auto& bell : bells)
        bell.gain *= outcome.firstScale;

    if (settings.amount > 0.0f && target.hasTemporal)
    {
        struct Candidate
        {
            int bell;
            float absGain, frequency;
        };

        std::vector<Candidate> candidates;

        for (int b = 0; b < 16; ++b)
        {
            const auto& bell = bells[(size_t) b];
            const auto i = temporalIndex (bell.frequency);

            if (bell.gain <= -1.0f && bell.frequency < 0.45 * target.sampleRate && target.temporalCount[i] >= 64.0 && target.temporalDeviation[i] >= 5.0 && target.temporalMean[i] >= -65.0)
                candidates.push_back ({ b, std::abs (bell.gain), bell.frequency });
        }

        // Stable, so equal cuts keep their order of rising frequency.
        std::stable_sort (candidates.begin(), candidates.end(), [] (auto& a, auto& b)
                          { return a.absGain > b.absGain; });
        std::vector<Candidate> selected;

        for (const auto& c : candidates)
        {
            if (selected.size() == 3)
                break;

            // With bells from 30 to 16000 Hz the spacing is about 0.6 octave, so direct neighbours
            // are never both picked, while bells two apart can be.
            if (std::none_of (selected.begin(), selected.end(), [&] (auto& s)
                              { return std::abs (std::log2 ((double) c.frequency / s.frequency)) < 0.75; }))
                selected.push_back (c);
        }

        for (const auto& s : selected)
        {
            auto& bell = bells[(size_t) s.bell];
            // A -6 dB cut becomes gain -3 with range 3: full reduction still reaches -6, but at
            // rest only half is applied.
            const auto h = std::abs (bell.gain) / 2.0f;
            bell.gain = bell.gain + h;
            bell.range = h;
            bell.dynamic = true;
            bell.ratio = 3.0f;
            bell.attack = 15.0f;
            bell.release = 150.0f;
            bell.knee = 3.0f;
        }

        outcome.selectedDynamic = (int) selected.size();

        if (! selected.empty())
        {
            // Halving the cuts raises the resting sum, so a boost they held down may now pass the
            // limit.
            outcome.secondScale = scaleSearch (bells, rate, settings.limit, true);

            for (auto& bell : bells)
            {
                bell.gain *= outcome.secondScale;
                bell.range *= outcome.secondScale;

                // A picked bell starts with a range of at least 0.5, so this needs a second scale
                // below 0.02. The halved gain is kept.
                if (bell.dynamic && bell.range < 0.01f)
                {
                    bell.dynamic = false;
                    bell.range = 0.0f;
                }
            }

            for (size_t l = 0; l < bells.size(); ++l)
            {
                if (! bells[l].dynamic)
                    continue;

                double before = 0.0;

                for (size_t j = 0; j < l; ++j)
                    before += MatchEQ::bellResponseDb (bells[j], bells[l].frequency, rate);

                // A mean of -30, lower bells adding 1 dB and a gain of -3 give -30 + 3 + 1 - 1.5 =
                // -27.5.
                const auto value = target.temporalMean[temporalIndex (bells[l].frequency)] + 3.0 + before + 0.5 * bells[l].gain;
                bells[l].threshold = (float) std::clamp (value, -60.0, 0.0);
            }
        }
    }

    result.bands = bells;
    return outcome;
}
} // namespace PlainMatchFit
