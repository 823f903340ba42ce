#include "EditorTestAccess.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using EditorAccess = BrevantEditorTestAccess;

// The analyser repaints every 33 ms. Opaque, it is painted alone, without the editor behind
// it, so it must itself paint the backdrop that shows at its rounded corners.
TEST (EditorPainting, TheAnalyserCoversItsBoundsWithTheEditorsBackdropAtItsCorners)
{
    BrevantAudioProcessor processor;
    processor.addBand (0.0f);
    auto editor = makeEditor (processor);
    ASSERT_NE (editor, nullptr);

    for (const auto& [width, height] : { std::pair { 1180, 715 }, std::pair { 1080, 654 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        editor->setSize (width, height);
        auto& analyser = EditorAccess::spectrumAnalyzer (*editor);
        ASSERT_TRUE (analyser.isOpaque());

        const auto whole = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto alone = analyser.createComponentSnapshot (analyser.getLocalBounds());
        const auto origin = analyser.getPosition();
        const auto inEditor = [&] (int x, int y)
        { return whole.getPixelAt (origin.x + x, origin.y + y); };

        // Its four corner pixels lie outside the rounded plot, on the backdrop.
        const int right = alone.getWidth() - 1, bottom = alone.getHeight() - 1;

        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { right, 0 }, std::pair { 0, bottom }, std::pair { right, bottom } })
        {
            EXPECT_TRUE (colourNear (alone.getPixelAt (x, y), inEditor (x, y), 1)) << x << ", " << y;
            EXPECT_GT (colourDistance (alone.getPixelAt (x, y), juce::Colour (0xff0b0d10)), 2) << x << ", " << y;
        }

        // Elsewhere only the antialiasing of a path may round differently at another origin.
        int differing = 0;

        for (int y = 0; y < alone.getHeight(); ++y)
            for (int x = 0; x < alone.getWidth(); ++x)
                differing += colourDistance (alone.getPixelAt (x, y), inEditor (x, y)) > 1 ? 1 : 0;

        EXPECT_LE (differing, 8);
    }
}

// The grid and the gain scale are kept between repaints; a new display range must reach them.
TEST (EditorPainting, TheKeptPlotFollowsTheDisplayRange)
{
    BrevantAudioProcessor processor;
    auto editor = makeEditor (processor);
    ASSERT_NE (editor, nullptr);
    editor->setSize (1180, 715);
    auto& analyser = EditorAccess::spectrumAnalyzer (*editor);
    editor->createComponentSnapshot (editor->getLocalBounds());

    EditorAccess::rangeBox (*editor).setSelectedItemIndex (0, juce::sendNotificationSync);
    const auto whole = editor->createComponentSnapshot (editor->getLocalBounds());

    // An analyser of its own, off the editor, draws everything afresh.
    SpectrumAnalyzer fresh (processor);
    fresh.setSize (analyser.getWidth(), analyser.getHeight());
    fresh.setDisplayRange (3.0f);
    const auto expected = fresh.createComponentSnapshot (fresh.getLocalBounds());

    const auto origin = analyser.getPosition();
    int differing = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 8; x < expected.getWidth() - 8; ++x)
            differing += colourDistance (expected.getPixelAt (x, y), whole.getPixelAt (origin.x + x, origin.y + y)) > 1 ? 1 : 0;

    EXPECT_LE (differing, 8);
}
