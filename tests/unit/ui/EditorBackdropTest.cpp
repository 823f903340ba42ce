/*
 * Compares what EditorBackdrop paints, pixel by pixel, with a plain reference drawing. The
 * reference fills and stretches the picture afresh, the backdrop paints the same area under the
 * same transform, and the comparison stops at the first pixel that differs. It allows no
 * tolerance, so both sides must use the same image format, rounding and scale. The backdrop is
 * tied to a component at construction, and each test sizes that component before painting.
 */
#include "ui/EditorBackdrop.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour fill { 0xff17171a };

// A small picture with detail in every pixel, so any resampling difference shows.
juce::Image makePicture()
{
    // The sides are small enough that 36 x 7 = 252 and 22 x 11 = 242 fit a byte without wrapping.
    // The image starts uncleared, since the loops write every pixel.
    juce::Image picture (juce::Image::RGB, 37, 23, false);

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 11), (juce::uint8) ((x * y) % 251)));

    return picture;
}

// What the editor drew before the backdrop was kept: the fill, then the picture stretched.
juce::Image drawnDirectly (const juce::Image& picture, int width, int height, float scale)
{
    // 211 x 1.5 = 316.5 is no whole pixel count, so the size is rounded, and paintedBy has to
    // round it the same way.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (fill);

    if (picture.isValid())
        g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), juce::RectanglePlacement::stretchToFit);

    return image;
}

juce::Image paintedBy (EditorBackdrop& backdrop, int width, int height, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    backdrop.paint (g);
    return image;
}

::testing::AssertionResult samePixels (const juce::Image& actual, const juce::Image& expected, juce::Point<int> expectedOrigin = {})
{
    // Only the area of actual is walked, so expected may be larger; expectedOrigin says where in
    // it the top left corner of actual lies.
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x + expectedOrigin.x, y + expectedOrigin.y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs: " << actual.getPixelAt (x, y).toDisplayString (true) << " against "
                                                     << expected.getPixelAt (x + expectedOrigin.x, y + expectedOrigin.y).toDisplayString (true);

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (EditorBackdrop, PaintsTheSamePixelsAsStretchingThePictureEachTime)
{
    const auto picture = makePicture();
    juce::Component editor;
    // One backdrop lives through all the cases, so anything it keeps from one size or density
    // could show up in the next.
    EditorBackdrop backdrop (editor, fill, picture);

    // The second paint of each size comes from the kept backdrop; a new size or density
    // draws it anew, and a fractional density draws it directly.
    const std::tuple<int, int, float> cases[] = { { 300, 200, 1.0f }, { 300, 200, 1.0f }, { 211, 97, 1.0f }, { 211, 97, 2.0f }, { 211, 97, 1.5f }, { 211, 97, 1.0f } };

    for (const auto& [width, height, scale] : cases)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + " at " + juce::String (scale));
        editor.setSize (width, height);
        EXPECT_TRUE (samePixels (paintedBy (backdrop, width, height, scale), drawnDirectly (picture, width, height, scale)));
    }
}

TEST (EditorBackdrop, WithoutAPictureItIsTheFill)
{
    juce::Component editor;
    editor.setSize (40, 30);
    EditorBackdrop backdrop (editor, fill, juce::Image());

    const auto image = paintedBy (backdrop, 40, 30, 1.0f);
    EXPECT_EQ (image.getPixelAt (0, 0), fill);
    EXPECT_EQ (image.getPixelAt (39, 29), fill);
}

TEST (EditorBackdrop, BehindAChildItPaintsTheChildsPartOfTheBackdrop)
{
    const auto picture = makePicture();
    juce::Component editor, panel, child;
    editor.setSize (300, 200);
    editor.addAndMakeVisible (panel);
    panel.setBounds (20, 30, 200, 120);
    panel.addAndMakeVisible (child);
    child.setBounds (17, 11, 100, 50);
    EditorBackdrop backdrop (editor, fill, picture);

    juce::Image behind (juce::Image::ARGB, 100, 50, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so that any drawing still
        // pending is finished by then.
        juce::Graphics g (behind);
        backdrop.paintBehind (g, child);
    }

    // The child's corner in the editor is the panel's offset plus its own: 20 + 17 = 37 across and
    // 30 + 11 = 41 down.
    EXPECT_TRUE (samePixels (behind, drawnDirectly (picture, 300, 200, 1.0f), { 37, 41 }));
}
