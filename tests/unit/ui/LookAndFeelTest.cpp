/*
 * Renders controls into images in memory, or calls the look-and-feel directly, and samples chosen
 * pixels to pin down how each state looks. Flat areas are compared with a small tolerance; thin or
 * antialiased shapes are looked for as the closest pixel in a small area, often with a second
 * check that a competing colour stays away. The fixtures own the look-and-feel that the controls
 * are given, while the logo and header tests work on pictures and on a whole editor. Sample
 * positions follow from the size each test sets, so the two must change together.
 */
#include "EditorTestAccess.h"
#include "EditorTestSupport.h"
#include "ui/BrevantLookAndFeel.h"
#include "ui/HeaderLogo.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace EditorTestSupport;
using EditorAccess = BrevantEditorTestAccess;

namespace
{
// The expected colours are spelled out here instead of being read from the look-and-feel, so a
// changed shade there fails a test. Only the accent shades and the panel colour come from the
// shared constants.
const juce::Colour editorBackground { 0xff17171a };
const juce::Colour controlFill { 0xff1b1b1f };
const juce::Colour outline { 0xff3a3a42 };
const juce::Colour knobTrack { 0xff33333a };
const juce::Colour text { 0xffececec };
const juce::Colour amber { 0xffffcc33 };
const juce::Colour accent = BrevantColours::accent;

// The opaque colour a pixel should show once a translucent layer lies on a backdrop; an opaque
// layer comes back as it is.
juce::Colour over (juce::Colour backdrop, juce::Colour layer) { return backdrop.overlaidWith (layer); }

class LookAndFeelDrawing : public ::testing::Test
{
protected:
    BrevantLookAndFeel lookAndFeel;
};
} // namespace

TEST_F (LookAndFeelDrawing, SetsThePaletteOnTheColourIdentifiers)
{
    // The first byte of each value is the alpha: 0x66 is 102 / 255 = 0.4, so that outline lets 60
    // % of what lies under it through.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::Slider::textBoxTextColourId, 0xff56d8f5 },
        { juce::Slider::textBoxBackgroundColourId, 0xff0c0c0e },
        { juce::Slider::textBoxOutlineColourId, 0x6656d8f5 },
        { juce::ComboBox::backgroundColourId, 0xff232326 },
        { juce::ComboBox::textColourId, 0xffececec },
        { juce::ComboBox::outlineColourId, 0x5956d8f5 },
        { juce::ComboBox::arrowColourId, 0xff56d8f5 },
        { juce::PopupMenu::backgroundColourId, 0xff1c1c20 },
        { juce::PopupMenu::textColourId, 0xffececec },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x4c56d8f5 },
        { juce::Label::textColourId, 0xffececec },
        { juce::ToggleButton::textColourId, 0xffececec },
        { juce::ToggleButton::tickColourId, 0xff8be9ff },
        { juce::ToggleButton::tickDisabledColourId, 0xff9a9a9e },
    };

    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
}

TEST_F (LookAndFeelDrawing, DecodesTheEmbeddedPictures)
{
    // A picture that fails to decode would be invalid, and its bounds empty. The sizes are those
    // of the embedded files, so replacing a picture means changing them here.
    ASSERT_TRUE (lookAndFeel.backgroundImage.isValid());
    EXPECT_EQ (lookAndFeel.backgroundImage.getBounds(), juce::Rectangle<int> (0, 0, 1447, 1087));
    EXPECT_FALSE (lookAndFeel.backgroundImage.hasAlphaChannel());
    ASSERT_TRUE (lookAndFeel.knobImage.isValid());
    EXPECT_EQ (lookAndFeel.knobImage.getBounds(), juce::Rectangle<int> (0, 0, 630, 630));
    EXPECT_TRUE (lookAndFeel.knobImage.hasAlphaChannel());
}

namespace
{
// One state of a button and the colours it must show. The fill may be translucent and is judged
// over black. The wrong label is a text colour that belongs to another state and must not turn up.
struct ButtonLook
{
    const char* name;
    bool bandTab, soloed, toggled;
    juce::Colour fill, edge, label, wrongLabel;
};

class LookAndFeelButtons : public LookAndFeelDrawing, public ::testing::WithParamInterface<ButtonLook>
{
};
} // namespace

