/*
 * Drives the Match EQ from one row of buttons, sliders and a status line, and shows the engine's
 * state by polling it every 100 ms. Clicks and slider moves go straight to the engine or
 * processor, and nearly every action then calls timerCallback itself so the row is redrawn at once
 * instead of at the next tick. The engine owns the settings and learned spectra; the panel holds
 * just its own status text, the last engine message it saw, whether a pass was running and the
 * open file chooser. File dialogs run asynchronously and return through a guarded pointer, since
 * the panel may be gone by then.
 */
#include "MatchEQPanel.h"

#include "../engine/BrevantAudioProcessor.h"
#include "BrevantLookAndFeel.h"

namespace
{
const juce::Colour dimText { 0xff9a9a9e };
constexpr float disabledAlpha = 0.35f;
constexpr int fileChooserSaveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int fileChooserLoadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// On Linux the "native" chooser means starting zenity or kdialog as outside programs; the
// framework's own browser keeps the dialog inside the process there.
#if JUCE_LINUX
constexpr bool useNativeFileDialog = false;
#else
constexpr bool useNativeFileDialog = true;
#endif

// Both choosers start here. An account need not have a documents folder, and a file offered
// in a folder that does not exist cannot be saved.
juce::File referenceFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// The fixed set-up of one fit slider. The range also bounds what the user can send to the engine,
// because pushSettings passes slider values on unaltered.
struct OptionSlider
{
    double minimum, maximum, step;
    const char* suffix;
    const char* tooltip;
};

const OptionSlider amountOption { 0.0, 100.0, 1.0, " %", "Correction strength. Press Apply Match after changing this value." };
const OptionSlider smoothingOption { 0.15, 2.0, 0.05, " oct", "Spectral smoothing width in octaves. Higher values make broader corrections. Press Apply Match." };
const OptionSlider limitOption { 1.0, 18.0, 0.5, " dB", "Maximum boost/cut of the fitted EQ curve. Press Apply Match." };

// The button row's slot widths as fractions of the content width, in row order.
constexpr float slotFractions[] = { 0.17f, 0.15f, 0.13f, 0.15f, 0.14f, 0.13f, 0.13f };

// Rounds to the nearest pixel, so neighbouring parts may differ by one from their exact share:
// 0.15 of 1001 is 150.15 and gives 150.
int scaled (float fraction, int length) { return juce::roundToInt (fraction * (float) length); }
} // namespace

MatchEQPanel::MatchEQPanel (BrevantAudioProcessor& processorToUse) :
    processor (processorToUse)
{
    for (auto* button : { &learnReferenceButton, &learnTargetButton, &stopButton, &applyButton, &undoButton, &saveButton, &loadButton })
        addAndMakeVisible (button);

    learnReferenceButton.setTooltip ("Play a representative passage. Learns the input before EQ; stops after 12 seconds of audio.");
    learnTargetButton.setTooltip ("Learn the destination track's input before EQ. The reference is preserved.");
    stopButton.setTooltip ("Keep the analysed audio (minimum 1 second). Silence is ignored.");
    applyButton.setTooltip ("Replace current EQ bands with 16 editable stereo bells. Bands with intermittent content (requires 3s+ "
                            "target capture) gain automatic dynamic mode; Range caps reduction depth, 0 = unlimited. Undo Match "
                            "restores the previous bands.");
    undoButton.setTooltip ("Restore the EQ bands from before the most recent Apply Match.");
    saveButton.setTooltip ("Save the learned reference for use in another plugin instance or project.");

    learnReferenceButton.onClick = [this]
    { learn (MatchEQ::LearnMode::reference); };
    learnTargetButton.onClick = [this]
    { learn (MatchEQ::LearnMode::target); };
    stopButton.onClick = [this]
    { stopAndKeep(); };
    applyButton.onClick = [this]
    { applyMatch(); };
    undoButton.onClick = [this]
    { undoMatch(); };
    saveButton.onClick = [this]
    { launchReferenceChooser (true); };
    loadButton.onClick = [this]
    { launchReferenceChooser (false); };

    const std::pair<juce::Slider*, const OptionSlider*> sliders[] = { { &amountSlider, &amountOption },
                                                                      { &smoothingSlider, &smoothingOption },
                                                                      { &limitSlider, &limitOption } };

    for (auto [slider, option] : sliders)
        slider->setRange (option->minimum, option->maximum, option->step);

    for (auto [slider, option] : sliders)
        slider->setTextValueSuffix (option->suffix);

    for (auto [slider, option] : sliders)
        slider->setTooltip (option->tooltip);

    // The handler is attached only now, so building the panel never writes the engine's options.
    for (auto [slider, option] : sliders)
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
        // Reached through the user's changes; refreshSliders sets values without notification, so
        // a poll does not come back here as an edit.
        slider->onValueChange = [this]
        { pushSettings(); };
        addAndMakeVisible (slider);
    }

    amountLabel.setText ("Amount", juce::dontSendNotification);
    smoothingLabel.setText ("Smoothing", juce::dontSendNotification);
    limitLabel.setText ("Max +/-", juce::dontSendNotification);

    for (auto* label : { &amountLabel, &smoothingLabel, &limitLabel, &statusLabel })
    {
        label->setFont (barlowCondensedLightFont (12.0f));
        label->setColour (juce::Label::textColourId, dimText);
        addAndMakeVisible (label);
    }

    // Fills the labels and button states before the first tick. wasLearning is still false here,
    // so this call cannot report a state change, but a pass already running is noted and its end
    // will be reported.
    timerCallback();
    startTimer (100);
}

