/*
 * Checks the edits that act on a whole modulation source: its name, settings, curve, link,
 * creation and identity. Edits go through the model's setters, and the tests then read the stored
 * property, the configuration decoded from it and, in places, the snapshot handed to the engine.
 * Table-driven tests build a new host per row, and those that count undo steps and publications
 * take the baselines after the setup, so that a refused edit can be shown to leave no trace. Where
 * a setter would not produce a state, the tests write the tree directly, under the model's mutex
 * and within a Mutation.
 */
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationModelFixture.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulatorId;
using domain::ModulatorType;
namespace ids = ModulationDocument::ids;

// Reads the raw stored value. An absent property or an empty slot gives a void var, whose text is
// empty, and the tables rely on that.
juce::var property (ModelHost& host, ModulatorId slot, const juce::Identifier& name)
{
    return host.model.sourceNode (slot)[name];
}

TEST (ModulationSourceEdits, RenamingTrimsCutsAndLeavesKeyAndVelocityAndEmptySlotsAlone)
{
    // stored says whether the edit is accepted. Ten repeats of "abcde" make 50 characters and are
    // cut to 40, which is eight repeats. An empty input is accepted too: the stored name is then
    // empty and the shown one falls back to the label. module4 holds no module, yet it still
    // answers with a label.
    const struct
    {
        ModulatorId slot;
        juce::String input;
        bool stored;
        juce::String name;  // the stored "name"
        juce::String shown; // sourceName
    } cases[] = {
        { ModulatorId::module1, "  Wobble  ", true, "Wobble", "Wobble" },
        { ModulatorId::module1, juce::String::repeatedString ("abcde", 10), true, juce::String::repeatedString ("abcde", 8),
          juce::String::repeatedString ("abcde", 8) },
        { ModulatorId::module1, "", true, "", "RND 1" },
        { ModulatorId::macroX, "Cloud", true, "Cloud", "Cloud" },
        { ModulatorId::key, "Keys", false, "", "KEY" },
        { ModulatorId::velocity, "Vel", false, "", "VEL" },
        { ModulatorId::module4, "Nobody", false, "", "RND 4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.toStdString() + " in slot " + std::to_string (domain::slotIndex (c.slot)));
        ModelHost host;
        // A name to replace, so that an empty input is a change too.
        if (c.stored)
            host.model.setSourceName (c.slot, "Old");
        // Taken after the first rename, so just the edit in question is counted.
        const auto steps = host.undoManager.getUndoDescriptions().size();
        const auto publications = host.model.publicationCount();

        host.model.setSourceName (c.slot, c.input);

        EXPECT_EQ (property (host, c.slot, ids::name).toString(), c.name);
        EXPECT_EQ (host.model.sourceName (c.slot), c.shown);
        if (c.stored)
        {
            EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps + 1);
            EXPECT_EQ (host.undoManager.getUndoDescription(), "Rename Modulator");
            EXPECT_EQ (host.model.publicationCount(), publications + 1);
        }
        else
        {
            // A refused name must record no step and publish nothing, not merely leave the text
            // alone.
            EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps);
            EXPECT_EQ (host.model.publicationCount(), publications);
        }
    }
}

