#include "MatchLearningDriver.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace MatchLearningDriver;

struct LearntProfiles
{
    SpectralProfile reference, target;
};

// Twelve seconds of pink noise as the reference, the same noise through a two-band EQ as the
// target, both learnt through the processor at 48 kHz.
const LearntProfiles& learntProfiles()
{
    static const LearntProfiles profiles = []
    {
        BrevantAudioProcessor learner, colour;
        learner.prepareToPlay (48000.0, 512);
        colour.prepareToPlay (48000.0, 512);
        colour.addBand (200.0f);
        colour.apvts.getParameter (gainParamId (0))->setValueNotifyingHost (colour.apvts.getParameterRange (gainParamId (0)).convertTo0to1 (6.0f));
        colour.addBand (4000.0f);
        colour.apvts.getParameter (gainParamId (1))->setValueNotifyingHost (colour.apvts.getParameterRange (gainParamId (1)).convertTo0to1 (-4.0f));

        PinkNoise referenceNoise (5), targetNoise (5);
        learn (
            learner.matchEQ, MatchEQ::LearnMode::reference, [&] (auto& b)
            { referenceNoise.fill (b); },
            throughProcessor (learner));
        learn (
            learner.matchEQ, MatchEQ::LearnMode::target, [&] (auto& b)
            { targetNoise.fill (b); TestSignals::processInBlocks (colour, b, 512); },
            throughProcessor (learner));

        const auto [reference, target] = learner.matchEQ.getProfiles();
        return LearntProfiles { reference, target };
    }();

    return profiles;
}

// Strong resonances against a swinging target with a tight limit: every stage of the fit
// runs, both scaling searches and three dynamic bells included.
LearntProfiles demandingProfiles()
{
    LearntProfiles profiles;
    const auto& learnt = learntProfiles();
    profiles.reference = learnt.reference;
    profiles.target = learnt.target;

    for (int k = 0; k < numProfileBands; ++k)
    {
        const auto bump = [k] (double centre, double height)
        { return height * std::exp (-0.5 * ((k - centre) / 5.0) * ((k - centre) / 5.0)); };
        profiles.target.levelDb[k] += bump (40.0, 10.0) + bump (75.0, 12.0) + bump (100.0, 9.0) - bump (60.0, 8.0);
    }

    for (int i = 0; i < numTemporalBands; ++i)
    {
        profiles.target.temporalMean[i] = -30.0;
        profiles.target.temporalDeviation[i] = 7.0;
        profiles.target.temporalCount[i] = 4000.0;
    }

    profiles.target.hasTemporal = true;
    return profiles;
}

void runFit (benchmark::State& state, const LearntProfiles& profiles, MatchSettings settings)
{
    MatchResult result;

    for (auto _ : state)
    {
        result = MatchEQ::fitBands (profiles.reference, profiles.target, settings, 48000.0);
        benchmark::DoNotOptimize (result.bands.data());
    }

    state.counters["dynamic_bells"] = (double) std::count_if (result.bands.begin(), result.bands.end(), [] (const MatchBand& b)
                                                              { return b.dynamic; });
    state.counters["has_temporal"] = profiles.target.hasTemporal ? 1.0 : 0.0;
}
} // namespace

// Runs on the message thread when the user presses "Apply Match": should stay within 5 ms.
static void BM_FitBandsLearntProfiles (benchmark::State& state) { runFit (state, learntProfiles(), {}); }
BENCHMARK (BM_FitBandsLearntProfiles)->Unit (benchmark::kMillisecond);

static void BM_FitBandsAllStages (benchmark::State& state) { runFit (state, demandingProfiles(), { 100.0f, 0.3f, 3.0f }); }
BENCHMARK (BM_FitBandsAllStages)->Unit (benchmark::kMillisecond);
