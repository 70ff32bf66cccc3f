/*
 * Checks what the processor hands a host to store and what it takes back: the sound, the instance
 * colour and the current preset. Most tests build a state tree, wrap it in the binary form JUCE
 * uses, restore it and compare fingerprints, which stand for the sound. The tree's kind decides
 * whether colour and preset are read besides the sound, and a bad colour or preset entry falls
 * back without spoiling the sound. The last test saves on a second thread while the first one
 * edits.
 */
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationTargetList.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
// The block starts with five stale bytes, so a save that appended to it instead of replacing it
// would break the layout and equality checks.
juce::MemoryBlock saved (ZorelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    block.append ("stale", 5);
    processor.getStateInformation (block);
    return block;
}

void restore (ZorelAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Gives a hand-made tree the same envelope a real save has, so tests can restore states the
// processor itself would not write.
juce::MemoryBlock blockOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that JUCE
// expects. The id must exist, as the pointer is used unchecked.
void setPlain (ZorelAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A host state of the given processor's sound with the two host children as given.
juce::ValueTree hostTree (ZorelAudioProcessor& source, const juce::ValueTree& appearance, const juce::ValueTree& presentation)
{
    auto tree = source.createPresetState();
    tree.setProperty ("kind", "host-state", nullptr);
    // An invalid tree means a host state without that child. Valid ones are attached as they are,
    // and a ValueTree can have just one parent, so callers that keep theirs pass a copy.
    if (appearance.isValid())
        tree.appendChild (appearance, nullptr);
    if (presentation.isValid())
        tree.appendChild (presentation, nullptr);
    return tree;
}

// The file is a full path and the key a path relative to the library root. Neither is checked
// here, so tests can pass values that lead nowhere.
juce::ValueTree presentationOf (const juce::String& file, const juce::String& key, const juce::String& name,
                                const juce::String& fingerprint)
{
    return juce::ValueTree ("presetPresentation", { { "version", 1 }, { "file", file }, { "libraryKey", key },
                                                    { "name", name }, { "cleanFingerprint", fingerprint } });
}

TEST (HostState, FreshInstanceSavesItsSoundColourAndPreset)
{
    ZorelAudioProcessor processor;
    const auto block = saved (processor);
    // The envelope takes nine bytes: four of magic, four of length and a closing zero. The ASSERT
    // guards the direct reads below.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length counts the text alone: 100 bytes of XML make a block of 109.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (bytes[block.getSize() - 2], '>');

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS version=\"19\" kind=\"host-state\">"))
        << text.substring (0, 100);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto tree = juce::ValueTree::fromXml (text);
    // The last three children are found from the end, so the test does not depend on how many
    // parameters come before them.
    const int n = tree.getNumChildren();
    ASSERT_GE (n, 4);
    EXPECT_TRUE (tree.getChild (n - 3).hasType ("modulation"));
    EXPECT_EQ (tree.getChild (n - 2).toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<instanceAppearance version="1" colourId="-1"/>)");
    const auto presentation = tree.getChild (n - 1);
    EXPECT_EQ (presentation.getType().toString(), "presetPresentation");
    EXPECT_EQ (presentation.getNumProperties(), 5);
    EXPECT_EQ (presentation.getProperty ("version").toString(), "1");
    EXPECT_EQ (presentation.getProperty ("file").toString(), "");
    EXPECT_EQ (presentation.getProperty ("libraryKey").toString(), "");
    EXPECT_EQ (presentation.getProperty ("name").toString(), "INIT MATERIAL STUDY");
    // The clean fingerprint equals the current one, which is what makes a fresh instance count as
    // unmodified.
    EXPECT_EQ (presentation.getProperty ("cleanFingerprint").toString(), processor.createPresetFingerprint());

    // The rest is the sound itself.
    auto sound = tree.createCopy();
    // The last child goes first, since removing the other one would shift its index.
    sound.removeChild (n - 1, nullptr);
    sound.removeChild (n - 2, nullptr);
    EXPECT_EQ (processor.createPresetFingerprint (sound), processor.createPresetFingerprint());
}

