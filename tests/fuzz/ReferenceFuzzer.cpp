#include "match/MatchEQ.h"
#include "match/StoredXml.h"

// Arbitrary bytes as a reference file, and as the text of a profile element: loading and
// reading must never crash, leak or trip a sanitizer.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static MatchEQ engine;
    static const auto file = juce::File::createTempFile (".bveqref");

    if (! file.replaceWithData (data, size))
        return 0;

    if (engine.loadReference (file).wasOk())
        engine.saveReference (file);

    const auto element = StoredXml::parse (juce::String::createStringFromData (data, (int) size));
    const auto profile = MatchEQ::readProfile (element.get());

    if (profile.valid)
        MatchEQ::writeProfile (profile, "Reference");

    return 0;
}
