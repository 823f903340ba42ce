#include "BrevantLookAndFeel.h"
#include "JuceCompat.h"

#include <BinaryData.h>

namespace
{
// The framework's FreeType path does not survive bytes that are no font file at all, so only
// data that starts like a TrueType or OpenType file is handed to it.
bool looksLikeFontFile (const void* data, int size)
{
    if (data == nullptr || size < 12)
        return false;

    const auto tag = juce::ByteOrder::bigEndianInt (data);
    return tag == 0x00010000 || tag == juce::ByteOrder::bigEndianInt ("OTTO") || tag == juce::ByteOrder::bigEndianInt ("true") || tag == juce::ByteOrder::bigEndianInt ("ttcf");
}
} // namespace

juce::Font makeFont (const void* data, int size, float height)
{
    if (looksLikeFontFile (data, size))
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        // A typeface that could not read the bytes has no family name.
        if (typeface != nullptr && typeface->getName().isNotEmpty())
            return makeFontFromTypeface (typeface, height);
    }

    return juce::Font (height);
}

juce::Font barlowCondensedMediumFont (float height)
{
    return makeFont (BinaryData::BarlowCondensedMedium_ttf, BinaryData::BarlowCondensedMedium_ttfSize, height);
}

juce::Font barlowCondensedLightFont (float height)
{
    return makeFont (BinaryData::BarlowCondensedLight_ttf, BinaryData::BarlowCondensedLight_ttfSize, height);
}

juce::Font oxaniumBoldFont (float height)
{
    return makeFont (BinaryData::OxaniumBold_ttf, BinaryData::OxaniumBold_ttfSize, height);
}

juce::Font rajdhaniMediumFont (float height)
{
    return makeFont (BinaryData::RajdhaniMedium_ttf, BinaryData::RajdhaniMedium_ttfSize, height);
}
