/*
 * Feeds each input through two routes, loadReference on a temporary file and StoredXml::parse with
 * readProfile on the bytes in memory, and runs what either accepts through checkProfile. A profile
 * loaded from the file must also survive a save and a second load. A failed check aborts, which
 * the fuzzer records as a crash on that input.
 */
#include "match/MatchEQ.h"
#include "match/StoredXml.h"

#include <cmath>

// Arbitrary bytes as a reference file, and as the text of a profile element: the result is
// refused, or a valid profile whose every value passed its check.
namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "ReferenceFuzzer: %s\n", what);
        std::abort();
    }
}

bool isWithin (double value, double low, double high) { return std::isfinite (value) && value >= low && value <= high; }

void checkProfile (const SpectralProfile& profile)
{
    check (profile.valid, "an accepted profile is not valid");
    check (isWithin (profile.sampleRate, 8000.0, 768000.0) && isWithin (profile.seconds, 1.0, 15.0), "rate or seconds out of range");

    for (const auto level : profile.levelDb)
        check (isWithin (level, -200.0, 100.0), "a level is not finite or outside -200..100 dB");

    if (profile.hasTemporal)
        for (int i = 0; i < numTemporalBands; ++i)
            check (isWithin (profile.temporalMean[i], -200.0, 100.0) && isWithin (profile.temporalDeviation[i], 0.0, 200.0) && std::isfinite (profile.temporalCount[i]) && profile.temporalCount[i] >= 0.0, "a temporal value is out of range");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Both live on across inputs, so the engine may still hold an earlier profile; getProfiles is
    // therefore read only after a load that succeeded.
    static MatchEQ engine;
    static const auto file = juce::File::createTempFile (".bveqref");

    // A failed write says nothing about the parser, so the input is passed over rather than
    // reported.
    if (! file.replaceWithData (data, size))
        return 0;

    if (engine.loadReference (file).wasOk())
    {
        checkProfile (engine.getProfiles().first);
        check (engine.saveReference (file).wasOk(), "a loaded reference did not save");
        check (engine.loadReference (file).wasOk(), "a saved reference did not load");
        checkProfile (engine.getProfiles().first);
    }

    const auto element = StoredXml::parse (reinterpret_cast<const char*> (data), size);
    const auto profile = MatchEQ::readProfile (element.get());

    if (profile.valid)
        checkProfile (profile);

    return 0;
}
