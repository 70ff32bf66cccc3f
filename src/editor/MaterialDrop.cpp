/*
 * Narrows what a drag carries down to audio files that exist on disk. Dragged paths go straight to
 * collectAudioFiles, while text is first turned into candidate paths, from filename elements if it
 * yields any and from its lines and words otherwise. Both routes end in the same filter, so the
 * text readers may offer too many candidates but need not check the disk. No state is kept between
 * calls.
 */
#include "editor/MaterialDrop.h"

#include "processor/RegularFile.h"
#include "processor/material/PreparedMaterialFileTypes.h"
#include "processor/presets/OutsideXml.h"

namespace zorel::materialdrop
{
namespace
{
// A path the user wrote out in full: never resolved against the host's working
// folder or the home folder.
bool isWrittenOutPath (const juce::String& path)
{
    // JUCE counts a leading "~" as absolute on some platforms, hence the separate test.
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
}

void addUnique (juce::StringArray& list, const juce::String& item)
{
    if (! list.contains (item))
        list.add (item);
}

juce::StringArray elementCandidates (const juce::String& text)
{
    juce::StringArray candidates;
    juce::String refusal;
    // A document that cannot be parsed is no error here; the text scan below still gets its turn.
    if (auto document = OutsideXml::parse (text, OutsideXmlKind::droppedText, refusal))
        collectXmlFilenameElements (*document, candidates);

    // Also reads elements a malformed document hides from the parser.
    static const juce::String opening ("<filename>"), closing ("</filename>");
    for (int from = 0;;)
    {
        const auto start = text.indexOfIgnoreCase (from, opening);
        if (start < 0)
            break;
        const auto contentStart = start + opening.length();
        const auto end = text.indexOfIgnoreCase (contentStart, closing);
        if (end < 0)
            break;
        // The scan does not decode entities: "a &amp; b.wav" stays as written here, while the
        // parser gives "a & b.wav". Both become candidates and the disk check keeps the one that
        // exists.
        if (const auto name = text.substring (contentStart, end).trim(); name.isNotEmpty())
            candidates.add (name);
        // Going on after the closing tag guarantees progress, so the loop ends.
        from = end + closing.length();
    }

    // Both passes find the same names in a well-formed document, and without this each file would
    // be listed twice.
    juce::StringArray unique;
    for (const auto& candidate : candidates)
        addUnique (unique, candidate);
    return unique;
}

juce::StringArray tokenCandidates (const juce::String& text)
{
    // Whole lines come first, so an unquoted "/a/my song.wav" survives its space. The split at
    // spaces then adds words that look like paths, and quoted parts stay together.
    auto tokens = juce::StringArray::fromTokens (text, "\r\n\t", "\"'");
    const auto lineTokens = tokens;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", "\"'"))
        if ((word.containsChar ('/') || word.startsWithIgnoreCase ("file:")) && ! lineTokens.contains (word))
            tokens.add (word);

    juce::StringArray candidates;
    for (const auto& token : tokens)
    {
        auto item = token.trim();
        if (item.startsWithChar ('"') || item.startsWithChar ('\''))
        {
            const auto quote = item[0];
            item = item.substring (1);
            // Only a closing quote of the same kind is removed, so an apostrophe ending a
            // double-quoted name stays.
            if (item.endsWithChar (quote))
                item = item.dropLastCharacters (1);
        }
        if (item.isEmpty())
            continue;
        if (item.startsWithIgnoreCase ("file:"))
        {
            // Only the exact scheme is a file URL; anything else stays as written.
            if (item.startsWith ("file:"))
                item = localPathOfFileUrl (item);
        }
        if (item.isNotEmpty() && isWrittenOutPath (item))
            addUnique (candidates, item);
    }
    return candidates;
}
} // namespace

juce::Array<juce::File> collectAudioFiles (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& path : paths)
    {
        // Checked before the File is built, because a relative path would otherwise be resolved
        // against a folder.
        if (! isWrittenOutPath (path))
            continue;
        const juce::File file (path);
        if (hasMaterialFileExtension (file) && isRegularFile (file))
            files.add (file);
    }
    return files;
}

juce::Array<juce::File> collectAudioFilesFromText (const juce::String& text)
{
    // The size is tested before any parsing or splitting, so an oversized text costs next to
    // nothing.
    if (static_cast<size_t> (text.getNumBytesAsUTF8()) > OutsideXml::maxBytes (OutsideXmlKind::droppedText))
        return {};

    juce::StringArray candidates;
    // The tag is matched without its ">" so that elements with attributes count as well.
    if (text.containsIgnoreCase ("<filename"))
        candidates = elementCandidates (text);
    if (candidates.isEmpty())
        candidates = tokenCandidates (text);
    return collectAudioFiles (candidates);
}

void collectXmlFilenameElements (const juce::XmlElement& element, juce::StringArray& names)
{
    if (element.getTagName().equalsIgnoreCase ("filename"))
        if (const auto name = element.getAllSubText().trim(); name.isNotEmpty())
            names.add (name);
    for (const auto* child : element.getChildIterator())
        collectXmlFilenameElements (*child, names);
}

juce::String localPathOfFileUrl (const juce::String& token)
{
    if (! token.startsWith ("file://"))
        return {};
    auto rest = token.substring (7);
    const auto pathStart = rest.indexOfChar ('/');
    if (pathStart < 0)
        return {};
    const auto host = rest.substring (0, pathStart);
    if (host.isNotEmpty() && host != "localhost")
        return {};
    rest = rest.substring (pathStart).upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    // A "+" in a file URL is a plus sign, not an escaped space.
    return juce::URL::removeEscapeChars (rest.replace ("+", "%2B"));
}

std::array<bool, 6> markedLayers (int target, int count)
{
    std::array<bool, 6> marks {};
    if (target < 0 || target > 5 || count < 1)
        return marks;
    // Target 4 with three files marks layers 4, 5 and 0. Counts above six stop at six, with every
    // layer marked once.
    for (int k = 0; k < std::min (count, 6); ++k)
        marks[static_cast<size_t> ((target + k) % 6)] = true;
    return marks;
}
} // namespace zorel::materialdrop
