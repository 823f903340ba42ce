/*
 * Checks saving a learnt reference to a file and loading it into an engine, and what happens when
 * either step fails. Each test works in its own temporary folder, usually writes a text made from
 * a learnt profile, alters it in one respect, and loads it through MatchEQ::loadReference. The
 * result's message, the engine's status and its profiles then show whether the file was taken or
 * refused. Two tests also call the shared reader directly or use its limits, and the last one
 * lowers a limit of the whole process for the length of one save.
 */
#include "CraftedStoredXml.h"
#include "StoredProfileHelpers.h"

#include <csignal>
#include <sys/resource.h>

using namespace StoredProfileHelpers;

namespace
{
// Uses the reader that loading relies on, without a file or an engine. Returns null when the text
// is refused.
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    return StoredXml::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

class PersistenceReferenceFile : public ::testing::Test
{
protected:
    // Only builds the path; nothing is created on disk, so a test can also name a file that does
    // not exist.
    juce::File fileNamed (const char* name) const { return folder.getFile().getChildFile (name); }

    // A reference file's text with its root renamed and, optionally, padded to an exact size.
    juce::String referenceText (const juce::String& rootTag) const
    {
        // Learns anew on each call, but from a fixed seed, so every call with the same tag gives
        // the same text. Three seeds or modes are never mixed here: it is a short reference
        // without a temporal part.
        return MatchEQ::writeProfile (learntProfile (MatchEQ::LearnMode::reference, false, 3), rootTag)->toString();
    }

    // Supplies just an unused path; SetUp makes a folder of it. Its destructor deletes that path,
    // which works for a folder only when it is empty.
    juce::TemporaryFile folder;

    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    // Runs before the members are destroyed, so the folder and its contents are gone by the time
    // the TemporaryFile cleans up.
    void TearDown() override { folder.getFile().deleteRecursively(); }
};
} // namespace

