/*
 * Takes preset loads through commitPreparedChange and then undoes and redoes them. The changes are
 * built by hand in presetLoad, so no preset file is read and nothing has to be waited for. A load
 * that asks for history, committed on the message thread, becomes one step holding the state
 * before and after; otherwise it is installed directly and the history is cleared. Modulation
 * steps around a load refer to nodes of the document they edited, so the load's step has to bring
 * back that very document. A clear requested on another thread stays pending until the message
 * thread applies it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/material/MaterialUndoAction.h"
#include "processor/presets/PresetUndoAction.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using juce::MidiMessage;
using Result = PreparationResult;
using Processor = ZorelAudioProcessor;

// Layers count from 0. The source number must be one that toModulatorId accepts, since its result
// is dereferenced without a check.
ModulationAssignment route (int source, domain::LayerParameter parameter, int layer = 0)
{
    return { *domain::toModulatorId (source), static_cast<ModulationTarget> (domain::layerTarget (layer, parameter)) };
}

float macro1 (Processor& p) { return p.getParameterTree().getRawParameterValue ("macro_1")->load(); }

// A preset load of the given tree, prepared with six empty slots.
PreparedChange presetLoad (Processor& p, const juce::ValueTree& tree, const juce::File& file, bool recordInHistory)
{
    Processor::SlotFlags all;
    all.fill (true);
    PreparedChange change;
    // Assigns the whole request, so it has to come before the fields set below. Flagging every
    // slot makes the load replace all the layers.
    change.request = p.reserveMaterialRequest (all);
    change.request.presetTree = tree;
    change.request.presetFile = file;
    change.request.recordInHistory = recordInHistory;
    for (auto& slot : change.request.edit.slots)
    {
        // Resets whatever the reservation put into the slot; the name is the one an empty slot has
        // in the default state.
        slot = {};
        slot.displayName = "Drop sample";
    }
    return change;
}

// The current sound as a preset, with macro 1 at the given value.
juce::ValueTree presetWithMacro (Processor& p, float value)
{
    auto tree = p.createPresetState();
    // The null undo manager keeps this edit out of any history. It changes the captured tree and
    // not the live parameter.
    tree.getChildWithProperty ("id", "macro_1").setProperty ("value", (double) value, nullptr);
    return tree;
}

TEST (PresetUndo, UndoingALoadLetsEarlierModulationStepsWorkAgain)
{
    Processor p;
    auto& model = p.getModulationModel();
    auto& undo = p.getUndoManager();
    const auto preset = presetWithMacro (p, 0.7f); // without the route added below
    const auto edit = route (0, domain::LayerParameter::pan);

    model.addWithDefaultRange (edit);
    ASSERT_TRUE (model.contains (edit));

    // The path need not exist, as the tree is handed over ready made; the file supplies the name
    // Pad.
    auto change = presetLoad (p, preset, juce::File ("/presets/Pad.zrpreset"), true);
    ASSERT_EQ (p.commitPreparedChange (change), Result::applied);
    EXPECT_FALSE (model.contains (edit));
    EXPECT_FLOAT_EQ (macro1 (p), 0.7f);
    EXPECT_EQ (p.getCurrentPresetName(), "Pad");
    EXPECT_EQ (undo.getUndoDescription(), "Load Preset Pad");

    // Modulation edits after the load belong to the loaded document.
    const auto later = route (1, domain::LayerParameter::gain, 2);
    // Made in the document the load installed, so redoing it at the end needs that same document
    // to be live again.
    model.addWithDefaultRange (later);

    ASSERT_TRUE (undo.undo()); // the later edit
    EXPECT_FALSE (model.contains (later));
    ASSERT_TRUE (undo.undo()); // the load
    // The route returns although no step re-added it: undoing the load puts the earlier document
    // back in place.
    EXPECT_TRUE (model.contains (edit));
    EXPECT_FLOAT_EQ (macro1 (p), 0.0f);
    EXPECT_EQ (p.getCurrentPresetName(), "INIT MATERIAL STUDY");
    // ValueTree undo actions change the nodes they recorded. Had the load's undo installed an
    // equal copy, this step would succeed on a detached tree and the route would stay in the
    // sound.
    ASSERT_TRUE (undo.undo()); // the edit before the load
    EXPECT_FALSE (model.contains (edit)) << "the step found its nodes in the live document";

    // Redo walks the same three steps forward: the first edit, the load, the later edit.
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (model.contains (edit));
    ASSERT_TRUE (undo.redo());
    EXPECT_FALSE (model.contains (edit));
    EXPECT_FLOAT_EQ (macro1 (p), 0.7f);
    EXPECT_EQ (p.getCurrentPresetName(), "Pad");
    EXPECT_FALSE (p.isCurrentPresetModified()) << "redo records the fingerprint of what the load produced";
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (model.contains (later));
}

TEST (PresetUndo, ALoadIsOneStepThatBringsTheSlotsBack)
{
    TempFolder folder;
    ProcessorRig rig;
    const auto file = writeSineWav (folder / "a.wav", 440.0);
    installMaterial (*rig, 0, decodeFile (file), file);
    // Leaves an empty history, so the list below can be compared as a whole.
    rig->getUndoManager().clearUndoHistory();

    auto change = presetLoad (*rig, presetWithMacro (*rig, 0.3f), {}, true);
    ASSERT_EQ (rig->commitPreparedChange (change), Result::applied);
    // Without a file the step takes the name of the init preset.
    EXPECT_EQ (rig->getUndoManager().getUndoDescriptions(), juce::StringArray ("Load Preset INIT MATERIAL STUDY"));
    // The load came with empty slots, so the sample is gone and the note rendered next must be
    // completely silent.
    EXPECT_EQ (rig->materialView (0).material, nullptr);
    EXPECT_EQ (peakOf (rig.render (24000, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }), 0, 24000), 0.0f);

    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (rig->materialView (0).displayName, "a.wav");
    const auto out = rig.render (24000, { { 0, MidiMessage::noteOn (1, 62, (juce::uint8) 100) } });
    // Measures 12000 samples from position 12000, the second half, so a brief click at the start
    // cannot pass for the restored sample.
    EXPECT_GT (peakOf (out, 12000, 12000), 0.01f);
}

TEST (PresetUndo, DirectReplacementLeavesNoStepAndClearsTheHistory)
{
    Processor p;
    p.getModulationModel().addWithDefaultRange (route (0, domain::LayerParameter::pan));
    // There must be a step to lose, or the check for a cleared history would pass by itself.
    ASSERT_TRUE (p.getUndoManager().canUndo());

    CapturingLogger log;
    auto change = presetLoad (p, presetWithMacro (p, 0.4f), {}, false);
    change.warnings = "Material 1 (gone.wav): missing\n  gone.wav";
    EXPECT_EQ (p.commitPreparedChange (change), Result::applied);
    EXPECT_FALSE (p.getUndoManager().canUndo());
    EXPECT_FLOAT_EQ (macro1 (p), 0.4f);
    // The heading and the warnings go out as a single log message with its line breaks kept, hence
    // a count of 1.
    EXPECT_EQ (log.count ("State loaded with unavailable samples:\nMaterial 1 (gone.wav): missing\n  gone.wav"), 1);

    // Off the message thread even an undoable load is installed directly.
    p.getModulationModel().addWithDefaultRange (route (0, domain::LayerParameter::pan));
    // Asks for history and still gets none, because the thread decides. The join comes before the
    // checks, so the two threads do not touch the processor at once.
    std::thread host ([&]
                      {
                          auto offThread = presetLoad (p, presetWithMacro (p, 0.6f), {}, true);
                          EXPECT_EQ (p.commitPreparedChange (offThread), Result::applied);
                      });
    host.join();
    EXPECT_FLOAT_EQ (macro1 (p), 0.6f);
    EXPECT_FALSE (p.getUndoManager().canUndo());
}

TEST (PresetUndo, StepsAreRefusedWhileAClearIsPending)
{
    Processor p;
    auto change = presetLoad (p, presetWithMacro (p, 0.5f), {}, true);
    ASSERT_EQ (p.commitPreparedChange (change), Result::applied);

    // Both states are the current one, so performing or undoing changes nothing and the return
    // value alone shows whether the step was allowed.
    Processor::PresetUndoAction action (p, p.capturePresetHistoryState(), p.capturePresetHistoryState());
    ASSERT_TRUE (action.perform());
    // On another thread the clear is only requested; until it is applied, steps are refused in
    // both directions.
    std::thread other ([&] { p.clearUndoHistory(); });
    other.join();
    EXPECT_FALSE (action.undo());
    EXPECT_FALSE (action.perform());
    // Besides checking, this call is where the message thread applies the pending clear, so the
    // same action is accepted again on the next line.
    EXPECT_FALSE (p.getUndoManager().canUndo());
    EXPECT_TRUE (action.undo()) << "the clear was applied on the message thread";
}

TEST (PresetUndo, TheSizeCountsTheTextsAndTheAudio)
{
    TempFolder folder;
    Processor p;
    const auto file = writeSineWav (folder / "a.wav", 440.0, 0.5);
    auto material = decodeFile (file);
    installMaterial (p, 0, material, file);

    auto state = p.capturePresetHistoryState();
    // Three bytes, the 3 in the sum below. The warning is one character but two bytes and gives
    // the 2, so counting characters would come out one short.
    state.cleanFingerprint = "abc";
    state.loadWarnings = juce::String::fromUTF8 ("\xc3\xa9"); // two bytes in UTF-8
    // The trees count by the size of their XML text and the audio by what the material keeps in
    // memory. One slot is filled, so one material is added.
    const auto expected = (std::uint64_t) state.parameterTree.toXmlString().getNumBytesAsUTF8()
                          + (std::uint64_t) state.modulation.toXmlString().getNumBytesAsUTF8() + 3 + 2
                          + retainedBytes (*material);
    EXPECT_EQ (Processor::PresetUndoAction::retainedSize (state), expected);
    // ValueTree equality asks whether both refer to the same node, not whether the contents match,
    // so an equal copy would fail here.
    EXPECT_TRUE (state.modulation == p.getModulationModel().getState()) << "the live document, shared";
}
} // namespace
