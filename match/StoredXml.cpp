#include "StoredXml.h"

namespace StoredXml
{
namespace
{
    // The markup searched for is ASCII, which UTF-8 decoding keeps as it is, so a search of
    // the raw bytes finds everything the parser could see.
    const char* find (const char* start, const char* end, const char* pattern, bool ignoreCase) noexcept
    {
        const auto length = std::strlen (pattern);

        for (auto* p = start; p + length <= end; ++p)
        {
            size_t matched = 0;

            while (matched < length && (ignoreCase ? juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[matched]) : (juce::juce_wchar) (unsigned char) p[matched]) == (juce::juce_wchar) pattern[matched])
                ++matched;

            if (matched == length)
                return p;
        }

        return nullptr;
    }
} // namespace

bool holdsRefusedMarkup (const char* text, size_t numBytes) noexcept
{
    const auto* end = text + numBytes;

    if (find (text, end, "<!doctype", true) != nullptr)
        return true;

    // Only the leading XML declaration may be a processing instruction.
    auto* rest = text;

    while (rest < end && juce::CharacterFunctions::isWhitespace ((char) *rest))
        ++rest;

    if (end - rest >= 2 && rest[0] == '<' && rest[1] == '?')
    {
        const auto* close = find (rest + 2, end, "?>", false);

        if (close == nullptr)
            return true;

        rest = close + 2;
    }

    return find (rest, end, "<?", false) != nullptr;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (holdsRefusedMarkup (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}
} // namespace StoredXml
