#pragma once

#include "BandEditor.h"
#include "BrevantLookAndFeel.h"
#include "EditorBackdrop.h"
#include "MatchEQPanel.h"
#include "RevealableKnob.h"
#include "SpectrumAnalyzer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

class BrevantAudioProcessor;
class BandStripButton;
struct BrevantEditorTestAccess;

// The plug-in's window content. Everything is laid out on a 1180 x 715 design canvas scaled to
// the current size; one 100 ms timer keeps the band strip in step with the processor.
class BrevantAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int canvasWidth = 1180;
    static constexpr int canvasHeight = 715;

    explicit BrevantAudioProcessorEditor (BrevantAudioProcessor& processorToEdit);
    ~BrevantAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The band strip's refresh rule: a changed number of active bands rebuilds the tabs,
    // otherwise their state is refreshed.
    void timerCallback() override;

private:
    friend struct BrevantEditorTestAccess;

    // Recreates every band tab for the active bands and places "+" after them.
    void rebuildBandStrip();
    // Shows the selected band and each band's solo state on the existing tabs.
    void updateBandStrip();

    void revealOutputValueEntry();
    void applyOutputValueEntry();
    void applyDisplayRange();

    BrevantAudioProcessor& processorRef;
    BrevantLookAndFeel lookAndFeel;
    EditorBackdrop backdrop;
    juce::Label makerLabel;
    juce::Label titleLabel;
    juce::Image headerLogo;
    juce::Rectangle<int> headerLogoBounds;
    juce::ToggleButton bypassButton { "Bypass" };
    juce::ComboBox oversamplingBox;
    juce::ComboBox rangeBox;
    juce::Label rangeLabel;
    juce::Label oversamplingLabel;
    RevealableKnob outputKnob;
    juce::Label outputLabel;
    juce::Label outputValueLabel;
    juce::TooltipWindow tooltipWindow { this, 500 };
    SpectrumAnalyzer spectrumAnalyzer;
    MatchEQPanel matchPanel;
    juce::Viewport bandStripViewport;
    juce::Component bandStripContent;
    std::vector<std::unique_ptr<BandStripButton>> bandTabs;
    std::vector<int> bandTabIndices;
    juce::TextButton addBandButton { "+" };
    int lastActiveBandCount = -1;
    BandEditor bandEditor;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> oversamplingAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessorEditor)
};
