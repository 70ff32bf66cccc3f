/*
 * Checks on one thread, for the most part, how edits of the modulation document become routes,
 * snapshots for the audio reader and notifications. Edits are gathered in a Mutation, and the end
 * of the outermost one publishes at most one snapshot. Change notices wait until the probe's tick,
 * which delivers one merged record to each subscriber concerned. Tests of notices therefore
 * subscribe, tick once to drain what construction and setup left, clear their recorders, edit, and
 * tick again. Snapshot indexes are slot numbers, with module1 in slot 6.
 */
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationModelFixture.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulatorId;
using domain::ModulatorType;
using Hub = ModulationNotifications;
using Change = Hub::Change;

// Keeps the records it receives for later inspection. The callback captures this, so a recorder
// must outlive its subscription; the tests declare recorders first, and locals are destroyed in
// reverse order.
struct Recorder
{
    std::vector<Change> changes;
    Hub::Callback callback()
    {
        return [this] (const Change& c) { changes.push_back (c); };
    }
};

// Both words have to be looked at, since targets from 64 up have their bits in the second one.
bool anyRouted (const domain::ModulatorSnapshot& m) { return m.routed[0] != 0 || m.routed[1] != 0; }

TEST (ModulationModel, TheFirstSnapshotTheAudioThreadTakesIsTheDefaultDocument)
{
    ModelHost host;
    auto& model = host.model;
    // Construction itself publishes once, so the reader has a complete snapshot before any edit.
    EXPECT_EQ (model.publicationCount(), 1u);

    const auto& first = model.latestSnapshot();
    EXPECT_EQ (first.revision, 1u);
    const ModulatorType fixed[] = { ModulatorType::macroX, ModulatorType::macroY, ModulatorType::macro1,
                                    ModulatorType::macro2, ModulatorType::key,    ModulatorType::velocity };
    for (int s = 0; s < domain::kNumModulators; ++s)
    {
        SCOPED_TRACE (s);
        const auto& m = first.modulators[(size_t) s];
        // Active are the six fixed slots plus slot 6, where the default document places a random
        // module.
        EXPECT_EQ (m.config.active, s <= 6);
        if (s < 6)
        {
            EXPECT_EQ (m.config.type, fixed[s]);
        }
        EXPECT_FALSE (anyRouted (m));
        EXPECT_EQ (m.config.macroValue, 0.0f);
    }
    EXPECT_EQ (first.modulators[6].config.type, ModulatorType::random);
    EXPECT_TRUE (first.modulators[6].config.random.distribution.uniform);

    // Without a new publication the reader keeps the slot it has.
    EXPECT_EQ (&model.latestSnapshot(), &first);
    EXPECT_EQ (model.activeSources().size(), 7u);
    // Equality of JUCE trees means the same underlying object, so the contents are compared as XML
    // text.
    EXPECT_EQ (xmlText (model.getState()), xmlText (ModulationModel::canonicalState ({})));
}

TEST (ModulationModel, EveryChangeInsideOneOuterEditReachesTheEngineInOnePublication)
{
    ModelHost host;
    auto& model = host.model;
    const auto gain = assignment (ModulatorId::module1, 23);
    // The route is created before the counters are read, so the publication of this add is not
    // counted below.
    model.add (gain);
    const auto before = model.publicationCount();
    const auto revision = model.latestSnapshot().revision;

    {
        const std::scoped_lock lock (model.mutex);
        // Declared after the lock and so destroyed before it: the publication at the end of the
        // edit happens with the mutex still held.
        const ModulationModel::Mutation outer (model);
        for (int i = 1; i <= 10; ++i)
        {
            // Ends on each pass of the loop without publishing, because the outer mutation is
            // still open.
            const ModulationModel::Mutation nested (model);
            model.setRange (gain, { 0.0f, 0.05f * (float) i });
        }
        EXPECT_EQ (model.publicationCount(), before) << "nothing is handed over before the outermost edit ends";
    }

    EXPECT_EQ (model.publicationCount(), before + 1);
    const auto& s = model.latestSnapshot();
    // Ten changes move the revision by one, and the snapshot holds just the final range, 0.05 * 10
    // = 0.5.
    EXPECT_EQ (s.revision, revision + 1);
    EXPECT_EQ (s.modulators[6].ranges[23], (domain::ModulationRange { 0.0f, 0.5f }));
    EXPECT_TRUE (s.modulators[6].isRouted (23));

    // An edit that changes nothing publishes nothing.
    model.setRange (gain, { 0.0f, 0.5f });
    EXPECT_EQ (model.publicationCount(), before + 1);
}