TEST (ModulationSourceEdits, NamesFallBackToFixedLabelsOrToTheKindAndNumberOfTheModule)
{
    // Writes a property past the setters and without undo, so a row can hold values that a setter
    // refuses, such as a name on velocity.
    const auto edit = [] (ModelHost& host, ModulatorId slot, const juce::Identifier& p, juce::var v) {
        const std::scoped_lock lock (host.model.mutex);
        const ModulationModel::Mutation mutation (host.model);
        host.model.sourceNode (slot).setProperty (p, v, nullptr);
    };
    // The label is picked from the type and settings, and its number counts modules from 1, so
    // module8 in slot 13 ends in 8.
    const struct
    {
        const char* label;
        ModulatorId slot;
        std::function<void (ModelHost&)> setup;
        const char* expected;
    } cases[] = {
        { "macro X", ModulatorId::macroX, {}, "X" },
        { "macro 2", ModulatorId::macro2, {}, "M2" },
        { "velocity with a name of its own", ModulatorId::velocity,
          [&] (ModelHost& h) { edit (h, ModulatorId::velocity, ids::name, "Hard"); }, "VEL" },
        { "new random module", ModulatorId::module1, {}, "RND 1" },
        { "name of white space", ModulatorId::module1, [&] (ModelHost& h) { edit (h, ModulatorId::module1, ids::name, "   "); },
          "RND 1" },
        { "cyclic random module", ModulatorId::module2,
          [&] (ModelHost& h) {
              h.addModule (ModulatorId::module2, ModulatorType::random);
              // The cyclic trigger alone turns RND into S&H.
              edit (h, ModulatorId::module2, ids::trigger, "cyclic");
          },
          "S&H 2" },
        { "evolution random module", ModulatorId::module1,
          [&] (ModelHost& h) { edit (h, ModulatorId::module1, ids::evolution, true); }, "EVO RND 1" },
        { "evolution shape module", ModulatorId::module8,
          [&] (ModelHost& h) {
              // With evolution on, the label starts with EVO and the kind reads SHP, whereas in
              // the two rows below the loop setting decides between ENV and LFO.
              h.addModule (ModulatorId::module8, ModulatorType::shape);
              edit (h, ModulatorId::module8, ids::evolution, true);
          },
          "EVO SHP 8" },
        { "one-shot shape module", ModulatorId::module4,
          [&] (ModelHost& h) {
              h.addModule (ModulatorId::module4, ModulatorType::shape);
              edit (h, ModulatorId::module4, ids::loop, "off");
          },
          "ENV 4" },
        { "ping-pong shape module", ModulatorId::module8,
          [&] (ModelHost& h) {
              h.addModule (ModulatorId::module8, ModulatorType::shape);
              edit (h, ModulatorId::module8, ids::loop, "pingpong");
          },
          "LFO 8" },
        { "fixed type in a module slot", ModulatorId::module5,
          [&] (ModelHost& h) { h.addModule (ModulatorId::module5, ModulatorType::key); }, "KEY" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ModelHost host;
        if (c.setup)
            c.setup (host);
        EXPECT_EQ (host.model.sourceName (c.slot), c.expected);
    }
}

TEST (ModulationSourceEdits, SettingsAreClampedTheWayTheDocumentIsRead)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // One host serves the whole test, so later calls overwrite what earlier ones stored.
    ModelHost host;
    auto& model = host.model;
    host.addModule (ModulatorId::module2, ModulatorType::shape);
    const auto shapeSlot = ModulatorId::module2, randomSlot = ModulatorId::module1;

    domain::ShapeConfig shape;
    shape.trigger = 1;
    shape.loop = 2;
    shape.sync = true;
    shape.step = true;
    // The inputs out of range pair with the stored results below: NaN becomes 1, a phase of 400
    // becomes 360 and division 25 becomes 18.
    shape.hz = nan;
    shape.phase = 400.0f;
    shape.division = 25;
    shape.grid = 12;
    model.setShapeSettings (shapeSlot, shape);
    // Choices are stored as words, so trigger 1 reads back as "note" and loop 2 as "pingpong".
    EXPECT_EQ (property (host, shapeSlot, ids::trigger).toString(), "note");
    EXPECT_EQ (property (host, shapeSlot, ids::loop).toString(), "pingpong");
    EXPECT_EQ ((double) property (host, shapeSlot, ids::hz), 1.0);
    EXPECT_EQ ((double) property (host, shapeSlot, ids::phase), 360.0);
    EXPECT_EQ ((int) property (host, shapeSlot, ids::division), 18);
    // 12 lies between 8 and 32, both kept further down, yet it becomes 0, so grid admits certain
    // values rather than a range.
    EXPECT_EQ ((int) property (host, shapeSlot, ids::grid), 0);
    EXPECT_TRUE ((bool) property (host, shapeSlot, ids::step));

    // Now the low side: hz stops at 0.01 and phase at 0, while a trigger of 9 and a loop of 7 fall
    // to a fixed word instead of the nearest choice.
    shape.hz = 0.0f;
    shape.phase = -5.0f;
    shape.trigger = 9;
    shape.loop = 7;
    shape.grid = 32;
    model.setShapeSettings (shapeSlot, shape);
    // Compared with the widened float: the setting passes through float, so the double 0.01 would
    // not be equal.
    EXPECT_EQ ((double) property (host, shapeSlot, ids::hz), (double) 0.01f);
    EXPECT_EQ ((double) property (host, shapeSlot, ids::phase), 0.0);
    EXPECT_EQ (property (host, shapeSlot, ids::trigger).toString(), "off");
    EXPECT_EQ (property (host, shapeSlot, ids::loop).toString(), "on");
    EXPECT_EQ ((int) property (host, shapeSlot, ids::grid), 32);
    // Reads the properties back through the model, which must not alter values already clamped.
    const auto loaded = model.configuration (shapeSlot).shape;
    EXPECT_EQ (loaded.hz, 0.01f);
    EXPECT_EQ (loaded.division, 18);
    EXPECT_TRUE (loaded.sync);

    // On a random module only the probability editor's grid and step change.
    const auto withoutGridAndStep = [&model, randomSlot] {
        // Works on a detached copy, so removing the two properties does not edit the live
        // document.
        auto copy = model.sourceNode (randomSlot).createCopy();
        copy.removeProperty (ids::grid, nullptr);
        copy.removeProperty (ids::step, nullptr);
        return xmlText (copy);
    };
    const auto randomBefore = withoutGridAndStep();
    shape.grid = 8;
    // shape still carries the odd values from above, and a random module has to ignore them.
    model.setShapeSettings (randomSlot, shape);
    EXPECT_EQ ((int) property (host, randomSlot, ids::grid), 8);
    EXPECT_TRUE ((bool) property (host, randomSlot, ids::step));
    EXPECT_EQ (withoutGridAndStep(), randomBefore);

    domain::RandomConfig random;
    random.trigger = 2;
    random.linked = true;
    random.hz = 100.0f;
    random.division = -3;
    random.smooth = 1.5f;
    const auto shapeBefore = xmlText (model.sourceNode (shapeSlot));
    model.setRandomSettings (shapeSlot, random);
    EXPECT_EQ (xmlText (model.sourceNode (shapeSlot)), shapeBefore) << "random settings are for random modules";
    model.setRandomSettings (randomSlot, random);
    EXPECT_EQ (property (host, randomSlot, ids::trigger).toString(), "cyclic");
    // 100 is cut to 40, division -3 raised to 0 and smooth 1.5 cut to 1.
    EXPECT_EQ ((double) property (host, randomSlot, ids::hz), 40.0);
    EXPECT_EQ ((int) property (host, randomSlot, ids::division), 0);
    EXPECT_EQ ((double) property (host, randomSlot, ids::smooth), 1.0);
    // Trigger 5 ends as "cyclic", not as "off" like the shape's 9, and a NaN smooth becomes 0.
    random.trigger = 5;
    random.smooth = nan;
    model.setRandomSettings (randomSlot, random);
    EXPECT_EQ (property (host, randomSlot, ids::trigger).toString(), "cyclic");
    EXPECT_EQ ((double) property (host, randomSlot, ids::smooth), 0.0);
    EXPECT_EQ (model.configuration (randomSlot).random.trigger, 2);
    EXPECT_TRUE (model.configuration (randomSlot).random.linked);

    domain::EvolutionConfig evolution;
    evolution.enabled = true;
    evolution.advance = 1;
    evolution.grainLength = false;
    evolution.wraps = 0;
    // The evolution settings do not apply to macros, so the call must leave this text unchanged.
    const auto macroBefore = xmlText (model.sourceNode (ModulatorId::macro1));
    model.setEvolutionSettings (ModulatorId::macro1, evolution);
    EXPECT_EQ (xmlText (model.sourceNode (ModulatorId::macro1)), macroBefore);
    model.setEvolutionSettings (randomSlot, evolution);
    // wraps stays between 1 and 128: 0 is raised here and 500 is cut below.
    EXPECT_EQ ((int) property (host, randomSlot, ids::wraps), 1);
    EXPECT_EQ (property (host, randomSlot, ids::advance).toString(), "wrap");
    evolution.wraps = 500;
    evolution.advance = 3;
    model.setEvolutionSettings (randomSlot, evolution);
    EXPECT_EQ ((int) property (host, randomSlot, ids::wraps), 128);
    EXPECT_EQ (property (host, randomSlot, ids::advance).toString(), "lifetime");
    EXPECT_TRUE (model.configuration (randomSlot).evolution.enabled);
    EXPECT_FALSE (model.configuration (randomSlot).evolution.grainLength);

    model.setShapeLibraryKey (randomSlot, "Factory/shapes/Saw.zrshape");
    // The refusal leaves no property at all, not an empty one.
    EXPECT_FALSE (model.sourceNode (randomSlot).hasProperty (ids::shapeLibraryKey));
    model.setShapeLibraryKey (shapeSlot, "Factory/shapes/Saw.zrshape");
    EXPECT_EQ (property (host, shapeSlot, ids::shapeLibraryKey).toString(), "Factory/shapes/Saw.zrshape");

    // What the setters wrote is already canonical: the canonical form of the live
    // document loads into the same configurations.
    std::array<domain::ModulatorConfig, domain::kNumModulators> live;
    // Covers every slot, empty ones included, before the document is replaced.
    for (int s = 0; s < domain::kNumModulators; ++s)
        live[(size_t) s] = model.configuration (static_cast<ModulatorId> (s));
    // Canonicalises the live tree and loads it back; a stored value that this changes would show
    // up as a differing configuration.
    model.restoreHistoryState (ModulationModel::canonicalState (model.getState()));
    for (int s = 0; s < domain::kNumModulators; ++s)
        EXPECT_TRUE (sameConfig (model.configuration (static_cast<ModulatorId> (s)), live[(size_t) s])) << s;
}

