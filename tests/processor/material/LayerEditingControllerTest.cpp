/*
 * Checks LayerEditingController against a real processor: copy, paste, clear, bypass and solo
 * through perform, file loading through loadFilesAsync, and the selection and solo callbacks. The
 * fixture pairs one ProcessorRig with one controller, and its helpers fill slots, run an action,
 * and read back the six playback states, the newest undo step or a rendered note. Loads report
 * through the message loop, which must be pumped before their result is read, while perform has
 * taken effect when it returns. Some table cases swap a fresh processor into the rig and build
 * their own controller on it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/material/MaterialSlotFixtures.h"
#include "domain/TargetDescriptors.h"
#include "processor/material/LayerEditingController.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using juce::MidiMessage;
using State = std::array<int, 6>;

constexpr double rate = 48000.0;
constexpr int empty = -1; // in a table of states: no material in the slot
constexpr int A = domain::MaterialPlaybackState::active;
constexpr int B = domain::MaterialPlaybackState::bypassed;
constexpr int S = domain::MaterialPlaybackState::silencedBySolo;
constexpr int O = domain::MaterialPlaybackState::solo;

// Holds the worker until it goes, so that work queued meanwhile is in flight.
// The event is shared with the job: the worker may still be leaving wait() after
// this has gone.
struct HeldWorker
{
    // Initialised before the constructor body runs, so the job can copy the pointer there.
    std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent>();
    explicit HeldWorker (ZorelAudioProcessor& p)
    {
        // Waits without a timeout, so nothing but the destructor's signal lets the worker go on to
        // the jobs queued behind this one.
        p.getWorkerPool().addJob ([event = release] { event->wait (-1); });
    }
    // The event stays signalled until a wait consumes it, so releasing before the worker has
    // reached wait() is not lost.
    ~HeldWorker() { release->signal(); }
};

// Members are destroyed in reverse order: the controller goes before the rig whose processor it
// works on, and the folder with the sample files goes last.
struct LayerActions : ::testing::Test
{
    TempFolder folder;
    ProcessorRig rig { rate };
    LayerEditingController controller { *rig };

    juce::File sine (const char* name, double hz) { return writeSineWav (folder / name, hz, 1.0); }

    std::shared_ptr<PreparedMaterial> decoded (const char* name, double hz = 440.0)
    {
        juce::String error;
        return PreparedMaterial::decode (sine (name, hz), error, neverCancel);
    }

    // Loads through the controller and waits for its report.
    bool load (int first, juce::Array<juce::File> files, juce::String* message = nullptr)
    {
        // The callback writes to these locals by reference, so load must not return while a report
        // is pending. done is kept apart from applied so that a refused load ends the wait too.
        bool done = false, applied = false;
        controller.loadFilesAsync (first, files,
                                   [&] (bool ok, const juce::String& text)
                                   {
                                       done = true;
                                       applied = ok;
                                       if (message != nullptr)
                                           *message = text;
                                   });
        // An ASSERT would not compile here, since it returns void from a function that returns
        // bool.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return done; }));
        return applied;
    }

    // The states of the table, each occupied slot holding the same material.
    void install (const State& states)
    {
        // Decoded once and shared, so slots filled here differ in playback state and not in audio.
        const auto material = decoded ("tone.wav");
        for (int i = 0; i < 6; ++i)
            if (states[(size_t) i] != empty)
                installMaterial (*rig, i, material, folder / "tone.wav", states[(size_t) i]);
    }

    State states()
    {
        // An unoccupied slot reports a playback state as well. The tables expect A there, which is
        // why a row may have empty in its before column and A in the same place afterwards.
        State result {};
        for (int i = 0; i < 6; ++i)
            result[(size_t) i] = rig->materialView (i).playbackState;
        return result;
    }

    bool act (int layer, LayerAction action)
    {
        juce::String message;
        // Expects an empty message whether or not the action was done, so refusals that come with
        // a text call perform directly instead.
        const bool done = controller.perform (layer, action, message);
        EXPECT_EQ (message, "") << (int) action;
        return done;
    }

    // JUCE lists the newest step first. With no steps the index is out of range and StringArray
    // gives an empty string, so a comparison fails instead of crashing.
    juce::String lastStep() { return rig->getUndoManager().getUndoDescriptions()[0]; }

    juce::AudioBuffer<float> note()
    {
        // Half a second at 48 kHz. The 4,800 samples rendered after it with all sound off keep
        // this note out of the next call's buffer.
        auto out = rig.render (24000, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        rig.render (4800, { { 0, MidiMessage::allSoundOff (1) } });
        return out;
    }
};

TEST_F (LayerActions, BypassAndSoloFollowTheSoloRulesAndUndoPutsAllSixStatesBack)
{
    // The names count layers from 1, the layer field from 0. In the first row layer index 1
    // becomes O, index 4 drops from O to S, index 3 stays B because a solo does not touch a
    // bypass, and the unoccupied index 5 reads A. In the third row index 0 leaves B but lands on
    // S, since index 1 still holds the solo.
    const struct
    {
        const char* what;
        State before;
        int layer;
        LayerAction action;
        State after;
    } cases[] = {
        { "soloing 2 while 5 is solo silences 5 with the rest", { S, A, S, B, O, empty }, 1, LayerAction::toggleSolo,
          { S, O, S, B, S, A } },
        { "solo off wakes the silenced, bypassed stay", { S, O, S, B, empty, S }, 1, LayerAction::toggleSolo,
          { A, A, A, B, A, A } },
        { "un-bypassing under another solo stays silent", { B, O, S, empty, empty, empty }, 0, LayerAction::toggleBypass,
          { S, O, S, A, A, A } },
        { "bypassing the solo layer ends the solo", { S, O, B, S, empty, empty }, 1, LayerAction::toggleBypass,
          { A, B, B, A, A, A } },
        { "soloing a bypassed layer", { B, A, A, empty, empty, empty }, 0, LayerAction::toggleSolo,
          { O, S, S, A, A, A } },
        { "bypassing a playing layer", { A, A, empty, empty, empty, empty }, 1, LayerAction::toggleBypass,
          { A, B, A, A, A, A } },
    };
    for (const auto& c : cases)
    {
        ProcessorRig fresh { rate };
        // Puts the fresh processor where install() and states() look, so each row starts with no
        // material and no undo history from the row before.
        rig.processor.swap (fresh.processor);
        // Built after the swap, because the fixture's controller was constructed on the processor
        // that has just been moved out.
        LayerEditingController actions { *rig };
        install (c.before);
        // Read back instead of taken from c.before, whose empty entries do not occur in what
        // states() returns.
        const auto initial = states();

        juce::String message;
        ASSERT_TRUE (actions.perform (c.layer, c.action, message)) << c.what;
        EXPECT_EQ (message, "") << c.what;
        EXPECT_EQ (states(), c.after) << c.what;
        // Comparing with a one-item array shows two things: the change to several slots is a
        // single step, and filling the slots recorded none.
        EXPECT_EQ (rig->getUndoManager().getUndoDescriptions(), juce::StringArray ("Change Material State")) << c.what;

        ASSERT_TRUE (rig->getUndoManager().undo()) << c.what;
        EXPECT_EQ (states(), initial) << c.what;
        ASSERT_TRUE (rig->getUndoManager().redo()) << c.what;
        EXPECT_EQ (states(), c.after) << c.what;
        // Returns the fixture's processor to the rig. The row's own processor then dies with
        // fresh, after actions, which was declared later and so is destroyed first.
        rig.processor.swap (fresh.processor);
    }
}

TEST_F (LayerActions, SoloIsHeardAndBypassingTheSoloLayerBringsTheOthersBack)
{
    ASSERT_TRUE (load (0, { sine ("low.wav", 440.0) }));
    ASSERT_TRUE (load (2, { sine ("high.wav", 660.0) }));

    ASSERT_TRUE (act (2, LayerAction::toggleSolo));
    auto out = note();
    // The tones lie 220 Hz apart, so a tolerance of 6 Hz is enough to tell which layer is heard.
    EXPECT_NEAR (dominantFrequency (out, 6000, rate), 660.0, 6.0);

    ASSERT_TRUE (act (2, LayerAction::toggleBypass));
    // The solo layer goes from O straight to B, not back to A, and layer 0 wakes from S to A in
    // the same action.
    EXPECT_EQ (states(), (State { A, A, B, A, A, A }));
    out = note();
    EXPECT_GT (peakOf (out, 12000, 12000), 0.01f);
    EXPECT_NEAR (dominantFrequency (out, 6000, rate), 440.0, 6.0);
}

TEST_F (LayerActions, RefusedActionsSayWhyAndChangeNothing)
{
    const auto missing = folder / "gone.wav";
    // Builds a slot with missing media by hand: slot 3 is marked as loaded and given a path at
    // which no file was written, but it gets no material.
    auto state = rig->captureMaterialEditState ({});
    state.affected[3] = true;
    state.slots[3].loaded = true;
    state.slots[3].path = missing.getFullPathName();
    state.slots[3].displayName = "gone.wav";
    // The check further down for an empty undo history relies on this restore recording no step.
    rig->restoreMaterialEditState (state, false);

    // The order matters for the paste rows: the copies before them are all refused, so there is
    // nothing to paste. Slot 0 is empty and slot 3 has lost its media, yet both refuse a copy with
    // the same text. The last two rows expect a refusal that leaves the message alone.
    const struct
    {
        int layer;
        LayerAction action;
        const char* message;
    } cases[] = {
        { 0, LayerAction::copyMaterial, "No loaded material to copy." },
        { 0, LayerAction::copyLayer, "No loaded layer to copy." },
        { 3, LayerAction::copyMaterial, "No loaded material to copy." },
        { 3, LayerAction::copyLayer, "No loaded layer to copy." },
        { 1, LayerAction::pasteMaterial, "No copied material or invalid layer." },
        { 1, LayerAction::pasteLayer, "No copied layer or invalid layer." },
        { 0, LayerAction::toggleBypass, "untouched" },
        { 0, LayerAction::toggleSolo, "untouched" },
    };
    for (const auto& c : cases)
    {
        // Set anew for each row, so a message that was not written can be told from one that was
        // written as empty.
        juce::String message = "untouched";
        EXPECT_FALSE (controller.perform (c.layer, c.action, message)) << c.message;
        EXPECT_EQ (message, c.message);
    }
    EXPECT_TRUE (rig->getUndoManager().getUndoDescriptions().isEmpty());
    EXPECT_EQ (rig->materialView (0).material, nullptr);

    // A layer whose media is missing still takes part in bypass and solo.
    ASSERT_TRUE (act (3, LayerAction::toggleSolo));
    EXPECT_EQ (states()[3], O);
    EXPECT_TRUE (rig->materialView (3).unavailable);
}

TEST_F (LayerActions, PastedMaterialKeepsTheTargetsStateAndLockAndIsOneStep)
{
    ASSERT_TRUE (load (0, { sine ("source.wav", 440.0) }));
    ASSERT_TRUE (load (2, { sine ("target.wav", 660.0) }));
    // Locks the source's fragment by restoring its captured slot with that one flag changed. The
    // lock and the bypass below make source and target differ in what the paste must not carry
    // over.
    auto locked = rig->captureMaterialEditState ({});
    locked.affected[0] = true;
    locked.slots[0] = rig->captureMaterialSlotState (0);
    locked.slots[0].markers.fragmentLocked = true;
    rig->restoreMaterialEditState (locked, false);
    ASSERT_TRUE (act (2, LayerAction::toggleBypass));
    // Taken after the bypass and before the paste, as the values to expect after the paste and
    // after the undo.
    const auto targetMaterial = rig->materialView (2).material;
    const auto targetParameters = rig->captureMaterialParameters (2);

    ASSERT_TRUE (act (0, LayerAction::copyMaterial));
    ASSERT_TRUE (act (2, LayerAction::pasteMaterial));
    EXPECT_EQ (lastStep(), "Paste Material");
    // The pointers are equal: both slots share one decoded material, and the paste makes no second
    // copy of the audio.
    EXPECT_EQ (rig->materialView (2).material, rig->materialView (0).material);
    EXPECT_EQ (rig->materialView (2).displayName, "source.wav");
    EXPECT_EQ (rig->materialView (2).playbackState, B);
    EXPECT_FALSE (rig->materialView (2).markers.fragmentLocked);
    EXPECT_EQ (rig->captureMaterialParameters (2), targetParameters);

    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (rig->materialView (2).material, targetMaterial);
    EXPECT_EQ (rig->materialView (2).displayName, "target.wav");
}

TEST_F (LayerActions, ClearingTheSoloLayerEndsTheSoloAndAnEmptyLayerClearsToo)
{
    ASSERT_TRUE (load (0, { sine ("a.wav", 440.0) }));
    ASSERT_TRUE (load (1, { sine ("b.wav", 660.0) }));
    ASSERT_TRUE (act (1, LayerAction::toggleSolo));

    ASSERT_TRUE (act (1, LayerAction::clearMaterial));
    EXPECT_EQ (lastStep(), "Clear Material");
    EXPECT_EQ (rig->materialView (1).material, nullptr);
    EXPECT_EQ (rig->materialView (1).displayName, "Drop sample");
    // Layer 0 had been silenced by the solo. Clearing the solo layer wakes it, and the cleared
    // slot itself reads A instead of keeping O.
    EXPECT_EQ (states(), (State { A, A, A, A, A, A }));
    EXPECT_NEAR (dominantFrequency (note(), 6000, rate), 440.0, 6.0);

    // Layer 4 was never loaded, yet clearing it succeeds and records a step. That is why two undos
    // follow: the first takes back this one, the second restores b.wav and the solo.
    ASSERT_TRUE (act (4, LayerAction::clearMaterial));
    EXPECT_EQ (lastStep(), "Clear Material");

    ASSERT_TRUE (rig->getUndoManager().undo());
    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (rig->materialView (1).displayName, "b.wav");
    EXPECT_EQ (states(), (State { S, O, A, A, A, A }));
}

// Layer 2's settings and routes on layer 5, and back.
TEST_F (LayerActions, APastedLayerTakesParametersAndRoutesAndUndoPutsTheTargetBackExactly)
{
    ASSERT_TRUE (load (1, { sine ("two.wav", 440.0) }));
    ASSERT_TRUE (load (4, { sine ("five.wav", 660.0) }));
    // Parameter names count layers from 1, while the controller and the modulation targets count
    // from 0: material_2 is layer index 1 and material_5 is layer index 4.
    rig.set ("material_2_tune", 7.0f);
    rig.set ("material_2_pan", 0.3f);
    rig.set ("material_5_gain", 0.5f);
    auto& model = rig->getModulationModel();
    const auto route = [] (domain::ModulatorId source, int layer, domain::LayerParameter parameter)
    { return ModulationAssignment { source, static_cast<ModulationTarget> (domain::layerTarget (layer, parameter)) }; };
    model.addWithDefaultRange (route (domain::ModulatorId::macroX, 1, domain::LayerParameter::pan));
    // This range is set by hand next to a route with its default range, and the target gets a
    // route on another parameter, so the two layers start with different modulation.
    model.setRange (route (domain::ModulatorId::module1, 1, domain::LayerParameter::tune), { -2.0f, 4.0f });
    model.addWithDefaultRange (route (domain::ModulatorId::macroY, 4, domain::LayerParameter::gain));
    auto locked = rig->captureMaterialEditState ({});
    locked.affected[1] = true;
    locked.slots[1] = rig->captureMaterialSlotState (1);
    locked.slots[1].markers.fragmentLocked = true;
    rig->restoreMaterialEditState (locked, false);
    ASSERT_TRUE (act (4, LayerAction::toggleBypass));

    const auto routesOf = [&] (int layer) { return model.copyLayerState (layer).toXmlString(); };
    const auto twoParameters = rig->captureMaterialParameters (1);
    const auto twoRoutes = routesOf (1);
    const auto twoMaterial = rig->materialView (1).material;
    const auto fiveParameters = rig->captureMaterialParameters (4);
    const auto fiveRoutes = routesOf (4);
    const auto fiveMaterial = rig->materialView (4).material;
    // Were the routes equal from the start, the comparison after the paste would pass even if no
    // route had been copied.
    ASSERT_NE (twoRoutes, fiveRoutes);

    ASSERT_TRUE (act (1, LayerAction::copyLayer));
    ASSERT_TRUE (act (4, LayerAction::pasteLayer));
    // Called for its side effect, the returned copy is dropped: copyState flushes pending
    // parameter values into the tree. A step recorded by that flush would show up in lastStep()
    // below.
    rig->getParameterTree().copyState();
    EXPECT_EQ (lastStep(), "Paste Layer");
    EXPECT_EQ (rig->materialView (4).material, twoMaterial);
    EXPECT_EQ (rig->materialView (4).playbackState, B) << "the target keeps its own playback state";
    EXPECT_TRUE (rig->materialView (4).markers.fragmentLocked) << "the lock comes with the layer";
    EXPECT_EQ (routesOf (4), twoRoutes);
    const auto pasted = rig->captureMaterialParameters (4);
    // The tolerance grows with the value: 100 may be off by 0.001, while values up to 1 may be off
    // by 0.00001. After the undo the comparison is exact.
    for (size_t k = 0; k < pasted.size(); ++k)
        EXPECT_NEAR (pasted[k], twoParameters[k], 1.0e-5f * std::max (1.0f, std::abs (twoParameters[k]))) << k;

    ASSERT_TRUE (rig->getUndoManager().undo());
    rig->getParameterTree().copyState();
    EXPECT_EQ (rig->captureMaterialParameters (4), fiveParameters);
    EXPECT_EQ (routesOf (4), fiveRoutes);
    EXPECT_EQ (rig->materialView (4).material, fiveMaterial);
    EXPECT_FALSE (rig->materialView (4).markers.fragmentLocked);
    EXPECT_EQ (rig->captureMaterialParameters (1), twoParameters);
    EXPECT_EQ (routesOf (1), twoRoutes);
    EXPECT_EQ (rig->materialView (1).material, twoMaterial);
    // Performing a new action discards the steps that could be redone, so a step recorded by the
    // undo or by the flush after it would make canRedo() false.
    EXPECT_TRUE (rig->getUndoManager().canRedo()) << "the restored values recorded no step of their own";

    ASSERT_TRUE (rig->getUndoManager().redo());
    EXPECT_EQ (routesOf (4), twoRoutes);
}

TEST_F (LayerActions, OnlyANewlySoloedLayerIsAnnounced)
{
    install ({ A, A, A, empty, empty, empty });
    std::vector<LayerId> announced;
    controller.onSoloLayer = [&] (LayerId layer) { announced.push_back (layer); };

    ASSERT_TRUE (act (0, LayerAction::toggleSolo));
    EXPECT_TRUE (announced.empty()) << "layer 1 has the focus when the editor opens";
    // Layer 2 is soloed, released and soloed again. The first press moves the focus and is
    // announced, the second ends the solo, and the third finds the focus already on layer 2, so
    // one entry remains.
    ASSERT_TRUE (act (2, LayerAction::toggleSolo));
    ASSERT_TRUE (act (2, LayerAction::toggleSolo));
    ASSERT_TRUE (act (2, LayerAction::toggleSolo));
    EXPECT_EQ (announced, std::vector<LayerId> { 2 });
    EXPECT_EQ (controller.getFocusedLayer(), 2);
}

TEST_F (LayerActions, ASelectionChangeIsAnnouncedOnceAndASoloLeftOnALayerSelectsIt)
{
    install ({ A, A, A, empty, empty, empty });
    std::vector<LayerId> selected, soloed;
    controller.onSelectedLayerChanged = [&] (LayerId layer) { selected.push_back (layer); };
    controller.onSoloLayer = [&] (LayerId layer)
    {
        EXPECT_EQ (controller.getSelectedLayer(), layer) << "the solo is announced after the selection";
        soloed.push_back (layer);
    };

    for (const LayerId layer : { 3, 3, -1, 6, 0 })
        controller.selectLayer (layer);
    EXPECT_EQ (selected, (std::vector<LayerId> { 3, 0 })) << "repeats and layers outside 0-5 change nothing";

    // Layer 0 is selected at this point, so the solo moves the selection to 1 and both callbacks
    // fire, the selection first.
    ASSERT_TRUE (act (1, LayerAction::toggleSolo));
    EXPECT_EQ (selected, (std::vector<LayerId> { 3, 0, 1 }));
    EXPECT_EQ (soloed, std::vector<LayerId> { 1 });
    ASSERT_TRUE (act (1, LayerAction::toggleSolo));
    ASSERT_TRUE (act (2, LayerAction::toggleBypass));
    EXPECT_EQ (selected, (std::vector<LayerId> { 3, 0, 1 })) << "a solo switched off or a bypass selects nothing";

    ASSERT_TRUE (load (4, { sine ("x.wav", 300.0) }));
    EXPECT_EQ (selected, (std::vector<LayerId> { 3, 0, 1, 4 })) << "a load selects its first layer";
}

TEST_F (LayerActions, FilesGoIntoConsecutiveLayersAndAFailedLoadSaysWhy)
{
    // Three files from layer 4 fill 4 and 5 and then wrap round to 0. They form one step with a
    // plural name, where a single file gives "Load Material".
    ASSERT_TRUE (load (4, { sine ("a.wav", 300.0), sine ("b.wav", 400.0), sine ("c.wav", 500.0) }));
    EXPECT_EQ (lastStep(), "Load Materials");
    EXPECT_EQ (rig->materialView (4).displayName, "a.wav");
    EXPECT_EQ (rig->materialView (5).displayName, "b.wav");
    EXPECT_EQ (rig->materialView (0).displayName, "c.wav");

    const auto text = folder / "notes.wav";
    // The name ends in .wav although the content is plain text, so the refusal has to come from
    // the content.
    text.replaceWithText ("not audio");
    juce::String message;
    EXPECT_FALSE (load (1, { text }, &message));
    EXPECT_NE (message, "");
    EXPECT_EQ (rig->materialView (1).material, nullptr);
}

// A bypass or solo supersedes only work aimed at its own layer; a load of another
// layer still arrives and commits against the playback states of that moment.
TEST_F (LayerActions, SoloWhileALoadIsInFlightLetsTheLoadArrive)
{
    // The solo is made on layer 2 before the load commits. In the first row slot 0 is still empty
    // at that moment, yet the material that arrives there later is S and not A. In the third row
    // the load replaces the soloed layer's audio, which keeps O, so the new 880 Hz tone is heard
    // instead of the installed 440 Hz.
    const struct
    {
        const char* what;
        State before;
        int loadInto;
        State after;
        double heard;
    } cases[] = {
        { "into an empty layer", { empty, empty, A, empty, empty, empty }, 0, { S, A, O, A, A, A }, 440.0 },
        { "into a playing layer", { A, empty, A, empty, empty, empty }, 0, { S, A, O, A, A, A }, 440.0 },
        { "into the soloed layer", { A, empty, A, empty, empty, empty }, 2, { S, A, O, A, A, A }, 880.0 },
    };
    const auto file = sine ("late.wav", 880.0);
    for (const auto& c : cases)
    {
        ProcessorRig fresh { rate };
        rig.processor.swap (fresh.processor);
        LayerEditingController actions { *rig };
        install (c.before);

        int reports = 0;
        bool applied = false;
        {
            // Taken before the load is queued and released at the end of this block, so the solo
            // is made while the load still waits. An early return from the ASSERT releases the
            // worker as well.
            HeldWorker held (*rig);
            actions.loadFilesAsync (c.loadInto, { file }, [&] (bool ok, const juce::String&) { ++reports, applied = ok; });
            juce::String message;
            ASSERT_TRUE (actions.perform (2, LayerAction::toggleSolo, message)) << c.what;
        }
        // Also stops when the pool has run dry, so a load dropped without a report fails at the
        // count below. The extra pumping after it gives a second report the chance to be counted.
        pumpMessagesUntil ([&] { return reports > 0 || rig->getWorkerPool().getNumJobs() == 0; });
        pumpMessageLoop (100);

        EXPECT_EQ (reports, 1) << c.what;
        EXPECT_TRUE (applied) << c.what;
        EXPECT_EQ (states(), c.after) << c.what;
        EXPECT_EQ (rig->materialView (c.loadInto).displayName, "late.wav") << c.what;
        // The load is the newest step although it was asked for first, because it commits after
        // the solo.
        EXPECT_EQ (lastStep(), "Load Material") << c.what;
        EXPECT_NEAR (dominantFrequency (note(), 6000, rate), c.heard, 6.0) << c.what << ": the solo holds";
        rig.processor.swap (fresh.processor);
    }
}

TEST_F (LayerActions, APresetChosenJustBeforeABypassStillArrives)
{
    install ({ A, A, empty, empty, empty, empty });
    const auto tone = sine ("pad.wav", 660.0);
    const auto preset = folder / "Chosen.zrpreset";
    // The preset names one material, for slot 0, and one parameter, so the checks below can tell
    // whether both parts arrived.
    ASSERT_TRUE (preset.replaceWithText (
        R"(<PARAMETERS version="19" kind="zorel-preset" name="Chosen"><PARAM id="zoruvezi_density" value="0.7"/>)"
        R"(<materials><material index="0" loaded="1" path=")" + tone.getFullPathName()
        + R"(" displayName="pad.wav" libraryKey="" playbackState="0"/></materials></PARAMETERS>)"));

    std::optional<PreparationResult> outcome;
    {
        // The bypass of layer 1 happens while the preset load is queued behind the held worker.
        // The load must still be applied and become the newest step.
        HeldWorker held (*rig);
        rig->loadPresetFileAsync (preset, [&] (PreparationResult r, const juce::String&) { outcome = r; });
        ASSERT_TRUE (act (1, LayerAction::toggleBypass));
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.has_value(); }));
    EXPECT_EQ (*outcome, PreparationResult::applied);
    EXPECT_EQ (rig->getCurrentPresetName(), "Chosen");
    EXPECT_EQ (lastStep(), "Load Preset Chosen");
    EXPECT_EQ (rig->materialView (0).displayName, "pad.wav");
    EXPECT_NE (rig->materialView (0).material, nullptr);
    EXPECT_NEAR (*rig->getParameterTree().getRawParameterValue ("zoruvezi_density"), 0.7f, 1.0e-6f);
}

// Only the message thread owns the history: elsewhere the change is made, and the
// history that no longer matches it is cleared before anyone can undo.
TEST_F (LayerActions, AToggleOffTheMessageThreadLeavesNoStepAndClearsTheHistory)
{
    // The two loads leave steps in the history, without which its being empty at the end would
    // prove nothing.
    ASSERT_TRUE (load (0, { sine ("a.wav", 440.0) }));
    ASSERT_TRUE (load (1, { sine ("b.wav", 660.0) }));
    bool done = false;
    juce::String message;
    // The message thread sits in join() meanwhile, so perform has to finish without it. The join
    // also makes done and message readable here.
    std::thread host ([&] { done = controller.perform (1, LayerAction::toggleSolo, message); });
    host.join();

    EXPECT_TRUE (done);
    EXPECT_EQ (states(), (State { S, O, A, A, A, A }));
    // Read without pumping messages first, so the history has to be empty as soon as the other
    // thread is done.
    EXPECT_TRUE (rig->getUndoManager().getUndoDescriptions().isEmpty());
    EXPECT_FALSE (rig->getUndoManager().undo());
    EXPECT_NEAR (dominantFrequency (note(), 6000, rate), 660.0, 6.0);
}
} // namespace
