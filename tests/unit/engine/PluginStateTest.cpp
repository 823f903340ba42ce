/*
 * Saves a processor's state, alters its XML, text or bytes, restores it and compares parameters,
 * match profiles, options, selected band and undo state. The helpers at the top convert between
 * the binary block, the XML tree and the bare text, so that each test can damage the form it
 * needs. Fixture tests start from one processor that has learnt and matched, and mostly restore
 * into a second one, where values away from the defaults must come from the block. Refusals are
 * mostly tried on the fixture's own processor, which has something to lose. The last tests need no
 * learnt profiles and build smaller states from new processors.
 */
#include "CraftedStoredXml.h"
#include "StoredProfileHelpers.h"
#include "TestSignals.h"

#include <cstring>
#include <tuple>

using namespace StoredProfileHelpers;
using CraftedStoredXml::textBlock;

namespace
{
juce::MemoryBlock blockFor (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The tree belongs to the caller, who may alter it without touching the processor. It is null when
// the block holds no readable XML.
std::unique_ptr<juce::XmlElement> savedXml (BrevantAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

void restore (BrevantAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String savedText (BrevantAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Skips the 8 header bytes and leaves out the closing zero byte, 9 in all: a block of 1009
    // bytes gives 1000 bytes of text.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

std::vector<float> plainValues (BrevantAudioProcessor& processor)
{
    // Values are in plain units and in the processor's parameter order, so the lists of two
    // processors can be compared entry by entry.
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.apvts.getRawParameterValue (ranged->paramID)->load());

    return values;
}

float valueOf (BrevantAudioProcessor& processor, const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

int countChildren (const juce::XmlElement& xml, const char* tag)
{
    // Looks at direct children only. hasTagName ignores case, so a stray "matcheq" child would
    // count as a "MatchEQ" too.
    int count = 0;

    for (auto* child : xml.getChildIterator())
        count += child->hasTagName (tag) ? 1 : 0;

    return count;
}

// A processor after a session's work: both profiles learnt, options set, a match applied and
// a few controls moved away from their defaults.
class PersistencePluginState : public ::testing::Test
{
protected:
    PersistencePluginState()
    {
        source.setRateAndBufferSizeDetails (learnRate, 512);
        source.prepareToPlay (learnRate, 512);
        learnNoise (source.matchEQ, MatchEQ::LearnMode::reference, 7, 21);
        learnNoise (source.matchEQ, MatchEQ::LearnMode::target, 33, 22);
        source.matchEQ.setSettings ({ 80.0f, 0.15f, 12.0f });
        const auto applied = source.applyMatch();
        // A failed match is reported but does not stop the test, as the fatal ASSERT macros cannot
        // be used in a constructor.
        EXPECT_TRUE (applied.wasOk()) << applied.getErrorMessage();

        // Set after applyMatch, so nothing the match writes can replace them. Output, range and
        // threshold differ from the 0, 0 and -24 a restore supplies for missing entries, so a lost
        // entry shows up as a changed value.
        TestSignals::setParameter (source, ParamIds::output, -3.5f);
        TestSignals::setParameter (source, ParamIds::oversampling, 2.0f);
        TestSignals::setParameter (source, rangeParamId (40), 7.0f);
        TestSignals::setParameter (source, thresholdParamId (99), -40.0f);
    }

    // A refused block leaves parameters, profiles, options and the undo snapshot as they were,
    // and only sets the selected band again from the active bands.
    void expectRefused (const juce::MemoryBlock& block)
    {
        const auto parametersBefore = plainValues (source);
        const auto profilesBefore = source.matchEQ.getProfiles();
        // A marker for a selection that must be replaced: the last check tells a new selection
        // from an untouched one as long as band 42 is not the first active band.
        source.selectedBand.store (42);

        restore (source, block);

        EXPECT_EQ (parametersBefore, plainValues (source));
        expectSameProfile (profilesBefore.first, source.matchEQ.getProfiles().first);
        expectSameProfile (profilesBefore.second, source.matchEQ.getProfiles().second);
        EXPECT_EQ (80.0f, source.matchEQ.getSettings().amount);
        // A restore that went through would have emptied the snapshot, so this also catches a
        // block that was accepted but happened to carry the same values. As nothing else changes
        // either, the helper can be called again and again on the same source.
        EXPECT_TRUE (source.canUndoMatch());
        EXPECT_EQ (source.getActiveBandIndices().front(), source.selectedBand.load());
    }

    BrevantAudioProcessor source;
};
} // namespace

TEST_F (PersistencePluginState, StateOfOneProcessorRestoresIntoAnother)
{
    juce::MemoryBlock block;
    source.getStateInformation (block);

    BrevantAudioProcessor restored;
    restore (restored, block);

    EXPECT_EQ (plainValues (source), plainValues (restored));
    EXPECT_EQ (-3.5f, valueOf (restored, ParamIds::output));
    expectSameProfile (source.matchEQ.getProfiles().first, restored.matchEQ.getProfiles().first);
    expectSameProfile (source.matchEQ.getProfiles().second, restored.matchEQ.getProfiles().second);
    EXPECT_EQ (80.0f, restored.matchEQ.getSettings().amount);
    EXPECT_EQ (0.15f, restored.matchEQ.getSettings().smoothing);
    EXPECT_EQ (12.0f, restored.matchEQ.getSettings().limit);
    EXPECT_EQ (source.getActiveBandIndices().front(), restored.selectedBand.load());

    // Saves once more to see that the round trip neither doubles nor drops entries: one engine
    // element, placed last, and one "PARAM" per parameter.
    const auto again = savedXml (restored);
    ASSERT_NE (nullptr, again);
    EXPECT_EQ (1, countChildren (*again, "MatchEQ"));
    EXPECT_TRUE (again->getChildElement (again->getNumChildElements() - 1)->hasTagName ("MatchEQ"));
    EXPECT_EQ (numParameters, countChildren (*again, "PARAM"));
}

TEST_F (PersistencePluginState, StoredBlockIsTheFrameworkWrapping)
{
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());

    // Must be fatal: the lines below read the 8 header bytes and subtract 9 from an unsigned size,
    // which would wrap round on a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (0x21324356u, juce::ByteOrder::littleEndianInt (bytes));
    // The second word counts the text alone, without header or closing zero: 1000 for a block of
    // 1009 bytes.
    EXPECT_EQ (block.getSize() - 9, juce::ByteOrder::littleEndianInt (bytes + 4));
    EXPECT_EQ (0, bytes[block.getSize() - 1]);
    EXPECT_TRUE (juce::String (bytes + 8).startsWith ("<?xml"));
    EXPECT_FALSE (juce::String (bytes + 8).containsChar ('\n'));
}

TEST_F (PersistencePluginState, RestoreEmptiesTheUndoSnapshot)
{
    ASSERT_TRUE (source.canUndoMatch());
    juce::MemoryBlock block;
    source.getStateInformation (block);

    // The block describes the very state the processor is in, so the snapshot goes because a
    // restore happened, not because a value changed.
    restore (source, block);
    EXPECT_FALSE (source.canUndoMatch());
    EXPECT_FALSE (source.undoMatch());
}

TEST_F (PersistencePluginState, UnusableBlocksChangeNothingButTheSelectedBand)
{
    juce::MemoryBlock good;
    source.getStateInformation (good);

    // Rewrites the two header words, in little-endian order, on a copy of the good block. The text
    // behind them stays intact, so only the header can be the reason for the refusal.
    const auto withHeader = [&] (juce::uint32 magic, juce::int32 length)
    {
        auto block = good;
        *static_cast<juce::uint32*> (block.getData()) = juce::ByteOrder::swapIfBigEndian (magic);
        *(static_cast<juce::int32*> (block.getData()) + 1) = (juce::int32) juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        return block;
    };
    auto otherRoot = savedXml (source);
    otherRoot->setTagName ("STATE");
    auto withDocumentType = savedXml (source)->toString (juce::XmlElement::TextFormat().singleLine());
    // The declaration goes straight after the XML declaration and before the root. The rest is
    // still the saved state, so the document type is the only thing that differs from a state that
    // restores.
    withDocumentType = withDocumentType.replaceFirstOccurrenceOf ("?>", "?><!DOCTYPE PARAMETERS [<!ENTITY x y z> <!ENTITY a \"&bcdefa;\">]>");

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;

    // Up to 8 bytes there is a header at most and no text. At 8 the header is complete, but the
    // length it gives has nothing behind it.
    for (size_t size = 0; size <= 8; ++size)
        cases.emplace_back ("first " + juce::String ((int) size) + " bytes", juce::MemoryBlock (good.getData(), size));

    cases.emplace_back ("wrong magic", withHeader (0x21324357, (juce::int32) good.getSize() - 9));
    cases.emplace_back ("length 0", withHeader (0x21324356, 0));
    cases.emplace_back ("negative length", withHeader (0x21324356, -5));
    cases.emplace_back ("garbage text", textBlock ("<PARAMETERS><PARAM id=\"gain0\" value=\"3\"</PARAMETERS"));
    cases.emplace_back ("not XML", textBlock ("PARAMETERS"));
    cases.emplace_back ("other root", blockFor (*otherRoot));
    cases.emplace_back ("document type", textBlock (withDocumentType));
    cases.emplace_back ("processing instruction before text", textBlock (savedXml (source)->toString().replaceFirstOccurrenceOf ("<PARAM ", "<?note?>text<PARAM ")));
    cases.emplace_back ("nesting deep enough to exhaust the parser's stack", textBlock ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 100000)));
    // A quote inside a start tag once hid the nesting behind it from the check before parsing.
    cases.emplace_back ("quote inside a start tag before deep nesting", textBlock ("<PARAMETERS><b ' >" + juce::String::repeatedString ("<c>", 43000)));
    cases.emplace_back ("reference file body", textBlock ("<BrevantEQReference><b ' >" + juce::String::repeatedString ("<c>", 43000)));
    cases.emplace_back ("undeclared entity", textBlock (savedXml (source)->toString().replaceFirstOccurrenceOf ("value=\"", "value=\"&x;")));

    // Taken before the loop. Refused blocks leave the active bands alone, so the same band is
    // still the expected one after the null block at the end.
    const auto expectedSelection = source.getActiveBandIndices().front();

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        expectRefused (block);
    }