TEST_P (LookAndFeelButtons, DrawsFillOutlineAndText)
{
    const auto& look = GetParam();
    SCOPED_TRACE (look.name);
    juce::TextButton button ("Band 1");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (80, 26);
    button.setToggleState (look.toggled, juce::dontSendNotification);
    // The keys are set only when true, so the other cases also cover a button that lacks the
    // property altogether.
    if (look.bandTab)
        button.getProperties().set (BrevantProperties::bandTab, true);
    if (look.soloed)
        button.getProperties().set (BrevantProperties::soloed, true);

    const auto image = render (button);

    // Both samples lie at mid height, inside the outline and on either side of the text area, so
    // no glyph can touch them.
    EXPECT_TRUE (colourNear (image.getPixelAt (4, 13), over (juce::Colours::black, look.fill)));
    EXPECT_TRUE (colourNear (image.getPixelAt (72, 13), over (juce::Colours::black, look.fill)));
    // The 1 px outline straddles x = 1, so the leftmost column holds half of it.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 13), over (juce::Colours::black, look.edge.withMultipliedAlpha (0.5f)), 6));

    // Small antialiased glyphs may not hold a single pixel of the full colour, so the right label
    // may be up to 40 away, while the wrong one must stay more than 60 away.
    const juce::Rectangle<int> textArea (15, 4, 50, 18);
    EXPECT_LE (closestDistanceIn (image, textArea, look.label), 40);
    EXPECT_GT (closestDistanceIn (image, textArea, look.wrongLabel), 60);
    button.setLookAndFeel (nullptr);
}

// The two soloed tabs expect the same colours, so solo wins over selection. The last case sets
// solo on a button that is not a band tab and expects the look of a plain text button that is off.
INSTANTIATE_TEST_SUITE_P (States,
                          LookAndFeelButtons,
                          ::testing::Values (ButtonLook { "PlainTab", true, false, false, controlFill, outline, text, accent },
                                             ButtonLook { "SelectedTab", true, false, true, accent.withAlpha ((juce::uint8) 0xd9), BrevantColours::accentHighlight, editorBackground, text },
                                             ButtonLook { "SoloedTab", true, true, false, amber.withAlpha ((juce::uint8) 0xd9), amber, editorBackground, text },
                                             ButtonLook { "SelectedSoloedTab", true, true, true, amber.withAlpha ((juce::uint8) 0xd9), amber, editorBackground, text },
                                             ButtonLook { "TextButtonOff", false, false, false, controlFill, outline, accent, text },
                                             ButtonLook { "TextButtonOn", false, false, true, accent.withAlpha ((juce::uint8) 0xe0), accent, editorBackground, text },
                                             ButtonLook { "SoloedIgnoredOffATab", false, true, false, controlFill, outline, accent, text }));

TEST_F (LookAndFeelDrawing, HoverAndPressOverlaysDoNotAddUp)
{
    juce::TextButton button ("x");
    button.setSize (40, 20);
    // The last number is the opacity of the white overlay. Hover alone gives 0.07 and press 0.14;
    // both together stay at 0.14 and do not reach 0.21.
    const std::tuple<bool, bool, float> states[] = { { false, false, 0.0f }, { true, false, 0.07f }, { false, true, 0.14f }, { true, true, 0.14f } };

    for (const auto& [highlighted, down, overlay] : states)
    {
        juce::Image image (juce::Image::RGB, 40, 20, true);
        juce::Graphics g (image);
        // The red passed as the button's background must not show: the expected colour is built
        // from the control fill alone.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        EXPECT_TRUE (colourNear (image.getPixelAt (20, 10), controlFill.overlaidWith (juce::Colours::white.withAlpha (overlay)), 1))
            << "highlighted " << highlighted << ", down " << down;
    }
}

