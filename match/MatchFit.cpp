/*
 * Turns two learned spectra into a set of bells. fitBands finds the bands both spectra share,
 * smooths their level difference into a target curve, places bells at fixed frequencies and
 * searches their gains. The gains are then scaled down until the summed response respects the
 * limit, and some deep cuts may become dynamic, which calls for a second scaling. Bell frequencies
 * and q stay fixed after placement, so the tangent terms computed once in a grid serve the whole
 * search.
 */
#include "BellResponseTerms.h"
#include "DynamicBandSelection.h"
#include "MatchEQ.h"

#include <array>

namespace
{
// The arrays in BellGrid have this size and placeBells divides by 15, one less, so those must
// change together.
constexpr int numBells = 16;
constexpr int numCheckPoints = 512;
constexpr int minSharedBands = 8;
constexpr double usableRangeDb = 55.0;
// A bell moves at most one step per visit, so from 0 dB it can travel at most 4 x (3 + 1 + 0.25 +
// 0.05) = 17.2 dB.
constexpr float descentSteps[] = { 3.0f, 1.0f, 0.25f, 0.05f };
constexpr int passesPerStep = 4;
constexpr int scaleTrials = 18;

using Curve = std::array<double, numProfileBands>;
using Bells = std::vector<MatchBand>;

MatchResult failure (const char* message) { return { {}, message }; }

bool isUsableRate (double rate) { return std::isfinite (rate) && rate >= 8000.0; }

struct SharedBands
{
    // Holds 1 for a shared band and 0 otherwise, so it can multiply the smoothing weights
    // directly.
    Curve mask {};
    Curve difference {};
    int count = 0;
    double differenceSum = 0.0;
};

// Only bands where both spectra carry real content and that every rate involved can
// reproduce take part; elsewhere one of the two levels says nothing about the music.
SharedBands findSharedBands (const SpectralProfile& reference, const SpectralProfile& target, double upper)
{
    const auto maxRef = *std::max_element (std::begin (reference.levelDb), std::end (reference.levelDb));
    const auto maxTgt = *std::max_element (std::begin (target.levelDb), std::end (target.levelDb));
    SharedBands shared;

    for (int k = 0; k < numProfileBands; ++k)
    {
        const auto ref = reference.levelDb[k];
        const auto tgt = target.levelDb[k];

        // Each spectrum is judged against its own loudest band, so a quiet recording loses no
        // bands for being quiet. With a peak of -20 dB, a band must lie above -75 dB to count.
        if (MatchEQ::profileBandFrequency (k) <= upper && ref > maxRef - usableRangeDb && tgt > maxTgt - usableRangeDb)
        {
            shared.mask[(size_t) k] = 1.0;
            shared.difference[(size_t) k] = ref - tgt;
            shared.differenceSum += ref - tgt;
            ++shared.count;
        }
    }

    return shared;
}

// The difference without its mean, so that a level offset alone asks for no correction.
Curve smoothedTargetCurve (const SharedBands& shared, const MatchSettings& settings)
{
    // If the reference is 6 dB louder in each shared band, the mean is 6 and the curve comes out
    // flat at 0. The count must not be zero here; fitBands checks it first.
    const auto mean = shared.differenceSum / shared.count;
    // profileBandFrequency covers a factor of 1000, or about 9.97 octaves, so this is the distance
    // between neighbouring bands in octaves.
    const auto spacing = std::log2 (1000.0) / (numProfileBands - 1);
    // The smoothing setting is the full width of the Gaussian at half its height, in octaves, and
    // 2.355 converts that to sigma. At 0.5, sigma is about 0.212 and a band 0.25 octave away
    // weighs one half.
    const auto sigma = (double) settings.smoothing / 2.355;
    const auto limit = (double) settings.limit;

    // The weight depends only on the distance between two bands.
    std::array<double, 2 * numProfileBands - 1> weightAtDistance {};

    for (int distance = -(numProfileBands - 1); distance < numProfileBands; ++distance)
    {
        const auto x = (double) distance * spacing / sigma;
        // Distances run from -(numProfileBands - 1) to numProfileBands - 1; the offset moves them
        // to indices from 0 up.
        weightAtDistance[(size_t) (distance + numProfileBands - 1)] = std::exp (-0.5 * (x * x));
    }

    Curve curve {};

    for (int l = 0; l < numProfileBands; ++l)
    {
        // Unshared bands keep a target of 0 dB, which makes the gain search hold the response flat
        // there instead of ignoring them.
        if (shared.mask[(size_t) l] == 0.0)
            continue;

        double num = 0.0, den = 0.0;

        for (int m = 0; m < numProfileBands; ++m)
        {
            const auto w = weightAtDistance[(size_t) (l - m + numProfileBands - 1)] * shared.mask[(size_t) m];
            num += (shared.difference[(size_t) m] - mean) * w;
            den += w;
        }

        // The limit applies before the amount: a smoothed difference of 12 dB with limit 9 and
        // amount 50 gives 4.5 dB. Dividing by den keeps the average correct beside gaps and at the
        // ends of the range.
        if (den > 0.0)
            curve[(size_t) l] = (double) settings.amount * juce::jlimit (-limit, limit, num / den) / 100.0;
    }

    return curve;
}

Bells placeBells (double upper)
{
    // With upper at 20000 the last bell sits at 16000 Hz; with upper at 3600 it sits at 3240 Hz.
    const auto top = std::min (0.9 * upper, 16000.0);
    Bells bells ((size_t) numBells);

    // Bell 0 lands on 30 Hz and bell 15 on top, evenly spaced in octaves. With top at 16000 the
    // ratio between neighbours is about 1.52. Gain and q keep the defaults of MatchBand.
    for (int l = 0; l < numBells; ++l)
        bells[(size_t) l].frequency = (float) (30.0 * std::pow (top / 30.0, l / 15.0));

    return bells;
}

// The gain-independent terms of every bell at a fixed set of frequencies; points from
// evaluatedPoints on are left out (they count as 0 dB).
template <size_t numPoints>
struct BellGrid
{
    // The grid copies q and bakes in each centre frequency, so changing either on a bell makes the
    // grid stale. Gains may change freely because they are passed in on each query. No more than
    // numBells bells fit.
    BellGrid (const Bells& bells, const std::array<double, numPoints>& frequencies, double rate, int evaluatedPoints) :
        points (evaluatedPoints)
    {
        using namespace BellResponseTerms;
        std::array<double, numPoints> tangents {};

        for (int p = 0; p < points; ++p)
            tangents[(size_t) p] = warpedTangent (frequencies[(size_t) p], rate);

        for (size_t b = 0; b < bells.size(); ++b)
        {
            const auto centreTangent = warpedTangent (centreFrequency (bells[b].frequency, rate), rate);
            q[b] = bells[b].q;

            for (int p = 0; p < points; ++p)
                terms[b][(size_t) p] = pointTerms (tangents[(size_t) p], centreTangent);
        }
    }

