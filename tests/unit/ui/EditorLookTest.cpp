#include "EditorTestAccess.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using EditorAccess = BrevantEditorTestAccess;

namespace
{
const juce::Colour fieldBackground { 0xff0c0c0e };
const juce::Colour accent = BrevantColours::accent;
const juce::Colour textBoxOutline = fieldBackground.overlaidWith (accent.withAlpha ((juce::uint8) 0x66));

// The value boxes as a whole editor draws them: the framework makes a slider's box when the
// slider is built, long before the panels hang in the editor that carries the look.
class EditorLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.addBand (0.0f);
        // All nine knobs enabled, so their boxes are drawn at full strength.
        processor.setParameterValue (dynamicEnabledParamId (0), 1.0f);
        editor = makeEditor (processor);
        ASSERT_NE (editor, nullptr);
        editor->setSize (1180, 715);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    struct ValueBox
    {
        juce::Slider* slider;
        juce::Label* label;
        juce::Rectangle<int> bounds; // in the editor's coordinates
    };

    std::vector<ValueBox> textBoxesIn (juce::Component& panel)
    {
        std::vector<ValueBox> boxes;

        for (auto* child : panel.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                for (auto* part : slider->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (part))
                        boxes.push_back ({ slider, label, editor->getLocalArea (label, label->getLocalBounds()) });

        return boxes;
    }

    void expectFieldLook (const juce::Image& image, juce::Rectangle<int> box, const juce::String& what, juce::Colour outline)
    {
        SCOPED_TRACE (what);
        ASSERT_GT (box.getWidth(), 8);
        ASSERT_GT (box.getHeight(), 8);
        // The corners inside the outline lie clear of the centred text.
        EXPECT_TRUE (colourNear (image.getPixelAt (box.getX() + 2, box.getY() + 2), fieldBackground, 2));
        EXPECT_TRUE (colourNear (image.getPixelAt (box.getRight() - 3, box.getBottom() - 3), fieldBackground, 2));
        EXPECT_TRUE (colourNear (image.getPixelAt (box.getX(), box.getCentreY()), outline, 2));
        EXPECT_TRUE (colourNear (image.getPixelAt (box.getCentreX(), box.getY()), outline, 2));
        // Antialiased accent text only ever mixes with the dark field, never towards white.
        EXPECT_LE (closestDistanceIn (image, box.reduced (2), accent), 24);
        EXPECT_GT (closestDistanceIn (image, box.reduced (2), juce::Colours::white), 100);
    }

    BrevantAudioProcessor processor;
    std::unique_ptr<BrevantAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorLook, MatchPanelValueBoxesTakeTheTextBoxColours)
{
    const auto boxes = textBoxesIn (EditorAccess::matchPanel (*editor));
    ASSERT_EQ (boxes.size(), 3u);
    const auto image = snapshot();

    for (const auto& box : boxes)
        expectFieldLook (image, box.bounds, box.label->getText(), textBoxOutline);
}

TEST_F (EditorLook, BandEditorKnobBoxesTakeTheTextBoxColours)
{
    const auto boxes = textBoxesIn (EditorAccess::bandEditor (*editor));
    ASSERT_EQ (boxes.size(), 9u);
    const auto image = snapshot();

    for (const auto& box : boxes)
        expectFieldLook (image, box.bounds, box.label->getText(), textBoxOutline);
}

TEST_F (EditorLook, ALaterLookAndFeelReachesTheValueBoxes)
{
    juce::LookAndFeel_V4 plain;
    plain.setColour (juce::Slider::textBoxTextColourId, juce::Colours::red);
    editor->setLookAndFeel (&plain);

    for (auto* panel : std::initializer_list<juce::Component*> { &EditorAccess::matchPanel (*editor), &EditorAccess::bandEditor (*editor) })
    {
        for (const auto& box : textBoxesIn (*panel))
            EXPECT_EQ (box.label->findColour (juce::Label::textColourId), juce::Colours::red);
    }

    editor->setLookAndFeel (nullptr);
}

TEST_F (EditorLook, TheOpenedOutputFieldShowsAccentTextCentredInItsOutline)
{
    auto& knob = EditorAccess::outputKnob (*editor);
    knob.setValue (-3.5, juce::sendNotificationSync);
    knob.onReveal();
    auto* field = EditorAccess::outputValueLabel (*editor).getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    ASSERT_EQ (field->getText(), "-3.50");

    const auto image = snapshot();
    const auto box = editor->getLocalArea (field, field->getLocalBounds());
    expectFieldLook (image, box, "output field", accent);

    // The focused outline, which a real window shows while typing, is the accent too.
    EXPECT_EQ (field->findColour (juce::TextEditor::focusedOutlineColourId), accent);

    // The text's ink sits as far from the left edge as from the right.
    int firstInk = box.getRight(), lastInk = box.getX();

    for (int x = box.getX() + 2; x < box.getRight() - 2; ++x)
        for (int y = box.getY() + 2; y < box.getBottom() - 2; ++y)
            if (colourDistance (image.getPixelAt (x, y), fieldBackground) > 40)
            {
                firstInk = juce::jmin (firstInk, x);
                lastInk = juce::jmax (lastInk, x);
            }

    ASSERT_LT (firstInk, lastInk);
    EXPECT_NEAR (firstInk - box.getX(), box.getRight() - 1 - lastInk, 3);
}

// The field opens with its text selected; what the user then types replaces it and is drawn
// in the field's own text colour, which the label sets from its editing colour as it opens it.
TEST_F (EditorLook, TextTypedIntoTheOutputFieldIsTheAccent)
{
    EditorAccess::outputKnob (*editor).onReveal();
    auto* field = EditorAccess::outputValueLabel (*editor).getCurrentTextEditor();
    ASSERT_NE (field, nullptr);

    field->insertTextAtCaret ("-12.5");
    ASSERT_EQ (field->getText(), "-12.5");
    ASSERT_TRUE (field->getHighlightedRegion().isEmpty());
    EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), accent);

    const auto box = editor->getLocalArea (field, field->getLocalBounds());
    expectFieldLook (snapshot(), box, "typed text", accent);
}
