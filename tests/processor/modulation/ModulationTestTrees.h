#pragma once

#include <string>

#include <juce_data_structures/juce_data_structures.h>

namespace zorel::test
{
// One element per line, attributes never wrapped, no header: the form the
// expected documents of the tests are written in.
inline std::string xmlText (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.lineWrapLength = 1 << 20;
    format.newLineChars = "\n";
    return tree.createXml()->toString (format).trim().toStdString();
}

// A document as a stored file gives it: every property a text.
inline juce::ValueTree treeFromXml (const std::string& text)
{
    if (const auto xml = juce::parseXML (juce::String (text)))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
} // namespace zorel::test
