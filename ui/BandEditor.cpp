/*
 * Shows one band's controls and keeps them tied to that band through a 50 ms timer on the message
 * thread. A tick compares the processor's selection with currentBand; on a change setBand drops
 * the parameter attachments, shows or hides the controls, binds them to the new band and lays them
 * out again. The same tick then greys the dynamics knobs and decides whether the slope box is
 * shown. The layout and the painting both depend on currentBand, and the layout on slopeShown too,
 * so these are set before resized() runs.
 */
#include "BandEditor.h"

#include "../engine/BrevantAudioProcessor.h"
#include "BrevantLookAndFeel.h"

namespace
{
// The alpha 0x8c is about 55%, so what the parent paints shows through the panel and the component
// must not be declared opaque.
const juce::Colour panelFill { 0x8c05070a };
const juce::Colour panelOutline { 0xff262b32 };
const juce::Colour dividerCentre { 0x29bcc6d6 };
const juce::Colour headerText { 0xffececec };
const juce::Colour captionText { 0xff9a9a9e };

constexpr int margin = 14;
constexpr int topMargin = 10;
// Share of the content width that lies left of the split: a content width of 800 gives 348.8,
// rounded to 349.
constexpr double splitFraction = 0.436;
constexpr int halfGutter = 6;

// The left block of the control row and the knob area ends here; the right block starts a
// 12-pixel gutter later.
int splitFor (int contentWidth) { return juce::roundToInt (contentWidth * splitFraction); }

// Highpass and lowpass, the two types that have a slope.
bool typeHasSlope (int typeIndex) { return typeIndex == 3 || typeIndex == 4; }

// Takes 2 pixels off each side, so two boxes in adjoining slices stand 4 pixels apart. A slice
// narrower than 4 pixels gives width 0, not a negative one.
juce::Rectangle<int> insetSides (juce::Rectangle<int> slice)
{
    return { slice.getX() + 2, slice.getY(), std::max (slice.getWidth() - 4, 0), slice.getHeight() };
}
} // namespace

BandEditor::BandEditor (BrevantAudioProcessor& processorToUse) :
    processor (&processorToUse)
{
    headerLabel.setJustificationType (juce::Justification::centredLeft);
    headerLabel.setFont (barlowCondensedMediumFont (13.0f));
    headerLabel.setColour (juce::Label::textColourId, headerText);
    addAndMakeVisible (headerLabel);

    // Item ids start at 1 because a ComboBox reserves id 0 for "nothing selected". The lists have
    // to be filled before an attachment is made, since the attachment selects an item by its index
    // as soon as it is created.
    typeBox.addItemList (getFilterTypeChoices(), 1);
    channelBox.addItemList (getChannelModeChoices(), 1);
    slopeBox.addItemList (getFilterSlopeChoices(), 1);

    for (auto* box : { &typeBox, &channelBox, &slopeBox })
        addAndMakeVisible (box);

    addKnobRow (mainKnobs);
    addAndMakeVisible (dynamicToggle);

    rangeKnob.setTooltip ("Maximum dynamic gain reduction in dB. 0 = unlimited. Turn Dynamic off to disable dynamic correction.");
    addKnobRow (dynamicsKnobs);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &soloToggle, &muteToggle, &removeButton, &addBandButton })
        addAndMakeVisible (c);

    // Neither button callback touches the controls: the next tick follows whatever selection the
    // processor then reports.
    removeButton.onClick = [this]
    {
        if (currentBand >= 0)
            processor->removeBand (currentBand);
    };
    addBandButton.onClick = [this]
    { processor->addBand (0.0f); };

    // Run one tick by hand so that the controls are bound and laid out at once, not 50 ms later.
    // It has to come after the lists are filled and the children added.
    timerCallback();
    startTimer (50);
}

// Members are destroyed in reverse order of declaration, so the attachments, declared after the
// controls, let go of them while they still exist.
BandEditor::~BandEditor() { stopTimer(); }

void BandEditor::parentHierarchyChanged() { inheritedLook.follow (*this); }

// Every knob of a row is set up and added, then every caption.
template <size_t numKnobs>
void BandEditor::addKnobRow (const KnobRow<numKnobs>& row)
{
    for (const auto& [knob, caption, text] : row)
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The text box is not read-only, so a value can also be typed.
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
        caption->setText (text, juce::dontSendNotification);
        caption->setJustificationType (juce::Justification::centred);
        caption->setFont (barlowCondensedLightFont (11.0f));
        caption->setColour (juce::Label::textColourId, captionText);
    }

    for (const auto& entry : row)
        addAndMakeVisible (entry.knob);

    for (const auto& entry : row)
        addAndMakeVisible (entry.caption);
}