TEST_F (LookAndFeelDrawing, NarrowButtonsLoseTheirBackgroundAndText)
{
    juce::TextButton button ("Band 1");
    button.setLookAndFeel (&lookAndFeel);

    button.setSize (2, 26);
    const auto sliver = render (button, juce::Colours::red);
    // Only the outline of the empty rectangle remains, straddling x = 1; no fill lies under it.
    EXPECT_TRUE (colourNear (sliver.getPixelAt (0, 13), juce::Colours::red.interpolatedWith (outline, 0.5f), 3));
    EXPECT_TRUE (colourNear (sliver.getPixelAt (1, 13), juce::Colours::red.interpolatedWith (outline, 0.5f), 3));

    // A plain button that is off writes its label in the accent colour, so finding nothing near it
    // anywhere in the 10 px means that no text was drawn.
    button.setSize (10, 26);
    EXPECT_GT (closestDistanceIn (render (button), { 0, 0, 10, 26 }, accent), 100);
    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, ToggleButtonsDrawTheirBoxTickAndText)
{
    juce::ToggleButton toggle ("Bypass");
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setSize (100, 20);

    const auto off = render (toggle);
    // This pixel lies inside the box but clear of the tick, so it shows the bare fill.
    EXPECT_TRUE (colourNear (off.getPixelAt (5, 6), controlFill));
    EXPECT_GT (closestDistanceIn (off, { 6, 12, 4, 4 }, BrevantColours::accentHighlight), 100);
    // The label starts right of the 16 px box plus 7 px.
    EXPECT_LE (closestDistanceIn (off, { 23, 0, 77, 20 }, text), 40);
    // The 5 px between the box and the label must stay free of text, which fixes where the label
    // starts from the other side as well.
    EXPECT_GT (closestDistanceIn (off, { 18, 0, 5, 20 }, text), 150);

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = render (toggle);
    // When on, the box is filled with the accent at 0xd9, 217 / 255 or about 0.85, over the black
    // backdrop.
    EXPECT_TRUE (colourNear (on.getPixelAt (5, 6), over (juce::Colours::black, accent.withAlpha ((juce::uint8) 0xd9))));
    EXPECT_LE (closestDistanceIn (on, { 6, 13, 4, 3 }, BrevantColours::accentHighlight), 30);

    // With an empty text nothing may be drawn right of the box, even though the toggle is still
    // on.
    toggle.setButtonText ({});
    EXPECT_GT (closestDistanceIn (render (toggle), { 18, 0, 82, 20 }, text), 150);
    toggle.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, ComboBoxDrawsAFixedBoxAndAChevronInItsArrowColour)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (120, 30);
    // Green is set only to show that it is ignored: the box must keep the panel colour.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::green);

    auto image = render (box);
    EXPECT_TRUE (colourNear (image.getPixelAt (3, 15), BrevantColours::panel));
    // The leftmost column is only partly covered, so the expected colour is built in two layers:
    // the panel at half strength over black, then the accent at 0x66, which is 0.4.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 15),
                             over (over (juce::Colours::black, BrevantColours::panel.withAlpha (0.5f)), accent.withAlpha ((juce::uint8) 0x66)),
                             6));
    // These 3 x 3 pixels lie on the chevron, which is too thin for a single pixel to be a
    // dependable sample.
    EXPECT_LE (closestDistanceIn (image, { 108, 17, 3, 3 }, accent), 40);

    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    image = render (box);
    EXPECT_LE (closestDistanceIn (image, { 108, 17, 3, 3 }, juce::Colours::red), 40);
    // Searching the whole right end shows that no part of the chevron kept the old colour.
    EXPECT_GT (closestDistanceIn (image, { 100, 0, 20, 30 }, accent), 60);
    box.setLookAndFeel (nullptr);
}

namespace
{
// Holds a 200 x 200 knob with a range of 0 to 1, so its centre is at (100, 100) and its value is
// also the share of the travel. The tests sample two rings: the ticks at radius 93.5 and the arc
// at radius 82.
class LookAndFeelKnob : public LookAndFeelDrawing
{
protected:
    void SetUp() override
    {
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setSize (200, 200);
    }