TEST (ModulationModel, ARouteAddedAndRemovedInOneEditLeavesNoAssignmentButItsTargetIsTold)
{
    ModelHost host;
    auto& model = host.model;
    Recorder onTarget, onSlot;
    // The subscription lives as long as the returned object, so it needs a name; a discarded
    // result would end it at once.
    auto s1 = model.notifications.subscribeTarget (ModulationTarget { 23 }, onTarget.callback());
    auto s2 = model.notifications.subscribeSource (ModulatorId::module1, onSlot.callback());
    host.probe.tick(); // the reset of the construction
    onTarget.changes.clear();
    onSlot.changes.clear();

    const auto gain = assignment (ModulatorId::module1, 23);
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // The route exists for a moment inside the edit and is gone before anything is published.
        model.addWithDefaultRange (gain);
        model.remove (gain);
    }

    EXPECT_TRUE (model.assignmentsForTarget (gain.target).empty());
    EXPECT_TRUE (model.assignmentsForSource (gain.source).empty());
    const auto& s = model.latestSnapshot();
    // The range must be back at its default as well, not merely unrouted.
    EXPECT_EQ (s.modulators[6].ranges[23], domain::ModulationRange {});
    EXPECT_FALSE (s.modulators[6].isRouted (23));

    host.probe.tick();
    ASSERT_EQ (onTarget.changes.size(), 1u);
    // Masked because adding with a default range may raise further flags; these two are the ones
    // required.
    EXPECT_EQ (onTarget.changes[0].flags & (Hub::assignmentChanged | Hub::membershipChanged),
               Hub::assignmentChanged | Hub::membershipChanged);
    EXPECT_EQ (onTarget.changes[0].sources, std::vector { ModulatorId::module1 });
    // The slot ends the edit with the same list of assignments it had before, so its subscriber
    // hears nothing.
    EXPECT_TRUE (onSlot.changes.empty());
}