TEST (HostState, RestoresTheSoundTheColourAndThePreset)
{
    test::TempFolder folder;
    const test::ScopedEnv root ("ZOREL_LIBRARY_ROOT", folder.folder.getFullPathName().toRawUTF8());

    ZorelAudioProcessor source;
    // Values are changed before the save so that the copy cannot match merely by holding its
    // defaults.
    setPlain (source, "zoruvezi_density", 0.8f);
    setPlain (source, "scheduler_mode", 2.0f);
    source.setInstanceColourId (3);
    const auto presetFile = folder / "Presets/Night.zrpreset";
    presetFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (writePresetFile (presetFileTree (source.createPresetState(), "Night"), presetFile));
    // The fingerprint is taken at density 0.8 and the block is saved at 0.3. The copy must bring
    // back both, the clean sound and the edited one, or it could not tell that the preset is
    // modified.
    source.recordCurrentPreset (presetFile, source.createPresetFingerprint(), {});
    setPlain (source, "zoruvezi_density", 0.3f); // modified after the save
    const auto block = saved (source);

    ZorelAudioProcessor copy;
    restore (copy, block);
    EXPECT_EQ (copy.createPresetFingerprint(), source.createPresetFingerprint());
    EXPECT_EQ (copy.getInstanceColourId(), 3);
    const auto preset = copy.getCurrentPreset();
    EXPECT_EQ (preset.file, presetFile);
    EXPECT_EQ (preset.name, "Night");
    EXPECT_EQ (preset.cleanFingerprint, source.getCurrentPreset().cleanFingerprint);
    EXPECT_TRUE (copy.isCurrentPresetModified());

    // Nothing is cached: what the copy saves is what it holds now.
    EXPECT_EQ (saved (copy), block);
    // One changed parameter must show in the next save, which a block kept from the restore would
    // not do.
    setPlain (copy, "scheduler_mode", 0.0f);
    EXPECT_NE (saved (copy), block);
}

TEST (HostState, IgnoresBlocksThatAreNotItsState)
{
    ZorelAudioProcessor processor;
    // A value away from the default makes an accidental reset visible in the fingerprint.
    setPlain (processor, "zoruvezi_density", 0.9f);
    const auto before = processor.createPresetFingerprint();

    juce::MemoryBlock zeroLength;
    // The 22 bytes are the magic, four zero length bytes, 13 characters of XML and the literal's
    // own closing zero. The text would parse, but the stored length says there is none.
    zeroLength.append ("VC2!\0\0\0\0<PARAMETERS/>", 22);
    juce::MemoryBlock otherMagic = blockOf (processor.createPresetState());
    // Everything else in this block is valid, so the first magic byte alone must be enough to turn
    // it away.
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    juce::MemoryBlock notXml;
    // The length of 5 matches the five letters, so the envelope holds and just the XML parse
    // fails.
    notXml.append ("VC2!\x05\0\0\0hello\0", 14);
    const juce::MemoryBlock blocks[] = { {}, juce::MemoryBlock ("VC2!", 4), zeroLength, otherMagic, notXml };

    test::CapturingLogger log;
    for (const auto& block : blocks)
        restore (processor, block);
    // Blocks that cannot be read as XML are passed over silently. A readable state that is refused
    // is logged, as the next test shows.
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (processor.createPresetFingerprint(), before);
}

TEST (HostState, LogsARefusedStateAndKeepsTheSound)
{
    ZorelAudioProcessor processor;
    setPlain (processor, "zoruvezi_density", 0.9f);
    processor.setInstanceColourId (5);
    const auto before = processor.createPresetFingerprint();

    auto newer = hostTree (processor, {}, {});
    // One above the schema the processor accepts, in an otherwise valid state.
    newer.setProperty ("version", 20, nullptr);
    test::CapturingLogger log;
    restore (processor, blockOf (newer));
    EXPECT_EQ (log.count ("Host state restore failed: Unsupported preset version. This beta requires schema 19."), 1);
    EXPECT_EQ (processor.createPresetFingerprint(), before);
    // The refused tree carries no colour, and an accepted one like it would have reset the colour
    // to -1. Still holding 5 shows that the restore stopped before touching anything.
    EXPECT_EQ (processor.getInstanceColourId(), 5);
}

TEST (HostState, APresetTreeRestoresOnlyTheSound)
{
    ZorelAudioProcessor source;
    setPlain (source, "zoruvezi_density", 0.7f);
    auto tree = hostTree (source, juce::ValueTree ("instanceAppearance", { { "version", 1 }, { "colourId", 2 } }),
                          presentationOf ("/x/Other.zrpreset", "", "Other", source.createPresetFingerprint()));
    // The kind is changed after both host children are attached, so they are present and well
    // formed but must be ignored: the colour stays 6 instead of becoming 2.
    tree.setProperty ("kind", "zorel-preset", nullptr);

    ZorelAudioProcessor processor;
    processor.setInstanceColourId (6);
    restore (processor, blockOf (tree));
    EXPECT_EQ (processor.createPresetFingerprint(), source.createPresetFingerprint());
    EXPECT_EQ (processor.getInstanceColourId(), 6);
    // The restored sound does not take over the stored name. The instance goes back to its initial
    // preset entry, with the new sound as the clean one.
    EXPECT_EQ (processor.getCurrentPreset().name, "INIT MATERIAL STUDY");
    EXPECT_EQ (processor.getCurrentPreset().file, juce::File());
    EXPECT_FALSE (processor.isCurrentPresetModified());
}