TEST (ModulationSourceEdits, ACurveIsReplacedOnlyWhenItOrItsNameDiffers)
{
    ModelHost host;
    auto& model = host.model;
    host.addModule (ModulatorId::module3, ModulatorType::shape);
    const auto slot = ModulatorId::module3;
    // A new shape module answers "Rise" before any curve is set.
    EXPECT_EQ (model.shapeName (slot), "Rise");

    domain::ShapeCurve curve;
    curve.count = 3;
    curve.points[0] = { 0.0f, 1.0f, 0.0f, 0.5f };
    curve.points[1] = { 0.5f, 0.2f, 0.0f, 0.5f };
    curve.points[2] = { 1.0f, 0.0f, 0.0f, 0.5f };
    // The gesture gives the step its name, which is checked below.
    model.beginSourceEdit (slot, "Edit Shape");
    model.setShapeCurve (slot, curve, "Fall");
    model.endSourceEdit (slot);
    EXPECT_EQ (host.undoManager.getUndoDescription(), "Edit Shape");
    EXPECT_EQ (model.shapeName (slot), "Fall");
    EXPECT_EQ (model.configuration (slot).shape.curve, curve);
    // Index 8 is module3.
    EXPECT_EQ (model.latestSnapshot().modulators[8].config.shape.curve, curve);

    // The same curve and name: nothing is recorded or published.
    const auto steps = host.undoManager.getUndoDescriptions();
    const auto publications = model.publicationCount();
    // A transaction that is opened but not used does not appear in the descriptions, so a recorded
    // change would show up as "Untouched".
    host.undoManager.beginNewTransaction ("Untouched");
    model.setShapeCurve (slot, curve, "Fall");
    EXPECT_EQ (host.undoManager.getUndoDescriptions(), steps);
    EXPECT_EQ (model.publicationCount(), publications);

    // The same curve under a new name replaces the child.
    model.setShapeCurve (slot, curve, "Slope");
    EXPECT_EQ (model.shapeName (slot), "Slope");
    // Three children for three points: the curve is replaced, not extended.
    EXPECT_EQ (model.sourceNode (slot).getChildWithName (ids::shape).getNumChildren(), 3);
    // The new name is published although the curve, and so the sound, is the same.
    EXPECT_EQ (model.publicationCount(), publications + 1);

    // A shape child without a name is called "Rise".
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Written directly and without undo, because setShapeCurve stores a name along with the
        // curve.
        model.sourceNode (slot).getChildWithName (ids::shape).removeProperty (ids::name, nullptr);
    }
    EXPECT_EQ (model.shapeName (slot), "Rise");

    // A random module draws from its probability curve once it has one.
    EXPECT_TRUE (model.configuration (ModulatorId::module1).random.distribution.uniform);
    model.setShapeCurve (ModulatorId::module1, curve, "Probability");
    const auto& distribution = model.latestSnapshot().modulators[6].config.random.distribution;
    EXPECT_FALSE (distribution.uniform);
    EXPECT_EQ (distribution.cdf[512], 1.0f);

    // Macros have no curve.
    const auto macro = xmlText (model.sourceNode (ModulatorId::macroX));
    // The call is ignored, so the macro's text before and after must match.
    model.setShapeCurve (ModulatorId::macroX, curve, "Fall");
    EXPECT_EQ (xmlText (model.sourceNode (ModulatorId::macroX)), macro);
}

