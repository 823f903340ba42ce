#pragma once

#include "CachedLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's backdrop: its fill with the background picture stretched over it. Resampling
// the large picture was most of what a repaint cost, so the backdrop is a cached layer, drawn
// once per editor size and pixel density. A child that covers its bounds paints its
// part of the backdrop itself (paintBehind), so it can be opaque and its repaints leave the
// editor alone.
class EditorBackdrop
{
public:
    EditorBackdrop (juce::Component& editorToCover, juce::Colour fillColour, const juce::Image& pictureToStretch);

    // Paints the whole backdrop into the editor's own graphics context.
    void paint (juce::Graphics& g);
    // Paints the part of the backdrop that lies under `child`, into the child's context.
    void paintBehind (juce::Graphics& g, const juce::Component& child);

private:
    void paintFrom (juce::Graphics& g, juce::Point<int> origin);
    void paintLayer (juce::Graphics& g) const;

    juce::Component& editor;
    const juce::Colour fill;
    const juce::Image picture;
    CachedLayer layer;
};