    source.setStateInformation (nullptr, 0);
    EXPECT_EQ (expectedSelection, source.selectedBand.load());
}

TEST_F (PersistencePluginState, LengthBeyondTheDataUsesTheBytesPresent)
{
    juce::MemoryBlock block;
    // The length word now claims four times the whole block: 4036 for a block of 1009 bytes that
    // holds 1000 bytes of text. Unlike a zero or negative length this is no ground for refusal;
    // the text that is there counts.
    source.getStateInformation (block);
    *(static_cast<juce::uint32*> (block.getData()) + 1) = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() * 4);

    BrevantAudioProcessor restored;
    restore (restored, block);
    EXPECT_EQ (plainValues (source), plainValues (restored));
}

TEST_F (PersistencePluginState, LowerCaseRootIsAState)
{
    auto xml = savedXml (source);
    // Only the root's case changes. The profile check below shows that the engine's element is
    // still found under such a root, not just the parameters.
    xml->setTagName ("parameters");

    BrevantAudioProcessor restored;
    restore (restored, blockFor (*xml));
    EXPECT_EQ (plainValues (source), plainValues (restored));
    EXPECT_TRUE (restored.matchEQ.getStatus().hasReference);
}

TEST_F (PersistencePluginState, SecondMatchStateStaysInTheTreeUntilTheNextSave)
{
    auto xml = savedXml (source);
    // A copy of the engine's element, added behind the original. If the restore took this one, the
    // amount would read 5 instead of 80; the marker makes it recognisable in the tree and in the
    // next save.
    auto* second = new juce::XmlElement (*xml->getChildByName ("MatchEQ"));
    second->setAttribute ("amount", 5.0);
    second->setAttribute ("marker", "second");
    // The parent takes ownership of the raw pointer here, so the test must not delete it.
    xml->addChildElement (second);

    BrevantAudioProcessor restored;
    restore (restored, blockFor (*xml));
    EXPECT_EQ (80.0f, restored.matchEQ.getSettings().amount);

    const auto tree = restored.apvts.copyState();
    ASSERT_TRUE (tree.getChildWithName ("MatchEQ").isValid());
    EXPECT_EQ (juce::String ("second"), tree.getChildWithName ("MatchEQ").getProperty ("marker").toString());

    const auto again = savedXml (restored);
    EXPECT_EQ (1, countChildren (*again, "MatchEQ"));
    // The missing marker proves that the one element left is written afresh by the engine and is
    // not the copy that lay in the tree.
    const auto* last = again->getChildElement (again->getNumChildElements() - 1);
    EXPECT_TRUE (last->hasTagName ("MatchEQ"));
    EXPECT_FALSE (last->hasAttribute ("marker"));
}

