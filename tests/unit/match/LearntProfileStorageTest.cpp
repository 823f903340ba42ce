#include "StoredProfileHelpers.h"
#include "engine/BrevantAudioProcessor.h"

using namespace StoredProfileHelpers;

namespace
{
constexpr auto tooLoudMessage = "Input too loud: levels above 100 dB cannot be stored. Previous profile kept.";

juce::String modeName (int mode) { return mode == MatchEQ::LearnMode::reference ? "reference" : "target"; }

float noise (juce::Random& random, float peak) { return peak * (2.0f * random.nextFloat() - 1.0f); }

// Finite input the analysis takes whose levels lie above what a stored profile holds, in every
// part that the modes listed learn.
struct LoudInput
{
    const char* name;
    std::function<float (juce::Random&, int frame)> sample;
    std::vector<int> modes;
};

const LoudInput loudInputs[] {
    { "noise reaching 2.5e7", [] (juce::Random& random, int)
      { return noise (random, 2.5e7f); },
      { MatchEQ::LearnMode::reference, MatchEQ::LearnMode::target } },
    { "a 1e30 sample every 16384 frames in ordinary noise", [] (juce::Random& random, int frame)
      { return frame == 5000 ? 1.0e30f : noise (random, 0.25f); },
      { MatchEQ::LearnMode::reference, MatchEQ::LearnMode::target } },
    // Levels of about 77 dB, but the temporal bands, far wider than a bin, reach about 111 dB.
    { "noise reaching 1e6, temporal statistics alone out of range", [] (juce::Random& random, int)
      { return noise (random, 1.0e6f); },
      { MatchEQ::LearnMode::target } },
};

class PersistenceLearntProfiles : public ::testing::Test
{
protected:
    // Whatever the engine holds comes back from a reference file in another engine and from the
    // processor's state in another processor.
    void expectReopens (BrevantAudioProcessor& source)
    {
        const auto [reference, target] = source.matchEQ.getProfiles();
        const auto file = folder.getFile().getChildFile ("reopened.bveqref");
        const auto saved = source.matchEQ.saveReference (file);

        if (reference.valid)
        {
            ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
            MatchEQ loaded;
            const auto result = loaded.loadReference (file);
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            expectSameProfile (reference, loaded.getProfiles().first);
        }
        else
        {
            EXPECT_EQ (juce::String ("Learn a reference first."), saved.getErrorMessage());
        }

        juce::MemoryBlock state;
        source.getStateInformation (state);
        BrevantAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        expectSameProfile (reference, restored.matchEQ.getProfiles().first);
        expectSameProfile (target, restored.matchEQ.getProfiles().second);
    }

    juce::TemporaryFile folder;

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};
} // namespace

// A pass long enough for temporal statistics whose levels no stored profile can hold stores
// nothing and says why; the profile learnt before it stays, and all of it reopens.
TEST_F (PersistenceLearntProfiles, TooLoudPassStoresNothingAndWhatIsKeptReopens)
{
    for (const auto& input : loudInputs)
    {
        for (const auto mode : input.modes)
        {
            for (const auto learntBefore : { false, true })
            {
                SCOPED_TRACE (juce::String (input.name) + ", " + modeName (mode) + (learntBefore ? ", after a profile" : ", first pass"));
                BrevantAudioProcessor processor;
                auto& engine = processor.matchEQ;

                if (learntBefore)
                    learnNoise (engine, mode, 9, 31);

                const auto before = engine.getProfiles();
                juce::Random random (32);
                learnSignal (engine, mode, 9, [&] (int, int frame)
                             { return input.sample (random, frame); });

                const auto status = engine.getStatus();
                EXPECT_EQ (juce::String (tooLoudMessage), status.message);
                EXPECT_EQ (MatchEQ::LearnMode::idle, status.mode);
                EXPECT_EQ (learntBefore && mode == MatchEQ::LearnMode::target, status.hasTarget);
                expectSameProfile (before.first, engine.getProfiles().first);
                expectSameProfile (before.second, engine.getProfiles().second);

                expectReopens (processor);
            }
        }
    }
}

// The check that refuses a pass is the reader's own: loud input whose every part stays inside
// the range is kept and reopens whole.
TEST_F (PersistenceLearntProfiles, LoudInputWithinTheStoredRangeIsKeptAndReopens)
{
    // About 97 dB at the loudest band of the reference; about 91 dB in the loudest temporal
    // band of the target.
    for (const auto& [mode, peak] : { std::pair { (int) MatchEQ::LearnMode::reference, 1.0e7f }, { (int) MatchEQ::LearnMode::target, 1.0e5f } })
    {
        SCOPED_TRACE (modeName (mode));
        BrevantAudioProcessor processor;
        juce::Random random (33);
        learnSignal (processor.matchEQ, mode, 9, [&, peak = peak] (int, int)
                     { return noise (random, peak); });

        const auto [reference, target] = processor.matchEQ.getProfiles();
        const auto& learnt = mode == MatchEQ::LearnMode::reference ? reference : target;
        ASSERT_TRUE (learnt.valid);
        EXPECT_EQ (mode == MatchEQ::LearnMode::target, learnt.hasTemporal);
        const auto loudest = mode == MatchEQ::LearnMode::reference ? *std::max_element (std::begin (learnt.levelDb), std::end (learnt.levelDb))
                                                                   : *std::max_element (std::begin (learnt.temporalMean), std::end (learnt.temporalMean));
        EXPECT_GT (loudest, 90.0);

        expectReopens (processor);
    }
}

// Saving never reports success for a file that loading refuses; the file is not touched.
TEST_F (PersistenceLearntProfiles, SaveRefusesAReferenceTheReaderWouldRefuse)
{
    auto unstorable = learntProfile (MatchEQ::LearnMode::reference, false, 34);
    unstorable.levelDb[60] = 100.5;

    MatchEQ engine;
    MatchEQTestAccess::setReference (engine, unstorable);
    const auto file = folder.getFile().getChildFile ("refused.bveqref");
    EXPECT_EQ (juce::String ("Could not save reference file."), engine.saveReference (file).getErrorMessage());
    EXPECT_FALSE (file.exists());
}