MatchEQPanel::~MatchEQPanel() = default;

void MatchEQPanel::parentHierarchyChanged() { inheritedLook.follow (*this); }

// Refers to the processor's own engine, so the processor must outlive the panel.
MatchEQ& MatchEQPanel::engine() const noexcept { return processor.matchEQ; }

// Besides the timer, the action handlers call this directly, so it must give the right result at
// any moment and not rely on 100 ms having passed.
void MatchEQPanel::timerCallback()
{
    const auto status = engine().getStatus();
    const auto learning = status.mode != MatchEQ::LearnMode::idle;

    // Every pass end reaches the host, whether the engine ended it at 12 s or Stop & Keep did.
    if (wasLearning && ! learning)
        notifyHostOfStateChange();

    // Stored after the comparison above, which needs the value of the previous poll to see the
    // change from learning to idle.
    wasLearning = learning;

    // The panel's own text, such as an error, hides the engine's message until that message
    // changes; then the engine has newer news and the panel's text is dropped.
    if (status.message != lastEngineMessage)
        statusText.clear();

    lastEngineMessage = status.message;

    refreshButtons (status.mode, status.hasReference, status.hasTarget);
    refreshSliders (learning);

    const auto text = statusText.isNotEmpty() ? statusText : status.message;
    juce::String line;

    // With 4.5 seconds gathered, the text is followed by "4.5 / 12 s" and the hint on how to end
    // the pass.
    if (learning)
        line << text << "  " << juce::String (status.seconds, 1) << " / 12 s - play audio, then Stop & Keep.";
    else
        line << (status.hasReference ? "Ref: ready  |  " : "Ref: empty  |  ") << (status.hasTarget ? "Target: ready  |  " : "Target: empty  |  ") << text;

    if (status.targetLacksTemporal)
        line << " | Relearn Target for at least 3 s for automatic dynamics.";

    statusLabel.setText (line, juce::dontSendNotification);
    // The tooltip repeats the line because it can be longer than the label has room for.
    statusLabel.setTooltip (line);
}

void MatchEQPanel::refreshButtons (int mode, bool hasReference, bool hasTarget)
{
    const auto learning = mode != MatchEQ::LearnMode::idle;
    // The chooser exists from launch until referenceChosen releases it. Both file buttons are
    // disabled meanwhile, since a second launch would replace the chooser that is still open.
    const auto chooserOpen = fileChooser != nullptr;

    learnReferenceButton.setEnabled (! learning);
    learnTargetButton.setEnabled (! learning);
    stopButton.setEnabled (learning);
    // A fit needs both spectra, and neither may be changing, so a running pass also rules it out.
    applyButton.setEnabled (! learning && hasReference && hasTarget);
    undoButton.setEnabled (! learning && processor.canUndoMatch());
    saveButton.setEnabled (! learning && hasReference && ! chooserOpen);
    loadButton.setEnabled (! learning && ! chooserOpen);

    // The framework's setters repaint only on a change, so an idle panel repaints nothing.
    for (auto* button : { &learnReferenceButton, &learnTargetButton, &stopButton, &applyButton, &undoButton, &saveButton, &loadButton })
        button->setAlpha (button->isEnabled() ? 1.0f : disabledAlpha);

    // Lights the button of the running pass. Without notification this is not taken for a click,
    // which would start learning again.
    learnReferenceButton.setToggleState (mode == MatchEQ::LearnMode::reference, juce::dontSendNotification);
    learnTargetButton.setToggleState (mode == MatchEQ::LearnMode::target, juce::dontSendNotification);
    learnReferenceButton.setButtonText (hasReference ? "Relearn Reference" : "Learn Reference");
    learnTargetButton.setButtonText (hasTarget ? "Relearn Target" : "Learn Target");
}

