#pragma once

#include "match/StoredXml.h"

#include <set>
#include <string>

// Stored texts built up to the reader's bounds, for the tests of those bounds and for the
// benchmarks of the slowest texts it accepts.
namespace CraftedStoredXml
{
inline std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) std::max (0, times));

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// The i-th of a run of names that sort in descending order, so that each new one lands at the
// front of a sorted pool; no name of a stored form starts with "n9".
inline std::string descendingName (int i) { return "n" + std::to_string (9999999 - i); }

// count empty elements named by the run of descending names from firstName on, cycling
// through numNames of them.
inline std::string namedElements (int count, int firstName, int numNames)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "<" + descendingName (firstName + i % numNames) + "/>";

    return text;
}

// count empty elements, each with attributesPerElement empty attributes whose names cycle
// through numNames descending names.
inline std::string elementsWithAttributes (int count, int attributesPerElement, int numNames)
{
    std::string text;

    for (int i = 0, name = 0; i < count; ++i)
    {
        text += "<e";

        for (int j = 0; j < attributesPerElement; ++j, name = (name + 1) % numNames)
            text += " " + descendingName (name) + "=\"\"";

        text += "/>";
    }

    return text;
}

// numEmpty empty elements inside a chain of depth elements.
inline std::string emptyElementsInChain (int depth, int numEmpty)
{
    return repeated ("<c>", depth) + repeated ("<e/>", numEmpty) + repeated ("</c>", depth);
}

// A state's text with more text placed just before the end of its root.
inline std::string insertedBeforeRootEnd (const juce::String& stateText, const std::string& text)
{
    const auto state = stateText.toStdString();
    const auto end = state.rfind ("</");
    return state.substr (0, end) + text + state.substr (end);
}

// A block in the framework's wrapping around any text, the zero byte included in the length.
inline juce::MemoryBlock textBlock (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

inline juce::MemoryBlock textBlock (const juce::String& text) { return textBlock (text.toStdString()); }
inline juce::MemoryBlock textBlock (const char* text) { return textBlock (std::string (text)); }

inline void collectNames (const juce::XmlElement& element, std::set<juce::String>& names, int& numElements)
{
    if (element.isTextElement())
        return;

    ++numElements;
    names.insert (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.insert (element.getAttributeName (i));

    for (auto* child : element.getChildIterator())
        collectNames (*child, names, numElements);
}

// The distinct element and attribute names of a tree and the count of its elements.
struct Census
{
    int numNames = 0;
    int numElements = 0;
};

inline Census censusOf (const juce::XmlElement& root)
{
    std::set<juce::String> names;
    Census census;
    collectNames (root, names, census.numElements);
    census.numNames = (int) names.size();
    return census;
}
} // namespace CraftedStoredXml
