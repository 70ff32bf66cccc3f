/*
 * Checks what the processor reports and restores for its six material slots. Most tests put a
 * record into a slot by reserving it, filling in the request's edit state and restoring that
 * state, then read the result through views or captured records. The edit state doubles as a
 * shape: what it marks as affected or fills in decides what a capture returns. Other tests cover
 * sources shared between records and stored modulation routes whose source numbering depends on
 * their version.
 */
#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/modulation/ModulationTestTrees.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/modulation/ModulationTargetList.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using Processor = ZorelAudioProcessor;

// Flags a single slot for a reservation. The index must be from 0 to 5, as it is not checked here.
Processor::SlotFlags only (int slot)
{
    Processor::SlotFlags flags {};
    flags[(size_t) slot] = true;
    return flags;
}

// Installs an unavailable reference (loaded, no material) in a slot.
void installMissing (Processor& p, int slot, const juce::String& key, const juce::String& path)
{
    // The reservation hands back the slot's present record, so fields not set below keep their
    // values. The material stays null in an empty slot, and together with loaded that makes the
    // slot unavailable.
    auto request = p.reserveMaterialRequest (only (slot));
    request.edit.slots[(size_t) slot].loaded = true;
    request.edit.slots[(size_t) slot].libraryKey = key;
    request.edit.slots[(size_t) slot].path = path;
    p.restoreMaterialEditState (request.edit, false);
}

TEST (MaterialSlots, IndicesOutsideTheSixGiveDefaults)
{
    Processor p;
    // These are the index just below the range, the first one past it and one further on.
    for (const int index : { -1, 6, 7 })
    {
        const auto view = p.materialView (index);
        EXPECT_EQ (view.material, nullptr);
        EXPECT_EQ (view.displayName, "") << index;
        EXPECT_FALSE (view.pending);
        EXPECT_EQ (view.revision, 0);
        EXPECT_EQ (view.mediaPath, "");
        EXPECT_EQ (view.markers, domain::MaterialMarkerState {});
        // An empty live slot is called "Drop sample", so an empty name proves that no real slot
        // was read, for instance by clamping the index.
        EXPECT_EQ (p.captureMaterialSlotState (index).displayName, "") << "a default record, not a live slot";
        EXPECT_EQ (p.getMaterialLibraryFile (index), juce::File());
    }
    EXPECT_EQ (p.materialViews()[5].displayName, "Drop sample");
}

