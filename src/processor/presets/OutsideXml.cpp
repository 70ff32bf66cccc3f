#include "processor/presets/OutsideXml.h"

#include <cstring>

#include "processor/RegularFile.h"

namespace zorel
{
namespace
{
constexpr size_t kibibyte = 1024;
constexpr size_t mebibyte = 1024 * kibibyte;

const char* findText (const char* from, const char* end, const char* text)
{
    const auto length = std::strlen (text);
    for (auto* p = from; p + length <= end; ++p)
        if (std::memcmp (p, text, length) == 0)
            return p;
    return nullptr;
}

bool startsWith (const char* p, const char* end, const char* text)
{
    const auto length = std::strlen (text);
    return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
}

// One pass over the markup, without recursion, before the parser (which
// recurses once per level) sees it. Text that is not well formed is left to
// the parser to refuse.
bool checkMarkup (const char* p, const char* end, juce::String& refusal)
{
    int depth = 0;
    bool inRoot = false;
    while ((p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)))) != nullptr)
    {
        // The framework's parser loops for ever on one followed by text inside an
        // element; the system's own files hold none past the declaration.
        if (inRoot && startsWith (p, end, "<?"))
        {
            refusal = "The document holds a processing instruction after its start.";
            return false;
        }
        if (startsWith (p, end, "<!--") || startsWith (p, end, "<![CDATA[") || startsWith (p, end, "<?"))
        {
            const char* closing = startsWith (p, end, "<!--") ? "-->" : (p[1] == '?' ? "?>" : "]]>");
            const auto* found = findText (p + 2, end, closing);
            if (found == nullptr)
                return true;
            p = found + std::strlen (closing);
            continue;
        }
        if (startsWith (p, end, "<!"))
        {
            refusal = "The document declares a document type or entities, which are not accepted.";
            return false;
        }
        if (startsWith (p, end, "</"))
        {
            --depth;
            ++p;
            continue;
        }

        // A start tag: find its end outside quoted attribute values. A "<" before
        // it is never well formed, and would let this count and the parser's
        // disagree about where tags are.
        char quote = 0;
        const char* q = p + 1;
        for (; q < end; ++q)
        {
            if (*q == '<')
            {
                refusal = OutsideXml::notWellFormed;
                return false;
            }
            if (quote != 0)
            {
                if (*q == quote)
                    quote = 0;
            }
            else if (*q == '"' || *q == '\'')
                quote = *q;
            else if (*q == '>')
                break;
        }
        if (q >= end)
            return true;
        inRoot = true;
        if (q[-1] != '/' && ++depth > OutsideXml::maxDepth)
        {
            refusal = "The document is nested too deeply.";
            return false;
        }
        p = q + 1;
    }
    return true;
}
const char* const notUtf8 = "The document is not valid UTF-8 text.";

bool holdsOnlyCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
    return true;
}
} // namespace

size_t OutsideXml::maxBytes (OutsideXmlKind kind) noexcept
{
    switch (kind)
    {
        case OutsideXmlKind::settings: return 64 * kibibyte;
        case OutsideXmlKind::shape: return 64 * kibibyte;
        case OutsideXmlKind::preset: return 16 * mebibyte;
        case OutsideXmlKind::hostState: return 16 * mebibyte;
        case OutsideXmlKind::droppedText: return mebibyte;
    }
    return 0;
}

std::unique_ptr<juce::XmlElement> OutsideXml::readFile (const juce::File& file, OutsideXmlKind kind,
                                                        juce::String& refusal)
{
    juce::MemoryBlock bytes;
    if (! readRegularFile (file, maxBytes (kind), bytes))
    {
        refusal = "The file is not a regular file that can be read.";
        return {};
    }
    return parse (bytes.getData(), bytes.getSize(), kind, refusal);
}

std::unique_ptr<juce::XmlElement> OutsideXml::parse (const void* data, size_t size, OutsideXmlKind kind,
                                                     juce::String& refusal)
{
    if (size > maxBytes (kind))
    {
        refusal = "The document is too large.";
        return {};
    }
    // The framework's parser can loop for ever on malformed UTF-8, and its text
    // conversion keeps such bytes as characters no encoding has.
    const auto* bytes = static_cast<const unsigned char*> (data);
    const bool utf16 = size >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe));
    if (! utf16 && ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) size))
    {
        refusal = notUtf8;
        return {};
    }
    // Understands UTF-8 and both UTF-16 byte orders, as the framework's file reading does.
    return parse (juce::String::createStringFromData (data, (int) size), kind, refusal);
}

std::unique_ptr<juce::XmlElement> OutsideXml::parse (const juce::String& text, OutsideXmlKind kind,
                                                     juce::String& refusal)
{
    const auto* utf8 = text.toRawUTF8();
    const auto bytes = text.getNumBytesAsUTF8();
    if (bytes > maxBytes (kind))
    {
        refusal = "The document is too large.";
        return {};
    }
    if (! holdsOnlyCharacters (text))
    {
        refusal = notUtf8;
        return {};
    }
    if (! checkMarkup (utf8, utf8 + bytes, refusal))
        return {};

    // No input source: whatever the text names, the parser reads no other file.
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (element == nullptr)
        refusal = notWellFormed;
    return element;
}
} // namespace zorel
