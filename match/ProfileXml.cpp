/*
 * Converts a SpectralProfile to an XML element and back. Writing puts the main values in
 * attributes, the levels in Bin children and the optional temporal part in a nested element.
 * Reading checks the version, then the rate and duration, then the levels, and only then tries the
 * temporal part, whose checks depend on the main values already accepted. Bin and T children carry
 * no index, so their order in the element is their band number.
 */
#include "MatchEQ.h"
#include "StoredXml.h"

#include <cmath>

// The one stored form of a SpectralProfile. Values read back are checked, never clamped: a
// profile whose main part fails a check is dropped whole, and a temporal part that fails one
// is dropped alone.
namespace
{
constexpr int storedProfileVersion = 1;
constexpr double missingLevel = -999.0;
constexpr double missingCount = -1.0;

// Both limits are included; NaN and the infinities fail, so text that is no number is rejected by
// the same test as a value out of range.
bool isWithin (double value, double low, double high) noexcept
{
    return std::isfinite (value) && value >= low && value <= high;
}

// Whole-number attributes such as versions must hold exactly the number; a missing one fails.
bool isExactly (const juce::XmlElement& element, const char* attributeName, int expected) noexcept
{
    // The fallback of 0 can stand for "missing" because the expected values passed here are all
    // above zero.
    return StoredXml::readNumber (element, attributeName, 0.0) == (double) expected;
}

bool isUsableSampleRate (double sampleRate) noexcept
{
    return isWithin (sampleRate, 8000.0, 768000.0);
}

// Writes into levels as it goes, so after a false return the array may be partly filled and the
// caller must discard it.
bool readLevels (const juce::XmlElement& element, double (&levels)[numProfileBands])
{
    int taken = 0;

    for (auto* child : element.getChildIterator())
    {
        if (! child->hasTagName ("Bin"))
            continue;

        // Checked before the write below, so a 129th Bin fails the profile instead of running past
        // the array.
        if (taken == numProfileBands)
            return false;

        // A Bin without a level reads as -999, which the range check below then refuses.
        const auto level = StoredXml::readNumber (*child, "db", missingLevel);

        if (! isWithin (level, -200.0, 100.0))
            return false;

        levels[taken++] = level;
    }

    // Too few levels fail as well; a short list is not padded.
    return taken == numProfileBands;
}

// Fills the temporal fields of the profile only when the whole "Temporal" part passes.
void readTemporal (const juce::XmlElement& temporal, SpectralProfile& profile)
{
    const auto sampleRate = StoredXml::readNumber (temporal, "sampleRate", 0.0);
    const auto seconds = StoredXml::readNumber (temporal, "seconds", 0.0);

    // The temporal rate must lie within 1 Hz of the main rate, and its duration may exceed the
    // main one by at most 0.01 s. As it also needs at least 3 s, a profile with 2 s of main data
    // cannot carry a temporal part.
    if (! isExactly (temporal, "version", storedProfileVersion) || ! isExactly (temporal, "points", numTemporalBands) || ! isUsableSampleRate (sampleRate) || ! (std::abs (sampleRate - profile.sampleRate) < 1.0) || ! isWithin (seconds, 3.0, 15.0) || ! (seconds <= profile.seconds + 0.01))
        return;

    // The most 64-sample frames that the temporal seconds can hold.
    const auto maxFrames = std::ceil (seconds * sampleRate / 64.0);

    // Values are collected in local arrays so that a failure halfway leaves the profile untouched.
    double mean[numTemporalBands] {};
    double deviation[numTemporalBands] {};
    double count[numTemporalBands] {};
    int taken = 0;

    for (auto* child : temporal.getChildIterator())
    {
        if (! child->hasTagName ("T"))
            continue;

        if (taken == numTemporalBands)
            return;

        const auto m = StoredXml::readNumber (*child, "m", missingLevel);
        const auto r = StoredXml::readNumber (*child, "r", missingLevel);
        const auto n = StoredXml::readNumber (*child, "n", missingCount);

        // The count may exceed the frame limit by one: 3 s at 48 kHz gives 2250 frames, so up to
        // 2251 pass.
        if (! isWithin (m, -200.0, 100.0) || ! isWithin (r, 0.0, 200.0) || ! isWithin (n, 0.0, maxFrames + 1.0))
            return;

        mean[taken] = m;
        deviation[taken] = r;
        count[taken] = n;
        ++taken;
    }

    if (taken != numTemporalBands)
        return;

    // Nothing can fail from here on, so the arrays, rate, duration and flag change together.
    std::copy (std::begin (mean), std::end (mean), profile.temporalMean);
    std::copy (std::begin (deviation), std::end (deviation), profile.temporalDeviation);
    std::copy (std::begin (count), std::end (count), profile.temporalCount);
    profile.temporalSampleRate = sampleRate;
    profile.temporalSeconds = seconds;
    profile.hasTemporal = true;
}
} // namespace

// The caller picks the tag name, which lets the same form serve within the plug-in state and as
// the root of a reference file.
std::unique_ptr<juce::XmlElement> MatchEQ::writeProfile (const SpectralProfile& profile, const juce::String& tagName)
{
    auto element = std::make_unique<juce::XmlElement> (tagName);

    // An invalid profile becomes a bare tag. Having no version attribute, it reads back as an
    // invalid profile too.
    if (! profile.valid)
        return element;

    element->setAttribute ("version", storedProfileVersion);
    element->setAttribute ("sampleRate", profile.sampleRate);
    element->setAttribute ("seconds", profile.seconds);

    for (const auto level : profile.levelDb)
        element->createNewChildElement ("Bin")->setAttribute ("db", level);

    if (profile.hasTemporal)
    {
        auto* temporal = element->createNewChildElement ("Temporal");
        temporal->setAttribute ("version", storedProfileVersion);
        temporal->setAttribute ("sampleRate", profile.temporalSampleRate);
        temporal->setAttribute ("seconds", profile.temporalSeconds);
        temporal->setAttribute ("points", numTemporalBands);

        for (int i = 0; i < numTemporalBands; ++i)
        {
            auto* band = temporal->createNewChildElement ("T");
            band->setAttribute ("m", profile.temporalMean[i]);
            band->setAttribute ("r", profile.temporalDeviation[i]);
            band->setAttribute ("n", profile.temporalCount[i]);
        }
    }

    return element;
}

// Returns a default profile, with valid false, for a null element or a failed main check; callers
// need to test only that flag.
SpectralProfile MatchEQ::readProfile (const juce::XmlElement* element)
{
    if (element == nullptr || ! isExactly (*element, "version", storedProfileVersion))
        return {};

    const auto sampleRate = StoredXml::readNumber (*element, "sampleRate", 0.0);
    const auto seconds = StoredXml::readNumber (*element, "seconds", 0.0);

    if (! isUsableSampleRate (sampleRate) || ! isWithin (seconds, 1.0, 15.0))
        return {};

    SpectralProfile profile;

    if (! readLevels (*element, profile.levelDb))
        return {};

    // The rate and duration must be set before readTemporal runs, because it compares the temporal
    // values with them.
    profile.sampleRate = sampleRate;
    profile.seconds = seconds;
    profile.valid = true;

    // A missing or refused temporal part leaves hasTemporal false and the main profile still
    // valid.
    if (auto* temporal = element->getChildByName ("Temporal"))
        readTemporal (*temporal, profile);

    return profile;
}
