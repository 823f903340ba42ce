/*
 * Checks how a spectral profile is written to XML and read back, and which stored values the
 * reader accepts. The tests build or learn a profile, write it with MatchEQ::writeProfile,
 * sometimes edit the element, then send it through text and StoredXml::parse before
 * MatchEQ::readProfile sees it. The table test at the end shares one learnt target and writes a
 * fresh element from it for each case, so no edit carries over into the next.
 */
#include "StoredProfileHelpers.h"
#include "match/StoredXml.h"

#include <functional>

using namespace StoredProfileHelpers;

namespace
{
// Returns the profile by value, so nothing refers to the parsed tree once it is gone. If the text
// is refused, the null pointer goes on to readProfile, which answers with an invalid profile.
SpectralProfile readBack (const juce::XmlElement& element)
{
    // Through text, as every store keeps it.
    const auto text = element.toString();
    // The byte count goes with the pointer and leaves out the terminating zero, so the parser sees
    // exactly the text.
    const auto parsed = StoredXml::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return MatchEQ::readProfile (parsed.get());
}

// Learning 33 blocks of noise is the slow part, so it happens once, on first use. The result is
// const because several tests compare against it.
const SpectralProfile& learntTarget()
{
    static const auto profile = learntProfile (MatchEQ::LearnMode::target, true, 5);
    return profile;
}

// Counts only children with the given tag, from zero, and returns null when there are too few.
// JUCE's hasTagName ignores letter case, so a bin renamed to "bin" still counts: after bin 9 is
// renamed, index 10 still finds the bin next to it.
juce::XmlElement* nthChild (juce::XmlElement& parent, const char* tag, int index)
{
    // The counter moves only on a tag match, because && skips the increment for other children.
    int seen = 0;

    for (auto* child : parent.getChildIterator())
        if (child->hasTagName (tag) && seen++ == index)
            return child;

    return nullptr;
}

// Dereferences without a check, so the element must have a Temporal child. The table test asserts
// this once before it runs any change.
juce::XmlElement& temporalOf (juce::XmlElement& element) { return *element.getChildByName ("Temporal"); }
} // namespace

TEST (PersistenceProfileXml, InvalidProfileIsTheBareElementAndReadsAsCleared)
{
    // The rate and one level are set although valid is false, to show that the writer goes by the
    // flag and drops everything else.
    SpectralProfile invalid;
    invalid.sampleRate = 44100.0;
    invalid.levelDb[3] = -12.0;

    const auto element = MatchEQ::writeProfile (invalid, "Target");
    EXPECT_EQ (juce::String ("Target"), element->getTagName());
    EXPECT_EQ (0, element->getNumAttributes());
    EXPECT_EQ (0, element->getNumChildElements());

    // The bare element has no version or bins, so the reader returns a cleared profile: the 44100
    // and -12 set above come back as zero.
    const auto read = readBack (*element);
    EXPECT_FALSE (read.valid);
    EXPECT_EQ (0.0, read.sampleRate);
    EXPECT_EQ (0.0, read.levelDb[3]);
    EXPECT_FALSE (MatchEQ::readProfile (nullptr).valid);
}

TEST (PersistenceProfileXml, LearntProfilesComeBackWithAndWithoutTemporalStatistics)
{
    // Seven blocks of 16384 frames last 2.6 seconds at 44100 Hz, too short for temporal
    // statistics; the target's 33 blocks last about 12.3 seconds. The assertions make sure that
    // both forms really are covered.
    const auto reference = learntProfile (MatchEQ::LearnMode::reference, false, 2);
    const auto target = learntTarget();
    ASSERT_TRUE (reference.valid);
    ASSERT_FALSE (reference.hasTemporal);
    ASSERT_TRUE (target.hasTemporal);

    for (const auto* profile : { &reference, &target })
    {
        // Both profiles are written under the same tag, since readProfile is not told which tag to
        // expect. Checking the root tag is left to its callers.
        const auto element = MatchEQ::writeProfile (*profile, "BrevantEQReference");
        expectSameProfile (*profile, readBack (*element));
    }
}

