#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework copies a look-and-feel's colours into the parts it makes for a control (a
// slider's value box, a combo box's label) when it makes them, and a component hung under a
// parent with another look-and-feel is not told. A panel that is built before it is attached
// calls follow from parentHierarchyChanged, so its parts are made anew with the look it now
// inherits. Later changes of the look-and-feel reach them through the framework itself.
class InheritedLookAndFeel
{
public:
    void follow (juce::Component& owner)
    {
        auto& current = owner.getLookAndFeel();

        if (seen.get() == &current)
            return;

        seen = &current;
        owner.sendLookAndFeelChange();
    }

private:
    juce::WeakReference<juce::LookAndFeel> seen;
};