void BandEditor::timerCallback()
{
    // Read once, so the comparison and the binding below see the same band even if the selection
    // changes in between.
    const auto selected = processor->selectedBand.load();

    if (selected != currentBand)
        setBand (selected);

    // The toggle keeps its last state after its attachment is gone, so its state counts only while
    // a band is shown.
    const auto dynamicsOn = currentBand >= 0 && dynamicToggle.getToggleState();

    for (const auto& entry : dynamicsKnobs)
        entry.knob->setEnabled (dynamicsOn);

    for (const auto& entry : dynamicsKnobs)
        entry.caption->setEnabled (dynamicsOn);

    // Only the tick looks at the type, so a type chosen in the box shows the slope box at
    // the next tick rather than through a listener.
    const auto shown = currentBand >= 0 && typeHasSlope (typeBox.getSelectedItemIndex());

    // Lay out only when the answer changes, not 20 times a second. setBand has cleared slopeShown,
    // so a newly selected highpass or lowpass band gets its slope box within the same tick.
    if (shown != slopeShown)
    {
        slopeShown = shown;
        slopeBox.setVisible (shown);
        resized();
    }
}

void BandEditor::setBand (int band)
{
    currentBand = band;
    // The old attachments must go before new ones are made. A new attachment sets its control to
    // the new band's value and notifies listeners; an old one still listening would write that
    // value into the previous band.
    deleteAttachments();

    showBandControls (band >= 0);
    addBandButton.setVisible (band < 0);
    // The slope box is not among the controls that showBandControls handles, because it depends on
    // the type as well as on the selection. It starts hidden here and the tick brings it back if
    // needed.
    slopeShown = false;
    slopeBox.setVisible (false);

    if (band < 0)
    {
        headerLabel.setText ({}, juce::dontSendNotification);
    }
    else
    {
        headerLabel.setText ("Band " + juce::String (band + 1), juce::dontSendNotification);
        createAttachments (band);
    }

    // The component's size has not changed, so JUCE would not call this by itself, yet the layout
    // differs with and without a band.
    resized();
    // The divider lies in a gutter that no control covers, so showing or hiding the controls
    // alone would neither draw it nor clear it.
    repaint();
}

void BandEditor::deleteAttachments()
{
    // Member order, so no control stays bound to the band shown before.
    typeAttachment.reset();
    channelAttachment.reset();
    slopeAttachment.reset();
    frequencyAttachment.reset();
    gainAttachment.reset();
    qAttachment.reset();
    dynamicAttachment.reset();
    soloAttachment.reset();
    muteAttachment.reset();
    thresholdAttachment.reset();
    ratioAttachment.reset();
    attackAttachment.reset();
    releaseAttachment.reset();
    kneeAttachment.reset();
    rangeAttachment.reset();
}

// Each attachment copies its parameter's current value into the control on creation, so the type
// box and the Dynamic toggle are already right when the rest of the tick reads them.
void BandEditor::createAttachments (int band)
{
    auto& state = processor->apvts;

    typeAttachment = std::make_unique<ComboBoxAttachment> (state, filterTypeParamId (band), typeBox);
    slopeAttachment = std::make_unique<ComboBoxAttachment> (state, filterSlopeParamId (band), slopeBox);
    channelAttachment = std::make_unique<ComboBoxAttachment> (state, channelModeParamId (band), channelBox);
    frequencyAttachment = std::make_unique<SliderAttachment> (state, frequencyParamId (band), freqKnob);
    gainAttachment = std::make_unique<SliderAttachment> (state, gainParamId (band), gainKnob);
    qAttachment = std::make_unique<SliderAttachment> (state, qParamId (band), qKnob);
    dynamicAttachment = std::make_unique<ButtonAttachment> (state, dynamicEnabledParamId (band), dynamicToggle);
    soloAttachment = std::make_unique<ButtonAttachment> (state, soloParamId (band), soloToggle);
    muteAttachment = std::make_unique<ButtonAttachment> (state, muteParamId (band), muteToggle);
    thresholdAttachment = std::make_unique<SliderAttachment> (state, thresholdParamId (band), thresholdKnob);
    ratioAttachment = std::make_unique<SliderAttachment> (state, ratioParamId (band), ratioKnob);
    attackAttachment = std::make_unique<SliderAttachment> (state, attackParamId (band), attackKnob);
    releaseAttachment = std::make_unique<SliderAttachment> (state, releaseParamId (band), releaseKnob);
    kneeAttachment = std::make_unique<SliderAttachment> (state, kneeParamId (band), kneeKnob);
    rangeAttachment = std::make_unique<SliderAttachment> (state, rangeParamId (band), rangeKnob);
}

void BandEditor::showBandControls (bool shouldShow)
{
    for (auto* c : otherBandControls)
        c->setVisible (shouldShow);

    const auto show = [shouldShow] (const Knob& entry)
    {
        entry.knob->setVisible (shouldShow);
        entry.caption->setVisible (shouldShow);
    };

    std::for_each (mainKnobs.begin(), mainKnobs.end(), show);
    std::for_each (dynamicsKnobs.begin(), dynamicsKnobs.end(), show);
}

