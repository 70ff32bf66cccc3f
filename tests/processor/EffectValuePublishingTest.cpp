/*
 * Routes macro X to effect parameters, renders real blocks and compares what the engine publishes
 * per target with values worked out from the target's own mapping. Routed supplies a sounding note
 * and the steps each test combines: set parameters, route, listen, render, then read. Rendering
 * has to follow listening, because values are recorded only while an editor listens. A position of
 * -1 means the target is not shown as modulated.
 */
#include <gtest/gtest.h>

#include "processor/ProcessorRig.h"
#include "domain/TargetDescriptors.h"
#include "processor/modulation/ModulationTargetList.h"

// What the editor's refresh reads of the effect targets after real blocks
// through processBlock, with macro X routed to them.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulationTargetValue;
using juce::MidiMessage;

constexpr double rate = 48000.0;
// Serves both as index into contributions and generations and as bit number in sources, so macro X
// alone gives sources == 1.
constexpr int macroXSlot = 0;

struct Routed
{
    ProcessorRig rig { rate };

    // The note is never released, so later renders continue with it held.
    Routed()
    {
        rig.loadSine (0, 440.0);
        rig.render (512, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    }

    // Adds the assignment first and then sets its range, and returns the target's index, which
    // value() and mapping() take.
    int route (const char* parameterId, zorel::domain::ModulationRange range)
    {
        const auto target = zorel::findModulationTarget (parameterId);
        EXPECT_TRUE (target.has_value()) << parameterId;
        const zorel::ModulationAssignment a { zorel::domain::ModulatorId::macroX, *target };
        rig->getModulationModel().add (a);
        rig->getModulationModel().setRange (a, range);
        return (int) *target;
    }

    void listen (bool on) { rig->getEngine().setEditorListening (on); }

    ModulationTargetValue value (int target)
    {
        ModulationTargetValue v;
        EXPECT_TRUE (rig->getEngine().readModulatedValue (target, v)) << target;
        return v;
    }

    // The descriptor's mapping gives the expected positions, so the tests hold no hand-computed
    // normalised numbers.
    static const zorel::domain::TargetMapping& mapping (int target)
    {
        return zorel::domain::targetDescriptors[(size_t) target].mapping;
    }
};

TEST (EffectValuePublishing, AListeningEditorSeesEachRoutedEffectTargetWithTheMacrosShare)
{
    struct Case
    {
        const char* id;
        float base;
        zorel::domain::ModulationRange range;
        float macro;
    };
    // A linear, an exponential and a power mapping; an integer target whose
    // modulated value is a whole step of its own scale.
    const Case cases[] = {
        { "fx_delay_mix", 0.25f, { 0.0f, 0.5f }, 1.0f },
        { "fx_eq_2_frequency", 1000.0f, { -0.2f, 0.2f }, 0.75f },
        { "fx_limiter_attack", 10.0f, { 0.0f, 0.3f }, 0.5f },
        { "fx_ladder_mode", 0.0f, { 0.0f, 0.6f }, 1.0f },
    };
    for (const auto& c : cases)
    {
        // A fresh rig for each case keeps earlier routes from showing up in this one.
        Routed r;
        r.rig.set (c.id, c.base);
        r.rig.set ("grain_cloud_x", c.macro);
        const int t = r.route (c.id, c.range);
        r.listen (true);
        r.rig.render (2048);

        const auto v = r.value (t);
        // The macro moves linearly through the range: for the EQ frequency, -0.2 + 0.4 * 0.75 =
        // 0.1; for the limiter attack, 0.3 * 0.5 = 0.15.
        const float contribution = c.range.min + (c.range.max - c.range.min) * c.macro;
        const auto& m = Routed::mapping (t);
        EXPECT_EQ (v.sources, 1u << macroXSlot) << c.id;
        EXPECT_FLOAT_EQ (v.contributions[macroXSlot], contribution) << c.id;
        EXPECT_NE (v.generations[macroXSlot], 0u) << c.id;
        EXPECT_FLOAT_EQ (v.basePosition, m.toNormalised (c.base)) << c.id;
        // The expected position goes through the parameter's own units and back. For the integer
        // target this matters: the modulated value is a whole step, so adding the contribution to
        // the base position need not match.
        EXPECT_FLOAT_EQ (v.position, m.toNormalised (m.evaluateModulation (c.base, contribution))) << c.id;
        // Guards against a case whose modulation would leave the target where it was, which would
        // prove nothing.
        EXPECT_NE (v.position, v.basePosition) << c.id;

        // A neighbour nobody routes is shown as not modulated.
        const auto other = r.value (t == 98 ? 101 : 98);
        // -1 lies outside the normalised range of 0 to 1, so it cannot be mistaken for a real
        // position.
        EXPECT_EQ (other.position, -1.0f) << c.id;
        EXPECT_EQ (other.sources, 0u) << c.id;
    }
}

TEST (EffectValuePublishing, TheFilterShowsItsTargetsOnlyWhileItIsOn)
{
    struct Case
    {
        const char* id;
        float base;
    };
    const Case cases[] = { { "fx_ladder_cutoff", 1000.0f }, { "fx_ladder_resonance", 0.3f }, { "fx_ladder_drive", 2.0f } };
    for (const auto& c : cases)
    {
        Routed r;
        r.rig.set (c.id, c.base);
        r.rig.set ("grain_cloud_x", 1.0f);
        const int t = r.route (c.id, { 0.0f, 0.2f });
        r.listen (true);

        r.rig.set ("fx_ladder_enabled", 1.0f);
        r.rig.render (2048);
        const auto on = r.value (t);
        const float base = Routed::mapping (t).toNormalised (c.base);
        EXPECT_EQ (on.sources, 1u << macroXSlot) << c.id;
        EXPECT_FLOAT_EQ (on.contributions[macroXSlot], 0.2f) << c.id;
        EXPECT_FLOAT_EQ (on.basePosition, base) << c.id;
        // With the macro at 1 the contribution is the range's maximum, 0.2; the sum is capped at
        // 1, the top of the normalised range.
        EXPECT_FLOAT_EQ (on.position, std::min (1.0f, base + 0.2f)) << c.id;

        // Route and macro stay as they are, so only the filter's switch can account for the
        // cleared values below.
        r.rig.set ("fx_ladder_enabled", 0.0f);
        r.rig.render (2048);
        const auto off = r.value (t);
        EXPECT_EQ (off.position, -1.0f) << c.id;
        EXPECT_EQ (off.basePosition, 0.0f) << c.id;
        EXPECT_EQ (off.sources, 0u) << c.id;
    }
}

TEST (EffectValuePublishing, NothingIsRecordedWhileNoEditorListens)
{
    Routed r;
    const int mix = r.route ("fx_delay_mix", { 0.0f, 0.5f });
    r.rig.set ("fx_ladder_enabled", 1.0f);
    const int cutoff = r.route ("fx_ladder_cutoff", { 0.0f, 0.2f });
    r.rig.set ("fx_ladder_cutoff", 1000.0f);
    r.rig.set ("grain_cloud_x", 1.0f);

    // Both routes are active with the macro at full here, so the only thing lacking is a listener.
    r.rig.render (4096);
    for (int t : { mix, cutoff })
    {
        EXPECT_EQ (r.value (t).position, -1.0f) << t;
        EXPECT_EQ (r.value (t).sources, 0u) << t;
    }

    r.listen (true);
    r.rig.render (2048);
    // These copies are kept to compare against whole records once the editor has gone.
    const auto shownMix = r.value (mix);
    const auto shownCutoff = r.value (cutoff);
    EXPECT_FLOAT_EQ (shownMix.contributions[macroXSlot], 0.5f);
    EXPECT_FLOAT_EQ (shownCutoff.contributions[macroXSlot], 0.2f);

    // The editor goes away and the macro moves: what was shown last stays.
    r.listen (false);
    r.rig.set ("grain_cloud_x", 0.0f);
    // The macro now stands at 0 and blocks keep running, yet the records must still equal the
    // copies taken at 1.
    r.rig.render (4096);
    EXPECT_EQ (r.value (mix), shownMix);
    EXPECT_EQ (r.value (cutoff), shownCutoff);

    // Back again, the editor sees the macro where it is now.
    r.listen (true);
    r.rig.render (2048);
    EXPECT_EQ (r.value (mix).contributions[macroXSlot], 0.0f);
    // A zero contribution still counts as shown: position equals the base, whereas a target not
    // shown has position -1 and base 0.
    EXPECT_EQ (r.value (mix).basePosition, r.value (mix).position);
    EXPECT_EQ (r.value (cutoff).contributions[macroXSlot], 0.0f);
}
} // namespace
