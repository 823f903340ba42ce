#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevantAudioProcessor;

class BandEditor : public juce::Component
{
public:
    explicit BandEditor (BrevantAudioProcessor& processorToUse);

private:
    BrevantAudioProcessor& processor;
};
