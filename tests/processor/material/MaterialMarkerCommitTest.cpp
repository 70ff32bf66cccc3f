// Marker edits as the workbench commits them, against the real processor and
// its undo history, with materials decoded from WAV files the test writes.

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "params/ParameterIds.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/material/MaterialUndoAction.h"
#include "processor/material/PreparedMaterial.h"
#include "processor/modulation/ModulationModelFixture.h"
#include "processor/presets/PresetState.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::MaterialMarkerState;

// Materials come from real loads because commitMarkerEdit compares the pointer it is given with
// the one the slot holds now. The folder is declared before the rig and so outlives it.
struct MaterialMarkerCommit : ::testing::Test
{
    TempFolder folder;
    ProcessorRig rig;

    // Uses EXPECT because ASSERT needs a function returning void. The returned pointer shares
    // ownership, so a test can keep a material after its slot has moved on to another and use it
    // as a stale one.
    std::shared_ptr<const PreparedMaterial> load (int layer, const juce::File& file)
    {
        Outcome outcome;
        rig->loadMaterialFilesAsync (layer, { file }, outcome.callback());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > 0; }));
        EXPECT_EQ (outcome.result, PreparationResult::applied) << outcome.message;
        return rig->materialView (layer).material;
    }

    std::shared_ptr<const PreparedMaterial> loadSine (int layer, const char* name, double hz = 220.0)
    {
        return load (layer, writeSineWav (folder / name, hz, 0.5));
    }

    // Keeps the positions in the order given and leaves the other settings at their defaults; the
    // normalising test depends on getting an unsorted state from here.
    static MaterialMarkerState withMarkers (std::initializer_list<double> positions, bool enabled = true)
    {
        MaterialMarkerState state;
        for (const auto p : positions)
            state.markers.push_back ({ p, false });
        state.enabled = enabled;
        return state;
    }

    MaterialMarkerState markersOf (int layer) { return rig->materialView (layer).markers; }
    juce::StringArray steps() { return rig->getUndoManager().getUndoDescriptions(); }

    // Takes plain values and converts them to the 0 to 1 range the host call expects. Start may be
    // larger than end. Copying the state pushes the values into the tree now instead of leaving
    // that to its timer.
    void setTrim (int layer, float start, float end)
    {
        auto& tree = rig->getParameterTree();
        auto* s = tree.getParameter (params::materialRangeStart (layer));
        auto* e = tree.getParameter (params::materialRangeEnd (layer));
        s->setValueNotifyingHost (s->convertTo0to1 (start));
        e->setValueNotifyingHost (e->convertTo0to1 (end));
        tree.copyState();
    }
};

TEST_F (MaterialMarkerCommit, AChangedStateIsOneNamedStepThatUndoesAndAnUnchangedOneIsNone)
{
    const auto material = loadSine (1, "a.wav");
    ASSERT_NE (material, nullptr);
    // Drops the step recorded by the load, so the checks below see marker steps alone.
    rig->getUndoManager().clearUndoHistory();
    const auto revision = rig->materialView (1).revision;

    // Committing the state already in place returns true but adds no step: the result says whether
    // the state was accepted, not whether anything was recorded.
    EXPECT_TRUE (rig->commitMarkerEdit (1, markersOf (1), material, true));
    EXPECT_TRUE (steps().isEmpty()) << "nothing changed, nothing recorded";

    auto edited = withMarkers ({ 0.25, 0.5 });
    edited.threshold = 0.5f;
    EXPECT_TRUE (rig->commitMarkerEdit (1, edited, material, true));
    EXPECT_EQ (steps(), juce::StringArray ("Edit Material Markers"));
    EXPECT_EQ (markersOf (1), edited);
    EXPECT_EQ (rig->materialView (1).revision, revision) << "the slot still holds the same material";

    ASSERT_TRUE (rig->getUndoManager().undo());
    // Freshly loaded material starts with a default marker state, and that is what the undo
    // returns to.
    EXPECT_EQ (markersOf (1), MaterialMarkerState {});
    ASSERT_TRUE (rig->getUndoManager().redo());
    EXPECT_EQ (markersOf (1), edited);
}

