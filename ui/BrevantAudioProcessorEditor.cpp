#include "BrevantAudioProcessorEditor.h"

#include "BandStripButton.h"
#include "engine/BrevantAudioProcessor.h"

namespace
{
const juce::Colour editorFill { 0xff17171a };
const juce::Colour fieldBackground { 0xff0c0c0e };
const juce::Colour titleText { 0xffececec };
const juce::Colour captionText { 0xff9a9a9e };

constexpr float captionHeight = 10.0f;
// In the same order as the items of rangeBox, whose selected index picks the entry; the initial
// index 3 is 24 dB.
constexpr float displayRangesDb[] = { 3.0f, 6.0f, 12.0f, 24.0f, 48.0f };
constexpr int initialDisplayRangeIndex = 3;

const juce::String titleWord { "BRE VANT " };
const juce::String titleSuffix { "EQ" };

// Spreads a text out by putting a blank after every character but the last.
juce::String letterSpaced (const juce::String& text)
{
    juce::String spaced;

    // Walks by character rather than by byte, so multi-byte characters stay whole. "ABC" becomes
    // "A B C", and an empty text stays empty.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        spaced << juce::String::charToString (p.getAndAdvance());

        if (! p.isEmpty())
            spaced << " ";
    }

    return spaced;
}

void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (barlowCondensedLightFont (captionHeight));
    label.setColour (juce::Label::textColourId, captionText);
}
} // namespace

BrevantAudioProcessorEditor::BrevantAudioProcessorEditor (BrevantAudioProcessor& processorToEdit) :
    juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit), backdrop (*this, editorFill, lookAndFeel.backgroundImage),
    spectrumAnalyzer (processorToEdit), matchPanel (processorToEdit),
    bandEditor (processorToEdit)
{
    setLookAndFeel (&lookAndFeel);
    // The backdrop covers every pixel, so the window need not paint behind the editor.
    setOpaque (true);

    setUpCaption (makerLabel, letterSpaced ("CORVANE STUDIO"));
    addAndMakeVisible (makerLabel);

    addChildComponent (titleLabel);

    headerLogo = makeHeaderLogo();

    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts, ParamIds::bypass, bypassButton);

    outputKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    outputKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    outputKnob.setTooltip ("Output Gain, -24 to +24 dB. Double-click the knob to type an exact value.");

    outputValueLabel.setJustificationType (juce::Justification::centred);
    outputValueLabel.setFont (rajdhaniMediumFont (13.0f));
    outputValueLabel.setColour (juce::Label::textColourId, BrevantColours::accent);
    outputValueLabel.setColour (juce::Label::backgroundColourId, fieldBackground);
    outputValueLabel.setColour (juce::Label::outlineColourId, BrevantColours::accent.withAlpha (0.4f));
    outputValueLabel.setColour (juce::TextEditor::textColourId, BrevantColours::accent);
    outputValueLabel.setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    outputValueLabel.setColour (juce::TextEditor::outlineColourId, BrevantColours::accent);
    // The field opens focused with its text selected, so these two are what the user first sees.
    outputValueLabel.setColour (juce::TextEditor::focusedOutlineColourId, BrevantColours::accent);
    outputValueLabel.setColour (juce::TextEditor::highlightedTextColourId, BrevantColours::accent);
    // Opening the field, the label then lays its editing colours over the field's own, and the
    // look-and-feel's editing text colour is white.
    outputValueLabel.setColour (juce::Label::textWhenEditingColourId, BrevantColours::accent);
    outputValueLabel.setColour (juce::Label::backgroundWhenEditingColourId, fieldBackground);
    outputValueLabel.setColour (juce::Label::outlineWhenEditingColourId, BrevantColours::accent);
    outputValueLabel.setEditable (false, false, false);
    outputValueLabel.onTextChange = [this]
    { applyOutputValueEntry(); };
    // The label hands its colours to the field it opens, but not its justification.
    outputValueLabel.onEditorShow = [this]
    {
        if (auto* field = outputValueLabel.getCurrentTextEditor())
            field->setJustification (outputValueLabel.getJustificationType());
    };
    outputValueLabel.onEditorHide = [this]
    { outputValueLabel.setVisible (false); };
    outputKnob.onReveal = [this]
    { revealOutputValueEntry(); };
    addChildComponent (outputValueLabel);

    setUpCaption (outputLabel, "Output");
    outputLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (outputKnob);
    addAndMakeVisible (outputLabel);
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.apvts, ParamIds::output, outputKnob);

    oversamplingBox.addItemList (getOversamplingChoices(), 1);
    addAndMakeVisible (oversamplingBox);
    oversamplingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processorRef.apvts, ParamIds::oversampling, oversamplingBox);

    setUpCaption (oversamplingLabel, "Oversampling");
    addAndMakeVisible (oversamplingLabel);

    setUpCaption (rangeLabel, "Range");
    rangeBox.addItemList ({ "+/-3 dB", "+/-6 dB", "+/-12 dB", "+/-24 dB", "+/-48 dB" }, 1);
    rangeBox.setSelectedItemIndex (initialDisplayRangeIndex, juce::dontSendNotification);
    rangeBox.onChange = [this]
    { applyDisplayRange(); };
    addAndMakeVisible (rangeBox);
    addAndMakeVisible (rangeLabel);

    // The analyser repaints every 33 ms; drawing its own corners of the backdrop lets it be
    // opaque, so those repaints do not reach the editor.
    spectrumAnalyzer.setBackdrop (&backdrop);
    addAndMakeVisible (spectrumAnalyzer);
    addAndMakeVisible (matchPanel);

    bandStripViewport.setViewedComponent (&bandStripContent, false);
    bandStripViewport.setScrollBarsShown (false, true);
    addAndMakeVisible (bandStripViewport);

    // 0 lets the processor pick the new band's frequency; with every slot in use it refuses.
    addBandButton.onClick = [this]
    { processorRef.addBand (0.0f); };
    bandStripContent.addAndMakeVisible (addBandButton);

    addAndMakeVisible (bandEditor);

    setResizable (true, true);
    setResizeLimits (760, 600, 1800, 1200);
    getConstrainer()->setFixedAspectRatio ((double) ((float) canvasWidth / (float) canvasHeight));
    setSize (1080, 654);
    startTimer (100);
}