TEST_F (PersistencePluginState, RangeEntriesAreSuppliedWhenMissing)
{
    auto xml = savedXml (source);
    auto* range5 = xml->getChildByAttribute ("id", "range5");
    ASSERT_NE (nullptr, range5);
    // Identifiers are case-sensitive, so "Range5" leaves range5 without an entry, and the 6 stored
    // under the wrong name must not reach band 5.
    range5->setAttribute ("id", "Range5");
    range5->setAttribute ("value", 6.0);

    auto withoutRanges = savedXml (source);
    for (int band = 0; band < numBands; ++band)
        withoutRanges->removeChildElement (withoutRanges->getChildByAttribute ("id", rangeParamId (band)), true);

    for (const auto* stored : { xml.get(), withoutRanges.get() })
    {
        BrevantAudioProcessor restored;

        // 9 is neither a stored value nor the expected 0, so a range that the restore skipped
        // would stand out.
        for (int band = 0; band < numBands; ++band)
            TestSignals::setParameter (restored, rangeParamId (band), 9.0f);

        restore (restored, blockFor (*stored));

        // In the first state band 40 keeps its stored 7, band 5 gets 0 despite the misnamed 6, and
        // the others hold 0 as saved. In the second no band has an entry, so band 40 falls back to
        // 0 as well.
        for (int band = 0; band < numBands; ++band)
            EXPECT_EQ (band == 40 && stored == xml.get() ? 7.0f : 0.0f, valueOf (restored, rangeParamId (band))) << band;

        const auto tree = restored.apvts.copyState();
        EXPECT_TRUE (tree.getChildWithProperty ("id", "range5").isValid());
    }
}