    void TearDown() override { knob.setLookAndFeel (nullptr); }

    // The 3 x 3 pixels around a point of the knob given by radius and angle.
    static juce::Rectangle<int> around (float radius, float angle)
    {
        // Angle 0 points up and angles grow clockwise. At radius 93.5 and angle 0 the centre pixel
        // is (100, 6), so the area covers x from 99 to 101 and y from 5 to 7.
        const int x = (int) std::floor (100.0f + radius * std::sin (angle));
        const int y = (int) std::floor (100.0f - radius * std::cos (angle));
        return { x - 1, y - 1, 3, 3 };
    }

    float tickAngle (int i) const
    {
        // Sixteen ticks have fifteen gaps between them, so tick 0 falls on the start angle and
        // tick 15 exactly on the end angle.
        const auto p = knob.getRotaryParameters();
        return p.startAngleRadians + ((float) i / 15.0f) * (p.endAngleRadians - p.startAngleRadians);
    }

    // Returns a mask with bit i set when tick i is lit, so a test checks which ticks are lit and
    // not just how many: ticks 0 and 2 alone would give 5.
    int litTicks (const juce::Image& image) const
    {
        int lit = 0;

        for (int i = 0; i < 16; ++i)
            if (closestDistanceIn (image, around (93.5f, tickAngle (i)), accent) <= 45)
                lit |= 1 << i;

        return lit;
    }

    juce::Slider knob;
};
} // namespace

TEST_F (LookAndFeelKnob, AtPositionZeroOnlyTheFirstTickIsLit)
{
    knob.setValue (0.0);
    const auto image = render (knob);

    // Tick 0 sits at the very start, so it is lit even at the lowest value, and the mask is 1.
    EXPECT_EQ (litTicks (image), 1);
    EXPECT_LE (closestDistanceIn (image, around (93.5f, tickAngle (8)), outline), 12);
    EXPECT_LE (closestDistanceIn (image, around (82.0f, tickAngle (4)), knobTrack), 12);
    EXPECT_GT (closestDistanceIn (image, around (82.0f, tickAngle (4)), accent), 100);
}

TEST_F (LookAndFeelKnob, ValueLightsTheArcAndTheTicksUpToIt)
{
    // Tick i lies at i / 15 of the travel: tick 7 at 0.467 is lit and tick 8 at 0.533 is not. On
    // the arc, tick 4 at 0.267 lies before the value and tick 11 at 0.733 after it.
    knob.setValue (0.5);
    const auto image = render (knob);

    // Ticks 0 to 7 lie at or before the middle of the travel.
    EXPECT_EQ (litTicks (image), 0xff);
    EXPECT_LE (closestDistanceIn (image, around (82.0f, tickAngle (4)), accent), 45);
    EXPECT_GT (closestDistanceIn (image, around (82.0f, tickAngle (11)), accent), 100);
    EXPECT_LE (closestDistanceIn (image, around (82.0f, tickAngle (11)), knobTrack), 12);
}

TEST_F (LookAndFeelKnob, ADisabledKnobHasNoArcGreyTicksAndAHalfOpaqueFace)
{
    // At the full value all ticks and the whole arc are lit, so whatever disabling the knob
    // removes can be seen along the entire travel.
    knob.setValue (1.0);
    const auto enabledImage = render (knob);
    knob.setEnabled (false);
    const auto disabledImage = render (knob);

    EXPECT_EQ (litTicks (enabledImage), 0xffff);
    EXPECT_EQ (litTicks (disabledImage), 0);
    EXPECT_GT (closestDistanceIn (disabledImage, around (82.0f, tickAngle (7)), accent), 100);
    EXPECT_LE (closestDistanceIn (disabledImage, around (82.0f, tickAngle (7)), knobTrack), 12);
    EXPECT_LE (closestDistanceIn (disabledImage, around (93.5f, tickAngle (15)), outline), 12);

    const auto enabledFace = enabledImage.getPixelAt (100, 100), disabledFace = disabledImage.getPixelAt (100, 100);
    // Half opacity over black halves each channel: a channel of 80 in the enabled face must come
    // out near 40.
    EXPECT_TRUE (colourNear (disabledFace, juce::Colours::black.interpolatedWith (enabledFace, 0.5f), 2));
    // A black face would pass the comparison above at any opacity, so the face must be visibly
    // bright at its centre.
    EXPECT_GT (enabledFace.getBrightness(), 0.05f);
}

