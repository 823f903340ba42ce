/*
 * Builds the interface's fonts from font files embedded in the program. The named functions pass
 * their bytes to makeFont, which falls back to the default font; no typeface is kept here between
 * calls.
 */
#include "BrevantLookAndFeel.h"
#include "JuceCompat.h"

#include <BinaryData.h>

juce::Font makeFont (const void* data, int size, float height)
{
    // The test on size also guards the cast below, where a negative value would turn into a huge
    // length.
    if (data != nullptr && size > 0)
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        // A typeface that could not read the bytes has no family name; the default face at
        // least keeps the text readable.
        if (typeface != nullptr && typeface->getName().isNotEmpty())
            return makeFontFromTypeface (typeface, height);
    }

    // Reached for missing data and for a typeface that failed to load.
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
