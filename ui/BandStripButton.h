#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// One tab of the editor's band strip. A Ctrl press or a right press solos the tab's band only
// while the mouse button is held; any other press is an ordinary click.
class BandStripButton : public juce::TextButton
{
public:
    explicit BandStripButton (const juce::String& name);
    ~BandStripButton() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // Ends a held momentary solo as a release would; nothing happens when none is held.
    void releaseHeldSolo();

    std::function<void (bool soloed)> onSoloClick;
    bool soloHeld = false;
};
