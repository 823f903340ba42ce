/*
 * Checks that a MatchEQ engine's options and learnt profiles survive being written to XML and read
 * back, and which values it falls back to when the XML cannot be used. Typically a LearntEngine
 * supplies profiles, createState turns them into an element, the test alters that element, and
 * restoreState loads it into another engine. That engine's settings, profiles and status are then
 * compared with the source or with the defaults. One test instead restores in the middle of a
 * learning pass, and the last one measures the element that largestState returns.
 */
#include "CraftedStoredXml.h"
#include "StoredProfileHelpers.h"

using namespace StoredProfileHelpers;

namespace
{
// The message follows the reference alone: it is also expected when a valid target was restored
// without one.
constexpr auto noReferenceMessage = "Learn a reference, then learn the destination track.";
constexpr auto restoredMessage = "Reference restored. Learn target or apply Match.";

// Goes through text so that the numbers are parsed from their written digits, as in a stored
// state. The result is null if the text does not parse.
std::unique_ptr<juce::XmlElement> throughText (const juce::XmlElement& element)
{
    return juce::parseXML (element.toString());
}

void expectDefaults (const MatchEQ& engine)
{
    const auto settings = engine.getSettings();
    EXPECT_EQ (100.0f, settings.amount);
    EXPECT_EQ (0.5f, settings.smoothing);
    EXPECT_EQ (9.0f, settings.limit);
    EXPECT_FALSE (engine.getProfiles().first.valid);
    EXPECT_FALSE (engine.getProfiles().second.valid);
    EXPECT_EQ (juce::String (noReferenceMessage), engine.getStatus().message);
}

// An engine holding a learnt reference, a learnt target with temporal statistics and options
// that a float cannot hold exactly.
struct LearntEngine
{
    LearntEngine()
    {
        learnNoise (engine, MatchEQ::LearnMode::reference, 7, 11);
        learnNoise (engine, MatchEQ::LearnMode::target, 33, 12);
        // All three values lie inside the accepted ranges, smoothing exactly on its lower bound of
        // 0.15, so restoring must give them back without clamping.
        engine.setSettings ({ 33.3f, 0.15f, 17.7f });
    }

    MatchEQ engine;
};
} // namespace

TEST (PersistenceMatchState, RoundTripGivesBackOptionsAndBothProfiles)
{
    LearntEngine source;
    const auto state = source.engine.createState();

    EXPECT_EQ (juce::String ("MatchEQ"), state.getTagName());
    const juce::StringArray names { "version", "amount", "smoothing", "limit" };
    // Stops here on a wrong count, because the loop below reads the attributes by index and also
    // fixes their order.
    ASSERT_EQ (names.size(), state.getNumAttributes());

    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (names[i], state.getAttributeName (i));

    EXPECT_EQ (juce::String ("2"), state.getAttributeValue (0));
    // 0.15f widened to double is 0.15000000596046448, written here with 16 significant digits.
    // Narrowing that back to float gives exactly 0.15f, which is why the restored options can be
    // compared with EXPECT_EQ.
    EXPECT_EQ (juce::String ("0.1500000059604645"), state.getAttributeValue (2));
    ASSERT_EQ (2, state.getNumChildElements());
    EXPECT_EQ (juce::String ("Reference"), state.getChildElement (0)->getTagName());
    EXPECT_EQ (juce::String ("Target"), state.getChildElement (1)->getTagName());

    MatchEQ restored;
    // The temporary that owns the parsed element lives until the end of this statement, so the raw
    // pointer stays valid throughout the call.
    restored.restoreState (throughText (state).get());

    const auto settings = restored.getSettings();
    EXPECT_EQ (33.3f, settings.amount);
    EXPECT_EQ (0.15f, settings.smoothing);
    EXPECT_EQ (17.7f, settings.limit);

    const auto [reference, target] = source.engine.getProfiles();
    // Without temporal statistics in the source, the comparison below would pass without covering
    // them.
    ASSERT_TRUE (target.hasTemporal);
    expectSameProfile (reference, restored.getProfiles().first);
    expectSameProfile (target, restored.getProfiles().second);

    const auto status = restored.getStatus();
    EXPECT_EQ (juce::String (restoredMessage), status.message);
    EXPECT_EQ (MatchEQ::LearnMode::idle, status.mode);
    EXPECT_EQ (0.0, status.seconds);
}

