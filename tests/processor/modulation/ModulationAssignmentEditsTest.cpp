/*
 * Drives the edits of a modulation model one at a time and checks the resulting range, polarity,
 * inversion, amount, stored document and undo history. Two table-driven tests cover the rules:
 * each case gets a new ModelHost, an optional setup, one edit and then the checks, so cases cannot
 * affect each other. Many setups use seed, which writes a route's properties straight into the
 * document to fix its starting point. The remaining tests follow a drag through undo, compare
 * display texts and copy one layer's routes out.
 */
#include <functional>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationModelFixture.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulationRange;
using domain::ModulatorId;
using domain::ModulatorType;
namespace ids = ModulationDocument::ids;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Layer 1's gain: display scale and depth scale 1, no wrapping.
constexpr auto gain = assignment (ModulatorId::module1, 23);
// Layer 1's probe: scale 1, wraps.
constexpr auto probe = assignment (ModulatorId::module1, 0);

// An existing route as a stored document would hold it, written in a step of its own.
void seed (ModelHost& host, ModulationAssignment a, ModulationRange r, bool unipolar, bool inverted = false)
{
    auto& model = host.model;
    model.add (a);
    // The properties are written directly because setRange derives the polarity from the ends, so
    // a unipolar { -0.3, 0.3 } could not be stored through it. Locals are destroyed in reverse
    // order, so the Mutation ends while the lock is still held.
    const std::scoped_lock lock (model.mutex);
    const ModulationModel::Mutation mutation (model);
    host.undoManager.beginNewTransaction ("Seed");
    auto route = model.sourceNode (a.source).getChildWithProperty (ids::target, describeTarget (a.target).parameterId);
    route.setProperty (ids::min, r.min, &host.undoManager)
        .setProperty (ids::max, r.max, &host.undoManager)
        .setProperty (ids::unipolar, unipolar, &host.undoManager)
        .setProperty (ids::inverted, inverted, &host.undoManager);
}

