#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// The one way XML from outside the process is read: host states, preset files,
// the settings file, shape presets, the fingerprint text a host state holds and
// text dragged onto the editor.
// Such text may come from a stranger, so it is held to a size for its kind,
// read from memory (the parser never opens another file), refused when it
// declares a document type or entities, and refused when it nests deeper than
// any tree of this system before the parser recurses into it.
namespace zorel
{
enum class OutsideXmlKind
{
    settings,
    shape,
    preset,
    hostState,
    droppedText
};

struct OutsideXml
{
    // The refusal of text that the parser could not read as XML.
    static constexpr const char* notWellFormed = "The document is not well-formed XML.";

    // The system's own trees are a handful of levels deep.
    static constexpr int maxDepth = 64;

    // The largest text accepted for a kind, in bytes.
    static size_t maxBytes (OutsideXmlKind kind) noexcept;

    // The document element of a regular file's text, or null with the reason
    // in refusal.
    static std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, OutsideXmlKind kind,
                                                       juce::String& refusal);

    // The same for text already in memory (UTF-8, or with a byte-order mark).
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, OutsideXmlKind kind,
                                                    juce::String& refusal);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, OutsideXmlKind kind,
                                                    juce::String& refusal);
};
} // namespace zorel
