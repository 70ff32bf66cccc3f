/*
 * Checks that edits of the modulation model go through undo and redo without loss. A table drives
 * the main test: each row prepares a new host, makes one edit and states what the published
 * snapshot must hold, and a common loop compares document, undo steps and publication count around
 * the edit, its undo and its redo. The other tests cover a chain of steps that adds, routes and
 * removes a module, and steps made of several tree changes, which must reach the engine as one
 * publication.
 */
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationModelFixture.h"

// Every edit of the model, undone and redone: the document comes back exactly, the
// edit reaches the engine in one publication, and the snapshot the audio thread
// takes plays what the document says.
namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulationRange;
using domain::ModulationSnapshot;
using domain::ModulatorId;
using domain::ModulatorType;

constexpr int tune1 = 16; // "material_1_tune", display scale 48
constexpr auto xTune = assignment (ModulatorId::macroX, tune1);
// module1 is slot 6, behind the six fixed sources, so its snapshot entry is modulators[6]; module2
// has [7].
constexpr auto moduleGain = assignment (ModulatorId::module1, 23);

using Setup = std::function<void (ModelHost&)>;
using Edit = std::function<void (ModulationModel&)>;
using Check = std::function<void (const ModulationSnapshot&)>;

// One row of the table. setup runs before the baselines are taken, so its own steps and
// publications are not counted.
struct Case
{
    const char* label;
    Setup setup;
    Edit edit;
    const char* step;    // the step the edit records
    const char* gesture; // when set, the edit runs inside beginEdit or beginSourceEdit with this name
    // Called twice: on the snapshot after the edit and on the one after the redo.
    Check published;
};

// The starting point for rows that need an existing route; their expected ranges derive from this
// {0, 12}.
void routeXTune (ModelHost& host) { host.model.setRange (xTune, { 0.0f, 12.0f }); }

void addShapeModule (ModelHost& host) { host.addModule (ModulatorId::module2, ModulatorType::shape); }

const domain::ModulatorSnapshot& x (const ModulationSnapshot& s) { return s.modulators[0]; }

