/*
 * Writes the engine's options and profiles as one XML element and restores them from it.
 * createState and largestState both build it with stateElement, so the size check made before a
 * plug-in state is restored measures the same layout that a save writes. restoreState sets
 * everything back to defaults before it reads, so nothing of the earlier state shows through.
 */
#include "MatchEQ.h"
#include "StoredXml.h"

#include <cmath>

// The engine's element of the plug-in state: the options and both profiles. A learning pass
// is never stored.
namespace
{
constexpr int matchStateVersion = 2;

// An option as a float; a number beyond the float range becomes an infinity, which the
// settings' own check then replaces by the default.
float readOption (const juce::XmlElement& element, const char* attributeName, float defaultValue) noexcept
{
    const auto value = StoredXml::readNumber (element, attributeName, defaultValue);
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // Tested before the cast, because converting a double outside the float range is undefined. A
    // NaN compares false here, stays a NaN in the cast and is replaced by the settings' check as
    // well.
    if (std::abs (value) > (double) std::numeric_limits<float>::max())
        return value > 0.0 ? infinity : -infinity;

    return (float) value;
}

juce::XmlElement stateElement (const MatchSettings& settings, const SpectralProfile& reference, const SpectralProfile& target)
{
    juce::XmlElement element ("MatchEQ");
    element.setAttribute ("version", matchStateVersion);
    element.setAttribute ("amount", (double) settings.amount);
    element.setAttribute ("smoothing", (double) settings.smoothing);
    element.setAttribute ("limit", (double) settings.limit);
    element.addChildElement (MatchEQ::writeProfile (reference, "Reference").release());
    element.addChildElement (MatchEQ::writeProfile (target, "Target").release());
    return element;
}
} // namespace

juce::XmlElement MatchEQ::createState() const
{
    const juce::ScopedLock sl (lock);
    return stateElement (settings, reference, target);
}

juce::XmlElement MatchEQ::largestState()
{
    SpectralProfile learnt;
    // Only the flags matter: the check counts elements and distinct names, not the values, so
    // levels and options can stay at their defaults.
    learnt.valid = true;
    learnt.hasTemporal = true;
    return stateElement ({}, learnt, learnt);
}

void MatchEQ::restoreState (const juce::XmlElement* element)
{
    const juce::ScopedLock sl (lock);

    // Ends a running pass. A block whose analysis is waiting for the lock then finds another id
    // and is dropped, so it cannot add to the restored state.
    activePassId = 0;
    status = {};
    reference = {};
    target = {};
    settings = {};

    if (element != nullptr && element->hasTagName ("MatchEQ"))
    {
        // A missing version reads as 0, which matches neither known version and leaves the
        // defaults.
        const auto version = StoredXml::readNumber (*element, "version", 0.0);

        // Version 1 elements carry the same content.
        if (version == 1 || version == matchStateVersion)
        {
            const MatchSettings defaults;
            reference = readProfile (element->getChildByName ("Reference"));
            target = readProfile (element->getChildByName ("Target"));
            settings = sanitiseSettings ({ readOption (*element, "amount", defaults.amount),
                                           readOption (*element, "smoothing", defaults.smoothing),
                                           readOption (*element, "limit", defaults.limit) });
        }
    }

    status.message = reference.valid ? "Reference restored. Learn target or apply Match."
                                     : "Learn a reference, then learn the destination track.";
}