TEST (ModulationSourceEdits, AssignmentsAreAllowedFromActiveSourcesAndFromEvolutionOnlyToEvolvingTargets)
{
    ModelHost host;
    auto& model = host.model;
    // key is a fixed source and active from the start; module2 is an empty slot, which may not
    // drive any target.
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
    {
        EXPECT_TRUE (model.allows (assignment (ModulatorId::key, t))) << t;
        EXPECT_FALSE (model.allows (assignment (ModulatorId::module2, t))) << t;
    }

    domain::EvolutionConfig evolution;
    evolution.enabled = true;
    model.setEvolutionSettings (ModulatorId::module1, evolution);
    int allowed = 0;
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
    {
        // The descriptor table decides: with evolution on, module1 is allowed exactly the targets
        // flagged there.
        const bool capable = domain::targetDescriptors[(size_t) t].evolutionCapable;
        EXPECT_EQ (model.allows (assignment (ModulatorId::module1, t)), capable) << t;
        allowed += capable ? 1 : 0;
    }
    // 6 * 3 + 1 = 19.
    EXPECT_EQ (allowed, 19) << "tune, pan and gain of six layers and the Zoruvezi pitch";

    // The same rule holds for adding: target 0 is refused, so no route appears.
    model.addWithDefaultRange (assignment (ModulatorId::module1, 0));
    EXPECT_FALSE (model.contains (assignment (ModulatorId::module1, 0)));
}