void BandEditor::resized()
{
    const auto contentWidth = std::max (getWidth() - 2 * margin, 0);
    const auto contentHeight = std::max (getHeight() - 2 * topMargin, 0);

    if (currentBand < 0)
    {
        // Without a band only this button is placed, centred in the content: a panel 428 pixels
        // wide has 400 of content, so it starts at 14 + 140 = 154.
        addBandButton.setBounds (margin + (contentWidth - 120) / 2, topMargin + (contentHeight - 26) / 2, 120, 26);
        return;
    }

    juce::Rectangle<int> content { margin, topMargin, contentWidth, contentHeight };

    // The removeFrom calls take no more than is left, so a panel that is too low ends in empty
    // rectangles, not negative ones.
    auto header = content.removeFromTop (18);
    headerLabel.setBounds (header.removeFromLeft (100));
    removeButton.setBounds (header.removeFromRight (60));

    content.removeFromTop (4);
    auto controlRow = content.removeFromTop (24);
    content.removeFromTop (10);
    const auto knobArea = content;

    // A panel 828 pixels wide has 800 of content and a split of 349. The left block is 343 wide
    // and ends at 357; the right one starts at 369 and is 445 wide.
    const auto split = splitFor (contentWidth);
    const auto leftWidth = std::max (split - halfGutter, 0);
    const auto rightX = margin + split + halfGutter;
    const auto rightWidth = std::max (contentWidth - split - halfGutter, 0);

    juce::Rectangle<int> leftRow { margin, controlRow.getY(), leftWidth, controlRow.getHeight() };

    if (slopeShown)
    {
        // Three near-equal parts, with the rounding remainder left to the channel box: a width of
        // 343 gives 114, 114 and 115. Without the slope box it is 171 and 172.
        typeBox.setBounds (insetSides (leftRow.removeFromLeft (leftWidth / 3)));
        slopeBox.setBounds (insetSides (leftRow.removeFromLeft ((leftWidth - leftWidth / 3) / 2)));
    }
    else
    {
        typeBox.setBounds (insetSides (leftRow.removeFromLeft (leftWidth / 2)));
    }

    channelBox.setBounds (insetSides (leftRow));

    juce::Rectangle<int> rightRow { rightX, controlRow.getY(), rightWidth, controlRow.getHeight() };
    dynamicToggle.setBounds (rightRow.removeFromLeft (rightWidth / 3));
    soloToggle.setBounds (rightRow.removeFromLeft (rightWidth / 3));
    muteToggle.setBounds (rightRow);

    layoutKnobRow (knobArea.withX (margin).withWidth (leftWidth), mainKnobs);
    layoutKnobRow (knobArea.withX (rightX).withWidth (rightWidth), dynamicsKnobs);
}

template <size_t numKnobs>
void BandEditor::layoutKnobRow (juce::Rectangle<int> area, const KnobRow<numKnobs>& row)
{
    static_assert (numKnobs > 0);

    // Whole-pixel cells; the remainder stays empty at the right end. Six knobs in 445 pixels get
    // 74 each and leave 1.
    const auto cellWidth = area.getWidth() / (int) numKnobs;
    // An area lower than 14 pixels goes wholly to the caption, which leaves the knob height 0
    // rather than negative.
    const auto captionHeight = std::min (14, area.getHeight());
    auto x = area.getX();

    for (const auto& entry : row)
    {
        entry.caption->setBounds (x, area.getY(), cellWidth, captionHeight);
        entry.knob->setBounds (x, area.getY() + captionHeight, cellWidth, area.getHeight() - captionHeight);
        x += cellWidth;
    }
}

void BandEditor::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (panelFill);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 8.0f);
    g.setColour (panelOutline);
    // The half-pixel inset centres the 1-pixel stroke on the outermost pixels, so it is neither
    // clipped nor blurred along the straight edges.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f), 8.0f, 1.0f);

    if (currentBand < 0)
        return;

    // This has to use the same split as resized(), or the line would run through the controls.
    // With a width of 828 it is drawn at 363 + 2 = 365, inside the gutter from 357 to 369.
    const auto dividerX = (float) (margin + splitFor (std::max (getWidth() - 2 * margin, 0)));
    // Both end points share one x, so the colour changes only vertically: clear at the top and
    // bottom, strongest halfway down.
    juce::ColourGradient gradient { juce::Colours::transparentBlack, dividerX, 0.0f, juce::Colours::transparentBlack, dividerX, height, false };
    gradient.addColour (0.5, dividerCentre);
    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> (dividerX + 2.0f, 8.0f, 1.0f, std::max (height - 16.0f, 0.0f)));
}
