/*
 * Checks that choosing a preset item turns the first free module slot into a fully configured
 * source. The first test crosses each slot layout with each preset row, compares document and
 * published snapshot with that row, then undoes the change and expects the exact starting XML. The
 * second covers refusals, where neither an unknown item nor a full set of sources may alter
 * anything. Both work on a ModelHost, whose model, undo manager and XML dump they compare before
 * and after the call.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "panels/modengine/ModuleAddPresets.h"
#include "processor/modulation/ModulationModelFixture.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulatorId;
using domain::ModulatorType;

// One row per menu item. Only the fields of the branch matching `kind` are compared, so
// `randomTrigger` in a shape row and `shapeTrigger` and `loop` in a random row have no effect.
struct Expected
{
    int item;
    ModulatorType kind;
    const char* step;
    int shapeTrigger, loop, randomTrigger;
    bool evolution;
};

// Every setting a preset does not name stays at the new source's default.
constexpr Expected presets[] = {
    { 1, ModulatorType::shape, "Add Shape Module", 0, 1, 0, false },
    { 2, ModulatorType::shape, "Add Shape Module", 1, 0, 0, false },
    { 3, ModulatorType::random, "Add Random Module", 0, 1, 0, false },
    { 4, ModulatorType::random, "Add Random Module", 0, 1, 2, false },
    { 5, ModulatorType::shape, "Add Shape Module", 0, 0, 0, true },
    { 6, ModulatorType::random, "Add Random Module", 0, 1, 0, true },
};

// Compares one configuration with its preset row. It takes a plain config, so the same checks
// serve both the edited document and the published snapshot.
void expectPresetSettings (const domain::ModulatorConfig& config, const Expected& e)
{
    const domain::ModulatorConfig defaults;
    EXPECT_TRUE (config.active);
    EXPECT_EQ (config.type, e.kind);
    EXPECT_EQ (config.evolution.enabled, e.evolution);
    EXPECT_EQ (config.evolution.advance, 0);
    EXPECT_TRUE (config.evolution.grainLength);
    EXPECT_EQ (config.evolution.wraps, 4);
    EXPECT_FALSE (config.bypassed);
    // Only the settings belonging to the source's own kind are checked; the other group is left
    // unexamined.
    if (e.kind == ModulatorType::shape)
    {
        EXPECT_EQ (config.shape.trigger, e.shapeTrigger);
        EXPECT_EQ (config.shape.loop, e.loop);
        EXPECT_EQ (config.shape.hz, 1.0f);
        EXPECT_EQ (config.shape.phase, 0.0f);
        EXPECT_EQ (config.shape.division, 6);
        EXPECT_EQ (config.shape.grid, 16);
        EXPECT_FALSE (config.shape.sync);
        EXPECT_FALSE (config.shape.step);
    }
    else
    {
        EXPECT_EQ (config.random.trigger, e.randomTrigger);
        EXPECT_FALSE (config.random.linked);
        EXPECT_FALSE (config.random.sync);
        EXPECT_EQ (config.random.hz, 1.0f);
        EXPECT_EQ (config.random.smooth, 0.0f);
        EXPECT_EQ (config.random.division, 6);
    }
}

TEST (ModuleAddPresets, EachItemCreatesItsModuleInTheFirstFreeSlotAsOneStepAndOnePublication)
{
    // Each layout is reached from a new document by removing, then adding modules. The default
    // document already occupies module1, which is why its first free slot is module2 and why the
    // third layout has to remove module1 to free it.
    const struct
    {
        const char* label;
        std::vector<ModulatorId> removed, added;
        ModulatorId slot;
    } layouts[] = {
        { "the default document", {}, {}, ModulatorId::module2 },
        { "module slots 6 and 7 taken", {}, { ModulatorId::module2 }, ModulatorId::module3 },
        { "the first slot emptied", { ModulatorId::module1 }, { ModulatorId::module2 }, ModulatorId::module1 },
        { "only the last slot free", {},
          { ModulatorId::module2, ModulatorId::module3, ModulatorId::module4, ModulatorId::module5, ModulatorId::module6,
            ModulatorId::module7 },
          ModulatorId::module8 },
    };

    for (const auto& layout : layouts)
        for (const auto& e : presets)
        {
            SCOPED_TRACE (std::string (layout.label) + ", item " + std::to_string (e.item));
            // A new host for each pairing keeps undo steps and publications of one case out of the
            // next.
            ModelHost host;
            auto& model = host.model;
            for (const auto slot : layout.removed)
                host.removeModule (slot);
            for (const auto slot : layout.added)
                host.addModule (slot, ModulatorType::random);
            ASSERT_TRUE (canAddModule (model));
            // The baselines are taken after the layout is built, since building it changes the
            // document too; only the preset's own effect is then measured.
            const auto before = host.xml();
            const auto steps = host.undoManager.getUndoDescriptions().size();
            const auto publications = model.publicationCount();

            const auto slot = addModulePreset (model, e.item);

            // An empty optional never equals a slot, so this assertion also guards the `*slot`
            // dereferences below.
            ASSERT_EQ (slot, layout.slot);
            expectPresetSettings (model.configuration (*slot), e);
            // The one publication already carries the preset's settings.
            expectPresetSettings (model.latestSnapshot().modulators[(size_t) domain::slotIndex (*slot)].config, e);
            EXPECT_EQ (model.publicationCount(), publications + 1);
            EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps + 1);
            EXPECT_EQ (host.undoManager.getUndoDescription(), e.step);

            // A single undo must restore everything, which shows that type, settings and
            // activation share one step.
            host.undoManager.undo();
            EXPECT_EQ (host.xml(), before);
            EXPECT_FALSE (model.configuration (*slot).active);
        }
}

TEST (ModuleAddPresets, NothingIsAddedWithFourteenSourcesOrForAnItemOutsideTheMenu)
{
    // The default document holds seven sources; the six modules added here bring it to 13, leaving
    // module8 as the one free slot.
    ModelHost host;
    auto& model = host.model;
    for (auto slot : { ModulatorId::module2, ModulatorId::module3, ModulatorId::module4, ModulatorId::module5,
                       ModulatorId::module6, ModulatorId::module7 })
        host.addModule (slot, ModulatorType::shape);
    EXPECT_TRUE (canAddModule (model)) << "13 sources";

    // Just below, just above and negative: the valid items run from 1 to 6. A slot is still free
    // here, so the refusal can only come from the item number.
    for (const int item : { 0, 7, -1 })
    {
        const auto before = host.xml();
        EXPECT_FALSE (addModulePreset (model, item).has_value()) << item;
        EXPECT_EQ (host.xml(), before);
    }

    // The fourteenth source fills the last slot, so now even valid items must be refused without
    // an undo step or a publication.
    host.addModule (ModulatorId::module8, ModulatorType::shape);
    EXPECT_FALSE (canAddModule (model));
    const auto before = host.xml();
    const auto steps = host.undoManager.getUndoDescriptions();
    const auto publications = model.publicationCount();
    for (const auto& e : presets)
        EXPECT_FALSE (addModulePreset (model, e.item).has_value()) << e.item;
    EXPECT_EQ (host.xml(), before);
    EXPECT_EQ (host.undoManager.getUndoDescriptions(), steps);
    EXPECT_EQ (model.publicationCount(), publications);
}
} // namespace
