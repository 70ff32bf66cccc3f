#include <cmath>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "params/EffectOrder.h"
#include "params/ParameterIds.h"
#include "processor/material/LayerEditingController.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/ProcessorRig.h"
#include "support/MessageLoop.h"

// A session a user could play, driven through the processor's real audio
// callback. In the real-time checked build every allocation, free, lock or
// blocking call below the callback aborts this test with its stack; in the other
// builds the same session runs under their sanitizers.
namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulatorId;

constexpr int hostBlock = 512;

juce::MidiMessage on (int channel, int note) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }

struct Automation
{
    const char* id = nullptr;
    float plainValue = 0.0f;
    int offset = 0;
};

class Session
{
public:
    Session()
    {
        midi.ensureSize (4096);
        for (const char* effect : { "fx_ladder_enabled", "fx_eq_enabled", "fx_delay_enabled", "fx_space_enabled",
                                    "fx_limiter_enabled", "output_limiter_enabled" })
            rig.set (effect, 1.0f);
        rig.loadSine (0, 220.0);
        rig.loadSine (1, 330.0, 0.8f);
        rig.loadSine (2, 495.0, 0.6f);
    }

    ProcessorRig rig { 48000.0, hostBlock };
    ModulationModel& model = rig->getModulationModel();
    engine::ZorelEngine& engine = rig->getEngine();
    float loudest = 0.0f;
    int mostGrains = 0;
    bool finite = true;

    // One host callback: MIDI at its offsets and at most one automated value, which
    // the host hands over by splitting its block at the value's offset, on the
    // audio thread and just before the callback, as the plug-in wrappers do.
    void block (std::vector<TimedMessage> events = {}, Automation automation = {})
    {
        const int split = automation.id != nullptr ? juce::jlimit (0, hostBlock, automation.offset) : hostBlock;
        buffer.clear();
        renderPart (events, 0, split);
        if (automation.id != nullptr)
        {
            auto* parameter = rig->getParameterTree().getParameter (automation.id);
            const float normalised = parameter->convertTo0to1 (automation.plainValue);
            parameter->setValue (normalised);
            parameter->sendValueChangedMessageToListeners (normalised);
            renderPart (events, split, hostBlock - split);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlock; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
        loudest = std::max (loudest, peakOf (buffer, 0, hostBlock));
        mostGrains = std::max (mostGrains, engine.scheduler.getLiveCount());

        // The processor's timer, at about its own rate, lets go of replaced
        // materials once neither the bank nor a grain holds them.
        if (++callbacks % 4 == 0)
            engine.releaseRetiredMaterials();
    }

    void blocks (int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    // A module added the way the Mod Engine panel adds one.
    void addModule (ModulatorId slot, domain::ModulatorType type)
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        rig->getUndoManager().beginNewTransaction ("Add Module");
        model.getState().appendChild (ModulationDocument::makeSource (slot, type), &rig->getUndoManager());
    }

    // Routes a source to every `step`-th target it may reach, with a wide range.
    int routeSpread (ModulatorId slot, int first, int step)
    {
        int routed = 0;
        for (int t = first; t < domain::kNumModulationTargets; t += step)
        {
            const ModulationAssignment a { slot, static_cast<ModulationTarget> (t) };
            if (! model.allows (a))
                continue;
            model.add (a);
            model.beginEdit (a, "Edit Modulation");
            model.setAmount (a, 0.8f);
            model.endEdit (a);
            ++routed;
        }
        return routed;
    }

private:
    juce::AudioBuffer<float> buffer { 2, hostBlock };
    juce::MidiBuffer midi;
    int callbacks = 0;

    void renderPart (const std::vector<TimedMessage>& events, int start, int length)
    {
        if (length <= 0)
            return;
        midi.clear();
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + length)
                midi.addEvent (e.message, e.sample - start);
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), 2, start, length);
        rig->processBlock (part, midi);
    }
};

ModulationTarget targetOf (const juce::String& parameterId)
{
    const auto target = findModulationTarget (parameterId);
    EXPECT_TRUE (target.has_value()) << parameterId;
    return target.value_or (ModulationTarget {});
}