TEST_F (PersistencePluginState, ParametersWithoutAnEntryTakeTheirDefaults)
{
    auto xml = savedXml (source);
    xml->removeChildElement (xml->getChildByAttribute ("id", ParamIds::output), true);
    xml->removeChildElement (xml->getChildByAttribute ("id", thresholdParamId (99)), true);

    BrevantAudioProcessor restored;
    // Both values differ from the stored ones (-3.5 and -40) and from the defaults (0 and -24).
    // The results therefore show that a missing entry means the default, not the value the
    // processor held before.
    TestSignals::setParameter (restored, ParamIds::output, 6.0f);
    TestSignals::setParameter (restored, thresholdParamId (99), -10.0f);
    restore (restored, blockFor (*xml));

    EXPECT_EQ (0.0f, valueOf (restored, ParamIds::output));
    EXPECT_EQ (-24.0f, valueOf (restored, thresholdParamId (99)));
    EXPECT_EQ (2.0f, valueOf (restored, ParamIds::oversampling));
}

TEST_F (PersistencePluginState, SelectedBandIsTheFirstActiveBandAfterARestore)
{
    BrevantAudioProcessor bands;
    // Band 7 is switched on before band 3, yet 3 is expected: the lowest index decides, not the
    // order of activation.
    TestSignals::setParameter (bands, activeParamId (7), 1.0f);
    TestSignals::setParameter (bands, activeParamId (3), 1.0f);
    juce::MemoryBlock withBands;
    bands.getStateInformation (withBands);

    BrevantAudioProcessor empty;
    juce::MemoryBlock withoutBands;
    empty.getStateInformation (withoutBands);

    BrevantAudioProcessor restored;
    restore (restored, withBands);
    EXPECT_EQ (3, restored.selectedBand.load());
    // Goes into the same processor on purpose: the second state must switch bands 3 and 7 off
    // again, and with no active band the selection becomes -1.
    restore (restored, withoutBands);
    EXPECT_EQ (-1, restored.selectedBand.load());
}

// A state cut short anywhere is not XML and restores nothing, whether its text or the block
// itself was cut.
TEST_F (PersistencePluginState, TruncatedStatesChangeNothing)
{
    const auto text = savedText (source);
    // Gives the position just behind the n-th occurrence of the pattern. The index starts at -1 so
    // that the first search begins at 0, and each further search begins one character behind the
    // last hit.
    const auto afterNth = [&text] (const char* pattern, int n)
    {
        int index = -1;

        for (int i = 0; i < n; ++i)
            index = text.indexOf (index + 1, pattern);

        return index + (int) std::strlen (pattern);
    };

    // Offsets count characters of the saved text. "<PARAMETERS" has 11, so + 5 stops behind
    // "<PARA" and + 11 behind the full name; " valu" stops one letter short of the attribute's
    // name.
    const std::pair<const char*, int> cutPoints[] = {
        { "inside the root tag", text.indexOf ("<PARAMETERS") + 5 },
        { "at the end of the root tag", text.indexOf ("<PARAMETERS") + 11 },
        { "inside an attribute value", afterNth ("value=\"", 10) + 1 },
        { "inside an attribute name", afterNth (" valu", 20) },
        { "between elements", afterNth ("/>", 100) },
        { "inside the engine's element", text.indexOf ("<MatchEQ") + 20 },
        { "inside a profile", afterNth ("<Bin", 200) },
        { "before the root's end tag", text.lastIndexOf ("</PARAMETERS>") },
        { "one byte short", text.length() - 1 },
    };

    // The second variant of each cut keeps the header of the whole block, hence cut + 8 bytes. Its
    // length word promises more than is there, which alone would be accepted, so the refusal has
    // to come from the broken XML.
    juce::MemoryBlock whole;
    source.getStateInformation (whole);

    for (const auto& [name, cut] : cutPoints)
    {
        SCOPED_TRACE (name);
        // A cut at 0 would leave no text, and one at the full length would leave the complete
        // state, which restores.
        ASSERT_GT (cut, 0);
        ASSERT_LT (cut, text.length());

        for (const auto& block : { textBlock (text.substring (0, cut)), juce::MemoryBlock (whole.getData(), (size_t) cut + 8) })
            expectRefused (block);
    }
}