TEST (ModulationSourceEdits, ANewSourceTakesTheFirstFreeModuleSlotWithItsDefaultsAsOneStep)
{
    // slot is the expected place, or empty when no slot is free. A new model already holds
    // module1, so the free ones start at module2 unless the row removes it.
    const struct
    {
        const char* label;
        std::vector<ModulatorId> removed, added;
        ModulatorType kind;
        std::optional<ModulatorId> slot;
    } cases[] = {
        { "shape after the default module", {}, {}, ModulatorType::shape, ModulatorId::module2 },
        { "random after the default module", {}, {}, ModulatorType::random, ModulatorId::module2 },
        { "into the emptied first slot", { ModulatorId::module1 }, {}, ModulatorType::random, ModulatorId::module1 },
        { "into a gap", {}, { ModulatorId::module2, ModulatorId::module3, ModulatorId::module5 }, ModulatorType::shape,
          ModulatorId::module4 },
        { "into the last slot", {},
          { ModulatorId::module2, ModulatorId::module3, ModulatorId::module4, ModulatorId::module5, ModulatorId::module6,
            ModulatorId::module7 },
          ModulatorType::random, ModulatorId::module8 },
        { "every slot taken", {},
          { ModulatorId::module2, ModulatorId::module3, ModulatorId::module4, ModulatorId::module5, ModulatorId::module6,
            ModulatorId::module7, ModulatorId::module8 },
          ModulatorType::shape, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ModelHost host;
        auto& model = host.model;
        // Removals come before additions, and both before the baselines, so their steps are not
        // counted.
        for (const auto slot : c.removed)
            host.removeModule (slot);
        for (const auto slot : c.added)
            host.addModule (slot, ModulatorType::random);
        const auto before = host.xml();
        const auto steps = host.undoManager.getUndoDescriptions();
        const auto publications = model.publicationCount();

        const auto slot = model.addSource (c.kind, "Add Test Module");

        // Comparing the optionals covers the full model too, and ASSERT is needed because the slot
        // is dereferenced below.
        ASSERT_EQ (slot, c.slot);
        if (! slot)
        {
            // With all eight slots taken, the call must not leave so much as an undo step behind.
            EXPECT_EQ (host.xml(), before);
            EXPECT_EQ (host.undoManager.getUndoDescriptions(), steps);
            EXPECT_EQ (model.publicationCount(), publications);
            continue;
        }
        // The new node must equal a freshly made one, with nothing left from a module that held
        // the slot before.
        EXPECT_EQ (xmlText (model.sourceNode (*slot)), xmlText (ModulationDocument::makeSource (*slot, c.kind)));
        EXPECT_EQ (model.configuration (*slot).type, c.kind);
        EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps.size() + 1);
        EXPECT_EQ (host.undoManager.getUndoDescription(), "Add Test Module");
        EXPECT_EQ (model.publicationCount(), publications + 1);
        EXPECT_TRUE (model.latestSnapshot().modulators[(size_t) domain::slotIndex (*slot)].config.active);

        host.undoManager.undo();
        // One undo is enough to empty the slot again, so adding is a single step.
        EXPECT_FALSE (model.configuration (*slot).active);
        EXPECT_EQ (host.xml(), before);
    }

    ModelHost host;
    EXPECT_FALSE (host.model.addSource (ModulatorType::key, "Add Test Module").has_value()) << "modules are random or shape";
}

