/*
 * Diverts solo presses from the base button to onSoloClick, using soloHeld to pair each press with
 * its release.
 */
#include "BandStripButton.h"

BandStripButton::BandStripButton (const juce::String& name) :
    juce::TextButton (name) {}

BandStripButton::~BandStripButton() = default;

void BandStripButton::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown() || event.mods.isRightButtonDown())
    {
        soloHeld = true;

        if (onSoloClick)
            onSoloClick (true);

        // The base button never sees this press, so soloing does not also select the band.
        return;
    }

    juce::TextButton::mouseDown (event);
}

void BandStripButton::mouseUp (const juce::MouseEvent& event)
{
    // Tests the flag, not the modifiers, so letting go of Ctrl first still ends the solo.
    if (soloHeld)
    {
        releaseHeldSolo();
        return;
    }

    juce::TextButton::mouseUp (event);
}

void BandStripButton::releaseHeldSolo()
{
    if (! soloHeld)
        return;

    // Cleared before the callback, so a repeated call does nothing.
    soloHeld = false;

    if (onSoloClick)
        onSoloClick (false);
}