TEST (ModulationAssignmentEdits, EditsStoreRangesPolarityAndInversionAsTheAmountRulesSay)
{
    using Edit = std::function<void (ModelHost&)>;
    // Recognised by its address: the check below compares pointers, not text, so a case has to use
    // this constant itself.
    static constexpr const char* joins = "";
    const struct
    {
        const char* label;
        Edit setup;
        Edit edit;
        // An amount of 0 or NaN, a switch, a removal or a bypass makes no route where there is
        // none, whereas setRange, add and an amount of -0.3 do. Adding from module2 stores nothing
        // because that slot is empty.
        bool exists;
        // Ends are stored sorted, limited to the depth scale and with NaN as 0: { 0.5, -0.5 }
        // becomes { -0.5, 0.5 } and { NaN, 2 } becomes { 0, 1 }. A bipolar amount keeps the centre
        // but must leave 0 inside: 0.1 on { 0.2, 0.6 } has centre 0.4, and { 0.3, 0.5 } would miss
        // 0, so the half-width grows to 0.4 and gives { 0, 0.8 }.
        ModulationRange range;
        // A negative unipolar amount or a switch of a positive range sets this. A NaN amount
        // counts as 0 yet keeps the inversion. The flag also picks the end that survives a change
        // to unipolar: { -0.4, 0.4 } becomes { -0.4, 0 } when inverted, while { -0.5, 0.5 }
        // becomes { 0, 0.5 } when not.
        bool inverted;
        // setRange derives this from the ends: { -0.2, 0.3 } lies on both sides of 0 and is
        // bipolar, { 0, 0.3 } is unipolar. The empty range decides nothing, so a bipolar route
        // stays bipolar. Centring leaves a unipolar route alone and keeps the width of a bipolar
        // one: { 0, 0.5 } becomes { -0.25, 0.25 }.
        ModulationPolarity polarity;
        // Half the width for a bipolar route; for a unipolar one the end farther from 0, or the
        // minimum end on a tie. So bipolar { -0.2, 0.3 } reads 0.25 and unipolar { -0.3, 0 } reads
        // -0.3.
        float amount;
        // The edit's own undo step; `joins`: it adds to the step that is open;
        // none: it records nothing at all.
        const char* step;
    } cases[] = {
        { "zero amount without a route", {}, [] (ModelHost& h) { h.model.setAmount (gain, 0.0f); }, false, {}, false,
          ModulationPolarity::unipolar, 0.0f, nullptr },
        { "NaN amount without a route", {}, [] (ModelHost& h) { h.model.setAmount (gain, nan); }, false, {}, false,
          ModulationPolarity::unipolar, 0.0f, nullptr },
        { "negative unipolar amount", {}, [] (ModelHost& h) { h.model.setAmount (gain, -0.3f); }, true, { -0.3f, 0.0f },
          true, ModulationPolarity::unipolar, -0.3f, joins },
        { "bipolar amount keeps the centre and 0 inside",
          [] (ModelHost& h) { seed (h, gain, { 0.2f, 0.6f }, false); },
          [] (ModelHost& h) { h.model.setAmount (gain, 0.1f); }, true, { 0.0f, 0.8f }, false, ModulationPolarity::bipolar,
          0.4f, joins },
        { "bipolar amount beyond the scale", [] (ModelHost& h) { seed (h, gain, { -0.1f, 0.1f }, false); },
          [] (ModelHost& h) { h.model.setAmount (gain, 5.0f); }, true, { -1.0f, 1.0f }, false, ModulationPolarity::bipolar,
          1.0f, joins },
        { "NaN amount on a route keeps the inversion", [] (ModelHost& h) { seed (h, gain, { -0.5f, 0.5f }, false, true); },
          [] (ModelHost& h) { h.model.setAmount (gain, nan); }, true, { 0.0f, 0.0f }, true, ModulationPolarity::bipolar,
          -0.0f, joins },
        { "unipolar ends of equal magnitude: the amount is the minimum end",
          [] (ModelHost& h) { seed (h, gain, { -0.3f, 0.3f }, true); }, [] (ModelHost&) {}, true, { -0.3f, 0.3f },
          false, ModulationPolarity::unipolar, -0.3f, nullptr },
        { "reversed range", {}, [] (ModelHost& h) { h.model.setRange (gain, { 0.5f, -0.5f }); }, true, { -0.5f, 0.5f },
          false, ModulationPolarity::bipolar, 0.5f, joins },
        { "range with a NaN end beyond the scale", {}, [] (ModelHost& h) { h.model.setRange (gain, { nan, 2.0f }); }, true,
          { 0.0f, 1.0f }, false, ModulationPolarity::unipolar, 1.0f, joins },
        { "range straddling 0 makes it bipolar", {}, [] (ModelHost& h) { h.model.setRange (gain, { -0.2f, 0.3f }); }, true,
          { -0.2f, 0.3f }, false, ModulationPolarity::bipolar, 0.25f, joins },
        { "one-sided range makes it unipolar", [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.2f }, false); },
          [] (ModelHost& h) { h.model.setRange (gain, { 0.0f, 0.3f }); }, true, { 0.0f, 0.3f }, false,
          ModulationPolarity::unipolar, 0.3f, joins },
        { "empty range leaves the polarity", [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.2f }, false); },
          [] (ModelHost& h) { h.model.setRange (gain, {}); }, true, {}, false, ModulationPolarity::bipolar, 0.0f, joins },
        { "switch", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.5f }, true); },
          [] (ModelHost& h) { h.model.switchRange (gain); }, true, { -0.5f, 0.0f }, true, ModulationPolarity::unipolar,
          -0.5f, "Switch Modulation Range" },
        { "switch without a route", {}, [] (ModelHost& h) { h.model.switchRange (gain); }, false, {}, false,
          ModulationPolarity::unipolar, 0.0f, nullptr },
        { "to bipolar", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.5f }, true); },
          [] (ModelHost& h) { h.model.setPolarity (gain, ModulationPolarity::bipolar); }, true, { -0.5f, 0.5f }, false,
          ModulationPolarity::bipolar, 0.5f, "Change Modulation Polarity" },
        { "back to unipolar", [] (ModelHost& h) { seed (h, gain, { -0.5f, 0.5f }, false); },
          [] (ModelHost& h) { h.model.setPolarity (gain, ModulationPolarity::unipolar); }, true, { 0.0f, 0.5f }, false,
          ModulationPolarity::unipolar, 0.5f, "Change Modulation Polarity" },
        { "inverted to unipolar keeps the sign", [] (ModelHost& h) { seed (h, gain, { -0.4f, 0.4f }, false, true); },
          [] (ModelHost& h) { h.model.setPolarity (gain, ModulationPolarity::unipolar); }, true, { -0.4f, 0.0f }, true,
          ModulationPolarity::unipolar, -0.4f, "Change Modulation Polarity" },
        { "same polarity", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.5f }, true); },
          [] (ModelHost& h) { h.model.setPolarity (gain, ModulationPolarity::unipolar); }, true, { 0.0f, 0.5f }, false,
          ModulationPolarity::unipolar, 0.5f, nullptr },
        { "centre", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.5f }, false); },
          [] (ModelHost& h) { h.model.centerRange (gain); }, true, { -0.25f, 0.25f }, false, ModulationPolarity::bipolar,
          0.25f, "Center Modulation Range" },
        { "centre when centred", [] (ModelHost& h) { seed (h, gain, { -0.25f, 0.25f }, false); },
          [] (ModelHost& h) { h.model.centerRange (gain); }, true, { -0.25f, 0.25f }, false, ModulationPolarity::bipolar,
          0.25f, nullptr },
        { "centre a unipolar range", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.5f }, true); },
          [] (ModelHost& h) { h.model.centerRange (gain); }, true, { 0.0f, 0.5f }, false, ModulationPolarity::unipolar,
          0.5f, nullptr },
        { "add", {}, [] (ModelHost& h) { h.model.add (gain); }, true, {}, false, ModulationPolarity::unipolar, 0.0f,
          "Add Modulation Target" },
        { "add with the default range", {}, [] (ModelHost& h) { h.model.addWithDefaultRange (gain); }, true,
          { 0.0f, 0.5f }, false, ModulationPolarity::unipolar, 0.5f, "Add Modulation Target" },
        { "add over a route", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.2f }, true); },
          [] (ModelHost& h) { h.model.addWithDefaultRange (gain); }, true, { 0.0f, 0.2f }, false,
          ModulationPolarity::unipolar, 0.2f, nullptr },
        { "add from an empty slot", {}, [] (ModelHost& h) { h.model.add (assignment (ModulatorId::module2, 23)); }, false,
          {}, false, ModulationPolarity::unipolar, 0.0f, nullptr },
        { "remove", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.2f }, true); },
          [] (ModelHost& h) { h.model.remove (gain); }, false, {}, false, ModulationPolarity::unipolar, 0.0f,
          "Remove Modulation Target" },
        { "remove without a route", {}, [] (ModelHost& h) { h.model.remove (gain); }, false, {}, false,
          ModulationPolarity::unipolar, 0.0f, nullptr },
        { "bypass", [] (ModelHost& h) { seed (h, gain, { 0.0f, 0.2f }, true); },
          [] (ModelHost& h) { h.model.setBypassed (gain, true); }, true, { 0.0f, 0.2f }, false,
          ModulationPolarity::unipolar, 0.2f, "Bypass Modulation Assignment" },
        { "bypass without a route", {}, [] (ModelHost& h) { h.model.setBypassed (gain, true); }, false, {}, false,
          ModulationPolarity::unipolar, 0.0f, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ModelHost host;
        auto& model = host.model;
        // Calling an empty std::function throws, so cases that start without a route skip the
        // setup.
        if (c.setup)
            c.setup (host);
        // This only names the step to come: JUCE adds no entry until an action is performed in it.
        // The count taken next therefore excludes Open, and an edit that records nothing leaves it
        // unchanged.
        host.undoManager.beginNewTransaction ("Open");
        const auto steps = host.undoManager.getUndoDescriptions().size();

        c.edit (host);

        EXPECT_EQ (model.contains (gain), c.exists);
        EXPECT_EQ (model.range (gain), c.range);
        EXPECT_EQ (model.inverted (gain), c.inverted);
        EXPECT_EQ (model.polarity (gain), c.polarity);
        EXPECT_FLOAT_EQ (model.amount (gain), c.amount);
        if (c.step != nullptr)
        {
            // The count grows by one either way. A joining edit performs the first action of Open,
            // while an edit with its own step replaces that name before anything was recorded
            // under it.
            EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps + 1);
            EXPECT_EQ (host.undoManager.getUndoDescription(), c.step == joins ? "Open" : c.step);
        }
        else
        {
            EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), steps);
        }

        // What is stored is what the cache holds, and a canonical document agrees.
        const auto route = model.sourceNode (gain.source).getChildWithName (ids::route);
        EXPECT_EQ (route.isValid(), c.exists);
        if (c.exists)
        {
            EXPECT_EQ ((float) route[ids::min], c.range.min);
            EXPECT_EQ ((float) route[ids::max], c.range.max);
            // Canonicalising must be idempotent: a second pass over its own result changes
            // nothing.
            EXPECT_EQ (xmlText (ModulationModel::canonicalState (model.getState())),
                       xmlText (ModulationModel::canonicalState (ModulationModel::canonicalState (model.getState()))));
        }
    }
}

