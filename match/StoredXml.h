#pragma once

#include <juce_core/juce_core.h>

// The one reader of stored XML that comes from outside: reference files and plug-in state
// blocks. A streaming parser reads the text, the tree is built from its events without
// recursion, and a tree is handed out only when the whole text passed. Nothing this plug-in
// writes holds a document type declaration, a processing instruction, an entity reference
// other than the five predefined ones and character references, or deep nesting, so text
// holding any of them is refused, as is text that is not well-formed or that goes beyond the
// bounds below.
namespace StoredXml
{
// Far deeper than any stored form nests (a state block reaches five levels).
constexpr int maximumNestingDepth = 256;

// No stored form gives an element more than four attributes; the tree's attribute lists cost
// time in the square of their length, so longer ones are refused.
constexpr int maximumAttributesPerElement = 256;

// Every distinct element or attribute name enters the framework's identifier pool, a sorted
// array that keeps it while any tree holds it; a state block uses 21 names.
constexpr int maximumDistinctNames = 1024;

// Building, copying and freeing the framework's value tree costs time in the count of elements
// times their depth; a state block holds about 2,000 elements, all within five levels.
constexpr int maximumElements = 32768;

// The states this program writes are about 90 KB.
constexpr int maximumStateBlockBytes = 4 * 1024 * 1024;

// The text is the bytes up to the first zero byte, read as UTF-8. The parser reads nothing but
// this text, so nothing in it can make it open another file. Returns null for refused text.
std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);

// The framework's binary wrapping of a state block: the magic number 0x21324356 and a 32-bit
// text length, both little-endian, then the text. Returns null for a block that is too large,
// cannot be unwrapped or holds refused text.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

// The whole text as a decimal number: an optional minus sign, digits with an optional point and
// an optional exponent, nothing before or after. A number beyond the range of double gives an
// infinity of its sign, one too close to zero gives zero; any other text gives NaN.
double parseNumber (juce::StringRef text) noexcept;

// The attribute as parseNumber reads it, or valueIfMissing when the element has no such attribute.
double readNumber (const juce::XmlElement& element, juce::StringRef attributeName, double valueIfMissing) noexcept;
} // namespace StoredXml
