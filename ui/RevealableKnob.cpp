/*
 * Lets the base slider handle the double-click, then calls onReveal if set.
 */
#include "RevealableKnob.h"

RevealableKnob::~RevealableKnob() = default;

void RevealableKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    juce::Slider::mouseDoubleClick (event);

    if (onReveal)
        onReveal();
}