TEST (MaterialSlots, MediaPathOfUnavailableMedia)
{
    TempFolder library;
    // The library root has to be redirected before a processor looks up a key, and it must stay so
    // for the whole test.
    ScopedEnv root ("ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8());
    const struct
    {
        // A valid library key wins over the path, as the first row shows. Absolute and home paths
        // are resolved to full names, while a relative path gives an empty result because there is
        // no folder to resolve it against. A key that climbs out of the library with ".." is not
        // followed.
        const char* what;
        juce::String key, path, expected;
    } cases[] = {
        { "library key", "Materials/pad.wav", "/elsewhere/pad.wav", (library / "Materials/pad.wav").getFullPathName() },
        { "absolute path", "", "/elsewhere/pad.wav", "/elsewhere/pad.wav" },
        { "home path", "", "~/pad.wav", juce::File ("~/pad.wav").getFullPathName() },
        { "relative path", "", "elsewhere/pad.wav", "" },
        { "key leaving the library", "../pad.wav", "relative.wav", "" },
    };
    for (const auto& c : cases)
    {
        Processor p;
        installMissing (p, 3, c.key, c.path);
        const auto view = p.materialView (3);
        EXPECT_TRUE (view.unavailable) << c.what;
        EXPECT_EQ (view.mediaPath, c.expected) << c.what;
        EXPECT_EQ (view.playbackState, 0) << c.what;
    }
}

TEST (MaterialSlots, ViewsShowPendingEditsAndReplacedMaterial)
{
    TempFolder folder;
    Processor p;
    const auto file = writeSineWav (folder / "a.wav", 300.0, 0.2);
    auto material = decodeFile (file);
    installMaterial (p, 1, material, file);

    auto view = p.materialView (1);
    EXPECT_EQ (view.material, material);
    EXPECT_EQ (view.displayName, "a.wav") << "a slot with material and source shows the file's name";
    EXPECT_EQ (view.mediaPath, file.getFullPathName());
    // The revision counts replacements of the slot's material, so the first installation takes it
    // from 0 to 1.
    EXPECT_EQ (view.revision, 1);
    EXPECT_TRUE (view.pending) << "its reservation was never committed";
    EXPECT_FALSE (p.materialView (2).pending);

    p.cancelPendingMaterialEdits();
    EXPECT_FALSE (p.materialView (1).pending);

    // Reinstalling the same material does not count as a replacement.
    auto same = p.reserveMaterialRequest (only (1));
    // The request was filled from the live slot and so holds the same shared material. Restoring
    // it must leave the revision at 1, or viewers would take it for new audio.
    p.restoreMaterialEditState (same.edit, true);
    EXPECT_EQ (p.materialView (1).revision, 1);
}

TEST (MaterialSlots, AdoptingASourceMovesEveryRecordThatSharesIt)
{
    TempFolder folder;
    Processor p;
    const auto file = writeSineWav (folder / "Take.wav", 300.0, 0.2);
    installMaterial (p, 0, decodeFile (file), file);
    // A pasted copy of slot 0 shares its file object.
    auto paste = p.reserveMaterialRequest (only (4));
    // Capturing copies the record but shares the file object it points to. Slots 0 and 4 therefore
    // see the same source, which the adoption relies on.
    paste.edit.slots[4] = p.captureMaterialSlotState (0);
    p.restoreMaterialEditState (paste.edit, false);
    installMissing (p, 2, "", file.getFullPathName());

    // The paste's edit state serves as the shape here, so slot 4 is captured as an undo step would
    // hold it.
    const auto undoState = p.captureMaterialEditState (paste.edit);
    // Both counters are read after the set-up, since installing and reserving move them too.
    const auto counter = p.parameterChangeCounter.load();
    const auto revision = p.getMaterialRevision();

    const auto moved = folder / "Library/take-moved.wav";
    p.adoptMaterialSource (file, moved);

    for (const int slot : { 0, 4 })
    {
        EXPECT_EQ (p.getMaterialLibraryFile (slot), moved) << slot;
        EXPECT_EQ (p.materialView (slot).displayName, "take-moved.wav") << slot;
    }
    // Adoption changes the shared file object and not the individual records, which is how a state
    // captured earlier follows without being looked up.
    EXPECT_EQ (*undoState.slots[4].source, moved) << "an undo step taken before follows the move";
    // Slot 2 names the same file, but as path text with no source object, so there is nothing
    // shared to update.
    EXPECT_EQ (p.captureMaterialSlotState (2).path, file.getFullPathName()) << "unavailable media is left alone";
    // Two slots changed, yet one adoption counts as one change and one revision.
    EXPECT_EQ (p.parameterChangeCounter.load(), counter + 1);
    EXPECT_EQ (p.getMaterialRevision(), revision + 1);
}

// Two names differing in letter case are two files where the file system says so.
TEST (MaterialSlots, AdoptingASourceLeavesAnotherFileWhoseNameDiffersInCase)
{
    TempFolder folder;
    Processor p;
    const auto lower = writeSineWav (folder / "kick.wav", 300.0, 0.2);
    const auto upper = writeSineWav (folder / "KICK.wav", 500.0, 0.2);
    // Where names ignore case, the two writes above would have gone to a single file, so the
    // comparison below means something just where case counts.
    ASSERT_TRUE (juce::File::areFileNamesCaseSensitive());
    installMaterial (p, 0, decodeFile (lower), lower);
    installMaterial (p, 1, decodeFile (upper), upper);

    const auto moved = folder / "Library/KICK.wav";
    p.adoptMaterialSource (upper, moved);
    EXPECT_EQ (p.getMaterialLibraryFile (0), lower);
    EXPECT_EQ (p.getMaterialLibraryFile (1), moved);
}

TEST (MaterialSlots, AnEditStateCapturesOnlyWhatItsShapeCarries)
{
    Processor p;
    // Parameter names count layers from 1 and slots count from 0, so material_3 belongs to slot 2.
    auto* start = p.getParameterTree().getParameter ("material_3_start");
    // setValueNotifyingHost takes a normalised value, hence the conversion from the real value
    // 0.25.
    start->setValueNotifyingHost (start->convertTo0to1 (0.25f));
    setPlaybackState (p, 0, domain::MaterialPlaybackState::bypassed); // empty: stays active

    MaterialEditState shape;
    shape.affected[2] = true;
    auto state = p.captureMaterialEditState (shape);
    EXPECT_TRUE (state.affected[2]);
    EXPECT_FALSE (state.affected[1]);
    EXPECT_EQ (state.slots[2].displayName, "Drop sample");
    EXPECT_EQ (state.slots[1].displayName, "") << "unaffected entries carry no data";
    EXPECT_FALSE (state.parameters[2].has_value());
    EXPECT_FALSE (state.layerModulation[2].isValid());
    // The empty slot did not take the bypassed state requested above, so the six states are still
    // zero.
    EXPECT_EQ (state.playbackStates, (std::array<int, 6> {}));

    // Being present is what asks for a capture. The default values and the bare tree put in here
    // are replaced by the layer's actual parameters and routes.
    shape.parameters[2] = LayerMaterialParameters {};
    shape.layerModulation[2] = juce::ValueTree ("layerModulation");
    state = p.captureMaterialEditState (shape);
    ASSERT_TRUE (state.parameters[2].has_value());
    EXPECT_FLOAT_EQ ((*state.parameters[2])[0], 0.25f);
    EXPECT_EQ ((*state.parameters[2]), p.captureMaterialParameters (2));
    EXPECT_TRUE (state.layerModulation[2].hasType ("layerModulation"));
}

TEST (MaterialSlots, RestoringParametersSetsTheFourteenOfThatLayer)
{
    Processor p;
    // An empty shape marks no slot as affected but still brings the current playback states, so
    // restoring it leaves those as they are.
    MaterialEditState state = p.captureMaterialEditState ({});
    state.affected[4] = true;
    // An affected slot has its record restored as well, so the present one is supplied to keep the
    // slot unchanged.
    state.slots[4] = p.captureMaterialSlotState (4);
    auto values = p.captureMaterialParameters (4);
    values[0] = 0.1f;  // start
    values[11] = 0.5f; // pan
    state.parameters[4] = values;
    const auto otherLayer = p.captureMaterialParameters (3);
    p.restoreMaterialEditState (state, false);
    const auto restored = p.captureMaterialParameters (4);
    // Values pass through the parameters' normalised range and come back slightly rounded. The
    // tolerance is 0.0001 up to a magnitude of 1 and grows with the value, so 2000 may be off by
    // 0.2.
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR (restored[k], values[k], 1.0e-4f * std::max (1.0f, std::abs (values[k]))) << k;
    EXPECT_EQ (p.captureMaterialParameters (3), otherLayer);
}

// Sources 0, 1 and 6 and 8 active: the fixed ones given, and two modules.
juce::ValueTree documentWithModules()
{
    return ModulationModel::canonicalState (treeFromXml (R"(<modulation format="modulators" version="3">
        <source id="0" type="macroX"/><source id="1" type="macroY"/>
        <source id="6" type="random"/><source id="8" type="random"/></modulation>)"));
}

// Lists a layer's routes as pairs and sorts them, so the comparison does not depend on the order
// in which the model keeps them.
std::vector<std::pair<int, int>> layerRoutes (Processor& p, int layer) // {source slot, parameter}
{
    std::vector<std::pair<int, int>> routes;
    for (const auto& route : p.getModulationModel().copyLayerState (layer))
        routes.emplace_back ((int) route.getProperty ("source"), (int) route.getProperty ("parameter"));
    std::sort (routes.begin(), routes.end());
    return routes;
}

// Version 1 numbers shift by 6, so 0 and 2 become 6 and 8. Version 2 keeps 0 and 1 for the axes
// and shifts the rest by 4: 4 becomes 8, while 3 becomes 7, which is not active, and is dropped.
// Version 3 numbers are used as they are. Parameter 9 is accepted and 10 is not.
TEST (MaterialSlots, RestoringLayerModulationReplacesOnlyThatLayersRoutes)
{
    const struct
    {
        const char* what;
        int version;
        std::vector<std::pair<int, int>> stored, expected;
    } cases[] = {
        { "version 3 keeps slots", 3, { { 8, 0 }, { 1, 9 } }, { { 1, 9 }, { 8, 0 } } },
        { "version 1 counted modules from 0", 1, { { 2, 3 }, { 0, 1 } }, { { 6, 1 }, { 8, 3 } } },
        { "version 2 counted after the axes", 2, { { 1, 2 }, { 4, 2 }, { 3, 5 } }, { { 1, 2 }, { 8, 2 } } },
        { "inactive source, bad parameter and negative source dropped", 3,
          { { 7, 0 }, { 6, 10 }, { -1, 0 }, { 6, 4 } }, { { 6, 4 } } },
    };
    for (const auto& c : cases)
    {
        Processor p;
        auto& model = p.getModulationModel();
        // The sources have to be active before routes are added, and the restored routes are
        // checked against the same set.
        model.restoreHistoryState (documentWithModules());
        const auto assignment = [] (int source, int target)
        { return ModulationAssignment { *domain::toModulatorId (source), static_cast<ModulationTarget> (target) }; };
        // This gives layer 2 a route for the restore to replace. The one on layer 3 must come
        // through untouched.
        model.addWithDefaultRange (assignment (6, domain::layerTarget (2, domain::LayerParameter::pan))); // layer 2
        model.addWithDefaultRange (assignment (0, domain::layerTarget (3, domain::LayerParameter::tune))); // layer 3
        const auto otherLayer = layerRoutes (p, 3);

        juce::ValueTree stored ("layerModulation");
        stored.setProperty ("version", c.version, nullptr);
        for (const auto& [source, parameter] : c.stored)
            stored.appendChild (juce::ValueTree ("route", { { "source", source }, { "parameter", parameter },
                                                            { "min", 0.0 }, { "max", 0.25 } }),
                                nullptr);

        MaterialEditState state = p.captureMaterialEditState ({});
        state.affected[2] = true;
        state.slots[2] = p.captureMaterialSlotState (2);
        state.layerModulation[2] = stored;
        p.restoreMaterialEditState (state, false);

        EXPECT_EQ (layerRoutes (p, 2), c.expected) << c.what;
        EXPECT_EQ (layerRoutes (p, 3), otherLayer) << c.what;
    }
}
} // namespace