TEST (ModulationModelUndo, EveryEditIsOneStepOnePublicationAndUndoesExactly)
{
    // The first values rise 0, 0.3, 1 while the second fall 1, 0.4, 0; count has to match the
    // points filled in.
    domain::ShapeCurve fall;
    fall.count = 3;
    fall.points[0] = { 0.0f, 1.0f, 0.0f, 0.5f };
    fall.points[1] = { 0.3f, 0.4f, 0.2f, 0.5f };
    fall.points[2] = { 1.0f, 0.0f, 0.0f, 0.5f };

    // Expected ranges are in display units on a scale of 48. The endpoint row moves the upper end
    // to 0.625, which is 0.125 above the middle, and 0.125 * 48 gives 6. The default range of 24
    // is half the scale. Bipolar turns {0, 12} into {-12, 12}, and centring {-4, 12} keeps the
    // width of 16 as {-8, 8}. In rows with a gesture the step carries the gesture's name; in the
    // others the edit names it.
    const Case cases[] = {
        { "route macro X to layer 1's tune", {}, [] (auto& m) { m.setRange (xTune, { 0.0f, 12.0f }); }, "Edit Modulation",
          "Edit Modulation",
          [] (const auto& s) {
              EXPECT_TRUE (x (s).isRouted (tune1));
              EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { 0.0f, 12.0f }));
          } },
        { "amount", routeXTune, [] (auto& m) { m.setAmount (xTune, -6.0f); }, "Edit Modulation", "Edit Modulation",
          [] (const auto& s) {
              // A negative amount replaces {0, 12} with a range below zero and reports the
              // direction through the inverted flag.
              EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { -6.0f, 0.0f }));
              EXPECT_TRUE (x (s).isInverted (tune1));
          } },
        { "endpoint", routeXTune, [] (auto& m) { m.setEndpoint (xTune, true, 0.625f, false, false); }, "Edit Modulation",
          "Edit Modulation",
          [] (const auto& s) { EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { 0.0f, 6.0f })) << "an eighth of 48"; } },
        { "add", {}, [] (auto& m) { m.add (xTune); }, "Add Modulation Target", nullptr,
          [] (const auto& s) {
              // Membership is separate from range: the target is routed although its range is
              // still the default.
              EXPECT_TRUE (x (s).isRouted (tune1));
              EXPECT_EQ (x (s).ranges[tune1], ModulationRange {});
          } },
        { "add with the default range", {}, [] (auto& m) { m.addWithDefaultRange (xTune); }, "Add Modulation Target",
          nullptr, [] (const auto& s) { EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { 0.0f, 24.0f })); } },
        { "remove", routeXTune, [] (auto& m) { m.remove (xTune); }, "Remove Modulation Target", nullptr,
          [] (const auto& s) {
              EXPECT_FALSE (x (s).isRouted (tune1));
              EXPECT_EQ (x (s).ranges[tune1], ModulationRange {});
          } },
        { "bypass the assignment", routeXTune, [] (auto& m) { m.setBypassed (xTune, true); },
          "Bypass Modulation Assignment", nullptr,
          [] (const auto& s) {
              // In the snapshot a bypassed assignment looks the same as a removed one: no route
              // and the default range.
              EXPECT_FALSE (x (s).isRouted (tune1));
              EXPECT_EQ (x (s).ranges[tune1], ModulationRange {});
          } },
        { "switch", routeXTune, [] (auto& m) { m.switchRange (xTune); }, "Switch Modulation Range", nullptr,
          [] (const auto& s) {
              // Switching mirrors {0, 12} about zero and flips the direction with it.
              EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { -12.0f, 0.0f }));
              EXPECT_TRUE (x (s).isInverted (tune1));
          } },
        { "polarity", routeXTune, [] (auto& m) { m.setPolarity (xTune, ModulationPolarity::bipolar); },
          "Change Modulation Polarity", nullptr,
          [] (const auto& s) { EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { -12.0f, 12.0f })); } },
        { "centre", [] (auto& h) { h.model.setRange (xTune, { -4.0f, 12.0f }); }, [] (auto& m) { m.centerRange (xTune); },
          "Center Modulation Range", nullptr,
          [] (const auto& s) { EXPECT_EQ (x (s).ranges[tune1], (ModulationRange { -8.0f, 8.0f })); } },
        { "rename", {}, [] (auto& m) { m.setSourceName (ModulatorId::module1, "Drift"); }, "Rename Modulator", nullptr,
          [] (const auto& s) { EXPECT_TRUE (s.modulators[6].config.active); } },
        { "bypass the source", routeXTune, [] (auto& m) { m.setSourceBypassed (ModulatorId::macroX, true); },
          "Bypass Modulator", nullptr,
          [] (const auto& s) {
              EXPECT_TRUE (x (s).config.bypassed);
              EXPECT_TRUE (x (s).isRouted (tune1)) << "a bypassed source keeps its routes; the engine silences it";
          } },
        { "evolution", [] (auto& h) { h.model.setRange (moduleGain, { 0.0f, 0.5f }); },
          [] (auto& m) {
              domain::EvolutionConfig e;
              e.enabled = true;
              e.wraps = 8;
              m.setEvolutionSettings (ModulatorId::module1, e);
          },
          "Edit Modulator", "Edit Modulator",
          [] (const auto& s) {
              EXPECT_TRUE (s.modulators[6].config.evolution.enabled);
              EXPECT_EQ (s.modulators[6].config.evolution.wraps, 8);
              // Evolution limits which targets a source may drive, so this row routes to one that
              // qualifies, and the route has to survive.
              EXPECT_TRUE (s.modulators[6].isRouted (23)) << "gain can evolve";
          } },
        { "random settings", {},
          [] (auto& m) {
              domain::RandomConfig r;
              r.trigger = 2;
              r.smooth = 0.25f;
              r.hz = 3.0f;
              m.setRandomSettings (ModulatorId::module1, r);
          },
          "Edit Modulator", "Edit Modulator",
          [] (const auto& s) {
              const auto& r = s.modulators[6].config.random;
              EXPECT_EQ (r.trigger, 2);
              EXPECT_EQ (r.smooth, 0.25f);
              EXPECT_EQ (r.hz, 3.0f);
          } },
        { "shape settings", addShapeModule,
          [] (auto& m) {
              domain::ShapeConfig c;
              c.loop = 0;
              c.trigger = 1;
              c.phase = 90.0f;
              m.setShapeSettings (ModulatorId::module2, c);
          },
          "Edit Modulator", "Edit Modulator",
          [] (const auto& s) {
              const auto& c = s.modulators[7].config.shape;
              EXPECT_EQ (c.loop, 0);
              EXPECT_EQ (c.trigger, 1);
              EXPECT_EQ (c.phase, 90.0f);
          } },
        { "shape library key", addShapeModule,
          [] (auto& m) { m.setShapeLibraryKey (ModulatorId::module2, "shapes/Mine.zrshape"); }, "Edit Modulator",
          "Edit Modulator", [] (const auto& s) { EXPECT_TRUE (s.modulators[7].config.active); } },
        { "shape curve", addShapeModule, [fall] (auto& m) { m.setShapeCurve (ModulatorId::module2, fall, "Fall"); },
          "Edit Shape", "Edit Shape",
          [fall] (const auto& s) { EXPECT_EQ (s.modulators[7].config.shape.curve, fall); } },
        { "probability curve", {}, [fall] (auto& m) { m.setShapeCurve (ModulatorId::module1, fall, "Probability"); },
          "Edit Shape", "Edit Shape",
          [] (const auto& s) { EXPECT_FALSE (s.modulators[6].config.random.distribution.uniform); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new host per row keeps the history and document of one edit out of the next.
        ModelHost host;
        auto& model = host.model;
        if (c.setup)
            c.setup (host);
        // Baselines are taken after setup, so the differences below belong to the edit alone.
        const auto documentBefore = host.xml();
        const auto soundBefore = model.latestSnapshot();
        const auto steps = host.undoManager.getUndoDescriptions().size();
        const auto publications = model.publicationCount();

        // The gesture is opened on xTune in each row that has one, even where the edit changes a
        // module.
        if (c.gesture != nullptr)
            model.beginEdit (xTune, c.gesture);
        c.edit (model);
        if (c.gesture != nullptr)
            model.endEdit (xTune);

        // One publication for the whole gesture: opening and closing it must not add another.
        EXPECT_EQ (model.publicationCount(), publications + 1);
        EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps + 1);
        EXPECT_EQ (host.undoManager.getUndoDescription(), c.step);
        const auto documentAfter = host.xml();
        // Without a real change the undo checks below would pass trivially.
        EXPECT_NE (documentAfter, documentBefore);
        const auto soundAfter = model.latestSnapshot();
        EXPECT_GT (soundAfter.revision, soundBefore.revision);
        c.published (soundAfter);

        // A failed ASSERT leaves the whole test, since comparing states after a refused undo would
        // say nothing.
        ASSERT_TRUE (host.undoManager.undo());
        EXPECT_EQ (host.xml(), documentBefore);
        // Compared with sameSound because the revision and the restart counter may differ after an
        // undo.
        EXPECT_TRUE (sameSound (model.latestSnapshot(), soundBefore));
        // Counted from the baseline: one for the edit and one for the undo; the redo makes it
        // three.
        EXPECT_EQ (model.publicationCount(), publications + 2);

        ASSERT_TRUE (host.undoManager.redo());
        EXPECT_EQ (host.xml(), documentAfter);
        EXPECT_TRUE (sameSound (model.latestSnapshot(), soundAfter));
        EXPECT_EQ (model.publicationCount(), publications + 3);
        c.published (model.latestSnapshot());
    }
}

