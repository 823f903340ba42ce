#include "EditorTestAccess.h"
#include "EditorTestSupport.h"
#include "MatchPanelTestSupport.h"
#include "OffscreenWindow.h"
#include "StoredProfileHelpers.h"

#include <functional>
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

namespace
{
// The editor in a window that, like a native one, repaints only what was asked to be
// repainted: a fresh snapshot would paint the whole editor and hide anything left stale.
class EditorWindow
{
public:
    explicit EditorWindow (BrevantAudioProcessorEditor& editorToShow) :
        editor (editorToShow)
    {
        window.setBounds (editor.getLocalBounds());
        window.addAndMakeVisible (editor);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~EditorWindow()
    {
        window.removeFromDesktop();
        window.removeChildComponent (&editor);
    }

    // As when the window is covered and uncovered: everything is painted afresh at once.
    void uncover()
    {
        window.repaint();
        shownPixels();
    }

    juce::Image shownPixels()
    {
        auto* peer = dynamic_cast<OffscreenPeer*> (window.getPeer());
        return peer != nullptr ? peer->shownPixels() : juce::Image();
    }

private:
    BrevantAudioProcessorEditor& editor;
    OffscreenWindow window;
};

void clickBandEditorButton (BrevantAudioProcessorEditor& editor, const juce::String& text)
{
    for (auto* child : EditorInternals::bandEditor (editor).getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
        {
            click (*button);
            return;
        }

    FAIL() << "the band editor has no \"" << text << "\" button";
}

int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }
} // namespace

// The divider between the band's shape and its dynamics is painted by the band editor itself,
// in a gutter that no control covers, so the panel must repaint when the shown band changes.
TEST (EditorPainting, TheWindowShowsTheBandEditorsDividerExactlyWhileABandIsShown)
{
    BrevantAudioProcessor processor;
    SpectrumTesting::prepare (processor, 48000.0);
    auto editor = makeEditor (processor);
    ASSERT_NE (editor, nullptr);
    editor->setSize (1180, 715);
    EditorWindow window (*editor);
    const auto panel = EditorInternals::bandEditor (*editor).getBounds();

    // At the panel's design width the divider's line is column 493, the gutter 486 to 496.
    ASSERT_EQ (panel.getWidth(), 1122);
    const auto dividerX = panel.getX() + 493;
    const juce::Rectangle<int> gutter { panel.getX() + 486, panel.getY(), 11, panel.getHeight() };

    juce::MemoryBlock emptyState, bandsState;
    processor.getStateInformation (emptyState);
    {
        BrevantAudioProcessor other;
        SpectrumTesting::setBand (other, 7, 0, 500.0f, 3.0f, 1.0f);
        SpectrumTesting::setBand (other, 12, 0, 3000.0f, -4.0f, 2.0f);
        other.getStateInformation (bandsState);
    }

    auto removeShownBand = [&]
    { clickBandEditorButton (*editor, "Remove"); };
    auto restore = [&] (const juce::MemoryBlock& state)
    { processor.setStateInformation (state.getData(), (int) state.getSize()); };

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool bandShown;
    };

    const Step steps[] = {
        { "a new editor without bands", [] {}, false },
        { "\"+\"", [&]
          { click (EditorAccess::addBandButton (*editor)); },
          true },
        { "removing the last band", removeShownBand, false },
        { "\"Add band\"", [&]
          { clickBandEditorButton (*editor, "Add band"); },
          true },
        { "removing the last band again", removeShownBand, false },
        { "a double-click on the plot", [&]
          {
              auto& spectrum = EditorInternals::spectrum (*editor);
              spectrum.mouseDoubleClick (makeMouseEvent (spectrum, spectrum.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier, 2));
          },
          true },
        { "removing that band", removeShownBand, false },
        { "Apply Match", [&]
          {
              StoredProfileHelpers::learnNoise (processor.matchEQ, MatchEQ::LearnMode::reference, 7, 1);
              StoredProfileHelpers::learnNoise (processor.matchEQ, MatchEQ::LearnMode::target, 7, 5);
              MatchPanelTestAccess::apply (EditorInternals::matchPanel (*editor)).onClick();
          },
          true },
        { "restoring a state without bands", [&]
          { restore (emptyState); },
          false },
        { "restoring a state with bands", [&]
          { restore (bandsState); },
          true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();
        EditorInternals::tickAllTimers (*editor);
        ASSERT_EQ (EditorInternals::bandEditorShownBand (*editor) >= 0, step.bandShown);

        const auto shown = window.shownPixels();
        ASSERT_TRUE (shown.isValid());
        const auto y = panel.getCentreY();
        const auto lift = brightness (shown.getPixelAt (dividerX, y)) - brightness (shown.getPixelAt (dividerX - 3, y));

        if (step.bandShown)
            EXPECT_GT (lift, 20) << "the divider is shown";
        else
            EXPECT_LT (std::abs (lift), 6) << "no divider, not even a faint one";

        // Everywhere in the gutter the window shows what a fresh paint of the editor shows.
        const auto fresh = editor->createComponentSnapshot (editor->getLocalBounds());
        int stale = 0;

        for (int gy = gutter.getY(); gy < gutter.getBottom(); ++gy)
            for (int gx = gutter.getX(); gx < gutter.getRight(); ++gx)
                stale += colourDistance (shown.getPixelAt (gx, gy), fresh.getPixelAt (gx, gy)) > 2 ? 1 : 0;

        EXPECT_EQ (stale, 0);

        // The next step starts from what the window rightly shows.
        window.uncover();
    }
}
