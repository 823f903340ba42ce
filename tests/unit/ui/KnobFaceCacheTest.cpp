/*
 * Draws a rotated, round-clipped knob picture once through the cache and once by a plain reference
 * routine, and compares the two images pixel by pixel. Both start from the same opaque canvas with
 * the same transform, so a difference comes from the way the face was drawn. The fixture keeps one
 * cache for a whole test, so later draws can meet faces stored by earlier ones.
 */
#include "ui/KnobFaceCache.h"

#include "EditorTestSupport.h"
#include "ui/BrevantLookAndFeel.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
const juce::Colour backdrop { 0xff101418 };

struct FaceCase
{
    juce::Rectangle<float> face;
    float angle, opacity;
};

// How the look-and-feel drew a face before faces were kept.
void drawDirectly (juce::Graphics& g, const juce::Image& picture, const FaceCase& c)
{
    // Clip, rotation and opacity last only for this call. The circle is clipped before the
    // rotation is added, so it stays in unrotated coordinates.
    juce::Graphics::ScopedSaveState savedState (g);
    juce::Path clip;
    clip.addEllipse (c.face);
    g.reduceClipRegion (clip);
    g.addTransform (juce::AffineTransform::rotation (c.angle, c.face.getCentreX(), c.face.getCentreY()));
    g.setOpacity (c.opacity);
    g.drawImage (picture, c.face, juce::RectanglePlacement::stretchToFit);
}

juce::Image canvas (float scale = 1.0f)
{
    // Created without clearing, so the fill on the next line must cover all of it. A scale of 2
    // gives 240 x 200 pixels.
    juce::Image image (juce::Image::RGB, juce::roundToInt (120 * scale), juce::roundToInt (100 * scale), false);
    image.clear (image.getBounds(), backdrop);
    return image;
}

juce::Image direct (const juce::Image& picture, const FaceCase& c, float scale = 1.0f)
{
    auto image = canvas (scale);
    juce::Graphics g (image);
    // The pixel density is a transform of the graphics, so the face keeps its unscaled
    // coordinates.
    g.addTransform (juce::AffineTransform::scale (scale));
    drawDirectly (g, picture, c);
    return image;
}

juce::Image throughCache (KnobFaceCache& cache, const FaceCase& c, float scale = 1.0f)
{
    auto image = canvas (scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    cache.draw (g, c.face, juce::AffineTransform::rotation (c.angle, c.face.getCentreX(), c.face.getCentreY()), c.opacity);
    return image;
}

// Walks over the size of the first image, so both must have been made at the same scale.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            largest = juce::jmax (largest, colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));

    return largest;
}

class KnobFaces : public ::testing::Test
{
protected:
    // Must stay the first member: the picture refers into it, and the cache is built from the
    // picture.
    BrevantLookAndFeel lookAndFeel;
    const juce::Image& picture = lookAndFeel.knobImage;
    KnobFaceCache cache { picture };
};

// Whole and fractional places, the travel's middle and ends, enabled and faded.
const FaceCase faceCases[] = { { { 30.0f, 20.0f, 60.0f, 60.0f }, 0.0f, 1.0f },
                               { { 30.37f, 20.81f, 47.12f, 47.12f }, 1.9f, 1.0f },
                               { { 12.5f, 8.25f, 77.52f, 77.52f }, -2.35f, 1.0f },
                               { { 30.37f, 20.81f, 47.12f, 47.12f }, 0.7f, 0.5f } };
} // namespace

TEST_F (KnobFaces, AKeptFaceLooksLikeTheDirectlyDrawnPicture)
{
    ASSERT_TRUE (picture.isValid());

    for (const auto& c : faceCases)
    {
        SCOPED_TRACE (c.face.toString() + " angle " + juce::String (c.angle) + " opacity " + juce::String (c.opacity));
        const auto expected = direct (picture, c);
        // First drawn into the store, then copied from it; only the rounding of the
        // antialiased rim may differ.
        EXPECT_LE (largestDifference (throughCache (cache, c), expected), 1);
        EXPECT_LE (largestDifference (throughCache (cache, c), expected), 1);
    }
}

TEST_F (KnobFaces, ATurnedKnobShowsItsNewValueEvenWhenManyFacesWereKeptMeanwhile)
{
    const FaceCase first { { 30.0f, 20.0f, 60.0f, 60.0f }, 0.25f, 1.0f };
    throughCache (cache, first);

    // The angles run from -2.0 to 1.9 in steps of 0.1, so the first face's 0.25 falls between two
    // steps and is not drawn again here.
    for (int i = 0; i < 40; ++i)
        throughCache (cache, { first.face, -2.0f + 0.1f * (float) i, 1.0f });

    EXPECT_LE (largestDifference (throughCache (cache, first), direct (picture, first)), 1);
    const FaceCase turned { first.face, 1.1f, 1.0f };
    EXPECT_LE (largestDifference (throughCache (cache, turned), direct (picture, turned)), 1);
}

TEST_F (KnobFaces, AtAnotherPixelDensityThePictureIsDrawnDirectly)
{
    const auto& c = faceCases[1];
    // The match must be exact here, without the difference of 1 that a kept face is allowed at its
    // rim.
    EXPECT_EQ (largestDifference (throughCache (cache, c, 2.0f), direct (picture, c, 2.0f)), 0);
}
