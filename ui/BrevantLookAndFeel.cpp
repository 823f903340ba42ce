/*
 * Draws the editor's buttons, toggles, combo boxes and rotary knobs in one dark style with an
 * accent colour. The constructor registers default colours and decodes the two pictures once; the
 * draw methods then run at each repaint and take their state from the component they are given.
 * Band tabs are told from ordinary buttons by properties stored on the button, so no special
 * button class is needed here. Sizes derive from the component's bounds, with caps that stop text
 * and tick boxes from growing too large.
 */
#include "BrevantLookAndFeel.h"

#include <BinaryData.h>

namespace
{
const juce::Colour background { 0xff17171a };
const juce::Colour controlFill { 0xff1b1b1f };
const juce::Colour outline { 0xff3a3a42 };
const juce::Colour knobTrack { 0xff33333a };
const juce::Colour fieldBackground { 0xff0c0c0e };
const juce::Colour popupBackground { 0xff1c1c20 };
const juce::Colour text { 0xffececec };
const juce::Colour dimText { 0xff9a9a9e };
const juce::Colour amber { 0xffffcc33 };

// Out of 255, so about 85 % opaque for tabs and ticked boxes, and about 88 % for other buttons
// below.
constexpr juce::uint8 activeFillAlpha = 0xd9;
constexpr juce::uint8 activeButtonFillAlpha = 0xe0;

bool readFlag (const juce::Component& component, const juce::Identifier& property)
{
    // A component that never had the property set counts as false, so ordinary buttons need no
    // setup.
    return (bool) component.getProperties().getWithDefault (property, false);
}

juce::PathStrokeType roundStroke (float width)
{
    // Rounds both the joins and the ends, which suits the arcs, ticks and chevrons drawn as open
    // lines.
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Point<float> pointAtAngle (float cx, float cy, float radius, float angle)
{
    // Angles run clockwise from the top, as JUCE's rotary angles do, and y grows downwards, hence
    // the minus. Angle 0 gives the point straight above the centre, and a quarter turn the point
    // to its right.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}
} // namespace

BrevantLookAndFeel::BrevantLookAndFeel()
{
    // Defaults for components that set no colour of their own; a colour set on a component wins
    // over these.
    setColour (juce::Slider::textBoxTextColourId, BrevantColours::accent);
    setColour (juce::Slider::textBoxBackgroundColourId, fieldBackground);
    setColour (juce::Slider::textBoxOutlineColourId, BrevantColours::accent.withAlpha (0.4f));
    setColour (juce::ComboBox::backgroundColourId, BrevantColours::panel);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, BrevantColours::accent.withAlpha (0.35f));
    setColour (juce::ComboBox::arrowColourId, BrevantColours::accent);
    setColour (juce::PopupMenu::backgroundColourId, popupBackground);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, BrevantColours::accent.withAlpha (0.3f));
    setColour (juce::Label::textColourId, text);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, BrevantColours::accentHighlight);
    setColour (juce::ToggleButton::tickDisabledColourId, dimText);

    backgroundImage = juce::ImageFileFormat::loadFrom (BinaryData::background_png, BinaryData::background_pngSize);
    // If decoding fails the image is invalid, which drawRotarySlider() checks before using it.
    knobImage = juce::ImageFileFormat::loadFrom (BinaryData::knob_png, BinaryData::knob_pngSize);
}

// The background colour passed in is ignored; the fill depends only on the button's flags and
// toggle state.
void BrevantLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const bool bandTab = readFlag (button, BrevantProperties::bandTab);
    const bool soloed = readFlag (button, BrevantProperties::soloed);
    const bool active = button.getToggleState();
    // Inset by one pixel so the outline, centred on the edge, is not clipped. A button 68 wide
    // gets a shape 66 wide, and one under 2 pixels gets 0 rather than a negative size.
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax (0.0f, (float) button.getWidth() - 2.0f), juce::jmax (0.0f, (float) button.getHeight() - 2.0f));
    const float corner = bandTab ? 4.0f : 5.0f;

    juce::Colour fill, edge;

    if (bandTab)
    {
        // Solo outranks selection, so a tab that is both is drawn amber.
        fill = soloed ? amber.withAlpha (activeFillAlpha) : active ? BrevantColours::accent.withAlpha (activeFillAlpha)
                                                                   : controlFill;
        edge = soloed ? amber : active ? BrevantColours::accentHighlight
                                       : outline;
    }
    else
    {
        fill = active ? BrevantColours::accent.withAlpha (activeButtonFillAlpha) : controlFill;
        edge = active ? BrevantColours::accent : outline;
    }

    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (edge);
    g.drawRoundedRectangle (r, corner, 1.0f);

    // A translucent white layer over the finished button, so hovering and pressing lighten any
    // fill; pressing wins when both apply.
    if (down || highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.14f : 0.07f));
        g.fillRoundedRectangle (r, corner);
    }
}

juce::Font BrevantLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the height up to 13, so a button 24 high uses 12 and one of 26 or more uses 13.
    // drawButtonText() repeats this formula, so the two must change together.
    return barlowCondensedMediumFont (juce::jmin ((float) buttonHeight * 0.5f, 13.0f));
}

void BrevantLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool bandTab = readFlag (button, BrevantProperties::bandTab);
    const bool soloed = readFlag (button, BrevantProperties::soloed);
    const bool on = button.getToggleState();
    // Bright accent or amber fills need dark text. The soloed flag counts only for tabs, matching
    // the fill chosen in drawButtonBackground().
    const bool darkText = bandTab ? (on || soloed) : on;

    g.setFont (barlowCondensedMediumFont (juce::jmin ((float) button.getHeight() * 0.5f, 13.0f)));
    g.setColour (darkText ? background : bandTab ? text
                                                 : BrevantColours::accent);
    // Keeps the label on one line with 5 pixels free at each side; the limits at 0 cover buttons
    // smaller than the margins.
    g.drawFittedText (button.getButtonText(), 5, 2, juce::jmax (0, button.getWidth() - 10), juce::jmax (0, button.getHeight() - 4), juce::Justification::centred, 1, 0.0f);
}

void BrevantLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float h = (float) button.getHeight();
    // Leaves a pixel above and below, up to 16. At height 24 the box is 16 with y0 = 4; at height
    // 12 it is 10 with y0 = 1.
    const float s = juce::jmin (h - 2.0f, 16.0f);
    const float y0 = h / 2.0f - s / 2.0f;
    const juce::Rectangle<float> box (1.0f, y0, s, s);
    const bool on = button.getToggleState();

    g.setColour (on ? BrevantColours::accent.withAlpha (activeFillAlpha) : controlFill);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (on ? BrevantColours::accentHighlight : outline);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    if (on)
    {
        juce::Path tick;
        // Three points scaled to the box: with s = 16 and y0 = 4 they are (4.2, 12), (7.72, 16.48)
        // and (14.12, 7.52).
        tick.startNewSubPath (1.0f + 0.2f * s, y0 + 0.5f * s);
        tick.lineTo (1.0f + 0.42f * s, y0 + s - 0.22f * s);
        tick.lineTo (1.0f + s - 0.18f * s, y0 + 0.22f * s);
        g.setColour (BrevantColours::accentHighlight);
        g.strokePath (tick, roundStroke (1.6f));
    }

    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (barlowCondensedMediumFont (juce::jmin (h * 0.5f, 13.0f)));
        // The text starts 6 pixels after the box, so a box of 16 trims 23 from the left.
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft ((int) (s + 1.0f + 6.0f)), juce::Justification::centredLeft, 1, 0.0f);
    }
}

juce::Font BrevantLookAndFeel::getPopupMenuFont() { return barlowCondensedLightFont (14.0f); }

void BrevantLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The half-pixel inset puts the 1-pixel outline exactly on the outermost pixels, where it
    // stays sharp.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setColour (BrevantColours::panel);
    g.fillRoundedRectangle (r, 4.0f);
    // The cast selects the byte version of withAlpha(), where 0x66 is 40 %; the float version
    // expects 0 to 1.
    g.setColour (BrevantColours::accent.withAlpha ((juce::uint8) 0x66));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const float w = (float) width, midY = (float) height / 2.0f;
    juce::Path chevron;
    // The arrow keeps a fixed size in the rightmost 18 pixels and is centred vertically. Only its
    // colour is looked up on the box; the fill and outline are fixed here.
    chevron.startNewSubPath (w - 18.0f, midY - 3.0f);
    chevron.lineTo (w - 11.0f, midY + 3.0f);
    chevron.lineTo (w - 4.0f, midY - 3.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (chevron, roundStroke (1.6f));
}

juce::Font BrevantLookAndFeel::getComboBoxFont (juce::ComboBox&) { return barlowCondensedMediumFont (13.0f); }

juce::Font BrevantLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

void BrevantLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    // Half the shorter side, so the knob stays round in any area. Everything else is a fraction of
    // it: the face reaches 0.76, the arc runs at 0.82 and the ticks span 0.87 to 1.
    const float r = (float) juce::jmin (width, height) / 2.0f;
    // sliderPos is the position along the travel from 0 to 1, so 0.5 lands midway between the two
    // end angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();

    const auto strokeArc = [&] (float endAngle, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, 0.82f * r, 0.82f * r, 0.0f, rotaryStartAngle, endAngle, true);
        g.setColour (colour);
        g.strokePath (arc, roundStroke (2.2f));
    };

    // The full track goes first, and the value arc then covers its travelled part. A disabled knob
    // keeps the bare track.
    strokeArc (rotaryEndAngle, knobTrack);

    if (enabled)
        strokeArc (angle, BrevantColours::accent);

    constexpr int numTicks = 16;

    for (int i = 0; i < numTicks; ++i)
    {
        // Dividing by 15 puts the first and last of the 16 ticks exactly on the end angles.
        const float tickAngle = rotaryStartAngle + ((float) i / (float) (numTicks - 1)) * (rotaryEndAngle - rotaryStartAngle);
        juce::Path tick;
        tick.startNewSubPath (pointAtAngle (cx, cy, 0.87f * r, tickAngle));
        tick.lineTo (pointAtAngle (cx, cy, r, tickAngle));
        // A tick lights once the value reaches it. At half travel ticks 0 to 7 are lit, since 7/15
        // is below 0.5 and 8/15 above; tick 0 is lit even at the minimum.
        g.setColour (enabled && angle >= tickAngle ? BrevantColours::accent : outline);
        g.strokePath (tick, roundStroke (1.3f));
    }

    // The face's diameter: with r = 30 it is 45.6, so the edge at 22.8 stays clear of the arc,
    // whose stroke begins at 23.5.
    const float d = 2.0f * 0.76f * r;
    const juce::Rectangle<float> face (cx - d / 2.0f, cy - d / 2.0f, d, d);

    if (knobImage.isValid())
    {
        // The picture's pointer stands upright, which is the middle of the knob's travel.
        const auto rotation = juce::AffineTransform::rotation (angle - (rotaryStartAngle + rotaryEndAngle) / 2.0f, cx, cy);
        knobFaces.draw (g, face, rotation, enabled ? 1.0f : 0.5f);
    }
    else
    {
        // Without the picture a plain disc is drawn. It has no pointer, so only the arc and the
        // ticks show the value.
        g.setColour (BrevantColours::panel.brighter (0.15f));
        g.fillEllipse (face);
    }
}