TEST_F (MaterialMarkerCommit, TheStateIsNormalisedAsAStoredOneWouldBe)
{
    const auto material = loadSine (0, "a.wav");
    auto wild = withMarkers ({ 0.25 });
    // An out-of-range value is refused outright, while the merely untidy state further down is
    // accepted and put in order.
    wild.threshold = 7.0f;
    EXPECT_FALSE (rig->commitMarkerEdit (0, wild, material, true)) << "a threshold no file may hold";
    EXPECT_EQ (markersOf (0), MaterialMarkerState {});

    auto unsorted = withMarkers ({ 0.5, 0.25 });
    unsorted.suppressed = { 0.7, 0.3, 0.7 };
    ASSERT_TRUE (rig->commitMarkerEdit (0, unsorted, material, true));
    MaterialMarkerState expected;
    // The expected state comes from writing and reading back the same input, which ties the commit
    // to the stored form: 0.5, 0.25 becomes 0.25, 0.5, and the repeated 0.7 is kept once.
    ASSERT_TRUE (readMarkers (writeMarkers (unsorted), expected));
    EXPECT_EQ (markersOf (0), expected);
    EXPECT_EQ (markersOf (0).markers[0].position, 0.25) << "in order";
    EXPECT_EQ (markersOf (0).suppressed.size(), 2u) << "once each";
    EXPECT_TRUE (rig->commitMarkerEdit (0, unsorted, material, true));
    // The history was not cleared in this test, so the two steps are the load and the first marker
    // edit. The repeat is compared after normalising; the raw unsorted input would differ from the
    // stored state.
    EXPECT_EQ (rig->getUndoManager().getUndoDescriptions().size(), 2) << "the same edit again records nothing";
}

TEST_F (MaterialMarkerCommit, RefusalsChangeNothing)
{
    const auto material = loadSine (2, "a.wav");
    const auto other = loadSine (3, "b.wav", 330.0);
    rig->getUndoManager().clearUndoHistory();
    const auto edit = withMarkers ({ 0.3 });

    // Valid layers are 0 to 5, so -1 and 6 lie just outside either end.
    EXPECT_FALSE (rig->commitMarkerEdit (-1, edit, material, true)) << "no such layer";
    EXPECT_FALSE (rig->commitMarkerEdit (6, edit, material, true)) << "no such layer";
    EXPECT_FALSE (rig->commitMarkerEdit (2, edit, nullptr, true)) << "no material";
    EXPECT_FALSE (rig->commitMarkerEdit (2, edit, other, true)) << "material of another slot";

    // The slot's material replaced since the workbench read it.
    loadSine (2, "c.wav", 550.0);
    rig->getUndoManager().clearUndoHistory();
    EXPECT_FALSE (rig->commitMarkerEdit (2, edit, material, true)) << "stale material";
    // Fetched again after the replacement, so the refusals that follow cannot be blamed on stale
    // material.
    const auto current = rig->materialView (2).material;

    {
        ZorelAudioProcessor::SlotFlags flags {};
        flags[2] = true;
        // A reservation alone makes the layer pending, even though no preparation is ever queued
        // for it.
        const auto request = rig->reserveMaterialRequest (flags);
        EXPECT_FALSE (rig->commitMarkerEdit (2, edit, current, true)) << "an edit is pending";
        // Gives the reservation up again. Left in place, it would make the later commits fail for
        // the wrong reason, including the last one, which has to succeed.
        rig->abandonMaterialRequest (request);
    }

    // Starts as true so that the false seen afterwards must come from the call made on the other
    // thread.
    bool offThread = true;
    std::thread ([&] { offThread = rig->commitMarkerEdit (2, edit, current, true); }).join();
    EXPECT_FALSE (offThread) << "off the message thread";

    auto broken = edit;
    broken.minimumLengthMs = std::numeric_limits<float>::quiet_NaN();
    MaterialMarkerState probe;
    // Confirms the premise first: a state with a NaN length does not survive writing and reading
    // back.
    ASSERT_FALSE (readMarkers (writeMarkers (broken), probe));
    EXPECT_FALSE (rig->commitMarkerEdit (2, broken, current, true)) << "a state that does not read back";

    EXPECT_EQ (markersOf (2), MaterialMarkerState {});
    EXPECT_TRUE (steps().isEmpty());
    // The edit that was refused above now goes through, which shows that the refusals came from
    // the circumstances and not from the edit itself.
    EXPECT_TRUE (rig->commitMarkerEdit (2, edit, current, true)) << "the same edit, now current";
}