TEST_F (PersistencePluginState, BlocksLargerThanFourMebibytesAreRefused)
{
    const auto text = savedText (source);
    const auto padded = [&text] (int blockSize)
    {
        // Spaces before the root's end tag add bytes but no content. The 9 stands for header and
        // closing zero: a text of 1,000,000 bytes in a block of 4,194,304 needs 3,194,295 spaces.
        const auto padding = juce::String::repeatedString (" ", blockSize - 9 - (int) text.getNumBytesAsUTF8());
        return textBlock (text.replace ("</PARAMETERS>", padding + "</PARAMETERS>"));
    };

    const auto atTheLimit = padded (StoredXml::maximumStateBlockBytes);
    const auto overTheLimit = padded (StoredXml::maximumStateBlockBytes + 1);
    // The limit is tested to the byte, so a wrong size here would make the results below
    // meaningless.
    ASSERT_EQ ((size_t) StoredXml::maximumStateBlockBytes, atTheLimit.getSize());
    ASSERT_EQ ((size_t) StoredXml::maximumStateBlockBytes + 1, overTheLimit.getSize());

    BrevantAudioProcessor fresh;
    const auto defaults = plainValues (fresh);
    // The larger block goes first, while the processor is still at its defaults and without a
    // profile; anything taken from it would show. The block one byte smaller then restores in
    // full.
    restore (fresh, overTheLimit);
    EXPECT_EQ (defaults, plainValues (fresh));
    EXPECT_FALSE (fresh.matchEQ.getProfiles().first.valid);

    restore (fresh, atTheLimit);
    EXPECT_EQ (plainValues (source), plainValues (fresh));
    EXPECT_TRUE (fresh.matchEQ.getProfiles().first.valid);
}