TEST_F (PersistenceReferenceFile, SavedReferenceLoadsIntoAnotherEngine)
{
    MatchEQ source;
    learnNoise (source, MatchEQ::LearnMode::reference, 7, 4);
    const auto file = fileNamed ("vocal.bveqref");
    ASSERT_TRUE (source.saveReference (file).wasOk());

    // The saved file is compared as text: declaration first, then the root with version and rate
    // in that order. With every CR LF pair removed, no line feed may remain, so line ends are
    // never mixed.
    const auto bytes = file.loadFileAsString();
    EXPECT_TRUE (bytes.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (bytes.contains ("\r\n<BrevantEQReference version=\"1\" sampleRate=\"44100.0\""));
    EXPECT_FALSE (bytes.replace ("\r\n", "").containsChar ('\n'));

    MatchEQ destination;
    // The destination gets a target of its own and an amount of 40, so that a load which touched
    // either would show.
    learnNoise (destination, MatchEQ::LearnMode::target, 7, 6);
    destination.setSettings ({ 40.0f, 1.0f, 3.0f });
    const auto targetBefore = destination.getProfiles().second;

    const auto result = destination.loadReference (file);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    expectSameProfile (source.getProfiles().first, destination.getProfiles().first);

    // Only the reference changes.
    expectSameProfile (targetBefore, destination.getProfiles().second);
    EXPECT_EQ (40.0f, destination.getSettings().amount);
    EXPECT_EQ (juce::String ("Reference loaded. Learn target or apply Match."), destination.getStatus().message);
}

TEST_F (PersistenceReferenceFile, SavingWithoutAReferenceTouchesNoFile)
{
    MatchEQ engine;
    const auto file = fileNamed ("none.bveqref");
    // The refusal comes before any file is made, so the path must still not exist afterwards.
    EXPECT_EQ (juce::String ("Learn a reference first."), engine.saveReference (file).getErrorMessage());
    EXPECT_FALSE (file.exists());
}

TEST_F (PersistenceReferenceFile, LoadingDuringATargetPassEndsItWithoutStoringATarget)
{
    const auto file = fileNamed ("r.bveqref");
    ASSERT_TRUE (file.replaceWithText (referenceText ("BrevantEQReference")));

    MatchEQ engine;
    engine.prepare (learnRate);
    // The pass is still open when the file is loaded, and stopLearning is never called: the load
    // itself must bring the mode back to idle and the pass id to 0.
    engine.startLearning (MatchEQ::LearnMode::target);
    ASSERT_TRUE (engine.loadReference (file).wasOk());

    const auto status = engine.getStatus();
    EXPECT_EQ (MatchEQ::LearnMode::idle, status.mode);
    EXPECT_EQ (0u, MatchEQTestAccess::activePassId (engine));
    EXPECT_TRUE (status.hasReference);
    EXPECT_FALSE (status.hasTarget);
    EXPECT_EQ (juce::String ("Reference loaded. Learn target or apply Match."), status.message);
}

TEST_F (PersistenceReferenceFile, FileSizeLimitIsInclusive)
{
    const auto text = referenceText ("BrevantEQReference");

    // 131072 bytes is 128 KiB. One byte more is refused with a message of its own, not the one for
    // invalid content.
    for (const auto& [size, ok] : { std::pair<int, bool> { 131072, true }, { 131073, false } })
    {
        SCOPED_TRACE (size);
        const auto file = fileNamed ("padded.bveqref");
        // Each blank is one byte in UTF-8, so the padding is the size wanted less the bytes
        // already there. Blanks after the root element do not disturb the reader.
        const auto padded = text + juce::String::repeatedString (" ", size - (int) text.getNumBytesAsUTF8());
        // The null line ending keeps the text as it is. The default would rewrite line ends and
        // could change the size, which the next assertion checks.
        ASSERT_TRUE (file.replaceWithText (padded, false, false, nullptr));
        ASSERT_EQ (size, file.getSize());

        MatchEQ engine;
        const auto result = engine.loadReference (file);
        EXPECT_EQ (ok, result.wasOk());
        EXPECT_EQ (ok ? juce::String() : juce::String ("Reference file is too large."), result.getErrorMessage());
    }
}

// Reference files share the state's reader and its bound on distinct names; its bound on
// elements lies beyond what a file of the largest size can hold.
TEST_F (PersistenceReferenceFile, FilesBeyondTheReadersNameBoundAreRefused)
{
    const auto text = referenceText ("BrevantEQReference");
    // Counts the names the plain reference already uses, since these count towards the bound too.
    // Just the difference is added below.
    const auto census = CraftedStoredXml::censusOf (*parseText (text));

    // The bound itself is allowed and one more is refused. The accepted case also shows that
    // unknown elements in the root do not spoil the profile.
    for (const auto& [numNames, ok] : { std::pair<int, bool> { StoredXml::maximumDistinctNames, true }, { StoredXml::maximumDistinctNames + 1, false } })
    {
        SCOPED_TRACE (numNames);
        const auto file = fileNamed ("names.bveqref");
        const auto numExtraNames = numNames - census.numNames;
        ASSERT_TRUE (file.replaceWithText (CraftedStoredXml::insertedBeforeRootEnd (text, CraftedStoredXml::namedElements (numExtraNames, 0, numExtraNames))));

        MatchEQ engine;
        const auto result = engine.loadReference (file);
        EXPECT_EQ (ok, result.wasOk());
        EXPECT_EQ (ok ? juce::String() : juce::String ("Invalid Brevant EQ reference file."), result.getErrorMessage());
        EXPECT_EQ (ok, engine.getStatus().hasReference);
    }

    // The shortest element takes 4 bytes, so 131072 bytes hold at most 32768 of them. The check
    // holds as long as the bound on elements is no lower than that; if it were, a file within the
    // size limit could reach it.
    EXPECT_GT ((int) std::strlen ("<a/>") * (StoredXml::maximumElements + 1), 131072);
}

TEST_F (PersistenceReferenceFile, RootTagIsComparedWithoutLetterCase)
{
    // The content is the same valid profile each time, so the root tag alone decides. Other tags
    // are refused even though their profile would read well.
    for (const auto& [tag, ok] : { std::pair<const char*, bool> { "BrevantEQReference", true },
                                   { "brevanteqreference", true },
                                   { "BREVANTEQREFERENCE", true },
                                   { "Reference", false },
                                   { "Target", false },
                                   { "MatchEQ", false } })
    {
        SCOPED_TRACE (tag);
        const auto file = fileNamed ("tag.bveqref");
        ASSERT_TRUE (file.replaceWithText (referenceText (tag)));

        MatchEQ engine;
        const auto result = engine.loadReference (file);
        EXPECT_EQ (ok, result.wasOk());
        EXPECT_EQ (ok, engine.getStatus().hasReference);
    }
}

TEST_F (PersistenceReferenceFile, UnusableFilesLeaveTheEngineAsItWas)
{
    const auto good = referenceText ("BrevantEQReference");
    // The tag still matches, but the profile is invalid without its version, so a correct root
    // alone is not enough.
    const auto withoutVersion = good.replace ("<BrevantEQReference version=\"1\"", "<BrevantEQReference");

    MatchEQ engine;
    // The engine starts with a reference, and all cases share it, so a failed load that cleared or
    // replaced the profile would be noticed.
    learnNoise (engine, MatchEQ::LearnMode::reference, 7, 8);
    const auto before = engine.getProfiles().first;
    const auto messageBefore = engine.getStatus().message;

    for (const auto& [name, content] : std::vector<std::pair<const char*, juce::String>> {
             { "missing", {} },
             { "empty", "" },
             { "not XML", "this is not a reference" },
             { "truncated", good.substring (0, good.length() / 2) },
             { "profile without version", withoutVersion },
             { "bare root", "<BrevantEQReference/>" } })
    {
        SCOPED_TRACE (name);
        const auto file = fileNamed (name);

        // "missing" and "empty" carry the same empty string, so the name tells them apart: for
        // "missing" no file is written at all.
        if (content.isNotEmpty() || juce::String (name) == "empty")
        {
            ASSERT_TRUE (file.replaceWithText (content));
        }

        EXPECT_EQ (juce::String ("Invalid Brevant EQ reference file."), engine.loadReference (file).getErrorMessage());
        expectSameProfile (before, engine.getProfiles().first);
        EXPECT_EQ (messageBefore, engine.getStatus().message);
    }

    // A folder exists but has no content to read, and gets the same answer as a missing file.
    EXPECT_EQ (juce::String ("Invalid Brevant EQ reference file."), engine.loadReference (folder.getFile()).getErrorMessage());
}

TEST_F (PersistenceReferenceFile, FailedTemporalPartLoadsWithoutTemporalStatistics)
{
    // A reference kept from a target pass carries temporal statistics.
    const auto withTemporal = learntProfile (MatchEQ::LearnMode::target, true, 9);
    // The element is kept and edited in place, so the second file differs from the first in one
    // attribute.
    auto element = MatchEQ::writeProfile (withTemporal, "BrevantEQReference");
    const auto file = fileNamed ("t.bveqref");

    ASSERT_TRUE (file.replaceWithText (element->toString()));
    MatchEQ engine;
    ASSERT_TRUE (engine.loadReference (file).wasOk());
    EXPECT_TRUE (engine.getProfiles().first.hasTemporal);

    auto* temporal = element->getChildByName ("Temporal");
    ASSERT_NE (nullptr, temporal);
    // The 48 bands stay; only the stated number of points no longer fits.
    temporal->setAttribute ("points", 47);
    ASSERT_TRUE (file.replaceWithText (element->toString()));
    // Loaded into the same engine on purpose: the statistics from the first load must go, not
    // linger beside the new main part.
    ASSERT_TRUE (engine.loadReference (file).wasOk());
    EXPECT_TRUE (engine.getProfiles().first.valid);
    EXPECT_FALSE (engine.getProfiles().first.hasTemporal);
}

// The parser gets only the file's own text: a document type that names another file cannot
// make it read that file, and the declaration itself is refused, as are processing
// instructions after the XML declaration.
TEST_F (PersistenceReferenceFile, DocumentTypesAndLaterProcessingInstructionsAreRefused)
{
    // Placed beside the reference file, where the relative name in the first case would lead. The
    // second case names it by its full path.
    const auto secret = fileNamed ("secret.txt");
    ASSERT_TRUE (secret.replaceWithText ("<!ENTITY leak \"-3.0\">"));

    const auto good = referenceText ("BrevantEQReference");
    // Puts the entity into the first level, so its text would end up in a stored value if it were
    // expanded.
    const auto withLeakingEntity = good.replaceFirstOccurrenceOf ("db=\"", "db=\"&leak;");

    // Where a document type is put in front, the text after the first "?>" is used, so the
    // original XML declaration does not appear a second time behind it.
    for (const auto& [name, content] : std::vector<std::pair<const char*, juce::String>> {
             { "external document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE BrevantEQReference SYSTEM \"secret.txt\">\n" + withLeakingEntity.fromFirstOccurrenceOf ("?>", false, false) },
             { "external parameter entity", "<!DOCTYPE BrevantEQReference [<!ENTITY % p SYSTEM \"" + secret.getFullPathName() + "\"> %p; ]>\n" + withLeakingEntity.fromFirstOccurrenceOf ("?>", false, false) },
             // An entity the framework's parser would expand into itself until the stack is gone.
             { "self-expanding entity", "<!DOCTYPE x [<!ENTITY x y z> <!ENTITY a \"&bcdefa;\">]><BrevantEQReference>&a;</BrevantEQReference>" },
             { "lower-case declaration", "<!doctype BrevantEQReference>" + good.fromFirstOccurrenceOf ("?>", false, false) },
             // The framework's parser loops for ever on an instruction followed by text.
             { "processing instruction before text", good.replaceFirstOccurrenceOf ("<Bin", "<?note?>text<Bin") } })
    {
        SCOPED_TRACE (name);
        const auto file = fileNamed ("dtd.bveqref");
        ASSERT_TRUE (file.replaceWithText (content));

        MatchEQ engine;
        EXPECT_EQ (juce::String ("Invalid Brevant EQ reference file."), engine.loadReference (file).getErrorMessage());
        EXPECT_FALSE (engine.getStatus().hasReference);
    }
}

// The parser spends a stack frame per nested element: text nested far beyond any stored form
// is refused before it can exhaust the stack, while ordinary depths still parse.
TEST_F (PersistenceReferenceFile, DeeplyNestedTextIsRefusedBeforeParsing)
{
    // Each level has "/>" inside a quoted attribute value. A depth count that ignored quotes would
    // take the element for closed and never see the nesting grow.
    const auto nested = [] (int depth)
    {
        juce::String text;

        for (int i = 0; i < depth; ++i)
            text << "<a x=\"/>\">";

        for (int i = 0; i < depth; ++i)
            text << "</a>";

        return text;
    };

    // The bound is inclusive: exactly the maximum parses, and one level more gives null.
    EXPECT_NE (parseText (nested (StoredXml::maximumNestingDepth)), nullptr);
    EXPECT_EQ (parseText (nested (StoredXml::maximumNestingDepth + 1)), nullptr);
    // With the root, 200 nested levels make 201, which must still parse. The unclosed tags in the
    // comment and the CDATA section are plain text and must not count as open elements.
    EXPECT_NE (parseText ("<a>" + nested (200) + "<!-- <b><b><b> --><c/><![CDATA[<d><d>]]></a>"), nullptr);

    const auto file = fileNamed ("deep.bveqref");
    juce::String unclosed;

    // 40000 tags of 3 bytes make 120000 bytes, below the size limit, so the refusal comes from the
    // content and not the length.
    for (int i = 0; i < 40000; ++i)
        unclosed << "<a>";

    ASSERT_TRUE (file.replaceWithText (unclosed));
    MatchEQ engine;
    EXPECT_EQ (juce::String ("Invalid Brevant EQ reference file."), engine.loadReference (file).getErrorMessage());
}

// A quote inside a start tag once hid the nesting behind it from the check before parsing, and
// the parser then ran out of stack.
TEST_F (PersistenceReferenceFile, QuoteInsideAStartTagHidesNoNesting)
{
    const auto text = "<BrevantEQReference><b ' >" + juce::String::repeatedString ("<c>", 43000);
    // 20 bytes of root, 6 of the tag with the quote and 43000 times 3 make 129026, again within
    // the size limit. The quote has no partner, so a scan that waited for one would skip
    // everything behind it.
    ASSERT_EQ (129026, text.getNumBytesAsUTF8());
    const auto file = fileNamed ("quote.bveqref");
    ASSERT_TRUE (file.replaceWithText (text));

    MatchEQ engine;
    EXPECT_EQ (juce::String ("Invalid Brevant EQ reference file."), engine.loadReference (file).getErrorMessage());
    EXPECT_FALSE (engine.getStatus().hasReference);
}

TEST_F (PersistenceReferenceFile, FailedSaveLeavesTheExistingFileAlone)
{
    MatchEQ engine;
    learnNoise (engine, MatchEQ::LearnMode::reference, 7, 10);

    // A folder that is really a regular file: no temporary file can be made in it, even by root.
    const auto notAFolder = fileNamed ("plain");
    // The path below leads through this file as if it were a folder, so the save has nowhere to
    // write. The text "kept" shows that the file itself is not touched either.
    ASSERT_TRUE (notAFolder.replaceWithText ("kept"));
    EXPECT_EQ (juce::String ("Could not save reference file."), engine.saveReference (notAFolder.getChildFile ("r.bveqref")).getErrorMessage());
    EXPECT_EQ (juce::String ("kept"), notAFolder.loadFileAsString());

    // A write that runs out of room part way (here a file size limit, which binds root too) must
    // not replace a complete file by a truncated one.
    const auto existing = fileNamed ("existing.bveqref");
    // This text comes from another seed than the engine's reference, so a save that went through
    // would change the content.
    const auto original = referenceText ("BrevantEQReference");
    ASSERT_TRUE (existing.replaceWithText (original));
    const auto originalSize = existing.getSize();

    rlimit previousLimit {};
    ASSERT_EQ (0, getrlimit (RLIMIT_FSIZE, &previousLimit));
    // Must come before the limit is lowered: by default SIGXFSZ ends the process, whereas with the
    // signal ignored the write just fails with an error.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit smallLimit = previousLimit;
    // Only the soft limit changes. The hard limit stays, so the old value can be restored without
    // special rights. 128 bins take well over 1024 bytes, so the write is sure to be cut off.
    smallLimit.rlim_cur = 1024;
    ASSERT_EQ (0, setrlimit (RLIMIT_FSIZE, &smallLimit));

    // The limit holds for the whole process, so the result is kept and checked after the limit and
    // the handler are restored. An assertion that returned in between would leave both in force
    // for later tests.
    const auto result = engine.saveReference (existing);

    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (juce::String ("Could not save reference file."), result.getErrorMessage());
    EXPECT_EQ (originalSize, existing.getSize());
    EXPECT_EQ (original, existing.loadFileAsString());
    // The two files are "plain" and "existing.bveqref"; a third would be a temporary file left
    // behind by the failed save.
    EXPECT_EQ (2, folder.getFile().getNumberOfChildFiles (juce::File::findFiles, "*"));
}