TEST (ModulationAssignmentEdits, DraggingAnEndMovesTheAmountFromTheParameterValue)
{
    const struct
    {
        const char* label;
        ModulationAssignment a;
        std::function<void (ModelHost&)> setup;
        // Parameter value the drag is measured from. The new amount is position minus base: with
        // base 0.5, position 0.7 gives { 0, 0.2 } and 0.4 gives { -0.1, 0 }, inverted. The probe
        // wraps, so 0.2 - 0.9 = -0.7 becomes 0.3.
        float base;
        // The first flag picks the end being dragged. Without independent, a bipolar route mirrors
        // the move: the lower end at 0.1 is 0.4 from the base and gives { -0.4, 0.4 }. With it the
        // other end stays, and the dragged one stops at the base: the lower end at 0.6 is held at
        // 0.
        bool upper, invertedAtStart, independent;
        float position;
        ModulationRange expected;
        bool inverted = false;
    } cases[] = {
        { "unipolar upper end", gain, {}, 0.5f, true, false, false, 0.7f, { 0.0f, 0.2f } },
        { "unipolar below the value inverts", gain, {}, 0.5f, true, false, false, 0.4f, { -0.1f, 0.0f }, true },
        { "across the seam of a wrapping target", probe,
          [] (ModelHost& h) { h.model.setRange (probe, { 0.0f, 0.4f }); }, 0.9f, true, false, false, 0.2f, { 0.0f, 0.3f } },
        { "bipolar upper end", gain, [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.2f }, false); }, 0.5f, true, false,
          false, 0.8f, { -0.3f, 0.3f } },
        { "bipolar lower end", gain, [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.2f }, false); }, 0.5f, false, false,
          false, 0.1f, { -0.4f, 0.4f } },
        { "inverted bipolar upper end", gain, [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.2f }, false, true); }, 0.5f,
          true, true, false, 0.8f, { -0.3f, 0.3f }, true },
        { "inverted bipolar lower end", gain, [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.2f }, false, true); }, 0.5f,
          false, true, false, 0.1f, { -0.4f, 0.4f }, true },
        { "independent upper end", gain, [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.4f }, false); }, 0.5f, true, false,
          true, 0.6f, { -0.2f, 0.1f } },
        { "independent lower end past the value", gain, [] (ModelHost& h) { seed (h, gain, { -0.2f, 0.4f }, false); },
          0.5f, false, false, true, 0.6f, { 0.0f, 0.4f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ModelHost host;
        // The base has to be in place before the drag, because setEndpoint is given only the
        // position and measures it from the parameter's value.
        host.parameter (targetIndex (c.a.target)).setValueNotifyingHost (c.base);
        if (c.setup)
            c.setup (host);
        host.model.setEndpoint (c.a, c.upper, c.position, c.invertedAtStart, c.independent);
        const auto r = host.model.range (c.a);
        EXPECT_NEAR (r.min, c.expected.min, 1.0e-5f);
        EXPECT_NEAR (r.max, c.expected.max, 1.0e-5f);
        EXPECT_EQ (host.model.inverted (c.a), c.inverted);
    }
}

