#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's backdrop: its fill with the background picture stretched over it. Resampling
// the large picture was most of what a repaint cost, so the backdrop is drawn once per editor
// size and display scale and copied from then on. A child that covers its bounds paints its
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
    void render (float scale);

    juce::Component& editor;
    const juce::Colour fill;
    const juce::Image picture;
    juce::Image rendered;
    juce::Rectangle<int> renderedBounds;
    float renderedScale = 0.0f;
};
