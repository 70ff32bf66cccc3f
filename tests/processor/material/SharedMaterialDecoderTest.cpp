/*
 * Checks how layers that name the same audio file are counted and decoded, and what happens when
 * distinct files together exceed the memory total. The first test asks the decoder directly; the
 * others go through a whole processor, by restoring a state built with hostState or by dropping
 * files, and then read layers back. Shared material shows as equal pointers, so the tests compare
 * pointers and not audio. Layers count from 0 in the code and from 1 in the messages.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/material/PreparedMaterialReader.h"
#include "processor/material/SharedMaterialDecoder.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetState.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
// An 8-bit mono WAV holding `frames` frames of silence, as a sparse file: a
// header that declares the longest length a layer takes costs no disk.
juce::File sparseWav (const juce::File& file, std::uint32_t frames)
{
    // The header is 44 bytes. RIFF counts everything after its first 8 bytes, hence 36 + frames,
    // and one byte per frame makes the data size equal to the frame count. JUCE's writeInt and
    // writeShort store little-endian, as WAV needs.
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) (36 + frames));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);     // PCM
    header.writeShort (1);     // mono
    header.writeInt (44100);   // frames per second
    header.writeInt (44100);   // bytes per second
    header.writeShort (1);     // bytes per frame
    header.writeShort (8);     // bits
    header.write ("data", 4);
    header.writeInt ((int) frames);
    EXPECT_TRUE (file.replaceWithData (header.getData(), header.getDataSize()));
    // Extends the file to the length its header declares; the added part reads as zeros. The
    // header has to be written first, since replaceWithData replaces the whole content.
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + frames)), 0);
    return file;
}

// Two files of this length fit the total, and not even 1000 further frames fit beside them.
constexpr auto longest = (std::uint32_t) PreparedMaterialReader::maxFrames;

// Builds the binary state a host would hand back, with layers[i] at index i. Only markedLayer gets
// a marker, one at 0.25; the default -1 equals no index, so no layer has one.
juce::MemoryBlock hostState (const std::vector<juce::File>& layers, int markedLayer = -1)
{
    juce::ValueTree materials ("materials");
    for (size_t i = 0; i < layers.size(); ++i)
    {
        juce::ValueTree entry ("material", { { "index", (int) i }, { "loaded", true }, { "path", layers[i].getFullPathName() } });
        if ((int) i == markedLayer)
        {
            domain::MaterialMarkerState markers;
            markers.markers.push_back ({ 0.25, false });
            entry.appendChild (writeMarkers (markers), nullptr);
        }
        materials.appendChild (entry, nullptr);
    }
    juce::ValueTree state ("PARAMETERS", { { "version", 19 }, { "kind", "host-state" } });
    state.appendChild (materials, nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}

TEST (SharedMaterialDecoder, CountsEachDistinctFileOnceAgainstTheTotal)
{
    test::TempFolder folder;
    const auto a = sparseWav (folder / "a.wav", longest);
    const auto b = sparseWav (folder / "b.wav", longest);
    const auto c = sparseWav (folder / "c.wav", longest);
    const auto small = sparseWav (folder / "small.wav", 1000);
    const juce::File none;
    const auto linkTo = [&] (const juce::File& target, const char* name)
    {
        const auto link = folder / name;
        EXPECT_TRUE (target.createSymbolicLink (link, true));
        return link;
    };
    // The last path component is a real file here and only its parent is a link, so looking at the
    // file alone would not show that it is a.
    const auto throughFolder = linkTo (folder.folder, "linked folder").getChildFile ("a.wav");

    struct Case
    {
        const char* what;
        std::vector<juce::File> layers;
        // Index of the first layer that does not fit, or -1 when all fit. In { a, b, a, none,
        // small } the first two use up the total, the second a adds nothing, the empty layer is
        // skipped, and small is refused at index 4.
        int refused;
    } cases[] = {
        { "one long file in every layer", { a, a, a, a, a, a }, -1 },
        { "two long files, the whole total", { a, none, b, a, b, none }, -1 },
        { "a short file beyond the whole total", { a, b, a, none, small }, 4 },
        { "a third long file", { a, a, b, c, a }, 3 },
        { "a third behind missing and empty layers", { folder / "gone.wav", a, none, b, folder.folder, c }, 5 },
        { "six names of one long file", { a, linkTo (a, "1.wav"), linkTo (a, "2.wav"), throughFolder, linkTo (a, "3.wav"), a }, -1 },
        { "links to two long files and a third", { linkTo (a, "4.wav"), linkTo (b, "5.wav"), throughFolder, c }, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SharedMaterialDecoder::firstLayerOverTotal (c.layers), c.refused) << c.what;
    EXPECT_EQ (SharedMaterialDecoder::doesNotFitMessage (4),
               "Layer 5 does not fit: the layers together would need more than 2 GB; the current sound is unchanged.");
}

TEST (SharedMaterialDecoder, SixLayersOfOneFileShareOneDecodeAndKeepTheirOwnMarkers)
{
    test::TempFolder folder;
    const auto tone = test::writeSineWav (folder / "tone.wav", 440.0, 0.5);
    const auto other = test::writeSineWav (folder / "other.wav", 220.0, 0.5);
    ZorelAudioProcessor processor;
    // Index 3 alone names another file and index 2 alone has a marker. Sharing must therefore
    // follow the file, while markers stay with the slot even where the material is shared.
    const auto state = hostState ({ tone, tone, tone, other, tone, tone }, 2);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    const auto first = processor.captureMaterialSlotState (0);
    ASSERT_NE (first.material, nullptr);
    for (int i = 1; i < 6; ++i)
    {
        const auto slot = processor.captureMaterialSlotState (i);
        EXPECT_EQ (slot.material == first.material, i != 3) << "layer " << i + 1;
        EXPECT_EQ (slot.markers.markers.size(), i == 2 ? 1u : 0u) << "layer " << i + 1;
    }
}

TEST (SharedMaterialDecoder, LinksToOneFileShareOneDecodeAndFit)
{
    test::TempFolder folder;
    const auto tone = test::writeSineWav (folder / "tone.wav", 440.0, 0.1);
    juce::Array<juce::File> names { tone };
    for (const auto* name : { "1.wav", "2.wav", "3.wav", "4.wav" })
    {
        ASSERT_TRUE (tone.createSymbolicLink (folder / name, true));
        names.add (folder / name);
    }
    // The link points at the folder that contains it, so linked/tone.wav is a sixth name for the
    // same file, reached through a linked parent.
    ASSERT_TRUE (folder.folder.createSymbolicLink (folder / "linked", true));
    names.add (folder / "linked/tone.wav");

    // Room for the one file, not for two.
    const auto oneFile = [] (ZorelAudioProcessor& processor) { processor.materialTotalBytes = 4800 * 2 * sizeof (float); };
    // The null check comes first because six empty layers would also compare equal. ASSERT_NE
    // leaves only this lambda, which must therefore return void.
    const auto expectOneDecode = [] (ZorelAudioProcessor& processor)
    {
        const auto first = processor.captureMaterialSlotState (0).material;
        ASSERT_NE (first, nullptr);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ (processor.captureMaterialSlotState (i).material, first) << "layer " << i + 1;
    };

    juce::MemoryBlock state;
    {
        ZorelAudioProcessor dropped;
        oneFile (dropped);
        test::Outcome outcome;
        dropped.loadMaterialFilesAsync (0, names, outcome.callback());
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outcome.calls > 0; }));
        ASSERT_EQ (outcome.result, PreparationResult::applied) << outcome.message;
        expectOneDecode (dropped);
        dropped.getStateInformation (state);
    }
    // Only the saved bytes connect the two processors: the first is destroyed by now, and the
    // limit has to be set again before restoring.
    ZorelAudioProcessor restored;
    oneFile (restored);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    expectOneDecode (restored);
}

TEST (SharedMaterialDecoder, AStateBeyondTheTotalIsRefusedAndTheSoundKept)
{
    test::TempFolder folder;
    const auto tone = test::writeSineWav (folder / "tone.wav", 440.0, 0.5);
    ZorelAudioProcessor processor;
    const auto before = hostState ({ tone });
    processor.setStateInformation (before.getData(), (int) before.getSize());
    const auto kept = processor.captureMaterialSlotState (0).material;
    ASSERT_NE (kept, nullptr);
    const auto fingerprint = processor.createPresetFingerprint();

    const auto big = hostState ({ sparseWav (folder / "a.wav", longest), sparseWav (folder / "b.wav", longest),
                                  sparseWav (folder / "c.wav", longest) });
    // setStateInformation returns nothing, so the test reads the refusal from the log.
    test::CapturingLogger log;
    processor.setStateInformation (big.getData(), (int) big.getSize());
    EXPECT_EQ (log.count ("Host state restore failed: Layer 3 does not fit: the layers together would need more than "
                          "2 GB; the current sound is unchanged."),
               1)
        << log.lines().joinIntoString ("\n");
    EXPECT_EQ (processor.captureMaterialSlotState (0).material, kept);
    EXPECT_EQ (processor.createPresetFingerprint(), fingerprint);
}
TEST (SharedMaterialDecoder, ADropBeyondTheTotalFailsAndTheLayersStay)
{
    test::TempFolder folder;
    ZorelAudioProcessor processor;
    const auto before = processor.captureMaterialSlotState (5);

    test::Outcome outcome;
    // The drop starts at index 3, so the files are meant for indexes 3, 4 and 5. The third goes
    // beyond the total, and the message calls it layer 6: it names the slot, not the position in
    // the list.
    processor.loadMaterialFilesAsync (3, { sparseWav (folder / "a.wav", longest), sparseWav (folder / "b.wav", longest),
                                           sparseWav (folder / "c.wav", longest) },
                                      outcome.callback());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outcome.calls > 0; }));
    EXPECT_EQ (outcome.result, PreparationResult::failed);
    EXPECT_EQ (outcome.message,
               "Layer 6 does not fit: the layers together would need more than 2 GB; the current sound is unchanged.");
    EXPECT_EQ (processor.captureMaterialSlotState (5).displayName, before.displayName);
    EXPECT_TRUE (processor.getUndoManager().getUndoDescriptions().isEmpty());
}
} // namespace
} // namespace zorel