TEST (ModulationAssignmentEdits, AGestureIsOneNamedStepAndOpeningAStepFlushesPendingParameterValues)
{
    ModelHost host;
    auto& model = host.model;
    auto& tune = host.parameter (16);
    const auto defaultTune = tune.getValue();
    model.addWithDefaultRange (gain);
    const auto before = host.xml();

    // A parameter moved while no step is open belongs to the step before the gesture.
    tune.setValueNotifyingHost (0.8f);
    // Has to flush the pending tune value before opening its step. Otherwise 0.8 would be recorded
    // inside the gesture and the first undo would take tune back with it.
    model.beginEdit (gain, "Edit Modulation");
    // Five amounts, 0.1 to 0.5, stand for the moves of a drag. Inside the gesture they collect in
    // one step, and the last leaves { 0, 0.5 }.
    for (int i = 1; i <= 5; ++i)
        model.setAmount (gain, 0.1f * (float) i);
    // A parameter the gesture moved belongs to the gesture.
    auto& pan = host.parameter (17);
    const auto defaultPan = pan.getValue();
    pan.setValueNotifyingHost (0.9f);
    model.endEdit (gain);

    EXPECT_EQ (host.undoManager.getUndoDescription(), "Edit Modulation");
    EXPECT_EQ (model.range (gain), (ModulationRange { 0.0f, 0.5f }));

    host.undoManager.undo();
    EXPECT_EQ (host.xml(), before) << "the whole drag is one step";
    EXPECT_FLOAT_EQ (pan.getValue(), defaultPan);
    // The first undo leaves tune alone; the second, which undoes the step that added the route,
    // restores it.
    EXPECT_FLOAT_EQ (tune.getValue(), 0.8f);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ (tune.getValue(), defaultTune);

    // A continuous edit outside a gesture joins the step that is open.
    ModelHost other;
    // add opens a step of its own and setAmount joins it, so one undo removes amount and route
    // together.
    other.model.add (gain);
    other.model.setAmount (gain, 0.3f);
    EXPECT_EQ (other.undoManager.getUndoDescriptions().size(), 1);
    other.undoManager.undo();
    EXPECT_FALSE (other.model.contains (gain));
}

