/*
 * Feeds hand-built XML texts and number strings to StoredXml and checks what comes back: a tree, a
 * null pointer, a number or NaN. Small builders produce texts of an exact size, so that each limit
 * is tried from both sides: one test expects refusal at the limit plus one, another expects
 * acceptance at the limit itself. The last two tests leave the parser aside and cover the number
 * reading, first from plain strings, then through attributes of an element.
 */
#include "CraftedStoredXml.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parseText (const std::string& text)
{
    // The length is passed along with the pointer, so a zero byte inside the text reaches the
    // parser instead of ending the text here.
    return StoredXml::parse (text.data(), text.size());
}

using CraftedStoredXml::repeated;

// The root is itself one level: nested (3) is three opening tags followed by three closing ones,
// with nothing in between.
std::string nested (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

std::string withAttributes (int count)
{
    std::string text = "<a";

    // The index keeps the names apart (x0, x1, x2 and so on), because a repeated attribute is
    // refused on its own account and would hide the limit under test.
    for (int i = 0; i < count; ++i)
        text += " x" + std::to_string (i) + "=\"1\"";

    return text + "/>";
}

std::string inRoot (const std::string& text) { return "<r>" + text + "</r>"; }

// The root, "e" and names names in all: as attributes, 256 to an element, and as elements.
std::string namesOfBothKinds (int names)
{
    using namespace CraftedStoredXml;
    // Two names go to the root "r" and to "e", hence names - 2. Both halves must draw on the same
    // names for the total to stay at names.
    return inRoot (elementsWithAttributes (4, StoredXml::maximumAttributesPerElement, names - 2) + namedElements (names - 2, 0, names - 2));
}

// The root and count elements with one name.
std::string elements (int count) { return inRoot (repeated ("<e/>", count - 1)); }
} // namespace

TEST (PersistenceStoredXml, RefusesWhatNoStoredFormHoldsAndWhatIsNotWellFormed)
{
    // The root counts towards the limits too: maximumDistinctNames child names plus "r" make one
    // name too many.
    const std::pair<const char*, std::string> refused[] = {
        { "document type", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>" },
        { "document type with entities", "<!DOCTYPE a [<!ENTITY x \"y\">]><a v=\"&x;\"/>" },
        { "lower-case document type", "<!doctype a><a/>" },
        { "processing instruction after the declaration", "<?xml version=\"1.0\"?><?note?><a/>" },
        { "processing instruction inside an element", "<a><?note?>text</a>" },
        { "undeclared entity", "<a v=\"&nbsp;\"/>" },
        { "declaration not at the start", "<a/><?xml version=\"1.0\"?>" },
        { "nesting one level too deep", nested (StoredXml::maximumNestingDepth + 1) },
        { "too many attributes", withAttributes (StoredXml::maximumAttributesPerElement + 1) },
        { "one element name too many", inRoot (CraftedStoredXml::namedElements (StoredXml::maximumDistinctNames, 0, StoredXml::maximumDistinctNames)) },
        { "one element or attribute name too many", namesOfBothKinds (StoredXml::maximumDistinctNames + 1) },
        { "one element too many", elements (StoredXml::maximumElements + 1) },
        { "root start tag cut short", "<?xml version=\"1.0\"?><PARAMETERS" },
        { "unclosed root", "<a><b/>" },
        { "mismatched end tag", "<a></b>" },
        { "text after the root", "<a/>junk" },
        { "second root", "<a/><a/>" },
        { "duplicate attribute", "<a v=\"1\" v=\"2\"/>" },
        { "unquoted attribute", "<a v=1/>" },
        { "quote inside a start tag", "<a><b ' >" + repeated ("<c>", 1000) },
        { "malformed UTF-8", "<a v=\"\xff\xfe\"/>" },
        { "character reference to nothing", "<a v=\"&#0;\"/>" },
        { "empty text", "" },
    };

    for (const auto& [name, text] : refused)
        EXPECT_EQ (parseText (text), nullptr) << name;
}

// The text ends at the first zero byte, as the framework's unwrapping of a state reads it.
TEST (PersistenceStoredXml, BuildsTheTreeOfWhatItAccepts)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and the junk after it in the string; a plain literal would
    // be cut at the zero before the parser saw it.
    const auto root = parseText ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root a=\"&lt;&amp;&gt;&quot;&apos;\" b=\"&#65;&#x42;\" c=\"\xc3\xa9\">"
                                 "<!-- <x><x> --><First n=\"1\"/>  <Second>some <![CDATA[<text>]]></Second><First n=\"2\"/></Root>\0<junk"s);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (juce::String ("Root"), root->getTagName());
    EXPECT_EQ (juce::String ("<&>\"'"), root->getStringAttribute ("a"));
    EXPECT_EQ (juce::String ("AB"), root->getStringAttribute ("b"));
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), root->getStringAttribute ("c"));

    // The comment, with its unclosed tags, and the blanks between First and Second add no child.
    ASSERT_EQ (3, root->getNumChildElements());
    EXPECT_EQ (juce::String ("1"), root->getChildElement (0)->getStringAttribute ("n"));
    EXPECT_EQ (juce::String ("some <text>"), root->getChildElement (1)->getAllSubText());
    EXPECT_EQ (juce::String ("2"), root->getChildElement (2)->getStringAttribute ("n"));

    EXPECT_NE (parseText (nested (StoredXml::maximumNestingDepth)), nullptr);
    EXPECT_NE (parseText (withAttributes (StoredXml::maximumAttributesPerElement)), nullptr);
    EXPECT_NE (parseText (namesOfBothKinds (StoredXml::maximumDistinctNames)), nullptr);
    EXPECT_NE (parseText (elements (StoredXml::maximumElements)), nullptr);
}