TEST (PersistenceMatchState, EngineWithoutProfilesWritesBareChildren)
{
    MatchEQ source;
    const auto state = source.createState();
    ASSERT_EQ (2, state.getNumChildElements());

    for (auto* child : state.getChildIterator())
    {
        EXPECT_EQ (0, child->getNumAttributes());
        EXPECT_EQ (0, child->getNumChildElements());
    }

    // Starts from a learnt engine, so finding defaults afterwards proves that restoring cleared
    // the old profiles and options. A fresh engine would show them anyway.
    LearntEngine restored;
    restored.engine.restoreState (throughText (state).get());
    expectDefaults (restored.engine);
}

TEST (PersistenceMatchState, UnusableElementsGiveTheDefaults)
{
    LearntEngine source;
    const auto good = source.engine.createState();

    // Each case gets its own copy that differs from a good state only in the version, so nothing
    // else can be the cause of a refusal.
    const auto withVersion = [&] (const juce::String& version)
    {
        auto copy = std::make_unique<juce::XmlElement> (good);
        copy->setAttribute ("version", version);
        return copy;
    };
    auto renamed = std::make_unique<juce::XmlElement> (good);
    renamed->setTagName ("MatchEQState");

    std::vector<std::pair<const char*, std::unique_ptr<juce::XmlElement>>> cases;
    cases.emplace_back ("null", nullptr);
    cases.emplace_back ("version 3", withVersion ("3"));
    cases.emplace_back ("version 0", withVersion ("0"));
    // A parser that stops at the first character it cannot use would read 2 here and accept the
    // state; the whole text has to be a number.
    cases.emplace_back ("version with trailing text", withVersion ("2abc"));
    cases.emplace_back ("version 2.5", withVersion ("2.5"));
    cases.emplace_back ("version with a long exponent", withVersion ("2e9740245023"));
    cases.emplace_back ("other tag", std::move (renamed));

    for (const auto& [name, element] : cases)
    {
        SCOPED_TRACE (name);
        // A new learnt engine for each case, since one already reset by an earlier case would pass
        // whatever the next element did.
        LearntEngine restored;
        restored.engine.restoreState (element.get());
        expectDefaults (restored.engine);
    }
}

TEST (PersistenceMatchState, VersionOneAndTagLetterCaseAreRead)
{
    LearntEngine source;
    auto state = source.engine.createState();
    state.setAttribute ("version", 1);
    state.setTagName ("matcheq");
    ASSERT_NE (nullptr, state.getChildElement (0));
    // Only the reference's tag changes case; the target keeps its usual spelling, and both must be
    // found.
    state.getChildElement (0)->setTagName ("REFERENCE");

    MatchEQ restored;
    restored.restoreState (&state);
    EXPECT_TRUE (restored.getProfiles().first.valid);
    EXPECT_TRUE (restored.getProfiles().second.valid);
    EXPECT_EQ (33.3f, restored.getSettings().amount);
}

TEST (PersistenceMatchState, OptionsAreSanitisedAndMissingOnesTakeDefaults)
{
    // A null pointer means that the attribute is left out of the element.
    struct Case
    {
        const char* amount;
        const char* smoothing;
        const char* limit;
        MatchSettings expected;
    };

    // Finite numbers are clamped: amount to 0..100, smoothing to 0.15..2, limit to 1..18. Text
    // that is not wholly a number, and values that are not finite as a float, give the default
    // instead: 1e300 yields a limit of 9, not 18. An exponent of 4294967296 is 2^32, which would
    // wrap to 0 in 32 bits; "0.5e-4294967296" must therefore come out as a tiny number clamped to
    // 0.15, not as 0.5.
    for (const auto& c : { Case { "250", nullptr, "0", { 100.0f, 0.5f, 1.0f } },
                           Case { "-5", "3", "0.5", { 0.0f, 2.0f, 1.0f } },
                           Case { nullptr, "0.1", "40", { 100.0f, 0.15f, 18.0f } },
                           Case { "nan", "inf", "1e300", { 100.0f, 0.5f, 9.0f } },
                           Case { "1e999", "-1e999", "-1e300", { 100.0f, 0.5f, 9.0f } },
                           Case { "abc", "", "12abc", { 100.0f, 0.5f, 9.0f } },
                           Case { "50e4294967296", "0.5e-4294967296", " 6", { 100.0f, 0.15f, 9.0f } },
                           Case { "12.5", "0.75", "6", { 12.5f, 0.75f, 6.0f } } })
    {
        juce::XmlElement state ("MatchEQ");
        state.setAttribute ("version", 2);

        for (const auto& [attribute, value] : { std::pair { "amount", c.amount }, { "smoothing", c.smoothing }, { "limit", c.limit } })
            if (value != nullptr)
                state.setAttribute (attribute, value);

        SCOPED_TRACE (state.toString());
        MatchEQ restored;
        restored.restoreState (&state);
        const auto settings = restored.getSettings();
        EXPECT_EQ (c.expected.amount, settings.amount);
        EXPECT_EQ (c.expected.smoothing, settings.smoothing);
        EXPECT_EQ (c.expected.limit, settings.limit);
    }
}

