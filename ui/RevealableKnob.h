#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider whose double-click, after the slider's own reset to its default value,
// asks its owner to reveal a field for typing an exact value.
class RevealableKnob : public juce::Slider
{
public:
    ~RevealableKnob() override;

    void mouseDoubleClick (const juce::MouseEvent& event) override;

    std::function<void()> onReveal;
};
