#pragma once

#include "EditorInternals.h"
#include "MouseEvents.h"
#include "engine/BrevantAudioProcessor.h"
#include "ui/BrevantAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <memory>

namespace juce
{
// The framework's own step of its Linux message loop (what its plug-in message thread runs).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorTestSupport
{
// Delivers what the components posted to themselves (a text editor's Return and Escape, for
// example) without running a modal loop.
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Editors come from the processor, as a host gets them, with every timer running.
inline std::unique_ptr<BrevantAudioProcessorEditor> openEditor (BrevantAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* brevant = dynamic_cast<BrevantAudioProcessorEditor*> (editor.get());

    if (brevant == nullptr)
        return {};

    editor.release();
    return std::unique_ptr<BrevantAudioProcessorEditor> (brevant);
}

// An editor whose timers are held, for tests that drain the message queue: they run the
// refreshes themselves when they want one.
inline std::unique_ptr<BrevantAudioProcessorEditor> makeEditor (BrevantAudioProcessor& processor)
{
    auto editor = openEditor (processor);

    if (editor != nullptr)
        EditorInternals::holdTimers (*editor);

    return editor;
}

// The component and its children painted over an opaque backdrop.
inline juce::Image render (juce::Component& component, juce::Colour backdrop = juce::Colours::black)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    component.paintEntireComponent (g, true);
    return image;
}

// The largest difference of any colour channel.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (false) << " is not near " << expected.toDisplayString (false);
}

// The smallest distance between the given colour and any pixel of an area.
inline int closestDistanceIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int best = 256;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmin (best, colourDistance (image.getPixelAt (x, y), colour));

    return best;
}

// A mouse event on a component at its centre, as the framework would deliver it.
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::ModifierKeys mods, int clicks = 1)
{
    return makeMouseEvent (target, target.getLocalBounds().getCentre().toFloat(), mods, clicks);
}

// A click as the framework performs it for a button (its click message, then onClick).
inline void click (juce::Button& button)
{
    button.triggerClick();
    dispatchPendingMessages();
}
} // namespace EditorTestSupport