    BellResponseTerms::GainTerms gainTerms (size_t bell, float gain) const noexcept
    {
        return BellResponseTerms::gainTerms (gain, q[bell]);
    }

    double response (size_t bell, int point, const BellResponseTerms::GainTerms& gain) const noexcept
    {
        return BellResponseTerms::responseDb (terms[bell][(size_t) point], gain);
    }

    int points;
    std::array<float, numBells> q {};
    std::array<std::array<BellResponseTerms::PointTerms, numPoints>, numBells> terms {};
};

using ProfileGrid = BellGrid<numProfileBands>;
using CheckGrid = BellGrid<numCheckPoints>;

ProfileGrid makeProfileGrid (const Bells& bells, double rate)
{
    std::array<double, numProfileBands> frequencies {};
    int evaluated = 0;

    // The band frequencies rise, so the reproducible ones form a prefix.
    for (int k = 0; k < numProfileBands; ++k)
    {
        frequencies[(size_t) k] = MatchEQ::profileBandFrequency (k);

        // The warped tangent has its pole at half the rate, so the grid stops short of it. This
        // reaches beyond the 0.45 used for upper; the bands in between have a target of 0 dB and
        // still count in the error.
        if (frequencies[(size_t) k] < 0.49 * rate)
            evaluated = k + 1;
    }

    return ProfileGrid (bells, frequencies, rate, evaluated);
}

CheckGrid makeCheckGrid (const Bells& bells, double rate)
{
    const auto highest = std::min (0.49 * rate, 20000.0);
    std::array<double, numCheckPoints> frequencies {};

    // The points are evenly spaced in octaves with both ends included. From 20 to 20000 Hz,
    // neighbours differ by about 1.4 percent, fine enough to catch peaks between the bells.
    for (int p = 0; p < numCheckPoints; ++p)
        frequencies[(size_t) p] = 20.0 * std::pow (highest / 20.0, p / (double) (numCheckPoints - 1));

    return CheckGrid (bells, frequencies, rate, numCheckPoints);
}

Curve responseOf (const ProfileGrid& grid, size_t bell, float gain)
{
    Curve response {};
    const auto gainTerms = grid.gainTerms (bell, gain);

    for (int k = 0; k < grid.points; ++k)
        response[(size_t) k] = grid.response (bell, k, gainTerms);

    return response;
}

// Coordinate descent on the gains, coarse steps first. Each bell's own response is kept
// from its last visit: only that visit changes its gain.
void descendGains (Bells& bells, const Curve& curve, const ProfileGrid& grid, float limit)
{
    // Total is kept equal to the sum of all the own curves. It starts at zero, so the bells must
    // arrive with 0 dB gain, where their response is exactly 0.
    Curve total {};
    std::array<Curve, numBells> own {};

    for (size_t b = 0; b < (size_t) numBells; ++b)
        own[b] = responseOf (grid, b, bells[b].gain);

    for (const auto step : descentSteps)
    {
        for (int pass = 0; pass < passesPerStep; ++pass)
        {
            for (size_t b = 0; b < (size_t) numBells; ++b)
            {
                auto& bellOwn = own[b];
                Curve rest;
                double err = 0.0;

                for (size_t k = 0; k < (size_t) numProfileBands; ++k)
                {
                    // Taking this bell out of the sum once lets both trials be compared without
                    // summing the other bells again. It also stays valid when the first trial
                    // overwrites bellOwn.
                    rest[k] = total[k] - bellOwn[k];
                    const auto e = total[k] - curve[k];
                    err += e * e;
                }

                const auto startGain = bells[b].gain;
                auto bestGain = startGain;

                for (const auto trialGain : { startGain - step, startGain + step })
                {
                    // The clamp bounds each single gain; overlapping bells can still add up to
                    // more than the limit, which ScaleSearch deals with afterwards.
                    const auto gain = juce::jlimit (-limit, limit, trialGain);
                    const auto trial = responseOf (grid, b, gain);
                    double trialErr = 0.0;

                    for (size_t k = 0; k < (size_t) numProfileBands; ++k)
                    {
                        const auto e = trial[k] + rest[k] - curve[k];
                        trialErr += e * e;
                    }

                    // The comparison is strict, so a tie keeps the current gain. The first trial
                    // lowers err when it wins, so the second has to beat it too.
                    if (trialErr < err)
                    {
                        err = trialErr;
                        bestGain = gain;
                        bellOwn = trial;
                    }
                }

                bells[b].gain = bestGain;

                // The sum is updated before the next bell is visited, so each bell corrects what
                // the earlier ones left over.
                for (size_t k = 0; k < (size_t) numProfileBands; ++k)
                    total[k] = bellOwn[k] + rest[k];
            }
        }
    }
}

// The largest scale (found by bisection) at which the summed bells stay within the limit at
// every check point; with dynamic bells also once their range has pulled their gain down.
class ScaleSearch
{
public:
    // Bells and grid are held by reference and must outlive the search. The caller applies the
    // returned scale itself.
    ScaleSearch (const Bells& bellsToScale, const CheckGrid& checkGrid, float limitDb, bool includeRange) :
        bells (bellsToScale), grid (checkGrid), limit ((double) limitDb), withRange (includeRange)
    {
    }

