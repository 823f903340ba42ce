#include "MatchEQ.h"
#include "StoredProfileRange.h"
#include "StoredXml.h"

// Reference files: the learnt reference as a profile element of its own, so that it can be
// applied to other material later.
namespace
{
constexpr auto referenceRootTag = "BrevantEQReference";
constexpr juce::int64 maxReferenceFileBytes = 131072;

// Reads the file's text itself and parses only that text, so that the parser has no way to
// reach any other file.
std::unique_ptr<juce::XmlElement> parseReferenceFile (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (ssize_t) maxReferenceFileBytes);
    return StoredXml::parse (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// Writes a hidden temporary file beside the target and moves it into place, as
// juce::File::replaceWithText does with its defaults (8-bit text, no byte-order mark, "\r\n"
// line ends). Unlike replaceWithText it checks that every byte reached the temporary file,
// so a full disk cannot swap a complete file for a truncated one and report success.
bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk() || ! stream.write (bytes.getData(), bytes.getDataSize()))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (juce::int64) bytes.getDataSize() && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::Result MatchEQ::saveReference (const juce::File& file) const
{
    SpectralProfile copy;
    {
        const juce::ScopedLock sl (lock);
        copy = reference;
    }

    if (! copy.valid)
        return juce::Result::fail ("Learn a reference first.");

    // A file that loading would refuse is never reported as saved.
    if (! StoredProfileRange::isStorable (copy))
        return juce::Result::fail ("Could not save reference file.");

    const auto text = writeProfile (copy, referenceRootTag)->toString();

    // A save that fails leaves an existing file as it was.
    if (! replaceFileWithText (file, text))
        return juce::Result::fail ("Could not save reference file.");

    return juce::Result::ok();
}

juce::Result MatchEQ::loadReference (const juce::File& file)
{
    if (file.getSize() > maxReferenceFileBytes)
        return juce::Result::fail ("Reference file is too large.");

    const auto root = parseReferenceFile (file);
    const auto loaded = root != nullptr && root->hasTagName (referenceRootTag) ? readProfile (root.get()) : SpectralProfile {};

    if (! loaded.valid)
        return juce::Result::fail ("Invalid Brevant EQ reference file.");

    const juce::ScopedLock sl (lock);
    activePassId = 0;
    status.mode = LearnMode::idle;
    reference = loaded;
    status.message = "Reference loaded. Learn target or apply Match.";
    return juce::Result::ok();
}