// Past the reader's bounds on distinct names and on elements a state is refused like any
// unusable block, and so is a state whose save could go past them: what the restore keeps with
// the engine's element at its largest. At the bounds a state restores and reopens once saved.
TEST_F (PersistencePluginState, StatesBeyondTheReadersBoundsAreRefused)
{
    using namespace CraftedStoredXml;
    const auto text = savedText (source);
    auto asSaved = savedXml (source);
    // The bounds apply to what a later save may need, so the counts are taken with the engine's
    // element at its largest instead of the one source has now.
    asSaved->replaceChildElement (asSaved->getChildByName ("MatchEQ"), new juce::XmlElement (MatchEQ::largestState()));
    const auto census = censusOf (*asSaved);

    // Names of both kinds: "e" and the rest as its attributes.
    const auto withNames = [&] (int numNames)
    {
        // One name goes to the tag "e", the others become attributes. The element count is rounded
        // up: if 100 attributes were allowed per element, 250 names would need (250 + 99) / 100 =
        // 3 elements.
        const auto numAttributeNames = numNames - census.numNames - 1;
        const auto numElements = (numAttributeNames + StoredXml::maximumAttributesPerElement - 1) / StoredXml::maximumAttributesPerElement;
        return textBlock (insertedBeforeRootEnd (text, elementsWithAttributes (numElements, StoredXml::maximumAttributesPerElement, numAttributeNames)));
    };
    const auto withElements = [&] (int numElements)
    {
        // Every filler shares one tag name, so this case moves the element count by thousands if
        // need be but the name count by one at most.
        return textBlock (insertedBeforeRootEnd (text, repeated ("<e/>", numElements - census.numElements)));
    };

    // The engine takes its element apart from the tree, so only the reader bounds what it holds.
    const auto insideTheEngine = [&] (int numElements)
    {
        // Counts the state as it is saved now, not with the largest engine element: these fillers
        // vanish into the engine's element and do not lie beside it in the tree.
        const auto numInside = numElements - censusOf (*savedXml (source)).numElements;
        return textBlock (text.replace ("</MatchEQ>", juce::String (repeated ("<e/>", numInside)) + "</MatchEQ>"));
    };

    // Each pair differs by a single name or element, which pins the bound exactly.
    const std::tuple<const char*, juce::MemoryBlock, juce::MemoryBlock> bounds[] = {
        { "distinct names", withNames (StoredXml::maximumDistinctNames), withNames (StoredXml::maximumDistinctNames + 1) },
        { "elements", withElements (StoredXml::maximumElements), withElements (StoredXml::maximumElements + 1) },
        { "elements inside the engine's element", insideTheEngine (StoredXml::maximumElements), insideTheEngine (StoredXml::maximumElements + 1) },
    };
    const auto parametersBefore = plainValues (source);
    const auto profilesBefore = source.matchEQ.getProfiles();

    for (const auto& [name, atTheBound, beyondIt] : bounds)
    {
        SCOPED_TRACE (name);
        expectRefused (beyondIt);

        BrevantAudioProcessor fresh;
        restore (fresh, atTheBound);
        EXPECT_EQ (parametersBefore, plainValues (fresh));
        expectSameProfile (profilesBefore.first, fresh.matchEQ.getProfiles().first);

        // Saves what was restored at the bound and opens that as well. Equal child counts show
        // that the fillers kept in the tree survive the second trip too.
        BrevantAudioProcessor reopened;
        juce::MemoryBlock saved;
        fresh.getStateInformation (saved);
        restore (reopened, saved);
        EXPECT_EQ (parametersBefore, plainValues (reopened));
        EXPECT_EQ (fresh.apvts.copyState().getNumChildren(), reopened.apvts.copyState().getNumChildren());
    }
}

// A state that restores is saved so that it reopens, also when the restore adds what the
// state lacked: parameter entries, or the engine's element with its names.
TEST_F (PersistencePluginState, RestoredStatesReopenOnceSaved)
{
    using namespace CraftedStoredXml;
    auto withoutRanges = savedXml (source);

    for (int band = 0; band < numBands; ++band)
        withoutRanges->removeChildElement (withoutRanges->getChildByAttribute ("id", rangeParamId (band)), true);

    auto withoutEngine = savedXml (source);
    withoutEngine->removeChildElement (withoutEngine->getChildByName ("MatchEQ"), true);

    // Fills the state up to the element bound while its range entries are missing. Those the
    // restore supplies would come on top, one for each band.
    const auto numElementsLeft = StoredXml::maximumElements - censusOf (*withoutRanges).numElements;
    // The same for names: the engine's element is missing here, so the names it brings to the next
    // save are not yet counted.
    const auto numNamesLeft = StoredXml::maximumDistinctNames - censusOf (*withoutEngine).numNames;
    const std::string texts[] = {
        insertedBeforeRootEnd (withoutRanges->toString(), repeated ("<c/>", numElementsLeft)),
        insertedBeforeRootEnd (withoutEngine->toString(), namedElements (numNamesLeft, 0, numNamesLeft)),
    };

    for (const auto& text : texts)
    {
        // The text must be readable as it stands; otherwise the test would say nothing about what
        // a restore adds.
        ASSERT_NE (nullptr, StoredXml::parse (text.data(), text.size()));

        BrevantAudioProcessor restored;
        restore (restored, textBlock (text));
        juce::MemoryBlock saved;
        // Holds for either outcome: if the state was refused, this is the save of an untouched
        // processor; if it was restored, the save must still lie within the reader's bounds.
        restored.getStateInformation (saved);
        EXPECT_NE (nullptr, StoredXml::parseStateBlock (saved.getData(), (int) saved.getSize()));
    }
}

