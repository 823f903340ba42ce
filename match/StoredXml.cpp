#include "StoredXml.h"

namespace StoredXml
{
bool declaresDocumentType (const char* text, size_t numBytes) noexcept
{
    static constexpr char declaration[] = "<!doctype";
    constexpr size_t length = sizeof (declaration) - 1;

    // The characters are ASCII, which UTF-8 decoding keeps as they are, so a search of the
    // raw bytes finds every declaration the parser could see.
    for (size_t start = 0; start + length <= numBytes; ++start)
    {
        size_t matched = 0;

        while (matched < length && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[start + matched]) == (juce::juce_wchar) declaration[matched])
            ++matched;

        if (matched == length)
            return true;
    }

    return false;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (declaresDocumentType (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}
} // namespace StoredXml
