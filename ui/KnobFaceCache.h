#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// The knob picture as one knob shows it: clipped to its circle, rotated to its value, scaled to
// its size and faded when disabled. Resampling the large picture was a good part of every
// repaint, and a face changes only with its knob's value, size or enablement, so the last few
// faces are kept and copied. A context at another pixel density draws the picture directly,
// since a stored face would then have to be resampled.
class KnobFaceCache
{
public:
    explicit KnobFaceCache (const juce::Image& pictureToDraw);

    // Draws the picture stretched into `face` (a square in g's coordinates) and turned by
    // `rotation`, clipped to the circle inside the square.
    void draw (juce::Graphics& g, juce::Rectangle<float> face, const juce::AffineTransform& rotation, float opacity);

private:
    struct Face
    {
        juce::Rectangle<float> square;
        juce::AffineTransform rotation;
        float opacity = 0.0f;
        juce::Point<int> origin;
        juce::Image image;
        juce::uint64 lastUse = 0;
    };

    void drawPicture (juce::Graphics& g, juce::Rectangle<float> face, const juce::AffineTransform& rotation, float opacity) const;
    Face& render (juce::Rectangle<float> face, const juce::AffineTransform& rotation, float opacity);

    static constexpr size_t maxFaces = 16;

    const juce::Image& picture;
    std::vector<Face> faces;
    juce::uint64 uses = 0;
};