BrevantAudioProcessorEditor::~BrevantAudioProcessorEditor()
{
    // A solo held on a tab when the window closes would otherwise stay on and be saved with
    // the project; the tabs are all still alive for the strip's refresh here.
    for (auto& tab : bandTabs)
        tab->releaseHeldSolo();

    // No tick may reach the strip once the members start to be destroyed.
    stopTimer();
    // The look-and-feel is a member of this editor, and JUCE requires components to let go of one
    // before it is destroyed.
    setLookAndFeel (nullptr);
}

void BrevantAudioProcessorEditor::paint (juce::Graphics& g)
{
    backdrop.paint (g);

    // Follows the hidden label's font height, so whatever sizes the label also sizes the painted
    // title.
    const auto titleFont = oxaniumBoldFont (titleLabel.getFont().getHeight());
    g.setFont (titleFont);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (titleFont, titleWord, 0.0f, 0.0f);
    // Measured with whitespace included, so the blank at the end of titleWord becomes the space
    // before the suffix.
    const int wordWidth = juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getWidth());

    const auto titleArea = titleLabel.getBounds().toFloat();
    g.setColour (titleText);
    g.drawText (titleWord, titleArea, juce::Justification::centredLeft, false);
    g.setColour (BrevantColours::accent);
    // The suffix starts where the measured word ends, with the same font and vertical centring, so
    // both parts share a baseline.
    g.drawText (titleSuffix, titleArea.withTrimmedLeft ((float) wordWidth), juce::Justification::centredLeft, false);

    if (headerLogo.isValid())
        g.drawImage (headerLogo, headerLogoBounds.toFloat(), juce::RectanglePlacement::stretchToFit);
}

void BrevantAudioProcessorEditor::timerCallback()
{
    if (processorRef.getNumActiveBands() != lastActiveBandCount)
        rebuildBandStrip();
    else
        updateBandStrip();
}

void BrevantAudioProcessorEditor::revealOutputValueEntry()
{
    // Shown to two decimals, so 3.456 reads "3.46". No notification is sent, as that would run
    // applyOutputValueEntry() and round the knob's value just by opening the field.
    outputValueLabel.setText (juce::String (outputKnob.getValue(), 2), juce::dontSendNotification);
    // A component has to be showing before it can take keyboard focus, so this comes before
    // showEditor().
    outputValueLabel.setVisible (true);
    // Raises the label above its siblings; false leaves the focus for the text field to take.
    outputValueLabel.toFront (false);
    outputValueLabel.showEditor();
}

void BrevantAudioProcessorEditor::applyOutputValueEntry()
{
    // Text that does not begin with a number reads as 0 dB.
    const double typed = outputValueLabel.getText().getDoubleValue();
    // Limits the entry to the knob's range, so 30 becomes 24 on a -24 to +24 dB knob. The knob
    // notifies synchronously, so its attachment has passed the value on before this returns.
    outputKnob.setValue (juce::jlimit (outputKnob.getMinimum(), outputKnob.getMaximum(), typed), juce::sendNotificationSync);
}

void BrevantAudioProcessorEditor::applyDisplayRange()
{
    // The box reports -1 when nothing is selected; the clamp turns that into 0, the 3 dB range,
    // and keeps the array access in bounds.
    const int index = juce::jlimit (0, (int) std::size (displayRangesDb) - 1, rangeBox.getSelectedItemIndex());
    spectrumAnalyzer.setDisplayRange (displayRangesDb[index]);
}