TEST_F (LookAndFeelKnob, WithoutAPictureTheFaceIsAPlainBrightenedDisc)
{
    // An empty image stands for a picture that could not be loaded. The disc is one flat colour,
    // so its centre must match exactly.
    lookAndFeel.knobImage = {};
    knob.setValue (0.3);
    EXPECT_TRUE (colourNear (render (knob).getPixelAt (100, 100), BrevantColours::panel.brighter (0.15f), 0));
}

TEST_F (LookAndFeelDrawing, FontsComeFromTheEmbeddedFaces)
{
    const std::tuple<juce::Font, const char*, const char*> faces[] = {
        { barlowCondensedMediumFont (13.0f), "Barlow Condensed", "Medium" },
        { barlowCondensedLightFont (13.0f), "Barlow Condensed", "Light" },
        { oxaniumBoldFont (13.0f), "Oxanium", "Bold" },
        { rajdhaniMediumFont (13.0f), "Rajdhani", "Medium" },
    };

    // The family and style names show that the embedded face was really used: a fallback font
    // would have the right height but other names.
    for (const auto& [font, family, style] : faces)
    {
        EXPECT_EQ (font.getTypefaceName(), family);
        EXPECT_EQ (font.getTypefaceStyle(), style);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        EXPECT_FALSE (font.isUnderlined());
    }

    // Data that is no font, or no data at all, must still give a font of the height asked for.
    const char garbage[] = "not a font at all";
    EXPECT_FLOAT_EQ (makeFont (garbage, (int) sizeof (garbage), 12.0f).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (makeFont (nullptr, 0, 9.0f).getHeight(), 9.0f);
}

TEST_F (LookAndFeelDrawing, ControlFontsAndSizes)
{
    juce::TextButton button;
    // The font is half the button's height, capped at 13: a height of 25 gives 12.5, 26 reaches
    // the cap and 60 stays there.
    const std::pair<int, float> buttonHeights[] = { { 10, 5.0f }, { 20, 10.0f }, { 25, 12.5f }, { 26, 13.0f }, { 60, 13.0f } };

    for (const auto& [height, expected] : buttonHeights)
        EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, height).getHeight(), expected) << height;

    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 30).getTypefaceStyle(), "Medium");

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefaceName(), "Barlow Condensed");
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceStyle(), "Light");

    // A label keeps the font it was given, whatever its size; the look-and-feel does not replace
    // it.
    juce::Label label;
    label.setFont (oxaniumBoldFont (31.0f));
    EXPECT_EQ (lookAndFeel.getLabelFont (label), label.getFont());
}

namespace
{
// Builds a transparent picture with single red pixels, each given as x, y and alpha. As the source
// is red, a white result can only come from the silhouette step.
juce::Image pictureWithAlpha (int width, int height, std::initializer_list<std::tuple<int, int, int>> pixels)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);

    for (const auto& [x, y, alpha] : pixels)
        picture.setPixelAt (x, y, juce::Colours::red.withAlpha ((juce::uint8) alpha));

    return picture;
}

// Lists the set pixels row by row and checks on the way that each pixel is either fully
// transparent or opaque white, so a half-transparent rim fails here.
std::vector<juce::Point<int>> opaquePixels (const juce::Image& silhouette)
{
    std::vector<juce::Point<int>> found;

    for (int y = 0; y < silhouette.getHeight(); ++y)
    {
        for (int x = 0; x < silhouette.getWidth(); ++x)
        {
            const auto argb = silhouette.getPixelAt (x, y).getARGB();
            EXPECT_TRUE (argb == 0 || argb == 0xffffffff) << x << ", " << y;

            if (argb != 0)
                found.push_back ({ x, y });
        }
    }

    return found;
}

