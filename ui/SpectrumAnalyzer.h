#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevantAudioProcessor;

class SpectrumAnalyzer : public juce::Component
{
public:
    explicit SpectrumAnalyzer (BrevantAudioProcessor& processorToUse);

    void setDisplayRange (float rangeDb);
private:
    BrevantAudioProcessor& processor;
};