TEST_F (MaterialMarkerCommit, TurningMarkersOnNeedsAMarkerInsideTheTrim)
{
    const auto material = loadSine (4, "a.wav");
    // The markers are stored switched off first, so the next commit is a real change from off to
    // on, the case that looks at the trim.
    ASSERT_TRUE (rig->commitMarkerEdit (4, withMarkers ({ 0.1, 0.9 }, false), material, true));
    setTrim (4, 0.3f, 0.6f);

    // The trim covers 0.3 to 0.6 and the markers sit at 0.1 and 0.9, so none is inside and the
    // whole edit is refused, leaving the stored state off.
    EXPECT_FALSE (rig->commitMarkerEdit (4, withMarkers ({ 0.1, 0.9 }), material, true));
    EXPECT_FALSE (markersOf (4).enabled);

    // Set in reverse, 0.95 and 0.05 still describe the range 0.05 to 0.95, which contains both
    // markers.
    setTrim (4, 0.95f, 0.05f); // the range runs from the smaller to the larger end
    EXPECT_TRUE (rig->commitMarkerEdit (4, withMarkers ({ 0.1, 0.9 }), material, true));
    EXPECT_TRUE (markersOf (4).enabled);
    EXPECT_TRUE (rig->commitMarkerEdit (4, withMarkers ({ 0.1 }), material, true))
        << "markers already on: no trim check";
}

TEST_F (MaterialMarkerCommit, ACommitWithoutTheFlagJoinsTheStepBeforeIt)
{
    const auto material = loadSine (0, "a.wav");
    rig->getUndoManager().clearUndoHistory();

    ASSERT_TRUE (rig->commitMarkerEdit (0, withMarkers ({ 0.2 }), material, true));
    // The last argument says whether to open a new step. With false, the edit extends the step
    // before it, so undo goes from two markers straight back to none, and redo returns to the
    // final state without stopping at 0.2.
    ASSERT_TRUE (rig->commitMarkerEdit (0, withMarkers ({ 0.2, 0.7 }), material, false));
    EXPECT_EQ (steps(), juce::StringArray ("Edit Material Markers"));

    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (markersOf (0), MaterialMarkerState {}) << "one undo reverts both";
    ASSERT_TRUE (rig->getUndoManager().redo());
    EXPECT_EQ (markersOf (0), withMarkers ({ 0.2, 0.7 }));
}

// A minute of stereo audio weighs about 23 MB per copy; a drag that charged it
// twice per event would pass the history's limit within a few events and
// push every older step out.
TEST_F (MaterialMarkerCommit, LongDragsOnLongMaterialKeepTheOlderSteps)
{
    // That is 2,880,000 frames. With two channels of 4-byte samples this comes to 23,040,000
    // bytes, the weight of one copy in memory.
    const int length = 60 * 48000;
    juce::AudioBuffer<float> audio (2, length);
    for (int k = 0; k < length; ++k)
    {
        audio.setSample (0, k, 0.3f * (float) std::sin (0.01 * k));
        audio.setSample (1, k, 0.3f * (float) std::sin (0.013 * k));
    }
    const auto file = folder / "minute.wav";
    ASSERT_TRUE (writeWav (file, audio, 48000.0, 16));
    const auto material = load (0, file);
    ASSERT_NE (material, nullptr);

    auto& history = rig->getUndoManager();
    history.clearUndoHistory();
    auto& gain = *rig->getParameterTree().getParameter ("output_gain");
    history.beginNewTransaction ("Adjust Output Gain");
    gain.setValueNotifyingHost (0.3f);
    // Flushes the gain into the tree while its named transaction is still open, so the change is
    // recorded there and not in a later step.
    rig->getParameterTree().copyState();
    history.beginNewTransaction();
    rig->getModulationModel().add (assignment (domain::ModulatorId::macroX, 23));
    history.beginNewTransaction();
    const auto earlier = steps();
    // These two older steps, the gain and the modulation assignment, are what the drags must not
    // push out.
    ASSERT_EQ (earlier.size(), 2);

    // Six drags, the last one of 200 events.
    for (int drag = 0; drag < 6; ++drag)
    {
        const int events = drag == 5 ? 200 : 40;
        // Positions climb in equal parts between 0.1 and 0.9. With 40 events they run from 0.1 +
        // 0.8 x 1/41, about 0.120, to 0.1 + 0.8 x 40/41, about 0.880. No two neighbouring events
        // are equal, so each one is a real change, and just the first of a drag opens a step.
        for (int e = 0; e < events; ++e)
            ASSERT_TRUE (rig->commitMarkerEdit (0, withMarkers ({ 0.1 + 0.8 * (e + 1) / (events + 1.0) }), material,
                                                e == 0));
    }

    juce::StringArray expected; // newest first
    for (int drag = 0; drag < 6; ++drag)
        expected.add ("Edit Material Markers");
    expected.addArray (earlier);
    EXPECT_EQ (steps(), expected);

    // Removes the 200-event drag in one go, which leaves the marker where the fifth drag ended, at
    // 40/41 of the way.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (markersOf (0), withMarkers ({ 0.1 + 0.8 * 40 / 41.0 })) << "one undo reverts the whole drag";
    for (int drag = 0; drag < 5; ++drag)
        ASSERT_TRUE (history.undo());
    EXPECT_EQ (markersOf (0), MaterialMarkerState {});
    // With the six drags gone, the next undo takes back the modulation assignment and the one
    // after it the gain, in reverse order of recording.
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (rig->getModulationModel().assignmentsForSource (domain::ModulatorId::macroX).empty());
    ASSERT_TRUE (history.undo());
    EXPECT_NEAR (gain.getValue(), gain.getDefaultValue(), 1.0e-6f);
    EXPECT_EQ (rig->materialView (0).material, material) << "the audio never left the slot";
}

