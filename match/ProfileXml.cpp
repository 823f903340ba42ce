#include "MatchEQ.h"
#include "StoredProfileRange.h"
#include "StoredXml.h"

// The one stored form of a SpectralProfile. Values read back are checked, never clamped: a
// profile whose main part fails a check is dropped whole, and a temporal part that fails one
// is dropped alone.
namespace
{
constexpr int storedProfileVersion = 1;
constexpr double missingLevel = -999.0;
constexpr double missingCount = -1.0;

// Whole-number attributes such as versions must hold exactly the number; a missing one fails.
bool isExactly (const juce::XmlElement& element, const char* attributeName, int expected) noexcept
{
    // The fallback of 0 can stand for "missing" because the expected values passed here are all
    // above zero.
    return StoredXml::readNumber (element, attributeName, 0.0) == (double) expected;
}

// Reads each child with the tag, in document order; fails unless exactly `count` children
// carry it.
template <typename ReadChild>
bool readEachChild (const juce::XmlElement& parent, const char* tag, int count, ReadChild&& read)
{
    int taken = 0;

    for (auto* child : parent.getChildIterator())
    {
        if (! child->hasTagName (tag))
            continue;

        if (taken == count)
            return false;

        read (*child, taken++);
    }

    return taken == count;
}

// Fills the temporal fields of the profile only when the whole "Temporal" part passes.
void readTemporal (const juce::XmlElement& temporal, SpectralProfile& profile)
{
    if (! isExactly (temporal, "version", storedProfileVersion) || ! isExactly (temporal, "points", numTemporalBands))
        return;

    auto candidate = profile;
    candidate.temporalSampleRate = StoredXml::readNumber (temporal, "sampleRate", 0.0);
    candidate.temporalSeconds = StoredXml::readNumber (temporal, "seconds", 0.0);
    candidate.hasTemporal = true;

    const auto readBand = [&candidate] (const juce::XmlElement& band, int i)
    {
        // A missing attribute reads as a value that no range check passes.
        candidate.temporalMean[i] = StoredXml::readNumber (band, "m", missingLevel);
        candidate.temporalDeviation[i] = StoredXml::readNumber (band, "r", missingLevel);
        candidate.temporalCount[i] = StoredXml::readNumber (band, "n", missingCount);
    };

    if (readEachChild (temporal, "T", numTemporalBands, readBand) && StoredProfileRange::isTemporalPartStorable (candidate))
        profile = candidate;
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

SpectralProfile MatchEQ::readProfile (const juce::XmlElement* element)
{
    if (element == nullptr || ! isExactly (*element, "version", storedProfileVersion))
        return {};

    SpectralProfile profile;
    profile.sampleRate = StoredXml::readNumber (*element, "sampleRate", 0.0);
    profile.seconds = StoredXml::readNumber (*element, "seconds", 0.0);

    const auto readBin = [&profile] (const juce::XmlElement& bin, int k)
    { profile.levelDb[k] = StoredXml::readNumber (bin, "db", missingLevel); };

    if (! readEachChild (*element, "Bin", numProfileBands, readBin) || ! StoredProfileRange::isMainPartStorable (profile))
        return {};

    profile.valid = true;

    if (auto* temporal = element->getChildByName ("Temporal"))
        readTemporal (*temporal, profile);

    return profile;
}