TEST (ModulationSourceEdits, TheRandomLinkChangesOnlyOnActiveRandomSourcesAndOnlyWhenItDiffers)
{
    // A new random module starts unlinked, so linking it changes something and unlinking it does
    // not.
    const struct
    {
        const char* label;
        ModulatorId slot;
        bool linked;
        bool changes;
    } cases[] = {
        { "random module linked", ModulatorId::module1, true, true },
        { "random module already unlinked", ModulatorId::module1, false, false },
        { "shape module", ModulatorId::module2, true, false },
        { "empty slot", ModulatorId::module3, true, false },
        { "macro", ModulatorId::macroX, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ModelHost host;
        auto& model = host.model;
        // Added in every row, so that the shape row has a module to be refused on; module3 stays
        // empty.
        host.addModule (ModulatorId::module2, ModulatorType::shape);
        const auto before = host.xml();
        const auto steps = host.undoManager.getUndoDescriptions();
        const auto publications = model.publicationCount();

        model.setRandomLinked (c.slot, c.linked);

        if (! c.changes)
        {
            EXPECT_EQ (host.xml(), before);
            EXPECT_EQ (host.undoManager.getUndoDescriptions(), steps);
            EXPECT_EQ (model.publicationCount(), publications);
            continue;
        }
        // The value is followed through three layers: the stored property, the decoded
        // configuration and the published snapshot.
        EXPECT_EQ ((bool) property (host, c.slot, ids::linked), c.linked);
        EXPECT_EQ (model.configuration (c.slot).random.linked, c.linked);
        EXPECT_EQ (model.latestSnapshot().modulators[(size_t) domain::slotIndex (c.slot)].config.random.linked, c.linked);
        EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps.size() + 1);
        EXPECT_EQ (host.undoManager.getUndoDescription(), "Change Random Link");
        EXPECT_EQ (model.publicationCount(), publications + 1);
        host.undoManager.undo();
        EXPECT_EQ (host.xml(), before);
    }
}

TEST (ModulationSourceEdits, HandlesNameOneModuleForItsWholeLife)
{
    ModelHost host;
    auto& model = host.model;
    // An empty slot gives no handle.
    EXPECT_FALSE (model.handle (ModulatorId::module4).has_value());

    host.addModule (ModulatorId::module4, ModulatorType::shape);
    const auto h = model.handle (ModulatorId::module4);
    ASSERT_TRUE (h.has_value());
    EXPECT_TRUE (model.valid (*h));

    // Edits of the module keep it the same module.
    model.setSourceBypassed (ModulatorId::module4, true);
    EXPECT_TRUE (model.valid (*h));
    EXPECT_TRUE (model.configuration (ModulatorId::module4).bypassed);

    host.removeModule (ModulatorId::module4);
    EXPECT_FALSE (model.valid (*h));
    host.addModule (ModulatorId::module4, ModulatorType::shape);
    // Same slot and same type, but a different module: a handle is tied to the module, not to its
    // place.
    EXPECT_FALSE (model.valid (*h));

    // Undoing the removal brings the element back, but as a new membership.
    host.undoManager.undo();
    // The first undo takes away the second module, and this one reverses the removal of the first.
    host.undoManager.undo();
    ASSERT_TRUE (model.handle (ModulatorId::module4).has_value());
    // Validity does not return with the undo, so whoever keeps a handle has to ask for a new one.
    EXPECT_FALSE (model.valid (*h));
    // In slot order: the six fixed sources, the default module1, then module4.
    EXPECT_EQ (model.activeSources(), (std::vector<ModulatorId> { ModulatorId::macroX, ModulatorId::macroY,
                                                                 ModulatorId::macro1, ModulatorId::macro2,
                                                                 ModulatorId::key, ModulatorId::velocity,
                                                                 ModulatorId::module1, ModulatorId::module4 }));
}
} // namespace
