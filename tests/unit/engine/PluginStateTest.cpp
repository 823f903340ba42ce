#include "StoredProfileHelpers.h"
#include "TestSignals.h"

using namespace StoredProfileHelpers;

namespace
{
juce::MemoryBlock blockFor (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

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

std::vector<float> plainValues (BrevantAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.apvts.getRawParameterValue (ranged->paramID)->load());

    return values;
}

float valueOf (BrevantAudioProcessor& processor, const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

int countChildren (const juce::XmlElement& xml, const char* tag)
{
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
        EXPECT_TRUE (applied.wasOk()) << applied.getErrorMessage();

        TestSignals::setParameter (source, ParamIds::output, -3.5f);
        TestSignals::setParameter (source, ParamIds::oversampling, 2.0f);
        TestSignals::setParameter (source, rangeParamId (40), 7.0f);
        TestSignals::setParameter (source, thresholdParamId (99), -40.0f);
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

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (0x21324356u, juce::ByteOrder::littleEndianInt (bytes));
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

    restore (source, block);
    EXPECT_FALSE (source.canUndoMatch());
    EXPECT_FALSE (source.undoMatch());
}

TEST_F (PersistencePluginState, UnusableBlocksChangeNothingButTheSelectedBand)
{
    juce::MemoryBlock good;
    source.getStateInformation (good);

    const auto withHeader = [&] (juce::uint32 magic, juce::int32 length)
    {
        auto block = good;
        *static_cast<juce::uint32*> (block.getData()) = juce::ByteOrder::swapIfBigEndian (magic);
        *(static_cast<juce::int32*> (block.getData()) + 1) = (juce::int32) juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        return block;
    };
    const auto textBlock = [] (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return block;
    };
    auto otherRoot = savedXml (source);
    otherRoot->setTagName ("STATE");
    auto withDocumentType = savedXml (source)->toString (juce::XmlElement::TextFormat().singleLine());
    withDocumentType = withDocumentType.replaceFirstOccurrenceOf ("?>", "?><!DOCTYPE PARAMETERS [<!ENTITY x y z> <!ENTITY a \"&bcdefa;\">]>");

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;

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

    const auto parametersBefore = plainValues (source);
    const auto profilesBefore = source.matchEQ.getProfiles();
    const auto expectedSelection = source.getActiveBandIndices().front();

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        source.selectedBand.store (42);
        restore (source, block);

        EXPECT_EQ (parametersBefore, plainValues (source));
        expectSameProfile (profilesBefore.first, source.matchEQ.getProfiles().first);
        EXPECT_EQ (80.0f, source.matchEQ.getSettings().amount);
        EXPECT_TRUE (source.canUndoMatch());
        EXPECT_EQ (expectedSelection, source.selectedBand.load());
    }

    source.setStateInformation (nullptr, 0);
    EXPECT_EQ (expectedSelection, source.selectedBand.load());
}

TEST_F (PersistencePluginState, LengthBeyondTheDataUsesTheBytesPresent)
{
    juce::MemoryBlock block;
    source.getStateInformation (block);
    *(static_cast<juce::uint32*> (block.getData()) + 1) = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() * 4);

    BrevantAudioProcessor restored;
    restore (restored, block);
    EXPECT_EQ (plainValues (source), plainValues (restored));
}

TEST_F (PersistencePluginState, LowerCaseRootIsAState)
{
    auto xml = savedXml (source);
    xml->setTagName ("parameters");

    BrevantAudioProcessor restored;
    restore (restored, blockFor (*xml));
    EXPECT_EQ (plainValues (source), plainValues (restored));
    EXPECT_TRUE (restored.matchEQ.getStatus().hasReference);
}

TEST_F (PersistencePluginState, SecondMatchStateStaysInTheTreeUntilTheNextSave)
{
    auto xml = savedXml (source);
    auto* second = new juce::XmlElement (*xml->getChildByName ("MatchEQ"));
    second->setAttribute ("amount", 5.0);
    second->setAttribute ("marker", "second");
    xml->addChildElement (second);

    BrevantAudioProcessor restored;
    restore (restored, blockFor (*xml));
    EXPECT_EQ (80.0f, restored.matchEQ.getSettings().amount);

    const auto tree = restored.apvts.copyState();
    ASSERT_TRUE (tree.getChildWithName ("MatchEQ").isValid());
    EXPECT_EQ (juce::String ("second"), tree.getChildWithName ("MatchEQ").getProperty ("marker").toString());

    const auto again = savedXml (restored);
    EXPECT_EQ (1, countChildren (*again, "MatchEQ"));
    const auto* last = again->getChildElement (again->getNumChildElements() - 1);
    EXPECT_TRUE (last->hasTagName ("MatchEQ"));
    EXPECT_FALSE (last->hasAttribute ("marker"));
}

TEST_F (PersistencePluginState, RangeEntriesAreSuppliedWhenMissing)
{
    auto xml = savedXml (source);
    auto* range5 = xml->getChildByAttribute ("id", "range5");
    ASSERT_NE (nullptr, range5);
    range5->setAttribute ("id", "Range5");
    range5->setAttribute ("value", 6.0);

    auto withoutRanges = savedXml (source);
    for (int band = 0; band < numBands; ++band)
        withoutRanges->removeChildElement (withoutRanges->getChildByAttribute ("id", rangeParamId (band)), true);

    for (const auto* stored : { xml.get(), withoutRanges.get() })
    {
        BrevantAudioProcessor restored;

        for (int band = 0; band < numBands; ++band)
            TestSignals::setParameter (restored, rangeParamId (band), 9.0f);

        restore (restored, blockFor (*stored));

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
    restore (restored, withoutBands);
    EXPECT_EQ (-1, restored.selectedBand.load());
}