    float run()
    {
        if (isFeasible (1.0f))
            return 1.0f;

        // Lo is known to be feasible throughout: scale 0 gives 0 dB everywhere and so needs no
        // test. Hi has failed its test.
        float lo = 0.0f, hi = 1.0f;

        // Seventeen halvings follow the test at 1, leaving an interval of 1/131072.
        for (int trial = 1; trial < scaleTrials; ++trial)
        {
            const auto s = (lo + hi) / 2.0f;

            if (isFeasible (s))
                lo = s;
            else
                hi = s;
        }

        // Returning lo keeps the result on the side that passed.
        return lo;
    }

private:
    bool isFeasible (float s)
    {
        std::array<BellResponseTerms::GainTerms, numBells> scaled, lowered;
        std::array<bool, numBells> hasRange {};

        for (size_t b = 0; b < bells.size(); ++b)
        {
            const auto gain = bells[b].gain * s;
            scaled[b] = grid.gainTerms (b, gain);
            hasRange[b] = withRange && bells[b].range != 0.0f;

            // Range is a positive amount of extra cut, so it is subtracted. A bell with gain -3
            // and range 3 is tested at -3 and at -6 dB for scale 1, and at -1.5 and -3 dB for
            // scale 0.5.
            if (hasRange[b])
                lowered[b] = grid.gainTerms (b, gain - bells[b].range * s);
        }

        // Feasibility holds only at every point, so the check may stop at the first failing
        // one; starting where the last trial failed finds it soonest.
        for (int i = 0; i < numCheckPoints; ++i)
        {
            const auto p = (firstPoint + i) % numCheckPoints;
            double sum = 0.0, loweredSum = 0.0;

            for (size_t b = 0; b < bells.size(); ++b)
            {
                const auto response = grid.response (b, p, scaled[b]);
                sum += response;
                // A bell without range adds the same response to both sums, so loweredSum
                // describes all dynamic bells pulled down at once.
                loweredSum += hasRange[b] ? grid.response (b, p, lowered[b]) : response;
            }

            if (std::abs (sum) > limit || (withRange && std::abs (loweredSum) > limit))
            {
                firstPoint = p;
                return false;
            }
        }

        return true;
    }