TEST (ModulationModel, EachEditTellsTheTargetAndTheSlotWhatChanged)
{
    const auto xTune = assignment (ModulatorId::macroX, 16);
    // Setting a range creates the route if it is missing, which is why this suffices as setup.
    const auto routed = [xTune] (ModelHost& h) { h.model.setRange (xTune, { 0.0f, 12.0f }); };
    using Edit = std::function<void (ModulationModel&)>;
    // Expected flags follow who is affected. Changes to a route's own settings reach the target
    // alone, adding or removing a route reaches both sides, and renaming the source reaches the
    // slot alone. Bypassing the source also reaches both, as the route then drives nothing.
    const struct
    {
        const char* label;
        std::function<void (ModelHost&)> setup;
        Edit edit;
        std::uint32_t target; // flags of the target's record; 0: none
        std::uint32_t slot;   // flags of the slot's record; 0: none
    } cases[] = {
        { "add", {}, [xTune] (auto& m) { m.add (xTune); }, Hub::assignmentChanged | Hub::membershipChanged,
          Hub::membershipChanged },
        { "remove", routed, [xTune] (auto& m) { m.remove (xTune); }, Hub::assignmentChanged | Hub::membershipChanged,
          Hub::membershipChanged },
        { "range", routed, [xTune] (auto& m) { m.setRange (xTune, { 0.0f, 6.0f }); },
          Hub::assignmentChanged | Hub::rangeChanged, 0 },
        { "switch", routed, [xTune] (auto& m) { m.switchRange (xTune); },
          Hub::assignmentChanged | Hub::rangeChanged | Hub::invertedChanged, 0 },
        { "polarity", routed, [xTune] (auto& m) { m.setPolarity (xTune, ModulationPolarity::bipolar); },
          Hub::assignmentChanged | Hub::rangeChanged | Hub::polarityChanged, 0 },
        { "bypass", routed, [xTune] (auto& m) { m.setBypassed (xTune, true); },
          Hub::assignmentChanged | Hub::bypassChanged, 0 },
        { "bypass the source", routed, [] (auto& m) { m.setSourceBypassed (ModulatorId::macroX, true); },
          Hub::assignmentChanged | Hub::sourceChanged, Hub::sourceChanged },
        { "rename the source", routed, [] (auto& m) { m.setSourceName (ModulatorId::macroX, "Cloud"); }, 0,
          Hub::sourceChanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ModelHost host;
        // Calling an empty std::function would throw, and the add case needs no route beforehand.
        if (c.setup)
            c.setup (host);
        Recorder onTarget, onSlot;
        auto s1 = host.model.notifications.subscribeTarget (xTune.target, onTarget.callback());
        auto s2 = host.model.notifications.subscribeSource (xTune.source, onSlot.callback());
        // Drains the notices of construction and of the setup edit, so what arrives later comes
        // from the edit under test.
        host.probe.tick();
        onTarget.changes.clear();
        onSlot.changes.clear();

        c.edit (host.model);
        host.probe.tick();

        ASSERT_EQ (onTarget.changes.size(), c.target != 0 ? 1u : 0u);
        if (c.target != 0)
        {
            // Compared exactly, so a surplus flag fails as much as a missing one.
            EXPECT_EQ (onTarget.changes[0].flags, c.target);
            EXPECT_EQ (onTarget.changes[0].sources, std::vector { ModulatorId::macroX });
        }
        ASSERT_EQ (onSlot.changes.size(), c.slot != 0 ? 1u : 0u);
        if (c.slot != 0)
        {
            EXPECT_EQ (onSlot.changes[0].flags, c.slot);
        }
    }
}

TEST (ModulationModel, ABypassedAssignmentKeepsItsPlaceButDrivesNothingUntilItIsBackOn)
{
    ModelHost host;
    auto& model = host.model;
    const auto tune = assignment (ModulatorId::macroX, 16);
    model.setRange (tune, { 0.0f, 12.0f });
    model.setBypassed (tune, true);

    EXPECT_TRUE (model.contains (tune));
    EXPECT_EQ (model.assignmentsForTarget (tune.target), std::vector { tune });
    EXPECT_EQ (model.assignmentsForSource (tune.source), std::vector { tune });
    EXPECT_EQ (model.range (tune), (domain::ModulationRange { 0.0f, 12.0f }));
    {
        // The reference is confined to this block because the next call to latestSnapshot may move
        // the reader to another slot.
        const auto& m = model.latestSnapshot().modulators[0];
        // A bypass hides the range from the engine too, unlike evolution, which clears the routed
        // bit and leaves the range.
        EXPECT_EQ (m.ranges[16], domain::ModulationRange {});
        EXPECT_FALSE (m.isRouted (16));
    }

    model.setBypassed (tune, false);
    const auto& m = model.latestSnapshot().modulators[0];
    // The values come back from the document, which kept them during the bypass.
    EXPECT_EQ (m.ranges[16], (domain::ModulationRange { 0.0f, 12.0f }));
    EXPECT_TRUE (m.isRouted (16));
}

TEST (ModulationModel, AnEvolutionSourceNeverDrivesATargetTheEngineCannotEvolve)
{
    ModelHost host;
    auto& model = host.model;
    // The pair puts a target that can evolve beside one that cannot on the same source, to show
    // that the rule acts per target.
    const auto probe = assignment (ModulatorId::module1, 0); // not evolution-capable
    const auto tune = assignment (ModulatorId::module1, 16);
    model.setRange (probe, { 0.0f, 0.5f });
    model.setRange (tune, { 0.0f, 12.0f });

    domain::EvolutionConfig evolution;
    evolution.enabled = true;
    model.setEvolutionSettings (ModulatorId::module1, evolution);

    // Asks whether the route may drive its target now, which is separate from whether the document
    // contains it.
    EXPECT_FALSE (model.allows (probe));
    EXPECT_TRUE (model.contains (probe)) << "the document keeps the route";
    EXPECT_EQ (model.assignmentsForSource (ModulatorId::module1), (std::vector { probe, tune }));
    {
        const auto& m = model.latestSnapshot().modulators[6];
        EXPECT_FALSE (m.isRouted (0));
        EXPECT_EQ (m.ranges[0], (domain::ModulationRange { 0.0f, 0.5f })) << "only the routed bit is cleared";
        EXPECT_TRUE (m.isRouted (16));
    }

    // Any later publication keeps the bit clear, and ending evolution brings it back.
    model.setRange (tune, { 0.0f, 6.0f });
    // The edit before this touched another route, so the rule has to be applied again when the
    // snapshot is rebuilt.
    EXPECT_FALSE (model.latestSnapshot().modulators[6].isRouted (0));
    evolution.enabled = false;
    model.setEvolutionSettings (ModulatorId::module1, evolution);
    EXPECT_TRUE (model.latestSnapshot().modulators[6].isRouted (0));
}

TEST (ModulationModel, RemovingASourceUnloadsItsAssignmentsAndEndsItsHandles)
{
    ModelHost host;
    auto& model = host.model;
    host.addModule (ModulatorId::module4, ModulatorType::shape);
    // Targets 3 and 40 have their bits in the first routed word and 70 in the second, so removal
    // must clear both.
    const int targets[] = { 3, 40, 70 };
    for (const int t : targets)
        model.addWithDefaultRange (assignment (ModulatorId::module4, t));
    // Taken while the module is loaded, to be tested once the slot is empty and again once it is
    // refilled.
    const auto before = model.handle (ModulatorId::module4);
    ASSERT_TRUE (before.has_value());

    Recorder onTarget, onSlot, onGlobal;
    auto s1 = model.notifications.subscribeTarget (ModulationTarget { 40 }, onTarget.callback());
    auto s2 = model.notifications.subscribeSource (ModulatorId::module4, onSlot.callback());
    auto s3 = model.notifications.subscribe (onGlobal.callback());
    host.probe.tick();
    onTarget.changes.clear();
    onSlot.changes.clear();
    onGlobal.changes.clear();

    host.removeModule (ModulatorId::module4);

    EXPECT_TRUE (model.assignmentsForSource (ModulatorId::module4).empty());
    for (const int t : targets)
        EXPECT_TRUE (model.assignmentsForTarget (ModulationTarget { t }).empty()) << t;
    // Index 9 is module4, three slots after module1 in slot 6.
    const auto& m = model.latestSnapshot().modulators[9];
    EXPECT_FALSE (m.config.active);
    EXPECT_FALSE (anyRouted (m));
    EXPECT_FALSE (model.valid (*before));

    host.probe.tick();
    ASSERT_EQ (onTarget.changes.size(), 1u);
    EXPECT_NE (onTarget.changes[0].flags & Hub::membershipChanged, 0u);
    ASSERT_EQ (onSlot.changes.size(), 1u);
    // The slot lost its assignments and its source, so both flags arrive together in one record.
    EXPECT_EQ (onSlot.changes[0].flags, Hub::membershipChanged | Hub::sourceChanged);
    // Three routes and a module went away, yet the general subscriber gets a single record.
    ASSERT_EQ (onGlobal.changes.size(), 1u);
    EXPECT_EQ (onGlobal.changes[0].flags, (std::uint32_t) Hub::global);

    // A new module in the same slot is another module.
    host.addModule (ModulatorId::module4, ModulatorType::random);
    ASSERT_TRUE (model.handle (ModulatorId::module4).has_value());
    // Handles include more than the slot number, so a stale one cannot match the new occupant.
    EXPECT_NE (*model.handle (ModulatorId::module4), *before);
    EXPECT_FALSE (model.valid (*before));
}

TEST (ModulationModel, RoutesLoadedAfterTheLastPublicationGoWithTheirSource)
{
    ModelHost host;
    auto& model = host.model;
    const auto route = assignment (ModulatorId::module3, 23);
    {
        const std::scoped_lock lock (model.mutex);
        // Everything happens inside one mutation, so no snapshot ever contains this module or its
        // route. Removal must therefore find the route in the current state and not in what was
        // last published.
        const ModulationModel::Mutation mutation (model);
        host.addModule (ModulatorId::module3, ModulatorType::random);
        model.setRange (route, { 0.0f, 0.4f });
        host.removeModule (ModulatorId::module3);
    }

    EXPECT_FALSE (model.contains (route));
    EXPECT_TRUE (model.assignmentsForTarget (route.target).empty());
    EXPECT_TRUE (model.assignmentsForSource (route.source).empty());
    EXPECT_FALSE (anyRouted (model.latestSnapshot().modulators[8]));
}

TEST (ModulationModel, TheReaderAlwaysGetsTheNewestSnapshotAndTheSlotItHoldsIsNeverWritten)
{
    ModelHost host;
    auto& model = host.model;
    const auto gain = assignment (ModulatorId::macro1, 23);
    // Stands for an audio callback that is still using its snapshot while edits go on.
    const auto& held = model.latestSnapshot();
    const auto heldRevision = held.revision;

    for (int i = 1; i <= 5; ++i)
        model.setRange (gain, { 0.0f, 0.1f * (float) i });

    // Checked before the next call to latestSnapshot, since holding the slot ends there.
    EXPECT_EQ (held.revision, heldRevision);
    EXPECT_FALSE (held.modulators[2].isRouted (23));

    const auto& newest = model.latestSnapshot();
    // The five edits published five times; the reader skips the four in between and gets the
    // fifth, with a maximum of 0.1 * 5 = 0.5.
    EXPECT_EQ (newest.revision, heldRevision + 5);
    EXPECT_EQ (newest.modulators[2].ranges[23], (domain::ModulationRange { 0.0f, 0.5f }));
}

TEST (ModulationModel, PerTargetListsKeepPublicationOrderAndPerSourceListsTargetOrder)
{
    ModelHost host;
    auto& model = host.model;
    host.addModule (ModulatorId::module2, ModulatorType::random);
    const auto six = assignment (ModulatorId::module1, 23), seven = assignment (ModulatorId::module2, 23);
    const auto sixLow = assignment (ModulatorId::module1, 3);
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // The queue holds six, seven, sixLow in this order. Taken from the end, target 23 receives
        // seven first and then six.
        model.add (six);
        model.add (seven);
        model.add (sixLow);
    }

    // The queue is taken from its end.
    EXPECT_EQ (model.assignmentsForTarget (ModulationTarget { 23 }), (std::vector { seven, six }));
    // Sorted by target number, 3 before 23, although sixLow was added last.
    EXPECT_EQ (model.assignmentsForSource (ModulatorId::module1), (std::vector { sixLow, six }));

    // A whole document queues every pair in ascending order, so each target lists
    // its assignments from the highest slot down.
    model.restoreHistoryState (ModulationModel::canonicalState (treeFromXml (R"(
        <modulation format="modulators" version="3">
          <source id="0" type="macroX"><route target="material_1_gain" max="0.2"/></source>
          <source id="6" type="random"><route target="material_1_gain" max="0.2"/></source>
          <source id="8" type="shape"><route target="material_1_gain" max="0.2"/></source>
          <source id="7" type="random"><route target="material_1_gain" max="0.2"/></source>
        </modulation>)")));
    // The XML lists ids 0, 6, 8, 7, so the result 8, 7, 6, 0 shows that the order in the document
    // plays no part.
    EXPECT_EQ (model.assignmentsForTarget (ModulationTarget { 23 }),
               (std::vector { assignment (ModulatorId::module3, 23), assignment (ModulatorId::module2, 23),
                              assignment (ModulatorId::module1, 23), assignment (ModulatorId::macroX, 23) }));
}

TEST (ModulationModel, AHistoryRestoreRecordsNothingEndsEveryHandleAndTellsEverySubscriber)
{
    ModelHost host;
    auto& model = host.model;
    const auto tune = assignment (ModulatorId::module1, 16);
    model.addWithDefaultRange (tune);
    const auto handle = model.handle (ModulatorId::module1);
    // Kept to show that a reset adds no step to the undo history.
    const auto history = host.undoManager.getUndoDescriptions();

    Recorder onTarget, onSlot, onGlobal;
    auto s1 = model.notifications.subscribeTarget (ModulationTarget { 16 }, onTarget.callback());
    auto s2 = model.notifications.subscribeSource (ModulatorId::module1, onSlot.callback());
    auto s3 = model.notifications.subscribe (onGlobal.callback());
    host.probe.tick();
    onTarget.changes.clear();
    onSlot.changes.clear();
    onGlobal.changes.clear();

    const auto before = model.publicationCount();
    model.reset();
    const auto once = host.xml();
    model.reset();

    // A restore publishes even if the document stays the same, unlike an ordinary edit that
    // changes nothing.
    EXPECT_EQ (model.publicationCount(), before + 2);
    EXPECT_EQ (host.xml(), once);
    EXPECT_EQ (host.undoManager.getUndoDescriptions(), history);
    EXPECT_FALSE (model.contains (tune));
    EXPECT_FALSE (model.latestSnapshot().modulators[6].isRouted (16));
    ASSERT_TRUE (model.handle (ModulatorId::module1).has_value()) << "slot 6 is filled again";
    // The default document fills slot 6 with the same kind of module again, but it counts as a new
    // one, so the old handle must not reach it.
    EXPECT_FALSE (model.valid (*handle));

    host.probe.tick();
    ASSERT_EQ (onGlobal.changes.size(), 1u);
    // Both resets fall before the tick and merge into one record.
    EXPECT_EQ (onGlobal.changes[0].flags, Hub::global | Hub::reset);
    for (const auto* r : { &onTarget, &onSlot })
    {
        ASSERT_EQ (r->changes.size(), 1u);
        // These two get the reset flag alone, without details of what changed, so they have to
        // reread everything they show.
        EXPECT_EQ (r->changes[0].flags, (std::uint32_t) Hub::reset);
    }

    // The restored tree is the live document itself, and edits reach it.
    auto document = ModulationModel::canonicalState ({});
    // A JUCE ValueTree is a reference to shared data, so the local variable keeps looking at the
    // tree the model now edits.
    model.restoreHistoryState (document);
    model.setSourceBypassed (ModulatorId::macroY, true);
    // Child 1 is macroY, as a canonical document holds the fixed sources in slot order.
    EXPECT_TRUE ((bool) document.getChild (1)[ModulationDocument::ids::bypassed]);
}

TEST (ModulationModel, ParameterChangesFromAnyThreadAreMarkedAndWaitForASubscriber)
{
    ModelHost host;
    {
        // Takes the construction's reset notice out of the way; with no
        // subscription left, the next tick stops the timer.
        auto drain = host.model.notifications.subscribe ([] (const Change&) {});
        host.probe.tick();
    }
    // The subscription ended with the block above, so this tick finds no subscriber and stops the
    // timer.
    host.probe.tick();
    ASSERT_FALSE (host.probe.timerRunning());

    std::thread automation ([&host] {
        for (int i = 0; i < 100; ++i)
            host.parameter (16).setValueNotifyingHost ((float) (i % 10) / 10.0f);
    });
    // Joined before anyone subscribes, so all 100 changes are made while the timer is stopped and
    // must be remembered.
    automation.join();

    Recorder onTune, onPan;
    auto s1 = host.model.notifications.subscribeTarget (ModulationTarget { 16 }, onTune.callback());
    auto s2 = host.model.notifications.subscribeTarget (ModulationTarget { 17 }, onPan.callback());
    // Subscribing starts the timer again, otherwise the waiting marks would not be delivered.
    EXPECT_TRUE (host.probe.timerRunning());
    host.probe.tick();

    // The hundred changes collapse into one record, which says that the base value moved but not
    // how often.
    ASSERT_EQ (onTune.changes.size(), 1u);
    EXPECT_EQ (onTune.changes[0].flags, (std::uint32_t) Hub::baseValueChanged);
    EXPECT_TRUE (onPan.changes.empty());
}

TEST (ModulationModel, DirectEditsOfTheDocumentLoadAndPublishOnceWhenTheirMutationEnds)
{
    ModelHost host;
    auto& model = host.model;
    const auto before = model.publicationCount();
    host.addModule (ModulatorId::module3, ModulatorType::shape);
    // Loading the element and publishing it count as one step, though the document was edited
    // directly.
    EXPECT_EQ (model.publicationCount(), before + 1);
    EXPECT_EQ (model.configuration (ModulatorId::module3).type, ModulatorType::shape);
    EXPECT_EQ (model.sourceName (ModulatorId::module3), "LFO 3");
    EXPECT_TRUE (model.latestSnapshot().modulators[8].config.active);

    // Moving one point of the curve rereads the curve.
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Child 1 of the shape element is the second point of the curve, read back below as
        // points[1].
        auto point = model.sourceNode (ModulatorId::module3).getChildWithName ("shape").getChild (1);
        point.setProperty ("y", 0.25, &host.undoManager);
        point.setProperty ("bend", 0.1, &host.undoManager);
    }
    EXPECT_EQ (model.publicationCount(), before + 2);
    // Exact comparison works because 0.25 has an exact float representation.
    EXPECT_EQ (model.latestSnapshot().modulators[8].config.shape.curve.points[1].y, 0.25f);

    // An element that names no slot is not followed.
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Slots end at 13, so id 14 names none. The element is added to the tree but changes
        // nothing the engine sees.
        model.getState().appendChild (treeFromXml (R"(<source id="14" type="random"/>)"), &host.undoManager);
    }
    EXPECT_EQ (model.publicationCount(), before + 2);
    // Six fixed sources, module1 from the default document and module3 added above make eight; the
    // stray element is not counted.
    EXPECT_EQ (model.activeSources().size(), 8u);
}

TEST (ModulationModel, ADestroyedModelLeavesNoObserverOnTheParameterTree)
{
    ModelHost host;
    // A second model on the same parameters, so both watch the tree until this one is destroyed.
    auto second = std::make_unique<ModulationModel> (host.parameters, &host.undoManager);
    // Shows that the second model works before it goes, with target 0 displayed as a percentage.
    EXPECT_EQ (second->displayValue (ModulationTarget { 0 }, 0.5f), "50.0%");
    second.reset();

    // A dangling observer would be called here.
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
        host.parameter (t).setValueNotifyingHost (0.5f);
    host.probe.tick();
    // Getting here is the result: a call into the destroyed model could crash, or be reported by
    // AddressSanitizer.
    SUCCEED();
}
} // namespace
