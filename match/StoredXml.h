#pragma once

#include <juce_core/juce_core.h>

// Parsing of stored XML that comes from outside: reference files and plug-in state blocks.
// Nothing this plug-in writes holds a document type declaration or a processing instruction
// other than the leading XML declaration, and the framework's parser mishandles both: it
// expands a declaration's entities without bound (an entity that names itself recurses until
// the stack is gone) and loops for ever on a processing instruction followed by text inside
// an element. The parser also descends one stack frame per nested element, so text nested
// deeper than any stored form can be would exhaust the stack. Text that holds any of these is
// refused before it reaches the parser.
namespace StoredXml
{
// Far deeper than any stored form nests (a state block reaches five levels), far shallower
// than the depth at which the parser runs out of stack on any platform's threads.
constexpr int maximumNestingDepth = 256;

bool nestsTooDeeply (const char* text, size_t numBytes) noexcept;
// True for a document type, a processing instruction after the XML declaration, or nesting
// deeper than maximumNestingDepth.
bool holdsRefusedMarkup (const char* text, size_t numBytes) noexcept;

// The text is parsed on its own, with no input source, so nothing in it can make the parser
// open another file. Returns null for text that does not parse or holds refused markup.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
} // namespace StoredXml
