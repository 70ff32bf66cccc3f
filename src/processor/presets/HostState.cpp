/*
 * Saves the processor's state as a block of bytes for the host and reads such a block back. Saving
 * builds the preset tree, adds one child for the instance colour and one for the current preset,
 * and wraps the XML in a short binary header. Restoring checks that header, lets OutsideXml judge
 * the text and hands the resulting tree to applyPresetState. readHostStateRestore is the
 * counterpart for the two added children and works on the tree alone, while the processor methods
 * that read or write the colour and preset fields hold materialLock.
 */
#include "processor/presets/HostState.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "processor/presets/ContentLibrary.h"
#include "processor/presets/OutsideXml.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
// An unknown record version and a colour outside 0 to 7 both end as -1, so a stored 8 reads the
// same as no colour.
int colourOf (const juce::ValueTree& appearance)
{
    if (readStoredInteger (appearance, "version", -1, -1) != 1)
        return -1;
    const int colour = readStoredInteger (appearance, "colourId", -1, -1);
    return colour >= 0 && colour <= 7 ? colour : -1;
}

// A stored path names whatever the saving machine had there; only a preset file
// that is there now may become the file a Save writes to.
juce::File presentedFile (const juce::ValueTree& presentation)
{
    // The key goes first because it is resolved against the library folders of this machine, so it
    // can still find the preset when the saved full path no longer fits.
    const auto fromKey = ContentLibrary::resolveKey (presentation.getProperty ("libraryKey").toString());
    if (isExistingPresetFile (fromKey))
        return fromKey;

    const auto path = presentation.getProperty ("file").toString();
    // juce::File expects an absolute path, so the text is tested before a File is made from it.
    if (isStoredAbsolutePath (path))
        if (const juce::File stored (path); isExistingPresetFile (stored))
            return stored;
    return {};
}
} // namespace

bool isExistingPresetFile (const juce::File& file)
{
    // These cheap tests come first, so that only an existing file with the right extension is read
    // and parsed.
    if (! file.existsAsFile() || ! file.hasFileExtension ("zrpreset"))
        return false;
    juce::String error;
    return readPresetFile (file, error).isValid();
}

HostStateRestore readHostStateRestore (const juce::ValueTree& tree, const juce::File& presetFile,
                                       const std::function<juce::String (const juce::ValueTree&)>& fingerprintOf)
{
    HostStateRestore restore;
    if (presetFile != juce::File() || tree.getProperty ("kind").toString() != hostStateKind)
        return restore;

    // Set before the preset record is looked at, so a state with an unusable record still brings
    // back its colour.
    restore.instanceColourId = colourOf (tree.getChildWithName ("instanceAppearance"));

    const auto presentation = tree.getChildWithName ("presetPresentation");
    if (readStoredInteger (presentation, "version", -1, -1) != 1)
        return restore;

    juce::String fingerprint, refusal;
    // The fingerprint is a whole XML document held in a property, so it passes the same size and
    // depth checks as a preset. A refused text just leaves the fingerprint empty.
    if (const auto xml = OutsideXml::parse (presentation.getProperty ("cleanFingerprint").toString(),
                                            OutsideXmlKind::preset, refusal))
        fingerprint = fingerprintOf (juce::ValueTree::fromXml (*xml));
    if (fingerprint.isEmpty())
        return restore;

    // The file may be empty here; name and fingerprint are kept even when the preset is no longer
    // found.
    restore.presentation = HostPresetPresentation { presentedFile (presentation), fingerprint,
                                                    presentation.getProperty ("name").toString() };
    return restore;
}

void ZorelAudioProcessor::writeCurrentHostState (juce::MemoryBlock& destination)
{
    // The lock is re-entrant, so getStateInformation may already hold it. It keeps tree, colour
    // and preset fields from one moment.
    const juce::ScopedLock lock (materialLock);
    auto tree = createPresetState();
    if (! tree.isValid())
        return;

    // Without this mark readHostStateRestore ignores both children.
    tree.setProperty ("kind", hostStateKind, nullptr);
    tree.appendChild (juce::ValueTree ("instanceAppearance", { { "version", 1 }, { "colourId", instanceColourId } }),
                      nullptr);
    tree.appendChild (juce::ValueTree ("presetPresentation",
                                       { { "version", 1 },
                                         { "file", currentPresetFile.getFullPathName() },
                                         { "libraryKey", ContentLibrary::keyForFile (currentPresetFile) },
                                         { "name", currentPresetName },
                                         { "cleanFingerprint", cleanFingerprint } }),
                      nullptr);

    // Writes a four-byte magic number, a four-byte length and the text with a closing zero byte,
    // the layout setStateInformation takes apart.
    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destination);
}

int ZorelAudioProcessor::getInstanceColourId() const
{
    const juce::ScopedLock lock (materialLock);
    return instanceColourId;
}

void ZorelAudioProcessor::setInstanceColourId (int colour)
{
    const juce::ScopedLock lock (materialLock);
    instanceColourId = colour;
}

int ZorelAudioProcessor::exchangeInstanceColourId (int colour)
{
    const juce::ScopedLock lock (materialLock);
    // Reading the old colour and storing the new one happen under one lock, so no other locked
    // change falls between them.
    return std::exchange (instanceColourId, colour >= 0 && colour < 8 ? colour : -1);
}

void ZorelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (materialLock);
    writeCurrentHostState (destData);
}

void ZorelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Blocks that are too short, carry another magic or length, or hold no XML are
    // not a state of this plug-in and are ignored without a word. Text that is XML
    // but too large, too deep or with a document type is refused with its reason.
    constexpr juce::uint32 magic = 0x21324356;
    // The null and size tests must precede the read of the magic number. The header takes 8 bytes,
    // so a block of 8 has no text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return;
    const auto declared = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // A length of 0x80000000 or more turns negative in the cast and is dropped here too.
    if (declared <= 0)
        return;

    // The framework's wrapper reads the text up to its first zero byte.
    const auto* text = static_cast<const char*> (data) + 8;
    // The smaller size wins, so the search stays inside the block: 100 bytes declaring 200 give
    // 92, and declaring 50 give 50.
    const auto available = (size_t) std::min (sizeInBytes - 8, declared);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto length = zero != nullptr ? (size_t) (zero - text) : available;

    juce::String message;
    const auto xml = OutsideXml::parse (text, length, OutsideXmlKind::hostState, message);
    if (xml == nullptr)
    {
        if (message != OutsideXml::notWellFormed)
            juce::Logger::writeToLog ("Host state restore failed: " + message);
        return;
    }

    // The empty file says that the tree came from no preset file, which readHostStateRestore
    // requires.
    if (! applyPresetState (juce::ValueTree::fromXml (*xml), {}, message, false))
        juce::Logger::writeToLog ("Host state restore failed: " + message);
}
} // namespace zorel
