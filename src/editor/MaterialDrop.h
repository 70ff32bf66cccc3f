#pragma once

#include <array>

#include <juce_core/juce_core.h>

namespace zorel::materialdrop
{
// What a drag onto the editor names, read once when the drag arrives. Dragged
// paths and text come from anywhere, so only existing regular files with a
// material extension and absolute paths survive.

// The dragged paths that are absolute, existing regular files with a material
// extension (in any letter case), in the order given. Duplicates stay.
juce::Array<juce::File> collectAudioFiles (const juce::StringArray& paths);

// The audio files a dragged text names: "filename" elements when it has any,
// else its lines and its space-separated paths and "file:" URLs. Relative
// words, "~" paths and URLs of other hosts name nothing; a text over the
// dropped-text size limit names nothing at all.
juce::Array<juce::File> collectAudioFilesFromText (const juce::String& text);

// Appends the trimmed, non-empty text of every element named "filename" (any
// letter case) in the tree, in document order.
void collectXmlFilenameElements (const juce::XmlElement& element, juce::StringArray& names);

// The local path of a "file:" URL whose host is empty or "localhost", with its
// escapes decoded; empty for every other text.
juce::String localPathOfFileUrl (const juce::String& token);

// The layers a drop of `count` files on `target` fills: the target and the
// following ones, wrapping after the sixth. None without a target or files.
std::array<bool, 6> markedLayers (int target, int count);
} // namespace zorel::materialdrop
