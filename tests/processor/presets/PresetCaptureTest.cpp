/*
 * Checks how live material slots and their markers are turned into the stored form, and how the
 * current preset is recorded. Slots are built by hand and passed to capturedMaterialEntry, whose
 * XML is compared as text. The same overfull marker state is used twice: once through
 * writableMarkers, the reader and the preset validator, and once inside a processor that is saved
 * and restored into a second one. The last test covers which name a recorded preset gets.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationTestTrees.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/material/PreparedMaterial.h"
#include "processor/presets/PresetCapture.h"
#include "processor/presets/PresetState.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
using test::xmlText;

// The file need not exist, since the slot only needs a material pointer that is not null. The path
// and libraryKey fields stay unset, so whatever reference the entry shows must have been derived
// from source.
MaterialSlotState slotWithMaterial (const juce::File& source)
{
    MaterialSlotState slot;
    slot.material = std::make_shared<PreparedMaterial>();
    slot.source = std::make_shared<juce::File> (source);
    slot.displayName = source.getFileName();
    slot.loaded = true;
    slot.playbackState = domain::MaterialPlaybackState::solo;
    return slot;
}

TEST (PresetCapture, MaterialEntriesReferToTheirMedia)
{
    // A file under the library root is stored by its key relative to that root, with an empty
    // path. The file outside the library below gets the reverse: its full path and an empty key.
    const auto inLibrary = ContentLibrary::defaultRoot().getChildFile ("materials/Kick 1.wav");
    EXPECT_EQ (xmlText (capturedMaterialEntry (2, slotWithMaterial (inLibrary))),
               R"(<material index="2" path="" displayName="Kick 1.wav" libraryKey="materials/Kick 1.wav" loaded="1" playbackState="3"/>)");

    const auto outside = juce::File ("/elsewhere/Snare.aif");
    EXPECT_EQ (xmlText (capturedMaterialEntry (0, slotWithMaterial (outside))),
               R"(<material index="0" path="/elsewhere/Snare.aif" displayName="Snare.aif" libraryKey="" loaded="1" playbackState="3"/>)");

    // Unavailable media keep the reference the slot was given.
    MaterialSlotState missing;
    // The material stays null, and then path and key are both written as they stand, even though
    // source is set. Deriving them from source would lose the key.
    missing.loaded = true;
    missing.libraryKey = "materials/gone.wav";
    missing.path = "/old/gone.wav";
    missing.displayName = "Gone";
    missing.source = std::make_shared<juce::File> (juce::File ("/old/gone.wav"));
    EXPECT_EQ (xmlText (capturedMaterialEntry (5, missing)),
               R"(<material index="5" path="/old/gone.wav" displayName="Gone" libraryKey="materials/gone.wav" loaded="1" playbackState="0"/>)");

    // Markers only when they differ from the default state.
    MaterialSlotState empty;
    empty.displayName = "Drop sample";
    EXPECT_EQ (capturedMaterialEntry (1, empty).getNumChildren(), 0);
    // One changed field is enough to write the whole markers element, including the fields that
    // still have their defaults.
    empty.markers.threshold = 0.5f;
    EXPECT_EQ (xmlText (capturedMaterialEntry (1, empty)),
               R"(<material index="1" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0">
  <markers version="1" threshold="0.5" minimumLengthMs="25.0" enabled="1" fragmentLocked="0"/>
</material>)");
}

// A marker state beyond what a stored tree may hold, as the live slot can reach it.
domain::MaterialMarkerState overfullMarkers()
{
    domain::MaterialMarkerState live;
    // Counts down from 599 to 0, so the positions arrive in descending order and the writer has to
    // sort them. Dividing by 1024 is exact in a double, so i = 512 gives exactly 0.5 and the
    // marker added next is a true duplicate.
    for (int i = 600; --i >= 0;)
        live.markers.push_back ({ i / 1024.0, (i % 3) == 0 });
    live.markers.push_back ({ 0.5, true }); // a second marker at 0.5
    live.markers.push_back ({ 1.0, false });
    live.markers.push_back ({ -0.25, false });
    // NaN compares false with every number, so a sort that still contained it would have no valid
    // order. With this one the list holds 604 markers.
    live.markers.push_back ({ std::numeric_limits<double>::quiet_NaN(), false });
    // The modulo makes the last 50 positions repeat the first 50, leaving 650 distinct ones, still
    // more than the 512 that may be stored.
    for (int i = 0; i < 700; ++i)
        live.suppressed.push_back ((i % 650) / 1024.0);
    live.suppressed.push_back (2.0);
    live.threshold = std::numeric_limits<float>::infinity();
    live.minimumLengthMs = 5.0f;
    return live;
}

TEST (PresetCapture, LiveMarkersBeyondTheStoredLimitsAreStillWritten)
{
    const auto writable = writableMarkers (overfullMarkers());
    ASSERT_EQ (writable.markers.size(), 512u);
    // Both the marker at -0.25, moved up to zero, and the one for i = 0 belong here. The strict
    // comparison in the loop shows that only one of them remains.
    EXPECT_EQ (writable.markers.front().position, 0.0);
    for (size_t i = 1; i < writable.markers.size(); ++i)
        EXPECT_LT (writable.markers[i - 1].position, writable.markers[i].position);
    EXPECT_EQ (writable.suppressed.size(), 512u);
    // Infinity comes down to the upper bound, and the length of 5 ms is raised to 25 ms.
    EXPECT_EQ (writable.threshold, 1.0f);
    EXPECT_EQ (writable.minimumLengthMs, 25.0f);

    // What it writes reads back unchanged.
    domain::MaterialMarkerState read;
    ASSERT_TRUE (readMarkers (writeMarkers (writable), read));
    EXPECT_EQ (read, writable);

    // Positions at the edges and repeated ones: kept inside [0, 1), one per position.
    domain::MaterialMarkerState edges;
    // Traced through: -1.0 moves to 0.0 and keeps its true flag, the two at 0.25 become one whose
    // flag is true, and 1.0 moves to just below 1. Four markers become three. The suppressed list
    // shrinks from three to two in the same way.
    edges.markers = { { 1.0, false }, { 0.25, true }, { 0.25, false }, { -1.0, true } };
    edges.suppressed = { 1.5, 0.25, 0.25 };
    const auto kept = writableMarkers (edges);
    ASSERT_EQ (kept.markers.size(), 3u);
    EXPECT_EQ (kept.markers[0], (domain::MaterialMarker { 0.0, true }));
    EXPECT_EQ (kept.markers[1], (domain::MaterialMarker { 0.25, true }));
    EXPECT_LT (kept.markers[2].position, 1.0);
    // Shows that the marker at 1.0 was moved to the end of the range, not dropped or wrapped round
    // to zero.
    EXPECT_GT (kept.markers[2].position, 0.999999);
    ASSERT_EQ (kept.suppressed.size(), 2u);
    EXPECT_EQ (kept.suppressed[0], 0.25);
    EXPECT_LT (kept.suppressed[1], 1.0);

    // A whole tree carrying such a slot passes the validator.
    ZorelAudioProcessor processor;
    MaterialSlotState slot = slotWithMaterial (juce::File ("/x/long.wav"));
    slot.markers = overfullMarkers();
    juce::ValueTree tree ("PARAMETERS");
    tree.setProperty ("version", 19, nullptr);
    juce::ValueTree materials ("materials");
    materials.appendChild (capturedMaterialEntry (0, slot), nullptr);
    tree.appendChild (materials, nullptr);
    juce::String error;
    const auto canonical = processor.canonicalPresetState (tree, error);
    ASSERT_TRUE (canonical.isValid()) << error;
    // Markers and suppressed positions are children of the same element, so 512 of each make 1024.
    EXPECT_EQ (canonical.getChildWithName ("materials").getChild (0).getChildWithName ("markers").getNumChildren(), 1024);
}

TEST (PresetCapture, ALiveSlotBeyondTheLimitsStillSavesAndRestores)
{
    ZorelAudioProcessor processor;
    ZorelAudioProcessor::SlotFlags flags {};
    flags[2] = true;
    auto request = processor.reserveMaterialRequest (flags);
    // A reference into the request, so the edits below change the very record that
    // restoreMaterialEditState receives. The markers go in unlimited, which puts the live slot
    // beyond the stored limits.
    auto& record = request.edit.slots[2];
    record.material = std::make_shared<PreparedMaterial>();
    record.source = std::make_shared<juce::File> (juce::File ("/x/long.wav"));
    record.displayName = "long.wav";
    record.loaded = true;
    record.markers = overfullMarkers();
    processor.restoreMaterialEditState (request.edit, false);

    const auto state = processor.createPresetState();
    ASSERT_TRUE (state.isValid());
    const auto markers = state.getChildWithName ("materials").getChild (2).getChildWithName ("markers");
    EXPECT_EQ (markers.getNumChildren(), 1024);
    EXPECT_TRUE (processor.createPresetFingerprint().isNotEmpty());

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    ASSERT_GT (block.getSize(), 9u);
    ZorelAudioProcessor copy;
    test::CapturingLogger log;
    copy.setStateInformation (block.getData(), (int) block.getSize());
    // A failed restore shows only in the log, since the call has no result to check.
    EXPECT_FALSE (log.containsStartingWith ("Host state restore failed")) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (copy.captureMaterialSlotState (2).markers, writableMarkers (overfullMarkers()));
    // The original was given the overfull markers while the copy holds the limited ones, so the
    // fingerprints can match only if they are made from the written form.
    EXPECT_EQ (copy.createPresetFingerprint(), processor.createPresetFingerprint());
}

TEST (PresetCapture, RecordingThePresetNamesIt)
{
    ZorelAudioProcessor processor;
    const auto start = processor.getCurrentPreset();
    EXPECT_EQ (start.file, juce::File());
    EXPECT_EQ (start.name, "INIT MATERIAL STUDY");
    EXPECT_EQ (start.cleanFingerprint, processor.createPresetFingerprint());
    EXPECT_FALSE (processor.isCurrentPresetModified());

    // The order of choice for the name: a given name wins, then the file name without its
    // extension, and with neither the name of the initial preset.
    const struct
    {
        juce::File file;
        juce::String name, expected;
    } cases[] = {
        { juce::File ("/presets/Pad.zrpreset"), {}, "Pad" },
        { juce::File ("/presets/Pad.zrpreset"), "Shown", "Shown" },
        { juce::File(), {}, "INIT MATERIAL STUDY" },
        { juce::File(), "Kept", "Kept" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        const auto counter = processor.parameterChangeCounter.load();
        // The fingerprint is stored as passed in, without being checked against the current sound,
        // so any text will do here.
        processor.recordCurrentPreset (c.file, "print", c.name);
        const auto recorded = processor.getCurrentPreset();
        EXPECT_EQ (recorded.file, c.file);
        EXPECT_EQ (recorded.cleanFingerprint, "print");
        EXPECT_EQ (recorded.name, c.expected);
        EXPECT_EQ (processor.getCurrentPresetName(), c.expected);
        // Exactly one step for each recording, even when the name and file are those of an earlier
        // row.
        EXPECT_EQ (processor.parameterChangeCounter.load(), counter + 1);
    }
}
} // namespace
} // namespace zorel
