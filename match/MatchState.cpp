#include "MatchEQ.h"

// The engine's element of the plug-in state: the options and both profiles. A learning pass
// is never stored.
namespace
{
constexpr int matchStateVersion = 2;
} // namespace

juce::XmlElement MatchEQ::createState() const
{
    const juce::ScopedLock sl (lock);

    juce::XmlElement element ("MatchEQ");
    element.setAttribute ("version", matchStateVersion);
    element.setAttribute ("amount", (double) settings.amount);
    element.setAttribute ("smoothing", (double) settings.smoothing);
    element.setAttribute ("limit", (double) settings.limit);
    element.addChildElement (writeProfile (reference, "Reference").release());
    element.addChildElement (writeProfile (target, "Target").release());
    return element;
}

void MatchEQ::restoreState (const juce::XmlElement* element)
{
    const juce::ScopedLock sl (lock);

    activePassId = 0;
    status = {};
    reference = {};
    target = {};
    settings = {};

    if (element != nullptr && element->hasTagName ("MatchEQ"))
    {
        const auto version = element->getIntAttribute ("version", 0);

        // Version 1 elements carry the same content.
        if (version == 1 || version == matchStateVersion)
        {
            const MatchSettings defaults;
            reference = readProfile (element->getChildByName ("Reference"));
            target = readProfile (element->getChildByName ("Target"));
            settings = sanitiseSettings ({ (float) element->getDoubleAttribute ("amount", defaults.amount),
                                           (float) element->getDoubleAttribute ("smoothing", defaults.smoothing),
                                           (float) element->getDoubleAttribute ("limit", defaults.limit) });
        }
    }

    status.message = reference.valid ? "Reference restored. Learn target or apply Match."
                                     : "Learn a reference, then learn the destination track.";
}