TEST (PersistenceProfileXml, WrittenFormKeepsAttributeOrderAndTheFrameworkDoubleForm)
{
    // Filled in by hand so that each attribute has a known text. This profile is only written,
    // never read back, so its values need not agree with each other the way the reader demands.
    SpectralProfile profile;
    profile.valid = true;
    profile.sampleRate = 44100.0;
    profile.seconds = 12.5;
    profile.levelDb[0] = 1.0 / 3.0;
    profile.levelDb[1] = -200.0;
    profile.hasTemporal = true;
    profile.temporalSampleRate = 44100.0;
    profile.temporalSeconds = 12.0;
    profile.temporalMean[0] = -30.25;
    profile.temporalDeviation[0] = 2.0;
    profile.temporalCount[0] = 8379.0;

    const auto element = MatchEQ::writeProfile (profile, "Reference");

    // Compares by position, so a changed attribute order fails as well as a changed value. A wrong
    // count leaves just this lambda, before the loop could index past the end, and the test
    // carries on.
    const auto expectAttributes = [] (const juce::XmlElement& e, juce::StringArray names, juce::StringArray values)
    {
        ASSERT_EQ (names.size(), e.getNumAttributes()) << e.getTagName();

        for (int i = 0; i < names.size(); ++i)
        {
            EXPECT_EQ (names[i], e.getAttributeName (i)) << e.getTagName();
            EXPECT_EQ (values[i], e.getAttributeValue (i)) << e.getTagName() << " " << names[i];
        }
    };

    expectAttributes (*element, { "version", "sampleRate", "seconds" }, { "1", "44100.0", "12.5" });
    // 128 bins and one Temporal element make 129 children. This must be an assertion, because the
    // lines below dereference children by index.
    ASSERT_EQ (129, element->getNumChildElements());
    EXPECT_EQ (juce::String ("Bin"), element->getChildElement (0)->getTagName());
    // One third is written with 16 significant digits. That is why expectSameDouble allows a
    // relative difference of 1e-15 instead of asking for equal bits.
    expectAttributes (*element->getChildElement (0), { "db" }, { "0.3333333333333333" });
    expectAttributes (*element->getChildElement (1), { "db" }, { "-200.0" });
    EXPECT_EQ (juce::String ("Temporal"), element->getChildElement (128)->getTagName());

    // The bins take indices 0 to 127, so the temporal part sits at 128, after all of them.
    auto& temporal = *element->getChildElement (128);
    expectAttributes (temporal, { "version", "sampleRate", "seconds", "points" }, { "1", "44100.0", "12.0", "48" });
    ASSERT_EQ (48, temporal.getNumChildElements());
    EXPECT_EQ (juce::String ("T"), temporal.getChildElement (0)->getTagName());
    // The values tie the short names to the fields: m holds the mean, r the deviation and n the
    // count.
    expectAttributes (*temporal.getChildElement (0), { "m", "r", "n" }, { "-30.25", "2.0", "8379.0" });
}