// Copies the engine's settings to the sliders on each poll, so settings changed elsewhere show up
// here too. Sliders snap to their step: an amount of 33.4 shows as 33, but the rounded value is
// not written back.
void MatchEQPanel::refreshSliders (bool learning)
{
    const auto settings = engine().getSettings();
    const std::pair<juce::Slider*, float> sliders[] = { { &amountSlider, settings.amount },
                                                        { &smoothingSlider, settings.smoothing },
                                                        { &limitSlider, settings.limit } };

    for (auto [slider, value] : sliders)
    {
        slider->setEnabled (! learning);

        // A slider being dragged keeps the user's value until it is let go.
        if (! slider->isMouseButtonDown())
            slider->setValue (value, juce::dontSendNotification);
    }
}

void MatchEQPanel::learn (int mode)
{
    // Clears any earlier result so that the engine's message about the pass can show.
    statusText.clear();
    engine().startLearning (mode);
    // Polls at once so that wasLearning is set as soon as the engine reports the pass; its end is
    // recognised by that flag.
    timerCallback();
}

void MatchEQPanel::stopAndKeep()
{
    statusText.clear();
    engine().stopLearning();
    notifyHostOfStateChange();
    timerCallback();
}

void MatchEQPanel::applyMatch()
{
    const auto result = processor.applyMatch();

    if (result.failed())
    {
        statusText = result.getErrorMessage();
    }
    else
    {
        // Read after the match has replaced the bands, so the count below describes the new ones.
        const auto active = processor.getActiveBandIndices();
        const auto dynamicBands = std::count_if (active.begin(), active.end(), [this] (int band)
                                                 { return processor.getBandParams (band).dynamicEnabled; });

        statusText = "Match applied";

        // Three dynamic bands give "Match applied (3 dynamic). Bands are editable."; with none the
        // bracket is left out.
        if (dynamicBands > 0)
            statusText << " (" << juce::String ((int) dynamicBands) << " dynamic)";

        statusText << ". Bands are editable.";

        // Replaces the whole text, band count included, because under bypass the user would hear
        // no difference.
        if (isSwitchOn (processor.apvts.getRawParameterValue (ParamIds::bypass)->load()))
            statusText = "Match applied. Turn off Bypass to hear the correction.";
    }

    timerCallback();
}

void MatchEQPanel::undoMatch()
{
    // When nothing was restored, the status text stays as it was.
    if (processor.undoMatch())
        statusText = "Previous EQ bands restored.";

    timerCallback();
}

void MatchEQPanel::pushSettings()
{
    // Sends all three values together, in the order amount, smoothing, limit, whichever slider
    // moved. The existing bands are not refitted here; that waits for Apply Match.
    engine().setSettings ({ (float) amountSlider.getValue(), (float) smoothingSlider.getValue(), (float) limitSlider.getValue() });
    statusText = "Options changed. Press Apply Match to update the EQ bands.";
    notifyHostOfStateChange();
}

// Tells the host that state outside the parameters has changed, so it can mark its project as
// modified. Parameter changes reach the host by their own route.
void MatchEQPanel::notifyHostOfStateChange()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
}

// Only describes the dialog and opens nothing. Saving starts from a suggested file name, loading
// from the folder alone.
MatchEQPanel::ReferenceChooserSetup MatchEQPanel::referenceChooserSetup (bool forSaving)
{
    const auto folder = referenceFolder();

    if (forSaving)
        return { "Save Match EQ reference", folder.getChildFile ("Reference.bveqref"), "*.bveqref", fileChooserSaveFlags };

    return { "Load Match EQ reference", folder, "*.bveqref", fileChooserLoadFlags };
}

void MatchEQPanel::launchReferenceChooser (bool forSaving)
{
    const auto setup = referenceChooserSetup (forSaving);

    // Kept as a member because the dialog runs on after this function returns, and destroying the
    // chooser would end it.
    fileChooser = std::make_unique<juce::FileChooser> (setup.title, setup.initialFile, setup.pattern, useNativeFileDialog);
    fileChooser->launchAsync (setup.flags,
                              [panel = juce::Component::SafePointer<MatchEQPanel> (this), forSaving] (const juce::FileChooser& chooser)
                              { completeReferenceChoice (panel, chooser.getResult(), forSaving); });
}

