#include "StoredXml.h"

#include <cstring>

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

bool nestsTooDeeply (const char* text, size_t numBytes) noexcept
{
    const auto* end = text + numBytes;
    const auto skipPast = [end] (const char* from, const char* pattern)
    {
        const auto* found = find (from, end, pattern, false);
        return found != nullptr ? found + std::strlen (pattern) : end;
    };

    int depth = 0;

    for (auto* p = text; p < end;)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const auto remaining = (size_t) (end - p);
        const auto startsWith = [p, remaining] (const char* pattern)
        { return remaining >= std::strlen (pattern) && std::memcmp (p, pattern, std::strlen (pattern)) == 0; };

        if (startsWith ("<!--"))
            p = skipPast (p + 4, "-->");
        else if (startsWith ("<![CDATA["))
            p = skipPast (p + 9, "]]>");
        else if (startsWith ("<?"))
            p = skipPast (p + 2, "?>");
        else if (startsWith ("</"))
        {
            --depth;
            p = skipPast (p + 2, ">");
        }
        else if (startsWith ("<!"))
            p = skipPast (p + 2, ">");
        else
        {
            // A start tag: find its end outside quoted attribute values.
            auto* q = p + 1;
            char quote = 0;

            while (q < end && (quote != 0 || *q != '>'))
            {
                if (quote != 0)
                    quote = (*q == quote) ? 0 : quote;
                else if (*q == '"' || *q == '\'')
                    quote = *q;

                ++q;
            }

            if (q >= end || q[-1] != '/')
                if (++depth > maximumNestingDepth)
                    return true;

            p = q < end ? q + 1 : end;
        }
    }

    return false;
}

bool holdsRefusedMarkup (const char* text, size_t numBytes) noexcept
{
    const auto* end = text + numBytes;

    if (nestsTooDeeply (text, numBytes) || find (text, end, "<!doctype", true) != nullptr)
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