TEST (AudioThreadSafety, ASessionWithEverythingMovingStaysInsideTheAudioThreadsRules)
{
    Session s;
    auto& model = s.model;

    // Sources reaching into the engine and into every effect, the order included.
    s.addModule (ModulatorId::module4, domain::ModulatorType::shape);
    EXPECT_GT (s.routeSpread (ModulatorId::module1, 0, 3), 20);
    EXPECT_GT (s.routeSpread (ModulatorId::module4, 1, 5), 10);
    EXPECT_GT (s.routeSpread (ModulatorId::macroX, 2, 7), 10);
    const ModulationAssignment shapeOrder { ModulatorId::module4, targetOf ("fx_chain_order") };
    ASSERT_TRUE (model.allows (shapeOrder));
    model.addWithDefaultRange (shapeOrder);
    s.blocks (4);

    const int modes[][2] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 0, 1 } }; // mode, single grain
    for (int m = 0; m < 5; ++m)
    {
        s.rig.set ("scheduler_mode", (float) modes[m][0]);
        s.rig.set ("scheduler_single", (float) modes[m][1]);
        s.rig.set ("spawn_sync_mode", (float) (m % 2));
        const int root = 40 + 5 * m;

        // An open editor asks for the displays and the meters on every other pass.
        s.engine.setEditorListening (m % 2 == 1);
        s.rig->setMetersEnabled (m % 2 == 1);

        // Chords on several channels, some notes starting mid-block.
        s.block ({ { 0, on (1, root) }, { 17, on (2, root + 7) }, { 300, on (3, root + 12) }, { 511, on (4, root + 16) } });
        for (int k = 0; k < 12; ++k)
            s.block ({ { (k * 41) % hostBlock, on (1 + k % 4, root + 20 + k) } },
                     { "zoruvezi_density", (float) (k % 5) / 4.0f, (k * 97) % hostBlock });

        // Edits published from the message thread while the notes sound.
        const ModulationAssignment macroTune { ModulatorId::macroX, targetOf (params::materialTune (0)) };
        model.add (macroTune);
        model.beginEdit (macroTune, "Edit Modulation");
        model.setRange (macroTune, { -1.0f * (float) m, 2.0f + (float) m });
        model.endEdit (macroTune);
        s.block();
        model.setBypassed ({ ModulatorId::module1, targetOf ("fx_ladder_cutoff") }, m % 2 == 0);
        model.setPolarity (macroTune, m % 2 == 0 ? ModulationPolarity::bipolar : ModulationPolarity::unipolar);
        s.block ({}, { "grain_cloud_x", 0.2f * (float) m, 128 });

        // The order changes by automation, at a sample offset.
        s.block ({}, { "fx_chain_order", (float) ((m * 37 + 11) % params::numEffectOrders), 200 + 50 * m });
        s.blocks (3);

        // A material replaced and another emptied while grains play it; the
        // message thread lets go of the old ones once the audio thread has moved on.
        s.rig.loadSine (m % 3, 150.0 + 40.0 * m, 0.9f);
        s.blocks (2);
        {
            const juce::ScopedLock lock (s.engine.getBankLock());
            s.engine.stageMaterial (3 + m % 3, nullptr, false, domain::MaterialMarkerMap {});
            s.engine.publishMaterialBank();
        }
        s.blocks (2);
        s.rig.loadSine (3 + m % 3, 600.0, 0.5f);
        s.blocks (2);

        // The last edit undone and redone, then notes released.
        s.rig->getUndoManager().undo();
        s.block();
        s.rig->getUndoManager().redo();
        s.block ({ { 64, off (1, root) }, { 65, off (2, root + 7) } });

        if (m == 1)
        {
            domain::EvolutionConfig evolution;
            evolution.enabled = true;
            model.setEvolutionSettings (ModulatorId::module1, evolution);
            s.blocks (6);
        }
        if (m == 2)
        {
            s.rig.set ("drone_mode", 1.0f);
            s.blocks (10);
            s.rig.set ("drone_mode", 0.0f);
        }

        // All Notes Off on one channel, All Sound Off on the rest, mid-block.
        s.block ({ { 100, juce::MidiMessage::allNotesOff (1) }, { 101, juce::MidiMessage::allSoundOff (2) },
                   { 102, juce::MidiMessage::allSoundOff (3) }, { 103, juce::MidiMessage::allSoundOff (4) } });
        s.blocks (4);
    }

    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        model.getState().removeChild (model.sourceNode (ModulatorId::module4), &s.rig->getUndoManager());
    }
    s.block ({ { 0, on (5, 60) }, { 0, on (6, 67) } });
    model.reset();
    s.block ({ { 0, juce::MidiMessage::allSoundOff (5) }, { 0, juce::MidiMessage::allSoundOff (6) } });
    s.blocks (8);

    EXPECT_TRUE (s.engine.getRetiredMaterials().empty());
    EXPECT_TRUE (s.finite);
    EXPECT_GT (s.loudest, 0.01f);
    EXPECT_EQ (s.mostGrains, engine::ZorelEngine::numGrains) << "every grain slot is to be taken at least once";

    // Files loaded into layers the way the editor loads them, while notes sound:
    // decoded on the worker, committed on the message thread and handed to the
    // engine's bank; then a load undone and a layer soloed, and the timer left to
    // let go of what the bank no longer holds.
    TempFolder files;
    s.block ({ { 0, on (1, 48) }, { 0, on (2, 55) } });
    for (int k = 0; k < 3; ++k)
    {
        const auto file = writeSineWav (files / ("tone" + juce::String (k) + ".wav"), 200.0 + 100.0 * k, 0.5);
        Outcome loaded;
        s.rig->loadMaterialFilesAsync (k, { file }, loaded.callback());
        for (int wait = 0; loaded.calls == 0 && wait < 2000; ++wait)
        {
            pumpMessageLoop (2);
            s.block();
        }
        EXPECT_EQ (loaded.result, PreparationResult::applied) << loaded.message;
        s.blocks (4);
    }
    EXPECT_TRUE (s.rig->getUndoManager().undo());
    s.blocks (4);
    LayerEditingController layers (*s.rig);
    juce::String refusal;
    // Solo and back: the silenced layers leave the bank and return to it.
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_TRUE (layers.perform (1, LayerAction::toggleSolo, refusal)) << refusal;
        s.blocks (4);
    }
    s.block ({ { 0, off (1, 48) }, { 0, off (2, 55) } });
    pumpMessageLoop (600);
    s.blocks (4);
    EXPECT_TRUE (s.finite);
}
} // namespace
