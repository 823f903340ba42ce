/*
 * Turns the embedded logo into a white silhouette for the header: the picture is decoded, scaled
 * down, then thickened by one pixel. Only alpha decides the shape; the picture's own colours are
 * dropped.
 */
#include "HeaderLogo.h"

#include "BrevantLookAndFeel.h"

#include <BinaryData.h>

namespace
{
constexpr int logoWidth = 171; // keeps the picture's 592 : 380 proportion at a height of 110
constexpr int logoHeight = 110;
constexpr int opaqueAlphaThreshold = 40;

// The pixel itself counts too, since dx and dy pass through 0. Neighbours outside the picture are
// skipped, so the corner (0, 0) tests four pixels.
bool hasOpaqueNeighbour (const juce::Image::BitmapData& source, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = x + dx, ny = y + dy;

            if (nx >= 0 && ny >= 0 && nx < source.width && ny < source.height && source.getPixelColour (nx, ny).getAlpha() >= opaqueAlphaThreshold)
                return true;
        }
    }

    return false;
}
} // namespace

juce::Image makeGrownSilhouette (const juce::Image& picture)
{
    // Gives every input an alpha channel to test. A picture without transparency comes out
    // entirely white.
    const auto argb = picture.convertedToFormat (juce::Image::ARGB);
    // Cleared to transparent, because the loop below writes only the white pixels.
    juce::Image silhouette (juce::Image::ARGB, argb.getWidth(), argb.getHeight(), true);
    const juce::Image::BitmapData source (argb, juce::Image::BitmapData::readOnly);
    // A separate image takes the result; growing in place would count freshly set pixels as
    // neighbours and spread the shape further.
    juce::Image::BitmapData target (silhouette, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            if (hasOpaqueNeighbour (source, x, y))
                target.setPixelColour (x, y, juce::Colours::white);

    return silhouette;
}

juce::Image makeHeaderLogo()
{
    const auto picture = juce::ImageFileFormat::loadFrom (BinaryData::corvane_logo_png, BinaryData::corvane_logo_pngSize);

    if (! picture.isValid())
        return {};

    // Growing the shape by one pixel keeps the thin strokes of the mark solid at header size.
    return makeGrownSilhouette (picture.rescaled (logoWidth, logoHeight, juce::Graphics::highResamplingQuality));
}