    const Bells& bells;
    const CheckGrid& grid;
    double limit;
    bool withRange;
    int firstPoint = 0;
};

// The bell must be a cut, which findDynamicCandidates ensures. A gain of -6 dB becomes a gain of
// -3 and a range of 3, so the full cut is still -6.
void makeDynamic (MatchBand& bell)
{
    // Half the cut stays static, the dynamics add the other half when the band gets loud.
    const auto half = std::abs (bell.gain) / 2.0f;
    bell.gain += half;
    bell.range = half;
    bell.dynamic = true;
    bell.ratio = 3.0f;
    bell.attack = 15.0f;
    bell.release = 150.0f;
    bell.knee = 3.0f;
}

void setThresholds (Bells& bells, const SpectralProfile& target, double rate)
{
    for (size_t l = 0; l < bells.size(); ++l)
    {
        auto& bell = bells[l];

        if (! bell.dynamic)
            continue;

        // The band's level as the dynamics see it: after the bells before it in the chain.
        double before = 0.0;

        // The static gains of the earlier bells are used, without any range they may have.
        for (size_t j = 0; j < l; ++j)
            before += MatchEQ::bellResponseDb (bells[j], bell.frequency, rate);

        const auto mean = target.temporalMean[(size_t) MatchEQ::temporalBandIndex (bell.frequency)];
        // Half the bell's own static cut is added too. A mean of -30, -2 dB from the earlier bells
        // and a gain of -3 give -30 + 3 - 2 - 1.5 = -30.5 dB.
        bell.threshold = (float) juce::jlimit (-60.0, 0.0, mean + 3.0 + before + 0.5 * (double) bell.gain);
    }
}

void addDynamics (Bells& bells, const SpectralProfile& target, const CheckGrid& checkGrid, float limit, double rate)
{
    const auto chosen = DynamicBandSelection::selectDynamicBells (DynamicBandSelection::findDynamicCandidates (bells, target));

    if (chosen.empty())
        return;

    for (const auto b : chosen)
        makeDynamic (bells[(size_t) b]);

    // The check grid built for the first scaling still fits, because makeDynamic leaves frequency
    // and q alone.
    const auto scale = ScaleSearch (bells, checkGrid, limit, true).run();

    for (auto& bell : bells)
    {
        bell.gain *= scale;
        bell.range *= scale;

        // A candidate cuts by at least 1 dB, so its range starts at 0.5 or more and drops below
        // 0.01 only at a scale under 0.02. Such a bell goes on as a plain static one.
        if (bell.dynamic && bell.range < 0.01f)
        {
            bell.dynamic = false;
            bell.range = 0.0f;
        }
    }

    // The thresholds depend on the final gains, so this must follow the scaling.
    setThresholds (bells, target, rate);
}
} // namespace

