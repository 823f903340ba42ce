/*
 * Draws the editor's backdrop from one cached layer, for the editor itself or for a child that
 * shows its share of it.
 */
#include "EditorBackdrop.h"

EditorBackdrop::EditorBackdrop (juce::Component& editorToCover, juce::Colour fillColour, const juce::Image& pictureToStretch) :
    editor (editorToCover), fill (fillColour), picture (pictureToStretch)
{
}

void EditorBackdrop::paint (juce::Graphics& g) { paintFrom (g, {}); }

void EditorBackdrop::paintBehind (juce::Graphics& g, const juce::Component& child) { paintFrom (g, editor.getLocalPoint (&child, juce::Point<int>())); }

void EditorBackdrop::paintFrom (juce::Graphics& g, juce::Point<int> origin)
{
    // The area keeps the editor's size and only moves: a child at (30, 80) asks for it at (-30,
    // -80). Editor and children therefore share one stored layer.
    layer.draw (g, editor.getLocalBounds() - origin, [this] (juce::Graphics& layerGraphics)
                { paintLayer (layerGraphics); });
}

void EditorBackdrop::paintLayer (juce::Graphics& g) const
{
    g.fillAll (fill);

    if (picture.isValid())
        g.drawImage (picture, editor.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