// Saving drops every stray engine element, however many and wherever they lie, keeps every
// other element in its order and appends the engine's own element last.
TEST_F (PersistencePluginState, SavingAfterManyStrayMatchStatesKeepsOneAsTheLastChild)
{
    // Numbered 0 to 1999 in the first string and 2000 to 3999 in the second, in the order in which
    // they are inserted. Tag names repeat after 500, which keeps the distinct names few while the
    // elements are many.
    std::string foreignThenStray, interleaved;

    for (int i = 0; i < 2000; ++i)
    {
        foreignThenStray += "<F" + std::to_string (i % 500) + " n=\"" + std::to_string (i) + "\"/>";
        interleaved += "<F" + std::to_string (i % 500) + " n=\"" + std::to_string (2000 + i) + "\"/>" + (i % 2 == 0 ? "<MatchEQ/>" : "<matcheq version=\"2\"/>");
    }

    // 2000 strays in one unbroken stretch, besides the 2000 that alternate with other elements in
    // two spellings.
    foreignThenStray += CraftedStoredXml::repeated ("<MatchEQ version=\"2\" amount=\"5\"/>", 2000);

    BrevantAudioProcessor restored;
    restore (restored, textBlock (CraftedStoredXml::insertedBeforeRootEnd (savedText (source), foreignThenStray + interleaved)));
    const auto saved = savedXml (restored);
    ASSERT_NE (nullptr, saved);
    EXPECT_EQ (1, countChildren (*saved, "MatchEQ"));

    const auto* last = saved->getChildElement (saved->getNumChildElements() - 1);
    EXPECT_TRUE (last->hasTagName ("MatchEQ"));
    // 80 is the fixture's amount. A 5 would mean that a stray had been taken for the engine's
    // state.
    EXPECT_EQ (80.0, last->getDoubleAttribute ("amount"));

    // The numbers must come back as 0, 1, 2 and so on. A lost, doubled or moved element breaks the
    // sequence, and the final 4000 catches a loss at the end.
    int next = 0;

    for (auto* child : saved->getChildIterator())
        if (child->getTagName().startsWith ("F"))
        {
            EXPECT_EQ (next++, child->getIntAttribute ("n"));
        }

    EXPECT_EQ (4000, next);
}

// A stored value that is not a finite number takes the parameter's default; a finite one is
// clamped to the range. Nothing non-finite reaches the audio or the next saved state.
TEST (PersistencePluginStateValues, StoredValuesAreSanitised)
{
    struct Subject
    {
        juce::String id;
        float stored, lowest, highest, defaultValue;
    };

    // A continuous value, a switch and a choice. The stored value of each differs from its
    // default, so falling back to the default can be told from keeping the old value.
    const Subject subjects[] = {
        { frequencyParamId (0), 2000.0f, 20.0f, 20000.0f, 1000.0f },
        { activeParamId (0), 1.0f, 0.0f, 1.0f, 0.0f },
        { filterTypeParamId (0), 2.0f, 0.0f, 4.0f, 0.0f },
    };

    BrevantAudioProcessor stored;
    TestSignals::setParameter (stored, activeParamId (0), 1.0f);
    TestSignals::setParameter (stored, frequencyParamId (0), 2000.0f);
    TestSignals::setParameter (stored, filterTypeParamId (0), 2.0f);
    TestSignals::setParameter (stored, gainParamId (0), 12.0f);

    for (const auto& subject : subjects)
    {
        // The text must be a finite number as a whole: "3abc" is not read as 3, and "1e999"
        // overflows and counts as infinite. "1e9" is finite and is clamped, so the frequency
        // becomes 20000, and "-1e9" gives 20.
        const std::pair<const char*, float> values[] = {
            { "nan", subject.defaultValue },
            { "inf", subject.defaultValue },
            { "-inf", subject.defaultValue },
            { "1e999", subject.defaultValue },
            { "-1e999", subject.defaultValue },
            { "abc", subject.defaultValue },
            { "", subject.defaultValue },
            { "3abc", subject.defaultValue },
            { "1e9", subject.highest },
            { "-1e9", subject.lowest },
        };

        for (const auto& [text, expected] : values)
        {
            SCOPED_TRACE (subject.id + " = \"" + text + "\"");
            auto xml = savedXml (stored);
            xml->getChildByAttribute ("id", subject.id)->setAttribute ("value", text);

            BrevantAudioProcessor restored;
            restored.setRateAndBufferSizeDetails (48000.0, 512);
            restored.prepareToPlay (48000.0, 512);
            // Gives the processor the value it should lose; without this a restore that ignored
            // the entry would pass wherever the default is expected.
            TestSignals::setParameter (restored, subject.id, subject.stored);
            restore (restored, blockFor (*xml));

            const auto value = valueOf (restored, subject.id);
            EXPECT_EQ (expected, value);
            const auto* parameter = restored.apvts.getParameter (subject.id);
            // The normalised value is checked beside the plain one, since both have to follow the
            // restore.
            EXPECT_EQ (parameter->convertTo0to1 (expected), parameter->getValue());

            juce::AudioBuffer<float> buffer (2, 2048);
            TestSignals::fillSine (buffer, 2000.0, 48000.0, 0.5f);
            TestSignals::processInBlocks (restored, buffer, 512);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

            // Searches the entire saved text without regard to case, so the test also relies on no
            // tag, identifier or attribute name containing "nan" or "inf".
            const auto again = savedText (restored);
            EXPECT_FALSE (again.containsIgnoreCase ("nan"));
            EXPECT_FALSE (again.containsIgnoreCase ("inf"));
        }
    }
}

