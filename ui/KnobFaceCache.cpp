/*
 * Draws a knob picture clipped to a circle and rotated, keeping recent results as images. At a
 * pixel scale of 1, draw looks for a stored face and has render make one if none matches; at other
 * scales it paints directly. Both ways go through drawPicture, so they look alike.
 */
#include "KnobFaceCache.h"

KnobFaceCache::KnobFaceCache (const juce::Image& pictureToDraw) :
    picture (pictureToDraw)
{
}

void KnobFaceCache::draw (juce::Graphics& g, juce::Rectangle<float> face, const juce::AffineTransform& rotation, float opacity)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        drawPicture (g, face, rotation, opacity);
        return;
    }

    // All three values must match exactly. Knobs with the same local square, rotation and opacity
    // share one face.
    auto found = std::find_if (faces.begin(), faces.end(), [&] (const Face& f)
                               { return f.square == face && f.rotation == rotation && f.opacity == opacity; });
    auto& shown = found != faces.end() ? *found : render (face, rotation, opacity);
    // The counter only rises, so the face with the smallest lastUse is the one unused for longest.
    shown.lastUse = ++uses;
    g.drawImageAt (shown.image, shown.origin.x, shown.origin.y);
}

void KnobFaceCache::drawPicture (juce::Graphics& g, juce::Rectangle<float> face, const juce::AffineTransform& rotation, float opacity) const
{
    juce::Graphics::ScopedSaveState savedState (g);
    juce::Path clip;
    clip.addEllipse (face);
    // Clipped before the rotation is added, so the circle stays put while the picture turns inside
    // it.
    g.reduceClipRegion (clip);
    g.addTransform (rotation);
    g.setOpacity (opacity);
    g.drawImage (picture, face, juce::RectanglePlacement::stretchToFit);
}

KnobFaceCache::Face& KnobFaceCache::render (juce::Rectangle<float> face, const juce::AffineTransform& rotation, float opacity)
{
    if (faces.size() < maxFaces)
        faces.emplace_back();
    else
        std::sort (faces.begin(), faces.end(), [] (const Face& a, const Face& b)
                   { return a.lastUse > b.lastUse; });

    // Either the new entry or, once 16 are stored, the least recently used one after the sort. The
    // returned reference holds only until the next render, which may move the entries.
    auto& slot = faces.back();
    // Whole pixels around the square, so the face keeps its place within a pixel and its
    // antialiased rim.
    const auto area = face.getSmallestIntegerContainer().expanded (1);
    slot.square = face;
    slot.rotation = rotation;
    slot.opacity = opacity;
    slot.origin = area.getPosition();
    slot.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    juce::Graphics g (slot.image);
    // A face from 10.5 to 50.5 gets an image from 9 to 52; shifting by -9 lets drawPicture use the
    // knob's own coordinates.
    g.setOrigin (-slot.origin);
    drawPicture (g, face, rotation, opacity);
    return slot;
}