TEST (PersistenceMatchState, AFailedProfileIsClearedAlone)
{
    LearntEngine source;
    auto state = source.engine.createState();
    ASSERT_NE (nullptr, state.getChildElement (0));
    // Spoils the reference only. The target and the options in the same element must still be
    // restored.
    state.getChildElement (0)->setAttribute ("seconds", 0.5);

    MatchEQ restored;
    restored.restoreState (&state);

    EXPECT_FALSE (restored.getProfiles().first.valid);
    expectSameProfile (source.engine.getProfiles().second, restored.getProfiles().second);
    EXPECT_EQ (33.3f, restored.getSettings().amount);
    EXPECT_EQ (juce::String (noReferenceMessage), restored.getStatus().message);
}

TEST (PersistenceMatchState, RestoringEndsARunningPass)
{
    LearntEngine source;
    const auto state = source.engine.createState();

    MatchEQ engine;
    engine.prepare (learnRate);
    engine.startLearning (MatchEQ::LearnMode::target);

    auto block = std::make_unique<AnalysisBlock>();
    block->sampleRate = learnRate;
    block->numChannels = 1;
    // Read after startLearning, because a block counts only while its id matches the active pass.
    block->passId = MatchEQTestAccess::activePassId (engine);
    juce::Random random (13);

    for (auto& sample : block->samples[0])
        sample = random.nextFloat() - 0.5f;

    MatchEQTestAccess::analyse (engine, *block);
    // Shows that the block really advanced the pass; otherwise the zero seconds expected after
    // restoring would prove nothing.
    ASSERT_GT (engine.getStatus().seconds, 0.0);

    engine.restoreState (&state);
    EXPECT_EQ (MatchEQ::LearnMode::idle, engine.getStatus().mode);
    EXPECT_EQ (0.0, engine.getStatus().seconds);
    // An id of 0 stands for no active pass, so the block analysed again below, still carrying the
    // old id, matches nothing.
    EXPECT_EQ (0u, MatchEQTestAccess::activePassId (engine));

    // A block of the ended pass adds nothing.
    MatchEQTestAccess::analyse (engine, *block);
    EXPECT_EQ (0.0, engine.getStatus().seconds);
    expectSameProfile (source.engine.getProfiles().second, engine.getProfiles().second);
}

// The largest element holds every element and name that any element createState writes holds:
// here a learnt reference and both of the target's parts under either tag.
TEST (PersistenceMatchState, LargestStateHoldsAllThatAStateCanHold)
{
    LearntEngine source;
    const auto largest = MatchEQ::largestState();
    const auto learntTarget = source.engine.getProfiles().second;
    ASSERT_TRUE (learntTarget.hasTemporal);

    auto bothWithTemporal = source.engine.createState();
    // replaceChildElement deletes the old child and takes ownership of the new one, hence the
    // release.
    bothWithTemporal.replaceChildElement (bothWithTemporal.getChildElement (0), MatchEQ::writeProfile (learntTarget, "Reference").release());

    // Pointers, because an initializer_list of elements would copy both trees.
    for (const auto* state : std::initializer_list<const juce::XmlElement*> { &bothWithTemporal, &largest })
    {
        const auto census = CraftedStoredXml::censusOf (*state);
        // One root, then for each of the two profiles two elements plus one for every profile band
        // and temporal band.
        EXPECT_EQ (1 + 2 * (2 + numProfileBands + numTemporalBands), census.numElements);
        // Names are counted once however often they occur, so this figure does not grow with the
        // bands, but a new tag or attribute name changes it.
        EXPECT_EQ (17, census.numNames);
    }

    const auto learnt = CraftedStoredXml::censusOf (source.engine.createState());
    // A learnt reference carries no temporal statistics, so an ordinary state stays below the
    // largest one.
    EXPECT_LT (learnt.numElements, CraftedStoredXml::censusOf (largest).numElements);
}
