#include "EditorBackdrop.h"

EditorBackdrop::EditorBackdrop (juce::Component& editorToCover, juce::Colour fillColour, const juce::Image& pictureToStretch) :
    editor (editorToCover), fill (fillColour), picture (pictureToStretch)
{
}

void EditorBackdrop::paint (juce::Graphics& g) { paintFrom (g, {}); }

void EditorBackdrop::paintBehind (juce::Graphics& g, const juce::Component& child) { paintFrom (g, editor.getLocalPoint (&child, juce::Point<int>())); }

void EditorBackdrop::paintFrom (juce::Graphics& g, juce::Point<int> origin)
{
    // Rendered at the context's own pixel density, the copy maps one stored pixel onto one
    // device pixel and needs no resampling.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (renderedBounds != editor.getLocalBounds() || renderedScale != scale || ! rendered.isValid())
        render (scale);

    g.drawImageTransformed (rendered, juce::AffineTransform::scale (1.0f / scale).translated ((float) -origin.x, (float) -origin.y));
}

void EditorBackdrop::render (float scale)
{
    renderedBounds = editor.getLocalBounds();
    renderedScale = scale;
    rendered = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) renderedBounds.getWidth() * scale)), juce::jmax (1, juce::roundToInt ((float) renderedBounds.getHeight() * scale)), false);

    juce::Graphics g (rendered);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (fill);

    if (picture.isValid())
        g.drawImage (picture, renderedBounds.toFloat(), juce::RectanglePlacement::stretchToFit);
}