// Four undo steps are made: the added module, two routes and the removal. One undo reverses the
// removal, and three more lead back to the start.
TEST (ModulationModelUndo, ModuleActionsOfOtherPartsUndoLikeEdits)
{
    ModelHost host;
    auto& model = host.model;
    const auto documentBefore = host.xml();
    const auto soundBefore = model.latestSnapshot();

    host.addModule (ModulatorId::module5, ModulatorType::shape);
    // Target 40 is routed before target 2, so the sorted list expected below cannot be insertion
    // order.
    model.addWithDefaultRange (assignment (ModulatorId::module5, 40));
    model.addWithDefaultRange (assignment (ModulatorId::module5, 2));
    const auto documentWithRoutes = host.xml();
    const auto soundWithRoutes = model.latestSnapshot();
    host.removeModule (ModulatorId::module5);
    // module5 comes four slots after module1, so its index is 6 + 4 = 10.
    EXPECT_FALSE (model.latestSnapshot().modulators[10].config.active);

    // Undoing the removal brings the module back with its routes, in their places.
    host.undoManager.undo();
    EXPECT_EQ (host.xml(), documentWithRoutes);
    EXPECT_TRUE (sameSound (model.latestSnapshot(), soundWithRoutes));
    EXPECT_EQ (model.assignmentsForSource (ModulatorId::module5),
               (std::vector { assignment (ModulatorId::module5, 2), assignment (ModulatorId::module5, 40) }));

    for (int i = 0; i < 3; ++i)
        host.undoManager.undo();
    EXPECT_EQ (host.xml(), documentBefore);
    EXPECT_TRUE (sameSound (model.latestSnapshot(), soundBefore));
    EXPECT_TRUE (model.assignmentsForTarget (ModulationTarget { 40 }).empty());
}

