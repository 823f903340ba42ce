#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A desktop window without a native one behind it: the framework's mouse handling and its
// repaint requests run for real, while the test display needs no window manager. Like a native
// window it keeps its pixels and paints afresh only the areas that its components asked to
// have repainted, so it shows what a user would see, including what nobody repainted.
class OffscreenPeer : public juce::ComponentPeer
{
public:
    using ComponentPeer::ComponentPeer;
    using ComponentPeer::globalToLocal;
    using ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override { pendingRepaints.add (area); }
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    void performAnyPendingRepaintsNow() override
    {
        const auto whole = bounds.withZeroOrigin();

        if (whole.isEmpty())
            return;

        if (pixels.getBounds() != whole)
        {
            pixels = juce::Image (juce::Image::RGB, whole.getWidth(), whole.getHeight(), true);
            pendingRepaints = whole;
        }

        pendingRepaints.clipTo (whole);

        if (pendingRepaints.isEmpty())
            return;

        juce::LowLevelGraphicsSoftwareRenderer context (pixels, {}, pendingRepaints);
        pendingRepaints.clear();
        handlePaint (context);
    }

    // The window's pixels once it has carried out the repaints asked for so far.
    juce::Image shownPixels()
    {
        performAnyPendingRepaintsNow();
        return pixels.createCopy();
    }

private:
    juce::Rectangle<int> bounds;
    juce::RectangleList<int> pendingRepaints;
    juce::Image pixels;
};

struct OffscreenWindow : juce::Component
{
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new OffscreenPeer (*this, styleFlags); }
};