TEST (HostState, ColourIsNoneUnlessStoredInRange)
{
    ZorelAudioProcessor source;
    // The colour -1 means none. Each of the later rows breaks one condition: the range, the
    // version, the property or the child itself.
    const struct
    {
        const char* name;
        juce::ValueTree appearance;
        int expected;
    } cases[] = {
        { "colour 7", juce::ValueTree ("instanceAppearance", { { "version", 1 }, { "colourId", 7 } }), 7 },
        { "colour 9", juce::ValueTree ("instanceAppearance", { { "version", 1 }, { "colourId", 9 } }), -1 },
        { "version 2", juce::ValueTree ("instanceAppearance", { { "version", 2 }, { "colourId", 3 } }), -1 },
        { "no colour", juce::ValueTree ("instanceAppearance", { { "version", 1 } }), -1 },
        { "no appearance", {}, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZorelAudioProcessor processor;
        // Starting from 4 tells a colour that was cleared from one that was merely left alone.
        processor.setInstanceColourId (4);
        restore (processor, blockOf (hostTree (source, c.appearance.createCopy(), {})));
        EXPECT_EQ (processor.getInstanceColourId(), c.expected);
    }
}

TEST (HostState, KeepsOnlyAPresetFileThatIsThere)
{
    test::TempFolder folder;
    const test::ScopedEnv root ("ZOREL_LIBRARY_ROOT", folder.folder.getFullPathName().toRawUTF8());

    ZorelAudioProcessor source;
    setPlain (source, "zoruvezi_density", 0.65f);
    const auto fingerprint = source.createPresetFingerprint();

    const auto userPreset = folder / "Mine.zrpreset";
    ASSERT_TRUE (writePresetFile (presetFileTree (source.createPresetState(), "Mine"), userPreset));
    const auto factoryPreset = folder / "Factory/Pads/Soft.zrpreset";
    factoryPreset.getParentDirectory().createDirectory();
    ASSERT_TRUE (writePresetFile (presetFileTree (source.createPresetState(), "Soft"), factoryPreset));
    const auto document = folder / "notes.txt";
    document.replaceWithText ("keep me");
    // The name and the kind attribute look right here, but the root element is not that of a
    // preset. The next file has the right root and the wrong kind.
    const auto disguised = folder / "notes.zrpreset";
    disguised.replaceWithText ("<notes kind=\"zorel-preset\"/>");
    const auto hostShaped = folder / "host.zrpreset";
    hostShaped.replaceWithText ("<PARAMETERS version=\"19\" kind=\"host-state\"/>");
    // Opening either would wait for a writer, or read without end.
    const auto pipe = folder / "pipe.zrpreset";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = folder / "device.zrpreset";
    // Reached through the link, this device delivers zero bytes without end, so the file's type
    // has to be checked before its content is read.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));

    // File and key can stand in for each other: the factory preset is found by its key though its
    // path is gone, and the user preset by its path though its key names a text file. When neither
    // leads to a preset, the expected file is empty.
    const struct
    {
        const char* name;
        juce::String file, key;
        juce::File expected;
    } cases[] = {
        { "an existing preset", userPreset.getFullPathName(), "", userPreset },
        { "a factory preset found by its key", "/elsewhere/Soft.zrpreset", "Factory/Pads/Soft.zrpreset", factoryPreset },
        { "a key to another file falls back to the path", userPreset.getFullPathName(), "notes.txt", userPreset },
        { "a missing file", (folder / "Gone.zrpreset").getFullPathName(), "", {} },
        { "a file that is no preset", document.getFullPathName(), "", {} },
        { "a preset name on another file", disguised.getFullPathName(), "", {} },
        { "a host state on disk", hostShaped.getFullPathName(), "", {} },
        { "a folder", folder.folder.getFullPathName(), "", {} },
        { "a pipe", pipe.getFullPathName(), "", {} },
        { "a device", device.getFullPathName(), "", {} },
        { "a key to a pipe", "", "pipe.zrpreset", {} },
        { "a relative path", "Mine.zrpreset", "", {} },
        { "a key to a file that is no preset", "", "notes.zrpreset", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZorelAudioProcessor processor;
        restore (processor, blockOf (hostTree (source, {}, presentationOf (c.file, c.key, "Stored Name", fingerprint))));
        const auto preset = processor.getCurrentPreset();
        EXPECT_EQ (preset.file, c.expected);
        // Name and fingerprint survive even when the file is dropped, so the user still sees which
        // preset the sound came from and whether it was changed.
        EXPECT_EQ (preset.name, "Stored Name");
        EXPECT_EQ (preset.cleanFingerprint, fingerprint);
    }
    // Looking at a candidate must not write to it.
    EXPECT_EQ (document.loadFileAsString(), "keep me");
}

TEST (HostState, PresentationNeedsAReadableFingerprint)
{
    ZorelAudioProcessor source;
    setPlain (source, "zoruvezi_density", 0.6f);

    // A fingerprint of an older schema is brought to today's form.
    auto older = source.createPresetState();
    // Together these two lines imitate a version 17 state: the lower number, and no entry for a
    // parameter that such a state lacks.
    older.setProperty ("version", 17, nullptr);
    older.removeChild (older.getChildWithProperty ("id", "fx_filter_model"), nullptr);
    const auto olderText = older.toXmlString();
    {
        ZorelAudioProcessor processor;
        restore (processor, blockOf (hostTree (source, {}, presentationOf ("", "", "Old", olderText))));
        // The stored text is not expected back as it was. It must equal what the processor makes
        // of the same old tree, so that later comparisons with the current sound work.
        EXPECT_EQ (processor.getCurrentPreset().cleanFingerprint, processor.createPresetFingerprint (older));
        EXPECT_EQ (processor.getCurrentPreset().name, "Old");
    }

    // The rows cover fingerprints that cannot be read, a schema too old to accept, a presentation
    // version other than 1 and no presentation at all. The fourth has a usable fingerprint, so its
    // version alone must rule it out.
    const juce::ValueTree withoutPresentation[] = {
        presentationOf ("/x/A.zrpreset", "", "A", "not xml <"),
        presentationOf ("/x/A.zrpreset", "", "A", ""),
        presentationOf ("/x/A.zrpreset", "", "A", "<PARAMETERS version=\"15\"/>"),
        juce::ValueTree ("presetPresentation", { { "version", 2 }, { "name", "A" }, { "cleanFingerprint", olderText } }),
        {},
    };
    for (const auto& presentation : withoutPresentation)
    {
        SCOPED_TRACE (presentation.toXmlString());
        ZorelAudioProcessor processor;
        // An earlier preset is recorded first, so the checks show that the restore replaces it
        // instead of leaving it beside a new sound.
        processor.recordCurrentPreset (juce::File ("/x/Before.zrpreset"), "before", "Before");
        restore (processor, blockOf (hostTree (source, {}, presentation.createCopy())));
        const auto preset = processor.getCurrentPreset();
        EXPECT_EQ (preset.file, juce::File());
        EXPECT_EQ (preset.name, "INIT MATERIAL STUDY");
        // Without a usable fingerprint the restored sound itself becomes the clean one, and the
        // instance counts as unmodified.
        EXPECT_EQ (preset.cleanFingerprint, source.createPresetFingerprint());
        EXPECT_FALSE (processor.isCurrentPresetModified());
    }
}

TEST (HostState, SavesOnAHostThreadWhileTheSoundIsEdited)
{
    ZorelAudioProcessor processor;
    const auto target = findModulationTarget ("zoruvezi_density");
    // This comes before the thread starts: a fatal return with the thread still joinable would end
    // the whole program.
    ASSERT_TRUE (target.has_value());
    const ModulationAssignment assignment { domain::ModulatorId::module1, *target };

    std::atomic<bool> done { false };
    // The host thread alone writes this vector while it runs. The main thread reads it after the
    // join, so it needs no lock.
    std::vector<juce::MemoryBlock> blocks;
    std::thread host ([&]
                      {
                          // Runs until the edits are done and at least five blocks exist, so a
                          // quick edit loop still leaves something to check.
                          while (! done.load() || blocks.size() < 5)
                          {
                              juce::MemoryBlock block;
                              processor.getStateInformation (block);
                              blocks.push_back (std::move (block));
                          }
                      });
    for (int i = 0; i < 40; ++i)
    {
        // Density steps through 0.0 to 0.9 four times, while the route is added on even steps and
        // removed on odd ones. Saves therefore meet both changing values and a changing tree
        // structure.
        setPlain (processor, "zoruvezi_density", (float) (i % 10) / 10.0f);
        if (i % 2 == 0)
            processor.getModulationModel().add (assignment);
        else
            processor.getModulationModel().remove (assignment);
        processor.recordCurrentPreset ({}, processor.createPresetFingerprint(), "Edit " + juce::String (i));
    }
    done = true;
    host.join();

    // Every block is a whole state that restores.
    for (const auto& block : blocks)
    {
        // ASSERT, because the pointer is used below. Each block must then be accepted as a current
        // preset state, with the reason printed if it is not.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        juce::String error;
        EXPECT_TRUE (processor.canonicalPresetState (juce::ValueTree::fromXml (*xml), error).isValid()) << error;
        // The initial name is allowed because a save can run before the first edit has recorded
        // its own.
        EXPECT_TRUE (xml->getChildByName ("presetPresentation")->getStringAttribute ("name").startsWith ("Edit ")
                     || xml->getChildByName ("presetPresentation")->getStringAttribute ("name") == "INIT MATERIAL STUDY");
    }
}
} // namespace
} // namespace zorel