TEST (MaterialMarkerSteps, AStepChargesTheAudioItKeepsOnceAndAMarkerEditOnlyItsMarkers)
{
    ZorelAudioProcessor processor;
    juce::String error;
    TempFolder folder;
    const std::shared_ptr<PreparedMaterial> material
        = PreparedMaterial::decode (writeSineWav (folder / "a.wav", 440.0, 1.0), error, neverCancel);
    ASSERT_NE (material, nullptr) << error;
    const auto bytes = retainedBytes (*material);

    ZorelAudioProcessor::MaterialEditState with;
    with.affected[0] = true;
    with.slots[0].material = material;
    // Marks slot 0 as affected but holds no material, like the state before a first load.
    ZorelAudioProcessor::MaterialEditState empty;
    empty.affected[0] = true;

    using Action = ZorelAudioProcessor::MaterialUndoAction;
    // One side of this step holds the audio, and in the next check both sides do. The charge is
    // the same, since one shared material is kept alive either way.
    EXPECT_EQ ((std::uint64_t) Action (processor, empty, with).getSizeInUnits(), bytes + sizeof (Action));
    EXPECT_EQ ((std::uint64_t) Action (processor, with, with).getSizeInUnits(), bytes + sizeof (Action))
        << "audio both sides share counts once";

    auto marked = with;
    marked.slots[0].markers.markers.assign (10, {});
    const std::unique_ptr<Action> edit (Action::markerEdit (processor, with, marked));
    // Both states still point at the audio, yet a marker edit leaves it out of its size: ten
    // markers have to fit within 1024 bytes beyond the object itself.
    EXPECT_LT ((std::uint64_t) edit->getSizeInUnits(), sizeof (Action) + 1024u);

    // Only an unbroken chain of one slot's marker edits merges.
    auto other = ZorelAudioProcessor::MaterialEditState {};
    other.affected[1] = true;
    // A marker edit of slot 1, so it cannot continue an edit of slot 0.
    const std::unique_ptr<Action> elsewhere (Action::markerEdit (processor, other, other));
    // Starts from the very state where the marker edit ended, but is an ordinary step, so it must
    // not merge in either direction.
    const std::unique_ptr<Action> plain (new Action (processor, marked, with));
    auto replaced = empty;
    // A marker edit of the right slot whose starting state has no material, so it does not follow
    // on from where the first edit ended.
    const std::unique_ptr<Action> broken (Action::markerEdit (processor, replaced, replaced));
    EXPECT_EQ (edit->createCoalescedAction (elsewhere.get()), nullptr);
    EXPECT_EQ (edit->createCoalescedAction (plain.get()), nullptr);
    EXPECT_EQ (edit->createCoalescedAction (broken.get()), nullptr);
    EXPECT_EQ (plain->createCoalescedAction (edit.get()), nullptr);
    // Begins at the marked state in which the first edit ended, for the same slot, so the chain is
    // unbroken and the two may merge.
    const std::unique_ptr<Action> next (Action::markerEdit (processor, marked, with));
    // Merging builds a new action that belongs to the caller, so it is held here and freed with
    // the others.
    const std::unique_ptr<juce::UndoableAction> merged (edit->createCoalescedAction (next.get()));
    EXPECT_NE (merged, nullptr);
}
} // namespace