TEST (ModulationModelUndo, AnUndoOrRedoOfAStepOfSeveralChangesIsHandedOverOnce)
{
    // The undo manager replays a step change by change: a range edit undone max
    // first would otherwise hand over {8, 6}, a range that never existed.
    ModelHost host;
    auto& model = host.model;
    for (const auto range : { ModulationRange { 2.0f, 6.0f }, ModulationRange { 8.0f, 10.0f } })
    {
        // Gives each setRange a step of its own, so the two ranges can be undone one at a time.
        host.undoManager.beginNewTransaction();
        model.setRange (xTune, range);
    }
    // This edit is a third step: the first undo below takes back the polarity alone and lands on
    // {8, 10}.
    model.setPolarity (xTune, ModulationPolarity::bipolar);

    const auto rangeNow = [&model] { return x (model.latestSnapshot()).ranges[tune1]; };
    const ModulationRange expected[] = { { 8.0f, 10.0f }, { 2.0f, 6.0f } };
    auto publications = model.publicationCount();
    for (const auto& range : expected)
    {
        ASSERT_TRUE (host.undoManager.undo());
        // The counter is raised along the way, so it stays the expected total through the redo
        // below.
        EXPECT_EQ (model.publicationCount(), ++publications);
        EXPECT_EQ (rangeNow(), range);
    }
    ASSERT_TRUE (host.undoManager.redo());
    EXPECT_EQ (model.publicationCount(), ++publications);
    EXPECT_EQ (rangeNow(), (ModulationRange { 8.0f, 10.0f }));

    // Inside an outer Mutation the replay waits for it.
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Reverses {8, 10} to {2, 6} once more, but the count has to stay put until the outer
        // Mutation ends.
        host.undoManager.undo();
        EXPECT_EQ (model.publicationCount(), publications);
    }
    // Leaving the block ended the mutation while the mutex was still held, and the replay was
    // handed over as one publication.
    EXPECT_EQ (model.publicationCount(), publications + 1);
    EXPECT_EQ (rangeNow(), (ModulationRange { 2.0f, 6.0f }));
}
} // namespace
