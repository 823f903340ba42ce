/*
 * Stores a painted layer as an image with the size and scale it was made for, and copies it back
 * at one image pixel per device pixel.
 */
#include "CachedLayer.h"

void CachedLayer::forget() { image = {}; }

bool CachedLayer::fits (juce::Rectangle<int> area, float scale) const { return image.isValid() && size == juce::Point<int> (area.getWidth(), area.getHeight()) && imageScale == scale; }

void CachedLayer::start (juce::Rectangle<int> area, float scale)
{
    size = { area.getWidth(), area.getHeight() };
    imageScale = scale;
    // At least one pixel each way, so an empty area still gives a valid image. The pixels are not
    // cleared and have no alpha, so the painter must cover the whole area.
    image = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) size.x * scale)), juce::jmax (1, juce::roundToInt ((float) size.y * scale)), false);
}

void CachedLayer::copyInto (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / imageScale).translated ((float) area.getX(), (float) area.getY()));
}
