#pragma once

#include <cmath>
#include <juce_gui_basics/juce_gui_basics.h>

// An opaque part of a component's painting that changes seldom: painted once into an image at
// the context's pixel density and copied from then on, so one stored pixel lands on one device
// pixel and nothing is resampled. It is painted anew when its size or the density changes, and
// after forget() for any other reason its owner knows of. At a fractional density a component's
// whole-pixel place need not fall on a device pixel, so there the layer is painted directly.
class CachedLayer
{
public:
    // Copies the layer into `area` of g, first calling paintLayer (Graphics&) when the stored
    // layer does not fit; the painter draws with the area's top left as its origin.
    template <typename Painter>
    void draw (juce::Graphics& g, juce::Rectangle<int> area, Painter&& paintLayer)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (scale != std::floor (scale))
        {
            juce::Graphics::ScopedSaveState savedState (g);
            g.setOrigin (area.getPosition());
            paintLayer (g);
            return;
        }

        if (! fits (area, scale))
        {
            start (area, scale);
            juce::Graphics layer (image);
            layer.addTransform (juce::AffineTransform::scale (scale));
            paintLayer (layer);
        }

        copyInto (g, area);
    }

    void forget();

private:
    bool fits (juce::Rectangle<int> area, float scale) const;
    void start (juce::Rectangle<int> area, float scale);
    void copyInto (juce::Graphics& g, juce::Rectangle<int> area) const;

    juce::Image image;
    juce::Point<int> size;
    float imageScale = 0.0f;
};
