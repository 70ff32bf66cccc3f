// The workbench bindings on the real processor: which parameter and target each
// control follows per layer, what a rebind leaves behind, the probe and magnify
// overlay from real assignments, and the two one-shot writes (loop, reset).

#include "panels/workbench/MaterialWorkbenchBindings.h"
#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationModel.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Probes.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelSettingField.h"

namespace zorel::test
{
namespace
{
using Id = domain::ModulatorId;

// Holds a real processor, loose controls and the bindings between them. Member order matters: the
// tree and model references need the processor first, and the bindings come after the controls so
// that they are destroyed before them.
class WorkbenchBindings : public GuiTest
{
protected:
    WorkbenchBindings()
    {
        bindings.onChanged = [this] { ++changes; };
        // The item ids are one above the play style's value, so a value of 2 shows as id 3. The
        // items are in place before a test binds.
        playStyle.addItem ("One Shot", 1);
        playStyle.addItem ("Wrap Loop", 2);
        playStyle.addItem ("Ping Pong Loop", 3);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree.getParameter (id); }
    // Takes the value in the parameter's own units and normalises it, because the host side works
    // in 0..1. No gesture is opened, as with automation played back by a host.
    void automate (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // Keeps the order of the bindings, so a test checks their sequence as well as their
    // membership.
    std::vector<int> boundTargets() const
    {
        std::vector<int> targets;
        for (const auto& b : bindings.modulationBindings)
            targets.push_back (targetIndex (b->target()));
        return targets;
    }

    static ModulationAssignment route (Id source, int target) { return { source, modulationTargetOrFirst (target) }; }

    ZorelAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    ModulationModel& model = processor.getModulationModel();
    ModulationSelection selection;

    juce::Slider rangeStart, rangeEnd;
    ZorelModulationKnob probe { "Probe", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob magnify { "Mag", ZorelModulationKnob::ValueMode::Linear };
    ZorelSettingValue gain { "Gain" }, fragment { "Fragment" }, pitch { "Pitch" }, root { "Root" };
    ZorelSettingShape shape { "Shape" };
    ZorelSettingValue fadeIn { "Fade In" }, fadeOut { "Fade Out" }, pan { "Pan" }, direction { "Direction" };
    juce::ComboBox playStyle;
    MaterialWorkbenchBindings::Controls controls { rangeStart, rangeEnd, probe,   magnify, gain, fragment,  pitch,
                                                   root,       shape,    fadeIn, fadeOut, pan,  direction, playStyle };
    MaterialWorkbenchBindings bindings { tree, model, selection };
    int changes = 0;
};

TEST_F (WorkbenchBindings, EveryLayerBindsItsOwnParametersAndTargets)
{
    struct Row
    {
        // Knobs are entered through their primary slider and setting fields directly as sliders,
        // so that one loop can read them all.
        juce::Slider* control;
        juce::String (*id) (int);
        float value;
    };
    const Row rows[] = {
        { &rangeStart, params::materialRangeStart, 0.25f },
        { &rangeEnd, params::materialRangeEnd, 0.75f },
        { &probe.primarySlider, params::materialProbe, 0.3f },
        { &magnify.primarySlider, params::materialMagnify, 0.6f },
        { &gain, params::materialGain, 0.5f },
        { &fragment, params::materialFragment, 400.0f },
        { &pitch, params::materialTune, -7.0f },
        { &root, params::materialRoot, 48.0f },
        { &shape, params::materialShape, 2.0f },
        { &fadeIn, params::materialFadeIn, 0.2f },
        { &fadeOut, params::materialFadeOut, 0.4f },
        { &pan, params::materialPan, -0.5f },
        { &direction, params::materialDirection, 1.0f },
    };

    // The same controls are bound again for each layer with no unbinding between, so each pass
    // also tests a rebind.
    for (int layer = 0; layer < 6; ++layer)
    {
        SCOPED_TRACE (testing::Message() << "layer " << layer);
        const int before = changes;
        bindings.bind (layer, controls);
        EXPECT_EQ (changes, before + 1) << "bind ends with the change hook";
        EXPECT_EQ (bindings.boundLayer(), layer);

        // Targets 0..11 are probe and magnify pairs, and from 16 on each layer has eight in a row.
        // Layer 0 has f = 14 and uses 16..23, layer 1 has f = 22 and uses 24..31.
        const int f = 14 + 8 * layer;
        EXPECT_EQ (boundTargets(), (std::vector { 2 * layer, 2 * layer + 1, f + 9, f + 8, f + 2, f + 3, f + 4, f + 5,
                                                  f + 6, f + 7 }));

        for (const auto& r : rows)
        {
            // Written after the bind and read back without pumping messages, so the control must
            // follow at once.
            automate (r.id (layer), r.value);
            EXPECT_NEAR (r.control->getValue(), r.value, 1.0e-3) << r.id (layer);
        }
        automate (params::materialPlayStyle (layer), 2.0f);
        EXPECT_EQ (playStyle.getSelectedId(), 3);
        automate (params::materialPlayStyle (layer), 0.0f);
        EXPECT_EQ (playStyle.getSelectedId(), 1);
    }
}

TEST_F (WorkbenchBindings, ARebindLeavesTheOldLayerWithoutEffect)
{
    bindings.bind (0, controls);
    automate ("material_1_probe", 0.2f);
    // The bind itself counts as the first change; the second comes from the probe's notification,
    // which needs the message loop to run.
    ASSERT_TRUE (pumpUntil ([this] { return changes >= 2; })) << "the bound probe's notifications arrive";

    bindings.bind (3, controls);
    // Taken after the rebind, so it is layer 3's gain; the write to the old layer's gain below
    // must leave it alone.
    const float gainShown = (float) gain.getValue();
    automate ("material_1_gain", 0.1f);
    automate ("material_1_probe", 0.9f);
    EXPECT_FLOAT_EQ ((float) gain.getValue(), gainShown);
    EXPECT_NEAR (probe.primarySlider.getValue(), value ("material_4_probe"), 1.0e-6);

    // The write to the old probe has already happened, so pumping gives a late notification the
    // time to show up if the rebind left one connected.
    const int afterBind = changes;
    pump (80);
    EXPECT_EQ (changes, afterBind) << "the old layer's notifications no longer reach the hook";

    automate ("material_4_probe", 0.7f);
    EXPECT_TRUE (pumpUntil ([&] { return changes > afterBind; }));
    automate ("zoruvezi_probe", 0.3f);
    // The count is read after the write, so the wait below is for a notification delivered by the
    // message loop.
    const int beforeOffset = changes;
    EXPECT_TRUE (pumpUntil ([&] { return changes > beforeOffset; })) << "target 12 moves every layer's probe";
}

TEST_F (WorkbenchBindings, TheOverlayCountsOnlyEffectiveAssignments)
{
    EXPECT_EQ (bindings.waveformOverlay(), MaterialWorkbenchBindings::WaveformOverlay {}) << "unbound: all 0.5";

    constexpr int layer = 2;
    bindings.bind (layer, controls);
    automate ("material_3_probe", 0.9f);
    automate ("material_3_magnify", 0.8f);

    const int probeTarget = 4, magnifyTarget = 5;
    // Of the four sources routed to the probe this one alone takes effect, giving 0.9 - 0.1 = 0.8
    // and 0.9 + 0.4 = 1.3. The others are stopped in three ways: the assignment bypassed, the
    // source bypassed, or the pair not allowed.
    model.setRange (route (Id::macroX, probeTarget), { -0.1f, 0.4f });
    model.setRange (route (Id::macroY, probeTarget), { 0.0f, 0.3f });
    model.setBypassed (route (Id::macroY, probeTarget), true);
    model.setRange (route (Id::macro1, probeTarget), { -0.3f, 0.0f });
    model.setSourceBypassed (Id::macro1, true);
    model.setRange (route (Id::module1, probeTarget), { 0.0f, 0.5f });
    domain::EvolutionConfig evolution;
    evolution.enabled = true;
    model.setEvolutionSettings (Id::module1, evolution); // the probe cannot evolve: the pair is not allowed
    // If the model still allowed this pair, the expected upper end of 1.3 would be wrong, so the
    // test stops here.
    ASSERT_FALSE (model.allows (route (Id::module1, probeTarget)));

    // Around 0.8 this reaches from -0.2 to 1.8, past both ends, which shows the clamp to 0..1 on
    // each side.
    model.setRange (route (Id::macroX, magnifyTarget), { -1.0f, 1.0f });

    {
        const auto o = bindings.waveformOverlay();
        EXPECT_FLOAT_EQ (o.probe, 0.9f);
        EXPECT_FLOAT_EQ (o.probeDisplay, 0.9f) << "the Zoruvezi probe at 0 adds nothing";
        EXPECT_FLOAT_EQ (o.probeLow, 0.8f);
        EXPECT_FLOAT_EQ (o.probeHigh, 1.3f) << "probe ranges are not clamped";
        EXPECT_FLOAT_EQ (o.magnify, 0.8f);
        EXPECT_FLOAT_EQ (o.magnifyLow, 0.0f);
        EXPECT_FLOAT_EQ (o.magnifyHigh, 1.0f) << "magnify ranges are clamped";
    }

    // Target 12 runs over -1..1 with two units per modulation unit; its offsets
    // are added in probe units through that mapping.
    automate ("zoruvezi_probe", 0.2f);
    // The bypass set on macroY above belongs to its assignment to the layer's probe, so its
    // assignment to target 12 still counts. The range becomes 0.8 - 0.2 = 0.6 to 1.3 + 0.8 = 2.1.
    model.setRange (route (Id::macroY, 12), { -0.4f, 0.6f });
    {
        const auto o = bindings.waveformOverlay();
        EXPECT_FLOAT_EQ (o.probe, 0.9f);
        EXPECT_NEAR (o.probeDisplay, 1.1f, 1.0e-5f);
        EXPECT_NEAR (o.probeLow, 0.8f + (0.2f - 0.4f), 1.0e-5f);
        EXPECT_NEAR (o.probeHigh, 1.3f + (0.2f + 0.6f), 1.0e-5f);
    }
}

TEST_F (WorkbenchBindings, LoopAndResetAreOneStepOrNothing)
{
    bindings.bind (2, controls);
    processor.getUndoManager().clearUndoHistory();
    {
        UndoProbe undo (processor.getUndoManager());
        GestureProbe gestures (processor);
        // Writing a value already in place could pass for a change that never happened, so the
        // start must differ.
        ASSERT_NE (value ("material_3_play_style"), 2.0f);
        bindings.setLoopMode (2, 2);
        EXPECT_EQ (undo.names(), juce::StringArray ("Change Material Loop"));
        EXPECT_EQ (value ("material_3_play_style"), 2.0f);
        EXPECT_EQ (gestures.counts ("material_3_play_style"), (GestureProbe::Counts { 1, 1, 1 }));
        EXPECT_EQ (playStyle.getSelectedId(), 3);
    }

    struct Row
    {
        ZorelSettingValue* field;
        const char* id;
        float moved;
    };
    const Row rows[] = { { &gain, "material_3_gain", 0.3f },   { &root, "material_3_root", 72.0f },
                         { &fragment, "material_3_fragment", 900.0f }, { &direction, "material_3_direction", 1.0f } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        auto& p = parameter (r.id);
        const float fallback = p.convertFrom0to1 (p.getDefaultValue());
        // The reset hooks are installed by the bind, not by the fields themselves.
        ASSERT_TRUE (r.field->onReset);

        processor.getUndoManager().clearUndoHistory();
        {
            UndoProbe undo (processor.getUndoManager());
            GestureProbe gestures (processor);
            // This half relies on the parameter still being at its default, so it has to run
            // before the value is moved below.
            r.field->onReset();
            EXPECT_EQ (undo.steps(), 0) << "already at its default";
            EXPECT_EQ (gestures.all().size(), 0u);
        }

        automate (r.id, r.moved);
        // Copying the state flushes pending parameter values into the tree. Done before the
        // history is cleared, it keeps the automated move out of the undo step that the reset
        // makes.
        juce::ignoreUnused (tree.copyState());
        processor.getUndoManager().clearUndoHistory();
        UndoProbe undo (processor.getUndoManager());
        GestureProbe gestures (processor);
        r.field->onReset();
        EXPECT_EQ (undo.steps(), 1);
        EXPECT_EQ (gestures.counts (r.id), (GestureProbe::Counts { 1, 1, 1 }));
        EXPECT_FLOAT_EQ (value (r.id), fallback);
        // Undo must return to the moved value; arriving at the default would mean that the move
        // and the reset had been merged.
        processor.getUndoManager().undo();
        EXPECT_NEAR (value (r.id), r.moved, 1.0e-3f);
    }
}
} // namespace
} // namespace zorel::test
