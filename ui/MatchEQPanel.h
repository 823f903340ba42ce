#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevantAudioProcessor;

class MatchEQPanel : public juce::Component
{
public:
    explicit MatchEQPanel (BrevantAudioProcessor& processorToUse);

private:
    BrevantAudioProcessor& processor;
};
