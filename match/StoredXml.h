#pragma once

#include <juce_core/juce_core.h>

// Parsing of stored XML that comes from outside: reference files and plug-in state blocks.
// Nothing this plug-in writes holds a document type declaration or a processing instruction
// other than the leading XML declaration, and the framework's parser mishandles both: it
// expands a declaration's entities without bound (an entity that names itself recurses until
// the stack is gone) and loops for ever on a processing instruction followed by text inside
// an element. Text that holds either is refused before it reaches the parser.
namespace StoredXml
{
bool holdsRefusedMarkup (const char* text, size_t numBytes) noexcept;

// The text is parsed on its own, with no input source, so nothing in it can make the parser
// open another file. Returns null for text that does not parse or holds refused markup.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
} // namespace StoredXml
