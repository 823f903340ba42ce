/*
 * Hands tests the editor's own parts through static functions that take the editor and keep
 * nothing themselves. The children come back as references, so what a test changes through them
 * changes the live editor, and a reference is valid only as long as that editor lives.
 */
#pragma once

#include "ui/BrevantAudioProcessorEditor.h"

// Reaches the editor's children, the band strip's state and its rebuild and refresh steps,
// which the editor keeps to itself.
struct BrevantEditorTestAccess
{
    using Editor = BrevantAudioProcessorEditor;

    static juce::Label& makerLabel (Editor& e) { return e.makerLabel; }
    static juce::Label& titleLabel (Editor& e) { return e.titleLabel; }
    // Returned by value: the copy does not follow a later change of layout, so fetch it again
    // after a resize.
    static juce::Rectangle<int> headerLogoBounds (const Editor& e) { return e.headerLogoBounds; }
    static juce::ToggleButton& bypassButton (Editor& e) { return e.bypassButton; }
    static juce::ComboBox& oversamplingBox (Editor& e) { return e.oversamplingBox; }
    static juce::ComboBox& rangeBox (Editor& e) { return e.rangeBox; }
    static juce::Label& rangeLabel (Editor& e) { return e.rangeLabel; }
    static juce::Label& oversamplingLabel (Editor& e) { return e.oversamplingLabel; }
    static RevealableKnob& outputKnob (Editor& e) { return e.outputKnob; }
    static juce::Label& outputLabel (Editor& e) { return e.outputLabel; }
    static juce::Label& outputValueLabel (Editor& e) { return e.outputValueLabel; }
    static SpectrumAnalyzer& spectrumAnalyzer (Editor& e) { return e.spectrumAnalyzer; }
    static MatchEQPanel& matchPanel (Editor& e) { return e.matchPanel; }
    static juce::Viewport& bandStripViewport (Editor& e) { return e.bandStripViewport; }
    static juce::Component& bandStripContent (Editor& e) { return e.bandStripContent; }
    static juce::TextButton& addBandButton (Editor& e) { return e.addBandButton; }
    // A writable reference, so a test can set the remembered count as well as read it.
    static int& lastActiveBandCount (Editor& e) { return e.lastActiveBandCount; }
    static BandEditor& bandEditor (Editor& e) { return e.bandEditor; }

    // Runs the step at once, without waiting for a timer.
    static void rebuildBandStrip (Editor& e) { e.rebuildBandStrip(); }
    static void updateBandStrip (Editor& e) { e.updateBandStrip(); }
};