// Each case changes one thing in a learnt target's element. A failed main part drops the
// whole profile; a failed temporal part drops only the temporal statistics.
TEST (PersistenceProfileXml, StoredValuesAreCheckedNeverClamped)
{
    // The two flags are the expected outcome after reading. A row with valid false also has
    // hasTemporal false, since a dropped profile keeps nothing.
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> change;
        bool valid;
        bool hasTemporal;
    };

    // The accepted range is -200 to 100 with both ends included: -200.0 and 100.0 pass, while
    // -200.5 and 100.1 drop the whole profile.
    const auto setBinDb = [] (int bin, double db)
    { return [=] (juce::XmlElement& e)
      { nthChild (e, "Bin", bin)->setAttribute ("db", db); }; };
    // Values are set as doubles, so version 2 is stored as "2.0". The row with version "1.0"
    // passes, which shows that the value is refused here and not the way it is written.
    const auto setOn = [] (const char* attribute, double value)
    { return [=] (juce::XmlElement& e)
      { e.setAttribute (attribute, value); }; };
    // Edits the temporal part alone, so a refused value must leave valid true and clear only
    // hasTemporal.
    const auto setOnTemporal = [] (const char* attribute, double value)
    { return [=] (juce::XmlElement& e)
      { temporalOf (e).setAttribute (attribute, value); }; };
    const auto setOnBand = [] (int band, const char* attribute, double value)
    { return [=] (juce::XmlElement& e)
      { nthChild (temporalOf (e), "T", band)->setAttribute (attribute, value); }; };
    // Stored numbers are the whole attribute text as a decimal number.
    const auto setBinText = [] (int bin, const char* text)
    { return [=] (juce::XmlElement& e)
      { nthChild (e, "Bin", bin)->setAttribute ("db", text); }; };
    // Sets raw text, for forms that a double could not produce. Exponents are a special risk:
    // 4294967296 is 2 to the power 32, so a reader that kept just the low 32 bits would take
    // "-50e4294967296" for -50, a level within range.
    const auto setTextOn = [] (const char* attribute, const char* text)
    { return [=] (juce::XmlElement& e)
      { e.setAttribute (attribute, text); }; };
    const auto setTextOnTemporal = [] (const char* attribute, const char* text)
    { return [=] (juce::XmlElement& e)
      { temporalOf (e).setAttribute (attribute, text); }; };
    const auto setTextOnBand = [] (int band, const char* attribute, const char* text)
    { return [=] (juce::XmlElement& e)
      { nthChild (temporalOf (e), "T", band)->setAttribute (attribute, text); }; };
    // The largest frame count the stored length allows, at one frame per 64 samples and rounded
    // up. For 12 seconds at 44100 Hz, 529200 / 64 = 8268.75 gives 8269. The reader grants one
    // more, so 8270 would pass and 8270.5 would not.
    const auto maxFrames = [] (juce::XmlElement& e)
    {
        auto& t = temporalOf (e);
        return std::ceil (t.getDoubleAttribute ("seconds") * t.getDoubleAttribute ("sampleRate") / 64.0);
    };

    // Rows mostly come in pairs on either side of a limit. Some main values pass by themselves but
    // no longer fit the temporal part: a rate of 768000 is allowed, yet lies far from the stored
    // temporal rate, so just the statistics go. Children with other tags are skipped, even a "T"
    // among the bins. An empty "temporal" put in front is found first and fails, and the reader
    // does not go on to the intact one behind it.
    const std::vector<Case> cases {
        { "unchanged", [] (juce::XmlElement&) {}, true, true },
        { "127 bins", [] (juce::XmlElement& e)
          { e.removeChildElement (nthChild (e, "Bin", 127), true); },
          false,
          false },
        { "129 bins", [] (juce::XmlElement& e)
          { e.insertChildElement (new juce::XmlElement ("Bin"), 0); e.getChildElement (0)->setAttribute ("db", 0.0); },
          false,
          false },
        { "no children", [] (juce::XmlElement& e)
          { e.deleteAllChildElements(); },
          false,
          false },
        { "other children between the bins", [] (juce::XmlElement& e)
          { e.insertChildElement (new juce::XmlElement ("Note"), 5); e.insertChildElement (new juce::XmlElement ("T"), 70); },
          true,
          true },
        { "bin tags in another letter case", [] (juce::XmlElement& e)
          { nthChild (e, "Bin", 9)->setTagName ("bin"); nthChild (e, "Bin", 10)->setTagName ("BIN"); },
          true,
          true },
        { "db -200", setBinDb (4, -200.0), true, true },
        { "db 100", setBinDb (4, 100.0), true, true },
        { "db -200.5", setBinDb (4, -200.5), false, false },
        { "db 100.1", setBinDb (127, 100.1), false, false },
        { "db missing", [] (juce::XmlElement& e)
          { nthChild (e, "Bin", 60)->removeAttribute ("db"); },
          false,
          false },
        { "db not a number", [] (juce::XmlElement& e)
          { nthChild (e, "Bin", 60)->setAttribute ("db", "nan"); },
          false,
          false },
        { "db infinite", [] (juce::XmlElement& e)
          { nthChild (e, "Bin", 60)->setAttribute ("db", "1e999"); },
          false,
          false },
        { "db -50e4294967296", setBinText (60, "-50e4294967296"), false, false },
        { "db 5e4294967297", setBinText (60, "5e4294967297"), false, false },
        { "db abc", setBinText (60, "abc"), false, false },
        { "db empty", setBinText (60, ""), false, false },
        { "db with trailing text", setBinText (60, "3abc"), false, false },
        { "db with a leading blank", setBinText (60, " 3"), false, false },
        { "db with a leading plus", setBinText (60, "+3"), false, false },
        { "db written in another form", setBinText (60, "-3.5E+01"), true, true },
        { "sampleRate 4e9740245023", setTextOn ("sampleRate", "4e9740245023"), false, false },
        { "seconds 1e-999", setTextOn ("seconds", "1e-999"), false, false },
        { "version 1.0", setTextOn ("version", "1.0"), true, true },
        { "version 1abc", setTextOn ("version", "1abc"), false, false },
        { "temporal points 48.0", setTextOnTemporal ("points", "48.0"), true, true },
        { "temporal points 48x", setTextOnTemporal ("points", "48x"), true, false },
        { "temporal sampleRate abc", setTextOnTemporal ("sampleRate", "abc"), true, false },
        { "n 1e999", setTextOnBand (9, "n", "1e999"), true, false },
        { "m abc", setTextOnBand (9, "m", "abc"), true, false },
        { "version 2", setOn ("version", 2), false, false },
        { "version missing", [] (juce::XmlElement& e)
          { e.removeAttribute ("version"); },
          false,
          false },
        { "sampleRate just below 8000", setOn ("sampleRate", 7999.99), false, false },
        { "sampleRate 768000 (temporal rate now too far off)", setOn ("sampleRate", 768000.0), true, false },
        { "sampleRate above 768000", setOn ("sampleRate", 768000.5), false, false },
        { "sampleRate missing", [] (juce::XmlElement& e)
          { e.removeAttribute ("sampleRate"); },
          false,
          false },
        { "seconds 0.99", setOn ("seconds", 0.99), false, false },
        { "seconds 15.01", setOn ("seconds", 15.01), false, false },
        { "seconds 1 (temporal seconds now too long)", setOn ("seconds", 1.0), true, false },
        { "seconds 15", setOn ("seconds", 15.0), true, true },
        { "temporal points 47", setOnTemporal ("points", 47), true, false },
        { "temporal version 2", setOnTemporal ("version", 2), true, false },
        { "temporal rate 1 Hz off", [] (juce::XmlElement& e)
          { temporalOf (e).setAttribute ("sampleRate", e.getDoubleAttribute ("sampleRate") + 1.0); },
          true,
          false },
        { "temporal rate 0.5 Hz off", [] (juce::XmlElement& e)
          { temporalOf (e).setAttribute ("sampleRate", e.getDoubleAttribute ("sampleRate") - 0.5); },
          true,
          true },
        { "temporal seconds 2.99", setOnTemporal ("seconds", 2.99), true, false },
        { "temporal seconds 3 with counts that fit", [] (juce::XmlElement& e)
          {
              // Three seconds at 44100 Hz hold 132300 / 64, rounded up to 2068 frames. The learnt
              // counts exceed that, as the next row shows, so every band is lowered to 100 to test
              // the shortest length on its own.
              temporalOf (e).setAttribute ("seconds", 3.0);
              for (auto* band : temporalOf (e).getChildIterator())
                  band->setAttribute ("n", 100.0);
          },
          true,
          true },
        { "temporal seconds 3 with more frames than fit", setOnTemporal ("seconds", 3.0), true, false },
        { "temporal seconds beyond seconds + 0.01", [] (juce::XmlElement& e)
          { temporalOf (e).setAttribute ("seconds", e.getDoubleAttribute ("seconds") + 0.011); },
          true,
          false },
        { "temporal seconds within seconds + 0.01", [] (juce::XmlElement& e)
          { temporalOf (e).setAttribute ("seconds", e.getDoubleAttribute ("seconds") + 0.009); },
          true,
          true },
        { "r -0.1", setOnBand (20, "r", -0.1), true, false },
        { "r 200", setOnBand (20, "r", 200.0), true, true },
        { "m -200.5", setOnBand (0, "m", -200.5), true, false },
        { "m missing", [] (juce::XmlElement& e)
          { nthChild (temporalOf (e), "T", 3)->removeAttribute ("m"); },
          true,
          false },
        { "n missing", [] (juce::XmlElement& e)
          { nthChild (temporalOf (e), "T", 3)->removeAttribute ("n"); },
          true,
          false },
        { "n -1", setOnBand (3, "n", -1.0), true, false },
        { "n at nMax + 1", [=] (juce::XmlElement& e)
          { nthChild (temporalOf (e), "T", 7)->setAttribute ("n", maxFrames (e) + 1.0); },
          true,
          true },
        { "n above nMax + 1", [=] (juce::XmlElement& e)
          { nthChild (temporalOf (e), "T", 7)->setAttribute ("n", maxFrames (e) + 1.5); },
          true,
          false },
        { "47 temporal bands", [] (juce::XmlElement& e)
          { temporalOf (e).removeChildElement (nthChild (temporalOf (e), "T", 47), true); },
          true,
          false },
        { "49 temporal bands", [] (juce::XmlElement& e)
          { temporalOf (e).addChildElement (new juce::XmlElement (*nthChild (temporalOf (e), "T", 0))); },
          true,
          false },
        { "only the first temporal part counts", [] (juce::XmlElement& e)
          { e.insertChildElement (new juce::XmlElement ("temporal"), 0); },
          true,
          false },
    };

    const auto& original = learntTarget();

    // The changes look children up by position: a written form without them fails here
    // rather than crashing the test run.
    {
        const auto written = MatchEQ::writeProfile (original, "Target");
        // The highest index in use stands for all lower ones: if bin 127 exists, so do the others.
        ASSERT_NE (nullptr, nthChild (*written, "Bin", numProfileBands - 1));
        auto* temporal = written->getChildByName ("Temporal");
        ASSERT_NE (nullptr, temporal);
        ASSERT_NE (nullptr, nthChild (*temporal, "T", numTemporalBands - 1));
    }

    for (const auto& c : cases)
    {
        // Names the row in any failure message below, since all rows share the same assertions.
        SCOPED_TRACE (c.name);
        auto element = MatchEQ::writeProfile (original, "Target");
        c.change (*element);
        const auto read = readBack (*element);

        // A mismatch ends the whole test, because the branches below choose their checks by these
        // flags.
        ASSERT_EQ (c.valid, read.valid);
        ASSERT_EQ (c.hasTemporal, read.hasTemporal);

        if (! read.valid)
        {
            // The rate and bin 50 stand for the rest: a refused profile must not keep values read
            // before the fault was found.
            EXPECT_EQ (0.0, read.sampleRate);
            EXPECT_EQ (0.0, read.levelDb[50]);
        }
        else if (! read.hasTemporal)
        {
            // The main part survives a dropped temporal part whole, and no temporal field remains.
            expectSameDouble (original.levelDb[50], read.levelDb[50]);
            EXPECT_EQ (0.0, read.temporalSampleRate);
            EXPECT_EQ (0.0, read.temporalSeconds);

            for (int i = 0; i < numTemporalBands; ++i)
                EXPECT_EQ (0.0, read.temporalMean[i] + read.temporalDeviation[i] + read.temporalCount[i]);
        }
    }
}