MatchResult MatchEQ::computeMatch (double sampleRate) const
{
    SpectralProfile referenceCopy, targetCopy;
    MatchSettings settingsCopy;

    {
        const juce::ScopedLock scopedLock (lock);

        if (status.mode != LearnMode::idle)
            return failure ("Stop learning before applying Match.");

        referenceCopy = reference;
        targetCopy = target;
        settingsCopy = settings;
    }

    // The fit works on copies outside the lock, so a long search does not hold up the analysis
    // thread or status queries.
    return fitBands (referenceCopy, targetCopy, settingsCopy, sampleRate);
}

MatchResult MatchEQ::fitBands (const SpectralProfile& reference, const SpectralProfile& target, MatchSettings settings, double sampleRate)
{
    if (! reference.valid || ! target.valid)
        return failure ("Learn both reference and target first.");

    if (! isUsableRate (reference.sampleRate) || ! isUsableRate (target.sampleRate))
        return failure ("Invalid spectral profile sample rate.");

    if (! isUsableRate (sampleRate))
        return failure ("Start audio playback before applying Match.");

    // A level that is not a number would upset the search for the loudest band and then spread
    // through the smoothing sums.
    for (int k = 0; k < numProfileBands; ++k)
        if (! std::isfinite (reference.levelDb[k]) || ! std::isfinite (target.levelDb[k]))
            return failure ("Invalid spectral profile.");

    // This function can be called directly with raw settings. The cleaned smoothing is at least
    // 0.15, so sigma cannot be zero.
    settings = sanitiseSettings (settings);
    const auto rate = sampleRate;
    // The lowest rate decides: with 44100 Hz for one profile and 48000 Hz elsewhere, upper is
    // 19845 Hz.
    const auto upper = std::min ({ 20000.0, 0.45 * reference.sampleRate, 0.45 * target.sampleRate, 0.45 * rate });
    const auto shared = findSharedBands (reference, target, upper);

    if (shared.count < minSharedBands)
        return failure ("Not enough shared frequency content. Learn a broader passage.");

    const auto curve = smoothedTargetCurve (shared, settings);
    auto bells = placeBells (upper);

    descendGains (bells, curve, makeProfileGrid (bells, rate), settings.limit);

    const auto checkGrid = makeCheckGrid (bells, rate);
    const auto scale = ScaleSearch (bells, checkGrid, settings.limit, false).run();

    // The scaled gains must be in place before addDynamics, which picks and splits cuts by their
    // final depth.
    for (auto& bell : bells)
        bell.gain *= scale;

    if (settings.amount > 0.0f && target.hasTemporal)
        addDynamics (bells, target, checkGrid, settings.limit, rate);

    return { std::move (bells), {} };
}
