#pragma once

#include "InheritedLookAndFeel.h"

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class BrevantAudioProcessor;

// Edits the band named by the processor's selectedBand. It polls the selection and binds
// every control to the shown band's parameters anew when it changes; with no band selected
// it offers only "Add band".
class BandEditor : public juce::Component, public juce::Timer
{
public:
    explicit BandEditor (BrevantAudioProcessor& processorToUse);
    ~BandEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

private:
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    struct Knob
    {
        juce::Slider* knob;
        juce::Label* caption;
        const char* text;
    };

    template <size_t numKnobs>
    using KnobRow = std::array<Knob, numKnobs>;

    void setBand (int band);
    void deleteAttachments();
    void createAttachments (int band);
    void showBandControls (bool shouldShow);

    template <size_t numKnobs>
    void addKnobRow (const KnobRow<numKnobs>& row);
    template <size_t numKnobs>
    static void layoutKnobRow (juce::Rectangle<int> area, const KnobRow<numKnobs>& row);

    BrevantAudioProcessor* processor;
    InheritedLookAndFeel inheritedLook;
    int currentBand = -2; // below any selection, so the first comparison always binds
    bool slopeShown = false;

    juce::Label headerLabel;
    juce::ComboBox typeBox, channelBox, slopeBox;
    juce::Slider freqKnob, gainKnob, qKnob;
    juce::Label freqLabel, gainLabel, qLabel;
    juce::ToggleButton dynamicToggle { "Dynamic" };
    juce::Slider thresholdKnob, ratioKnob, attackKnob, releaseKnob, kneeKnob, rangeKnob;
    juce::Label thresholdLabel, ratioLabel, attackLabel, releaseLabel, kneeLabel, rangeLabel;
    juce::ToggleButton soloToggle { "Solo" }, muteToggle { "Mute" };
    juce::TextButton removeButton { "Remove" }, addBandButton { "Add band" };

    // The two knob rows, left and right of the divider, and the band's other controls: the
    // one list that construction, showing a band, enabling the dynamics and layout all use.
    const KnobRow<3> mainKnobs { { { &freqKnob, &freqLabel, "Freq" }, { &gainKnob, &gainLabel, "Gain" }, { &qKnob, &qLabel, "Q" } } };
    const KnobRow<6> dynamicsKnobs { { { &thresholdKnob, &thresholdLabel, "Threshold" },
                                       { &ratioKnob, &ratioLabel, "Ratio" },
                                       { &attackKnob, &attackLabel, "Attack" },
                                       { &releaseKnob, &releaseLabel, "Release" },
                                       { &kneeKnob, &kneeLabel, "Knee" },
                                       { &rangeKnob, &rangeLabel, "Range" } } };
    const std::array<juce::Component*, 7> otherBandControls { &headerLabel, &typeBox, &channelBox, &dynamicToggle, &soloToggle, &muteToggle, &removeButton };

    std::unique_ptr<ComboBoxAttachment> typeAttachment, channelAttachment, slopeAttachment;
    std::unique_ptr<SliderAttachment> frequencyAttachment, gainAttachment, qAttachment;
    std::unique_ptr<ButtonAttachment> dynamicAttachment, soloAttachment, muteAttachment;
    std::unique_ptr<SliderAttachment> thresholdAttachment, ratioAttachment, attackAttachment, releaseAttachment,
        kneeAttachment, rangeAttachment;

    friend struct BandEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandEditor)
};
