/*
 * Turns stored XML text into a tree, or into null if any part of it is refused. A state block is
 * first unwrapped to its text, which then takes the same path as a reference file's. Expat reads
 * that text in one call and reports tags and characters to a builder, which keeps a stack of open
 * elements and attaches each one to its parent when it ends. A refusal both stops the parser and
 * sets a flag, and the root is handed over only after parsing succeeds.
 */
#include "StoredXml.h"

#include <cstring>
#include <expat.h>
#include <unordered_map>

namespace StoredXml
{
namespace
{
    constexpr juce::uint32 stateBlockMagic = 0x21324356;
    constexpr int stateBlockHeaderBytes = 8;

    bool isWhitespaceOnly (const std::string& text) noexcept
    {
        return std::all_of (text.begin(), text.end(), [] (char c)
                            { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    }

    // Builds the tree from the parser's events. Children are kept aside until their parent ends
    // and are then prepended in reverse, because appending to the tree walks its whole list.
    class TreeBuilder
    {
    public:
        // The parser keeps this object's address for its callbacks, so the builder must stay where
        // it was constructed until parsing ends.
        explicit TreeBuilder (XML_Parser p) :
            parser (p)
        {
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetCharacterDataHandler (parser, characters);
            XML_SetStartDoctypeDeclHandler (parser, refuseDocumentType);
            XML_SetProcessingInstructionHandler (parser, refuseProcessingInstruction);
            XML_SetSkippedEntityHandler (parser, refuseSkippedEntity);
        }

        // A refusal can come after the root has closed, for instance from a processing instruction
        // behind it, so a finished root alone is not enough. The root is moved out, so a second
        // call gives null.
        std::unique_ptr<juce::XmlElement> takeRoot() { return refused ? nullptr : std::move (root); }

    private:
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

        // A stored form repeats a handful of names thousands of times; each is pooled once, and
        // a name beyond the bound refuses the text before it reaches the pool.
        const juce::Identifier* identifierFor (const XML_Char* name)
        {
            auto found = identifiers.find (name);

            if (found == identifiers.end())
            {
                // Only new names meet the bound: with 1024 names pooled, known ones still resolve
                // and the next new one is refused.
                if ((int) identifiers.size() >= maximumDistinctNames)
                    return nullptr;

                found = identifiers.emplace (name, juce::Identifier (juce::String::fromUTF8 (name))).first;
            }

            // The map never moves its entries when it grows, so the pointer survives later
            // insertions.
            return &found->second;
        }

        void refuse()
        {
            refused = true;
            // XML_FALSE makes the stop final, so XML_Parse returns an error. Some callbacks may
            // still arrive after it, which is why the flag is needed as well.
            XML_StopParser (parser, XML_FALSE);
        }

        // Text between elements becomes a text child, as the framework's own parser keeps it;
        // text of nothing but whitespace is dropped.
        void flushText()
        {
            if (! pendingText.empty() && ! open.empty() && ! isWhitespaceOnly (pendingText))
                open.back().children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size()))));

            pendingText.clear();
        }

        static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            auto& builder = from (userData);

            if (builder.refused)
                return;

            // With 256 elements open the next start tag is refused. The count rises before it is
            // compared, so element 32768 passes and 32769 does not.
            if ((int) builder.open.size() >= maximumNestingDepth || ++builder.numElements > maximumElements)
                return builder.refuse();

            // Names and values alternate up to a null: two attributes fill entries 0 to 3, and the
            // null at entry 4 ends the count at 2.
            int numAttributes = 0;

            while (attributes[2 * numAttributes] != nullptr)
                ++numAttributes;

            if (numAttributes > maximumAttributesPerElement)
                return builder.refuse();

            const auto* tag = builder.identifierFor (name);

            if (tag == nullptr)
                return builder.refuse();

            // Must come before the push, so that text read so far goes to the parent, ahead of
            // this child.
            builder.flushText();
            auto element = std::make_unique<juce::XmlElement> (*tag);

            for (int i = 0; i < numAttributes; ++i)
            {
                const auto* attributeName = builder.identifierFor (attributes[2 * i]);

                if (attributeName == nullptr)
                    return builder.refuse();

                element->setAttribute (*attributeName, juce::String::fromUTF8 (attributes[2 * i + 1]));
            }

            builder.open.push_back ({ std::move (element), {} });
        }

        static void XMLCALL endElement (void* userData, const XML_Char*)
        {
            auto& builder = from (userData);

            // A stopped parser still reports the end of the empty element it stopped in.
            if (builder.refused)
                return;

            builder.flushText();

            // Expat has already matched the end tag to its start tag, so the innermost open
            // element is the one closing. Once it is popped, the back of the stack is its parent.
            auto closed = std::move (builder.open.back());
            builder.open.pop_back();

            // Children a, b, c are prepended as c, b, a and so end up in document order. The tree
            // takes ownership of each released pointer.
            for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                closed.element->prependChildElement (child->release());

            if (builder.open.empty())
                builder.root = std::move (closed.element);
            else
                builder.open.back().children.push_back (std::move (closed.element));
        }

        static void XMLCALL characters (void* userData, const XML_Char* text, int length)
        {
            // Expat may deliver one run of text in several pieces, so they are joined here until
            // the next tag.
            from (userData).pendingText.append (text, (size_t) length);
        }

        static void XMLCALL refuseDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            from (userData).refuse();
        }

        static void XMLCALL refuseProcessingInstruction (void* userData, const XML_Char*, const XML_Char*)
        {
            from (userData).refuse();
        }

        static void XMLCALL refuseSkippedEntity (void* userData, const XML_Char*, int)
        {
            from (userData).refuse();
        }

        XML_Parser parser;
        // The path from the root to the element being read, innermost last.
        std::vector<OpenElement> open;
        std::string pendingText;
        std::unordered_map<std::string, juce::Identifier> identifiers;
        std::unique_ptr<juce::XmlElement> root;
        int numElements = 0;
        bool refused = false;
    };

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };
} // namespace

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};

    const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    const auto length = zero != nullptr ? (size_t) (zero - text) : numBytes;

    // XML_Parse takes its length as an int.
    if (length > (size_t) std::numeric_limits<int>::max())
        return {};

    // The encoding given here overrides one named in the text's own declaration. The parser is
    // declared before the builder and so outlives it.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get());

    // XML_TRUE marks this as the final piece, so empty text or an element left open is an error.
    if (XML_Parse (parser.get(), text, (int) length, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    // At least one byte of text must follow the header: 8 bytes are refused, 9 go on.
    if (data == nullptr || sizeInBytes <= stateBlockHeaderBytes || sizeInBytes > maximumStateBlockBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return {};

    // Read as signed, so a stored length of 2^31 or more turns negative and is refused below.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    // A stated length beyond the block is cut to what is there: a 100-byte block claiming 500
    // bytes of text gives the parser 92.
    return parse (bytes + stateBlockHeaderBytes, (size_t) std::min (sizeInBytes - stateBlockHeaderBytes, length));
}
} // namespace StoredXml
