/*
 * Declares what the interface shares for drawing: a few colours, the names of two component
 * properties, functions that make fonts and the logo, and a look-and-feel that overrides how
 * buttons, combo boxes, labels, menu text and rotary sliders are drawn. The look-and-feel also
 * holds the background and knob pictures, and a cache that draws the knob picture for it.
 */
#pragma once

#include "KnobFaceCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The shared colours of the interface; the rest of the palette is written where it is used.
namespace BrevantColours
{
inline const juce::Colour accent { 0xff56d8f5 };
inline const juce::Colour accentHighlight { 0xff8be9ff };
inline const juce::Colour panel { 0xff232326 };
inline const juce::Colour spectrumBlue { 0xff2e86ff };
} // namespace BrevantColours

// Component properties through which the band strip tells the button drawing about a tab.
namespace BrevantProperties
{
inline const juce::Identifier bandTab { "bandTab" };
inline const juce::Identifier soloed { "soloed" };
} // namespace BrevantProperties

// Data that is null, empty or unreadable gives the default font at the same height, so callers get
// a usable font either way.
juce::Font makeFont (const void* data, int size, float height);
juce::Font barlowCondensedMediumFont (float height);
juce::Font barlowCondensedLightFont (float height);
juce::Font oxaniumBoldFont (float height);
juce::Font rajdhaniMediumFont (float height);
// Gives a null image when the embedded picture cannot be decoded.
juce::Image makeHeaderLogo();

class BrevantLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrevantLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool buttonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Image backgroundImage;
    juce::Image knobImage;

private:
    // The cache refers to knobImage and holds no copy, and its faces are not keyed by picture. Set
    // knobImage before the first knob is drawn.
    KnobFaceCache knobFaces { knobImage };
};