TEST (ModulationAssignmentEdits, DisplayValuesFollowTheTargetsDisplayKind)
{
    ModelHost host;
    const auto& model = host.model;
    EXPECT_EQ (model.displayValue (ModulationTarget { 0 }, 0.5f), "50.0%");   // probe
    EXPECT_EQ (model.displayValue (ModulationTarget { 68 }, 0.125f), "12.5%"); // density
    // Both fade results fit a full scale of 500 ms: 0.5 * 500 = 250 here and 0.1 * 500 = 50 below.
    EXPECT_EQ (model.displayValue (ModulationTarget { 20 }, 0.5f), "250.0 ms"); // fade in
    EXPECT_EQ (model.displayValue (ModulationTarget { 29 }, 0.1f), "50.0 ms");  // layer 2 fade out
    // These targets show their own parameter's text, so unit and rounding follow the parameter.
    for (const int t : { 16, 23, 64, 110 })
        EXPECT_EQ (model.displayValue (ModulationTarget { t }, 0.25f), host.parameter (t).getText (0.25f, 32)) << t;
}

TEST (ModulationAssignmentEdits, ALayersModulationIsCopiedOutWithoutItsTargets)
{
    ModelHost host;
    auto& model = host.model;
    // The slot is filled first, because a route from an empty slot is not stored.
    host.addModule (ModulatorId::module3, ModulatorType::shape);
    model.setRange (assignment (ModulatorId::module1, 5), { 0.0f, 0.3f });   // layer 3 magnify
    model.setRange (assignment (ModulatorId::module1, 32), { -2.0f, 4.0f }); // layer 3 tune
    model.setRange (assignment (ModulatorId::module3, 39), { 0.0f, 0.5f });  // layer 3 gain
    model.setRange (assignment (ModulatorId::macroY, 4), { 0.0f, 0.2f });    // layer 3 probe
    model.setRange (assignment (ModulatorId::module1, 0), { 0.0f, 0.1f });   // layer 1 probe
    model.setRange (assignment (ModulatorId::module1, 64), { 0.0f, 0.1f });  // the filter
    const auto document = host.xml();
    const auto steps = host.undoManager.getUndoDescriptions();

    // The index counts from 0, so 2 is layer 3. Its four routes are copied; those to layer 1's
    // probe and to the filter are left out.
    const auto copy = model.copyLayerState (2);

    // Targets become parameter numbers within the layer: 4, 5, 32 and 39 turn into 0, 1, 2 and 9.
    // Rows are ordered by source and then parameter, so the macroY route, set fourth, comes first.
    // Ends print as the double value of the stored float, which is why 0.3f reads
    // 0.300000011920929.
    EXPECT_EQ (xmlText (copy), R"(<layerModulation version="3">
  <route min="0.0" max="0.2000000029802322" unipolar="1" inverted="0" bypassed="0" source="1" parameter="0"/>
  <route min="0.0" max="0.300000011920929" unipolar="1" inverted="0" bypassed="0" source="6" parameter="1"/>
  <route min="-2.0" max="4.0" unipolar="0" inverted="0" bypassed="0" source="6" parameter="2"/>
  <route min="0.0" max="0.5" unipolar="1" inverted="0" bypassed="0" source="8" parameter="9"/>
</layerModulation>)");
    EXPECT_EQ (host.xml(), document);
    EXPECT_EQ (host.undoManager.getUndoDescriptions(), steps);
    EXPECT_EQ (model.copyLayerState (5).getNumChildren(), 0);
}
} // namespace