// A name that an element and an attribute share counts once, and text between elements is no
// element.
TEST (PersistenceStoredXml, BoundsCountDistinctNamesAndElements)
{
    const auto text = namesOfBothKinds (StoredXml::maximumDistinctNames);
    const auto root = parseText (text);
    ASSERT_NE (root, nullptr);
    const auto census = CraftedStoredXml::censusOf (*root);
    EXPECT_EQ (StoredXml::maximumDistinctNames, census.numNames);

    // With the root the elements come to exactly the maximum, so counting the texts as well would
    // get this refused.
    const auto withText = parseText (inRoot (repeated ("<e/>text", StoredXml::maximumElements - 1)));
    ASSERT_NE (withText, nullptr);
    EXPECT_EQ (2 * (StoredXml::maximumElements - 1), withText->getNumChildElements());
}

TEST (PersistenceStoredXml, NumbersAreTheWholeTextAsADecimal)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // Huge exponents must not wrap: 4294967297 is 2^32 + 1, and cut to 32 bits it would turn
    // 5e4294967297 into 50.
    const std::pair<const char*, double> numbers[] = {
        { "1", 1.0 },
        { "-2.5", -2.5 },
        { "44100.0", 44100.0 },
        { "1e-05", 1.0e-5 },
        { "1.5E+06", 1.5e6 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "0e99999999999999999999", 0.0 },
        { "1e999", inf },
        { "-1e999", -inf },
        { "4e9740245023", inf },
        { "-50e4294967296", -inf },
        { "5e4294967297", inf },
        { "1e-999", 0.0 },
        { "0.5e-4294967297", 0.0 },
    };

    for (const auto& [text, expected] : numbers)
        EXPECT_EQ (expected, StoredXml::parseNumber (text)) << text;

    // The sign needs its own check, since -0.0 compares equal to 0.0 in the loop above.
    EXPECT_TRUE (std::signbit (StoredXml::parseNumber ("-1e-999")));
    // Digits and exponent count together: this is 1e395, beyond a double's range, though its
    // exponent is only -5. The next line is 1e-396, which is too small and becomes zero.
    EXPECT_EQ (inf, StoredXml::parseNumber (juce::String ("1") + juce::String::repeatedString ("0", 400) + "e-5"));
    EXPECT_EQ (0.0, StoredXml::parseNumber ("0." + juce::String::repeatedString ("0", 400) + "1e5"));

    // Several of these, such as " 1", "+1", "inf" and "0x10", are accepted by strtod, and "12abc"
    // would give it 12.
    for (const auto* text : { "", "abc", " 1", "1 ", "+1", "1x", "12abc", "inf", "-inf", "nan", "infinity", "0x10", "1e", "--1", ".", "-", "1,5", "1e+", "\t2" })
        EXPECT_TRUE (std::isnan (StoredXml::parseNumber (text))) << '"' << text << '"';
}

// Whatever the framework writes for a double attribute reads back as the same number.
TEST (PersistenceStoredXml, WrittenNumbersReadBack)
{
    for (const auto value : { 0.0, -0.0, 1.0, -200.0, 44100.0, 768000.0, 0.15000000596046448, 1.0 / 3.0, -1.0e-7, 12345678.9, 2.5e-300, 1.0e300, -0.1 })
    {
        juce::XmlElement element ("E");
        element.setAttribute ("v", value);
        const auto text = element.getStringAttribute ("v");
        // The tolerance scales with the value, so zero must come back as exactly zero. The
        // fallback 999.0 is near none of the values, so an attribute that was not found fails
        // here.
        EXPECT_NEAR (value, StoredXml::readNumber (element, "v", 999.0), std::abs (value) * 1.0e-15) << text;
    }

    juce::XmlElement empty ("E");
    EXPECT_EQ (-999.0, StoredXml::readNumber (empty, "v", -999.0));
    // The fallback stands in only for a missing attribute; one that is present but empty is read
    // as text and gives NaN.
    empty.setAttribute ("v", "");
    EXPECT_TRUE (std::isnan (StoredXml::readNumber (empty, "v", -999.0)));
}
