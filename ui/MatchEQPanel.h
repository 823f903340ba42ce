#pragma once

#include "InheritedLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrevantAudioProcessor;
class MatchEQ;

// The row through which the user drives the Match EQ: learning passes, apply and undo, the
// three fit options, reference files and a one-line status. It learns of the engine's
// progress only by polling.
class MatchEQPanel : public juce::Component, public juce::Timer
{
public:
    explicit MatchEQPanel (BrevantAudioProcessor& processorToUse);
    ~MatchEQPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

private:
    MatchEQ& engine() const noexcept;

    void refreshButtons (int mode, bool hasReference, bool hasTarget);
    void refreshSliders (bool learning);
    void learn (int mode);
    void stopAndKeep();
    void applyMatch();
    void undoMatch();
    void pushSettings();
    void notifyHostOfStateChange();

    struct ReferenceChooserSetup
    {
        juce::String title;
        juce::File initialFile;
        juce::String pattern;
        int flags;
    };

    static ReferenceChooserSetup referenceChooserSetup (bool forSaving);
    void launchReferenceChooser (bool forSaving);
    // The chooser's completion, apart from the dialog, so it can be driven with any file.
    static void completeReferenceChoice (juce::Component::SafePointer<MatchEQPanel> panel, const juce::File& chosen, bool forSaving);
    void referenceChosen (const juce::File& chosen, bool forSaving);

    BrevantAudioProcessor& processor;
    InheritedLookAndFeel inheritedLook;

    juce::TextButton learnReferenceButton { "Learn Reference" };
    juce::TextButton learnTargetButton { "Learn Target" };
    juce::TextButton stopButton { "Stop & Keep" };
    juce::TextButton applyButton { "Apply Match" };
    juce::TextButton undoButton { "Undo Match" };
    juce::TextButton saveButton { "Save Ref..." };
    juce::TextButton loadButton { "Load Ref..." };

    juce::Slider amountSlider, smoothingSlider, limitSlider;
    juce::Label amountLabel, smoothingLabel, limitLabel, statusLabel;

    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::String statusText;
    juce::String lastEngineMessage;
    bool wasLearning = false;

    friend struct MatchPanelTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchEQPanel)
};