// Both corners are included. The points come row by row, in the same order as above, because the
// vectors are compared element by element.
std::vector<juce::Point<int>> block (int x0, int y0, int x1, int y1)
{
    std::vector<juce::Point<int>> points;

    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            points.push_back ({ x, y });

    return points;
}
} // namespace

TEST (LookAndFeelHeaderLogo, GrowsPixelsOfAlphaFortyByOneInsideThePicture)
{
    // One pixel at (2, 2) with alpha 40 just counts and grows into the 3 x 3 block from (1, 1) to
    // (3, 3).
    EXPECT_EQ (opaquePixels (makeGrownSilhouette (pictureWithAlpha (6, 5, { { 2, 2, 40 } }))), block (1, 1, 3, 3));
    // Alpha 39 falls just short, and a faint neighbour does not help: 39 and 12 are not added up.
    EXPECT_TRUE (opaquePixels (makeGrownSilhouette (pictureWithAlpha (6, 5, { { 2, 2, 39 }, { 3, 2, 12 } }))).empty());
    // In a corner the growth is cut off at the picture's edge, leaving 2 x 2 pixels. The next line
    // checks the same at the last pixel of the 6 x 5 picture.
    EXPECT_EQ (opaquePixels (makeGrownSilhouette (pictureWithAlpha (6, 5, { { 0, 0, 255 } }))), block (0, 0, 1, 1));
    EXPECT_EQ (opaquePixels (makeGrownSilhouette (pictureWithAlpha (6, 5, { { 5, 4, 40 } }))), block (4, 3, 5, 4));
}

TEST (LookAndFeelHeaderLogo, IsAWhiteSilhouetteAtHeaderSize)
{
    const auto logo = makeHeaderLogo();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 171);
    EXPECT_EQ (logo.getHeight(), 110);
    EXPECT_EQ (logo.getFormat(), juce::Image::ARGB);

    const auto shape = opaquePixels (logo);
    // The bounds rule out an empty result and a filled rectangle: the shape must cover more than
    // 1000 but fewer than 171 * 110 / 2 = 9405 pixels.
    EXPECT_GT (shape.size(), 1000u);
    EXPECT_LT (shape.size(), (size_t) (171 * 110 / 2));
}

TEST (LookAndFeelHeader, TitleReadsInTwoColoursAndTheLogoIsDrawn)
{
    BrevantAudioProcessor processor;
    auto editor = makeEditor (processor);
    ASSERT_NE (editor, nullptr);
    editor->setSize (1180, 715);
    const auto image = render (*editor);
    const auto area = EditorAccess::titleLabel (*editor).getBounds();

    // The starting values lie outside the title on purpose: if either colour is never found, -1 or
    // 100000 remains and one of the first two checks below fails.
    int rightmostText = -1, leftmostAccent = 100000;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Only pixels close to the full colour count, so the antialiased edges of the glyphs
            // do not blur the border between the two parts.
            if (colourDistance (c, text) <= 24)
                rightmostText = juce::jmax (rightmostText, x);
            if (colourDistance (c, accent) <= 24)
                leftmostAccent = juce::jmin (leftmostAccent, x);
        }
    }

    EXPECT_GT (rightmostText, area.getX() + 50);
    EXPECT_LT (leftmostAccent, area.getRight());
    // Every pixel in the text colour lies left of every accent pixel, so the title changes colour
    // once, from left to right.
    EXPECT_LT (rightmostText, leftmostAccent);

    // The white header silhouette is drawn into its stored bounds.
    EXPECT_LE (closestDistanceIn (image, EditorAccess::headerLogoBounds (*editor), juce::Colours::white), 8);
    // The same rectangle 40 px further down holds nothing near white, so the match above comes
    // from the logo and not from a bright background.
    EXPECT_GT (closestDistanceIn (image, EditorAccess::headerLogoBounds (*editor).translated (0, 40), juce::Colours::white), 100);
}
