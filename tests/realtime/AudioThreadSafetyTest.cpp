#include <cmath>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GrainSpanRenderer.h"
#include "params/EffectOrder.h"
#include "params/ParameterIds.h"
#include "processor/material/LayerEditingController.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/presets/PresetManager.h"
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
    int mostInLanes = 0; // grains the lanes may take side by side: they neither evolve nor fade with their layer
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
        int inLanes = 0;
        for (int i = 0; i < engine.scheduler.getLiveCount(); ++i)
        {
            const auto& g = engine.grains[(size_t) engine.scheduler.getLiveGrain (i)];
            inLanes += engine::GrainSpanRenderer::canRun (g) && g.asset != nullptr ? 1 : 0;
        }
        mostInLanes = std::max (mostInLanes, inLanes);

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

    // A module added the way the Mod Engine panel adds one. The undo history
    // is reached before the model's mutex is taken: the product takes the
    // material lock first, then the model's.
    void addModule (ModulatorId slot, domain::ModulatorType type)
    {
        auto& undo = rig->getUndoManager();
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        undo.beginNewTransaction ("Add Module");
        model.getState().appendChild (ModulationDocument::makeSource (slot, type), &undo);
    }

    void removeModule (ModulatorId slot)
    {
        auto& undo = rig->getUndoManager();
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        model.getState().removeChild (model.sourceNode (slot), &undo);
    }

    // A host block of any size, the buffer's own length included.
    void blockOfLength (int length, std::vector<TimedMessage> events = {})
    {
        juce::AudioBuffer<float> part (2, std::max (length, 0));
        part.clear();
        midi.clear();
        for (const auto& e : events)
            midi.addEvent (e.message, std::min (e.sample, std::max (0, length - 1)));
        rig->processBlock (part, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                finite = finite && std::isfinite (part.getSample (ch, i));
        loudest = std::max (loudest, length > 0 ? peakOf (part, 0, length) : 0.0f);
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

// Every case runs on each vector path the grains can take.
class AudioThreadSafety : public ::testing::TestWithParam<engine::GrainLanes::Path>
{
};

INSTANTIATE_TEST_SUITE_P (GrainPaths, AudioThreadSafety,
                          ::testing::Values (engine::GrainLanes::Path::baseline, engine::GrainLanes::Path::avx2),
                          [] (const auto& info) { return info.param == engine::GrainLanes::Path::avx2 ? "avx2" : "baseline"; });

TEST_P (AudioThreadSafety, ASessionWithEverythingMovingStaysInsideTheAudioThreadsRules)
{
    Session s;
    s.engine.setGrainPath (GetParam());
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

    s.removeModule (ModulatorId::module4);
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

// Every branch the audio thread can take, each reached while notes sound: the
// scheduler modes changing under sounding voices, Clock synced and quantised to
// the host's tempo, the shared fragment length, each play style with fades and
// released grains, every effect's modes and switches, evolving and random
// sources of every setting among grains that run side by side in the vector
// lanes, a preset and a host state arriving, and new sample rates and block
// sizes down to empty blocks.
TEST_P (AudioThreadSafety, EveryBranchOfTheAudioPathStaysInsideTheAudioThreadsRules)
{
    Session s;
    s.engine.setGrainPath (GetParam());
    auto& model = s.model;
    s.rig.playHead.bpm = 133.0;
    s.rig->setPlayHead (&s.rig.playHead);
    s.rig.set (params::materialPlayStyle (1).toRawUTF8(), 0.0f);
    s.rig.set (params::materialPlayStyle (2).toRawUTF8(), 2.0f);
    for (int layer = 0; layer < 3; ++layer)
    {
        s.rig.set (params::materialFadeIn (layer).toRawUTF8(), 0.3f);
        s.rig.set (params::materialFadeOut (layer).toRawUTF8(), 0.4f);
    }

    // Evolving sources: a shape and a random one on the first two layers' tune,
    // pan and gain. Each grain takes a layer at random; the third layer's grains
    // do not evolve, so they run side by side in the vector lanes of the path the
    // case names, among grains stepped sample by sample.
    s.rig.set ("material_randomness", 1.0f);
    s.addModule (ModulatorId::module2, domain::ModulatorType::shape);
    s.addModule (ModulatorId::module3, domain::ModulatorType::random);
    for (auto slot : { ModulatorId::module2, ModulatorId::module3 })
    {
        for (int layer = 0; layer < 2; ++layer)
            for (const auto& id : { params::materialTune (layer), params::materialPan (layer), params::materialGain (layer) })
            {
                const ModulationAssignment a { slot, targetOf (id) };
                model.add (a);
                model.setAmount (a, 0.7f);
            }
        domain::EvolutionConfig evolution;
        evolution.enabled = true;
        model.setEvolutionSettings (slot, evolution);
    }
    s.routeSpread (ModulatorId::module1, 0, 4);

    const std::vector<TimedMessage> chord { { 0, on (1, 48) }, { 3, on (2, 55) }, { 200, on (3, 60) }, { 400, on (4, 67) } };
    s.block (chord);

    struct Change
    {
        const char* id;
        float value;
    };
    const Change changes[] = {
        { "scheduler_mode", 1.0f }, { "scheduler_mode", 2.0f }, { "scheduler_mode", 3.0f }, { "scheduler_mode", 0.0f },
        { "spawn_sync_mode", 1.0f }, { "scheduler_quantize", 1.0f }, { "scheduler_quantize", 2.0f }, { "scheduler_single", 1.0f },
        { "scheduler_single", 0.0f }, { "spawn_sync_mode", 0.0f },
        { "fragment_unified", 1.0f }, { "zoruvezi_fragment", 0.2f }, { "zoruvezi_fragment", 0.9f }, { "fragment_unified", 0.0f },
        { "zoruvezi_pitch", 7.0f }, { "zoruvezi_pitch", -12.0f },
        { "fx_ladder_mode", 0.0f }, { "fx_ladder_mode", 1.0f }, { "fx_ladder_slope", 0.0f }, { "fx_ladder_mode", 2.0f },
        { "fx_ladder_slope", 1.0f }, { "fx_filter_model", 1.0f }, { "fx_ladder_resonance", 0.95f },
        { "fx_eq_1_shelf", 0.0f }, { "fx_eq_3_shelf", 0.0f }, { "fx_eq_1_gain", 9.0f }, { "fx_eq_1_shelf", 1.0f }, { "fx_eq_3_shelf", 1.0f },
        { "fx_delay_ping_pong", 1.0f }, { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 40.0f }, { "fx_delay_time_right_ms", 900.0f },
        { "fx_delay_link", 1.0f }, { "fx_delay_sync", 1.0f }, { "fx_delay_link", 0.0f }, { "fx_delay_ping_pong", 0.0f },
        { "fx_space_duck", 0.8f }, { "fx_space_size", 1.0f }, { "fx_compressor_mode", 0.0f }, { "fx_compressor_auto_gain", 0.0f },
        { "fx_ladder_enabled", 0.0f }, { "fx_eq_enabled", 0.0f }, { "fx_delay_enabled", 0.0f }, { "fx_space_enabled", 0.0f },
        { "fx_limiter_enabled", 0.0f }, { "output_limiter_enabled", 0.0f },
        { "fx_ladder_enabled", 1.0f }, { "fx_eq_enabled", 1.0f }, { "fx_delay_enabled", 1.0f }, { "fx_space_enabled", 1.0f },
        { "fx_limiter_enabled", 1.0f }, { "output_limiter_enabled", 1.0f },
    };
    int k = 0;
    for (const auto& c : changes)
    {
        s.block ({ { (k * 53) % hostBlock, on (1 + k % 4, 50 + k % 20) } }, { c.id, c.value, (k * 131) % hostBlock });
        s.block ({ { (k * 29) % hostBlock, off (1 + k % 4, 50 + k % 20) } });
        ++k;
    }

    // Random sources of every setting, per grain, per note and cycling.
    for (int trigger = 0; trigger < 3; ++trigger)
    {
        for (bool linked : { false, true })
        {
            {
                const std::scoped_lock lock (model.mutex);
                const ModulationModel::Mutation mutation (model);
                auto source = model.sourceNode (ModulatorId::module3);
                source.setProperty (ModulationDocument::ids::trigger, trigger, nullptr);
                source.setProperty (ModulationDocument::ids::linked, linked, nullptr);
                source.setProperty (ModulationDocument::ids::smooth, linked ? 0.6f : 0.0f, nullptr);
                source.setProperty (ModulationDocument::ids::sync, trigger == 2 && linked, nullptr);
            }
            s.block ({ { 100, on (5, 60 + trigger) } });
            s.blocks (3);
        }
    }
    domain::EvolutionConfig wrapping;
    wrapping.enabled = true;
    wrapping.advance = 1;
    wrapping.grainLength = false;
    wrapping.wraps = 16;
    model.setEvolutionSettings (ModulatorId::module2, wrapping);
    s.blocks (4);

    // A host state arriving while notes sound, as a host restores a project.
    juce::MemoryBlock state;
    s.rig->getStateInformation (state);
    s.block (chord);
    s.rig->setStateInformation (state.getData(), (int) state.getSize());
    s.blocks (4);
    pumpMessageLoop (50);
    s.blocks (4);

    // A preset loaded while notes sound.
    TempFolder library;
    ScopedEnv root { "ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8() };
    PresetManager presets (*s.rig);
    juce::String message;
    const auto presetFile = library / "Banks/Session.zrpreset";
    EXPECT_TRUE (presets.savePreset (presetFile, message)) << message;
    s.block (chord);
    Outcome loaded;
    s.rig->loadPresetFileAsync (presetFile, loaded.callback());
    for (int wait = 0; loaded.calls == 0 && wait < 2000; ++wait)
    {
        pumpMessageLoop (2);
        s.block();
    }
    EXPECT_EQ (loaded.result, PreparationResult::applied) << loaded.message;
    s.blocks (4);

    // New sample rates and block sizes, with blocks of one sample and of none.
    for (const double rate : { 44100.0, 96000.0, 22050.0, 48000.0 })
    {
        s.rig->prepareToPlay (rate, hostBlock);
        s.block (chord);
        for (int length : { 1, 0, 7, 1, 0, 333, 1, hostBlock })
            s.blockOfLength (length, { { 0, on (6, 70) } });
        s.blocks (2);
    }
    s.block ({ { 0, juce::MidiMessage::allSoundOff (1) }, { 0, juce::MidiMessage::allSoundOff (2) },
               { 0, juce::MidiMessage::allSoundOff (3) }, { 0, juce::MidiMessage::allSoundOff (4) },
               { 0, juce::MidiMessage::allSoundOff (5) }, { 0, juce::MidiMessage::allSoundOff (6) } });
    s.rig->setPlayHead (nullptr);
    s.blocks (4);
    EXPECT_TRUE (s.finite);
    EXPECT_GT (s.loudest, 0.01f);
    EXPECT_GE (s.mostInLanes, 2) << "no grains ran side by side in the lanes";
}

// The effects chain's own paths: an order change that moves what the delay is
// given, alone, inside the delay's switch fade, and asked for anew while the old
// order fades out; the delay and the space coming to rest, letting go and
// clearing while they rest, changed while they rest and woken by a note;
// switched off for one host block; mixed out in silence.
TEST_P (AudioThreadSafety, RestingBrieflySwitchedAndReorderedEffectsStayInsideTheAudioThreadsRules)
{
    Session s;
    s.engine.setGrainPath (GetParam());
    const std::pair<const char*, float> settings[] = {
        { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 40.0f }, { "fx_delay_time_right_ms", 60.0f },
        { "fx_delay_feedback", 0.0f }, { "fx_space_size", 0.0f }, { "fx_chain_order", 48.0f },
    };
    for (const auto& [id, value] : settings)
        s.rig.set (id, value);
    s.block ({ { 0, on (1, 60) } });
    s.blocks (4);

    // Filter and EQ move in front of the delay, and back while it is switched off and on.
    s.block ({}, { "fx_chain_order", 0.0f, 100 });
    s.blocks (2);
    s.rig.set ("fx_delay_enabled", 0.0f);
    s.rig.set ("fx_chain_order", 48.0f);
    s.blocks (2);
    s.rig.set ("fx_delay_enabled", 1.0f);
    s.rig.set ("fx_chain_order", 0.0f);
    s.blocks (2);
    // An order behind the delay, then, before the fade-out ends, one in front of it.
    s.rig.set ("fx_chain_order", 1.0f);
    s.blockOfLength (64);
    s.rig.set ("fx_chain_order", 24.0f);
    for (int k = 0; k < 8; ++k)
        s.blockOfLength (64);

    // Silence until the delay and the space rest.
    s.block ({ { 0, juce::MidiMessage::allSoundOff (1) } });
    const auto& chain = s.rig->getEffectsChain();
    for (int k = 0; k < 4000 && ! (chain.isResting (2) && chain.isResting (3)); ++k)
        s.block();
    EXPECT_TRUE (chain.isResting (2) && chain.isResting (3));
    const std::pair<const char*, float> whileResting[] = {
        { "fx_delay_time_left_ms", 2000.0f }, { "fx_space_size", 1.0f }, { "fx_delay_mix", 0.9f },
        { "fx_delay_enabled", 0.0f }, { "fx_space_enabled", 0.0f }, { "fx_delay_enabled", 1.0f }, { "fx_space_enabled", 1.0f },
    };
    for (const auto& [id, value] : whileResting)
    {
        s.rig.set (id, value);
        s.block();
    }
    s.block ({ { 10, on (1, 64) } });
    s.blocks (4);

    // Off for one host block, then on again.
    for (const float value : { 0.0f, 1.0f })
    {
        s.rig.set ("fx_delay_enabled", value);
        s.rig.set ("fx_space_enabled", value);
        s.rig.set ("fx_ladder_enabled", value);
        s.block();
    }
    s.blocks (2);

    // Mixed out in silence: they keep their lines and run on.
    s.rig.set ("fx_delay_mix", 0.0f);
    s.rig.set ("fx_space_mix", 0.0f);
    s.block ({ { 0, juce::MidiMessage::allSoundOff (1) } });
    s.blocks (200);
    EXPECT_FALSE (chain.isResting (2) || chain.isResting (3));
    s.rig.set ("fx_delay_mix", 0.5f);
    s.rig.set ("fx_space_mix", 0.5f);
    s.block ({ { 0, on (1, 67) } });
    s.blocks (4);
    EXPECT_TRUE (s.finite);
    EXPECT_GT (s.loudest, 0.01f);
}
} // namespace
