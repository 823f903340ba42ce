#pragma once

#include <juce_core/juce_core.h>

// Parsing of stored XML that comes from outside: reference files and plug-in state blocks.
// Nothing this plug-in writes declares a document type, and the framework's parser expands
// the entities of such a declaration without bound (an entity that names itself recurses
// until the stack is gone), so text that holds one is refused before it reaches the parser.
namespace StoredXml
{
bool declaresDocumentType (const char* text, size_t numBytes) noexcept;

// The text is parsed on its own, with no input source, so nothing in it can make the parser
// open another file. Returns null for text that does not parse or declares a document type.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
} // namespace StoredXml