void MatchEQPanel::completeReferenceChoice (juce::Component::SafePointer<MatchEQPanel> panel, const juce::File& chosen, bool forSaving)
{
    // The pointer is null once the panel has been deleted, for example when the editor was closed
    // with the dialog open; the choice is then dropped.
    if (auto* target = panel.getComponent())
        target->referenceChosen (chosen, forSaving);
}

void MatchEQPanel::referenceChosen (const juce::File& chosen, bool forSaving)
{
    // A cancelled dialog yields an empty file. The status text then stays, but the chooser is
    // still released below.
    if (chosen != juce::File {})
    {
        const auto result = forSaving ? engine().saveReference (chosen) : engine().loadReference (chosen);

        // Taken now, so the next refresh keeps the text below although a load changed the
        // engine's own message.
        lastEngineMessage = engine().getStatus().message;

        if (result.failed())
            statusText = result.getErrorMessage();
        else
            statusText = forSaving ? "Reference saved." : "Reference loaded. Learn the destination track.";

        // Loading changes the state the plug-in holds, while saving only writes a file and a
        // failed load has nothing to announce.
        if (result.wasOk() && ! forSaving)
            notifyHostOfStateChange();
    }

    // Must come before the refresh, which would otherwise still find a chooser and leave both file
    // buttons disabled. This runs inside the chooser's own callback, so nothing after it may use
    // the chooser.
    fileChooser.reset();
    timerCallback();
}

void MatchEQPanel::resized()
{
    // Leaves 6 pixels at each side and 3 above and below, never going negative. Row heights are
    // fractions of the full height: at 100 pixels the buttons get 32, a gap 3, the options 30 and
    // the status the remaining 29.
    const auto width = std::max (0, getWidth() - 12);
    const auto height = std::max (0, getHeight() - 6);
    juce::Rectangle<int> area { 6, 3, width, height };

    auto buttonRow = area.removeFromTop (std::min (height, scaled (0.32f, getHeight())));
    juce::TextButton* buttons[] = { &learnReferenceButton, &learnTargetButton, &stopButton, &applyButton, &undoButton, &saveButton, &loadButton };

    // The button order must match slotFractions, which has one entry per button and adds up to 1.
    // At a content width of 1000 the first slot is 170 wide and its button 166, with 2 pixels free
    // at each side.
    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        const auto slot = buttonRow.removeFromLeft (scaled (slotFractions[i], width));
        buttons[i]->setBounds (slot.getX() + 2, slot.getY(), std::max (0, slot.getWidth() - 4), slot.getHeight());
    }

    area.removeFromTop (3);
    auto optionRow = area.removeFromTop (scaled (0.30f, getHeight()));

    const auto third = width / 3;
    // Labels take at most 70 pixels and at most a third of their pair, so sliders keep most of a
    // narrow row.
    const auto labelCap = std::min (70, third / 3);
    const std::pair<juce::Label*, juce::Slider*> pairs[] = { { &amountLabel, &amountSlider },
                                                             { &smoothingLabel, &smoothingSlider },
                                                             { &limitLabel, &limitSlider } };

    for (size_t i = 0; i < std::size (pairs); ++i)
    {
        // The last pair takes what is left, including the division's remainder: a width of 1000
        // splits into 333, 333 and 334.
        const auto pair = i + 1 < std::size (pairs) ? optionRow.removeFromLeft (third) : optionRow;
        const auto labelWidth = std::min (labelCap, pair.getWidth());
        pairs[i].first->setBounds (pair.withWidth (labelWidth));
        pairs[i].second->setBounds (pair.getX() + labelWidth + 4, pair.getY(), std::max (0, pair.getWidth() - labelWidth - 8), pair.getHeight());
    }

    statusLabel.setBounds (area);
}

void MatchEQPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (BrevantColours::panel);
    g.fillRoundedRectangle (bounds, 5.0f);

    // Inset by half a pixel so the one-pixel stroke lies fully inside the panel rather than being
    // cut in half at its edge. The limits keep a panel of zero size from giving a negative
    // rectangle.
    const juce::Rectangle<float> outline { 0.5f, 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f), std::max (bounds.getHeight() - 1.0f, 0.0f) };
    g.setColour (BrevantColours::accent.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (outline, 5.0f, 1.0f);
}