// Only "PARAM" entries with a parameter's identifier set it; other elements that carry one are
// kept as they are and saved again, but set nothing.
TEST (PersistencePluginStateValues, OnlyParamEntriesSetParameters)
{
    BrevantAudioProcessor stored;
    TestSignals::setParameter (stored, gainParamId (0), 6.0f);
    TestSignals::setParameter (stored, ParamIds::output, -3.0f);
    auto xml = savedXml (stored);
    // With its own entry gone, the gain is named only by the "NOTE" added below. The expected 0 is
    // then the default, not the note's 5 nor the -4 set before the restore.
    xml->removeChildElement (xml->getChildByAttribute ("id", gainParamId (0)), true);

    // The second note competes with a genuine entry for the output, which must stay at -3 and not
    // become 12. The last one has the right tag but an identifier that belongs to no parameter.
    for (const auto& [tag, id, value] : { std::tuple { "NOTE", gainParamId (0), "5" }, { "NOTE", juce::String (ParamIds::output), "12" }, { "PARAM", juce::String ("gain100"), "3" } })
    {
        auto* extra = xml->createNewChildElement (tag);
        extra->setAttribute ("id", id);
        extra->setAttribute ("value", value);
    }

    BrevantAudioProcessor restored;
    TestSignals::setParameter (restored, gainParamId (0), -4.0f);
    restore (restored, blockFor (*xml));

    EXPECT_EQ (0.0f, valueOf (restored, gainParamId (0)));
    EXPECT_EQ (-3.0f, valueOf (restored, ParamIds::output));

    const auto tree = restored.apvts.copyState();
    const auto note = tree.getChildWithName ("NOTE");
    ASSERT_TRUE (note.isValid());
    EXPECT_EQ (juce::String (gainParamId (0)), note.getProperty ("id").toString());
    EXPECT_EQ (juce::String ("5"), note.getProperty ("value").toString());

    juce::MemoryBlock first, second;
    restored.getStateInformation (first);
    BrevantAudioProcessor again;
    restore (again, first);
    again.getStateInformation (second);
    // Identical bytes mean that another round trip adds, drops and reorders nothing, the foreign
    // elements included.
    EXPECT_EQ (first, second);
    EXPECT_EQ (0.0f, valueOf (again, gainParamId (0)));
}

// A host may leave a switch at any normalised value; the framework would keep it when its
// snapped value equals the restored one. A restore brings every parameter to the normalised
// form of its restored value and tells the host.
TEST (PersistencePluginStateValues, RestoreSetsTheNormalisedFormOfEveryValue)
{
    struct ChangeRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> changes;
    };

    BrevantAudioProcessor processor;
    auto* active = processor.apvts.getParameter (activeParamId (4));
    auto* type = processor.apvts.getParameter (filterTypeParamId (4));
    active->setValueNotifyingHost (1.0f);
    type->setValueNotifyingHost (0.5f);
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // Both snap to the values just saved: the switch at 0.534 counts as on, and 0.55 on a scale of
    // 0 to 4 is 2.2, which snaps to 2, the same as 0.5. Only the normalised values are off.
    active->setValueNotifyingHost (0.534f);
    type->setValueNotifyingHost (0.55f);
    ChangeRecorder recorder;
    // Added after the changes above, so that only those made by the restore are recorded. It must
    // be removed again because the recorder is destroyed before the processor.
    processor.addListener (&recorder);
    restore (processor, block);
    processor.removeListener (&recorder);

    EXPECT_EQ (1.0f, active->getValue());
    EXPECT_EQ (0.5f, type->getValue());
    // Looks for the exact pair of index and 1.0, as the restore may report other parameters too
    // and in another order.
    const auto told = std::find (recorder.changes.begin(), recorder.changes.end(), std::pair { active->getParameterIndex(), 1.0f });
    EXPECT_NE (told, recorder.changes.end());
}
