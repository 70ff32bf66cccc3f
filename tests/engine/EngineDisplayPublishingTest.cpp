/*
 * Plays notes through an engine and reads its displays as an editor would, to check what is
 * published, how often and with what content. The Playing struct sets up the sound and renders in
 * blocks of 32 samples, and the Editor struct polls after each block, counting new displays and
 * gathering history. Publishing depends on setEditorListening(), which start() sets before the
 * first note. Taking a display consumes its "new" mark, so a test that counts has to mind what was
 * taken before.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "EngineDriver.h"

// What the editor's refresh finds in the engine's display buffers, value slots
// and history ring after real rendering, read the way the editor reads them.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulationTargetValue;
using zorel::domain::ModulatorHistoryEntry;
using zorel::domain::ModulatorType;

// Indices into a modulator's ranges, the modulated values and the history records alike.
constexpr int layer0Probe = 0;
constexpr int layer0Tune = 16;
constexpr int density = 68;

// Has to be declared after the engine's owner, since it keeps a reference to the engine.
struct Editor
{
    explicit Editor (ZorelEngine& e) : engine (e) {}

    // One refresh: adopts whatever is new and counts it.
    void refresh()
    {
        // A take succeeds once for each new display. Two published between refreshes would count
        // as one, so the rate tests refresh after every block.
        schedulerDisplays += engine.takeSchedulerDisplay() ? 1 : 0;
        clockDisplays += engine.takeModulatorClockDisplay() ? 1 : 0;
        grainDisplays += engine.takeGrainDisplay() ? 1 : 0;
        engine.drainModulatorHistory ([this] (const ModulatorHistoryEntry& e) { history.push_back (e); });
    }

    // Starts counting afresh, with what is already there taken.
    void startCounting()
    {
        // The refresh comes first so that displays already waiting are taken and then wiped from
        // the counts. In the other order they would be counted as new.
        refresh();
        schedulerDisplays = clockDisplays = grainDisplays = 0;
        history.clear();
    }

    ModulationTargetValue value (int target) const
    {
        ModulationTargetValue v;
        EXPECT_TRUE (engine.readModulatedValue (target, v));
        return v;
    }

    ZorelEngine& engine;
    int schedulerDisplays = 0, clockDisplays = 0, grainDisplays = 0;
    std::vector<ModulatorHistoryEntry> history;
};

// A playing note on a sine, a cyclic random on layer 0's probe and an evolving
// shape on its tune.
struct Playing
{
    Playing()
    {
        d.stage (0, sineAsset());
        d.parameters.density = 0.9f;
        auto& cyclic = d.slot (1, ModulatorType::random);
        // Trigger 2 makes the random run on its own clock, here at 30 Hz, independent of notes and
        // grains.
        cyclic.config.random.trigger = 2;
        cyclic.config.random.hz = 30.0f;
        EngineDriver::route (cyclic, layer0Probe, 0.0f, 0.5f);
        auto& evolving = d.slot (3, ModulatorType::shape);
        evolving.config.evolution.enabled = true;
        EngineDriver::route (evolving, layer0Tune, 0.0f, 7.0f);
    }

    void start (bool listening)
    {
        // Set before the note is played, so its first samples are already rendered with the chosen
        // state.
        d.engine->setEditorListening (listening);
        d.playAfter ({ { 0, MidiEvent::on, 1, 60, 1.0f } }, 32);
    }

    // Renders in spans of 32 samples, refreshing the editor after every block.
    void play (double seconds, Editor& editor)
    {
        // The fraction is dropped: one second is 44100 / 32 = 1378.125, so 1378 blocks.
        const int blocks = (int) (seconds * 44100.0 / 32.0);
        for (int b = 0; b < blocks; ++b)
        {
            d.play (32, {}, { 32 });
            editor.refresh();
        }
    }

    EngineDriver d;
};

// Without a listener the displays, history and modulated values stay silent, but the held keys and
// the launch counts are still kept.
TEST (EngineDisplayPublishing, WithoutAnEditorOnlyTheKeysAndTheLaunchesAreShown)
{
    Playing p;
    Editor editor (*p.d.engine);
    editor.startCounting(); // what the reset left
    p.start (false);
    p.play (0.5, editor);

    EXPECT_EQ (editor.schedulerDisplays, 0);
    EXPECT_EQ (editor.clockDisplays, 0);
    EXPECT_EQ (editor.grainDisplays, 0);
    EXPECT_TRUE (editor.history.empty());
    // A position of -1 means that no modulated value is shown for the target.
    for (const int t : { layer0Probe, layer0Tune, density })
        EXPECT_EQ (editor.value (t).position, -1.0f) << t;

    EXPECT_TRUE (p.d.engine->readKeyState().held[60]);
    EXPECT_GT (p.d.engine->getLaunchTelemetry().launchCount[0].load(), 1u);
}

TEST (EngineDisplayPublishing, DisplaysComeAtTheirOwnRatesWhateverTheBlockSize)
{
    Playing p;
    Editor editor (*p.d.engine);
    p.start (true);
    editor.startCounting();
    p.play (1.0, editor);

    // The bounds leave room for where the second starts within a display interval: about 30
    // scheduler displays a second and 60 grain displays.
    EXPECT_GE (editor.schedulerDisplays, 28);
    EXPECT_LE (editor.schedulerDisplays, 30);
    EXPECT_GE (editor.grainDisplays, 59);
    EXPECT_LE (editor.grainDisplays, 61);
    EXPECT_EQ (editor.clockDisplays, (int) (44100.0 / 32.0)) << "one per span";

    // The new rate holds from the next span on.
    p.d.engine->setGrainDisplayRate (30);
    editor.grainDisplays = 0;
    p.d.play (1, {}, { 1 });
    // The rate change causes one display of its own. It is taken here so that it does not count
    // towards the second measured next.
    EXPECT_TRUE (p.d.engine->takeGrainDisplay());
    p.play (1.0, editor);
    EXPECT_GE (editor.grainDisplays, 29);
    EXPECT_LE (editor.grainDisplays, 31);
}

TEST (EngineDisplayPublishing, TheGrainDisplayListsEverySoundingGrainWithAMaterial)
{
    Playing p;
    Editor editor (*p.d.engine);
    p.start (true);
    p.play (0.3, editor);

    auto& e = *p.d.engine;
    int withoutMaterial = -1;
    for (int i = 0; i < ZorelEngine::numGrains && withoutMaterial < 0; ++i)
        if (e.grains[(size_t) i].active)
            withoutMaterial = i;
    ASSERT_GE (withoutMaterial, 0);
    // The grain stays active but loses its material, so the display has to leave out one grain
    // that a plain count of active ones would include.
    e.grains[(size_t) withoutMaterial].asset = nullptr;

    // A rate change publishes at the end of the very next span.
    e.setGrainDisplayRate (30);
    // One sample is enough to publish, and it leaves the grains nearly as they were when compared
    // with the list.
    p.d.play (1, {}, { 1 });
    ASSERT_TRUE (e.takeGrainDisplay());
    const auto& shown = e.getGrainDisplay();

    std::set<std::uint64_t> expected;
    for (const auto& g : e.grains)
        if (g.active && g.asset != nullptr)
            expected.insert (g.id);
    // With fewer than two grains the list comparison would prove little.
    ASSERT_GE (expected.size(), 2u);
    ASSERT_EQ (shown.count, (int) expected.size());
    EXPECT_EQ (shown.time, e.getClockSeconds());
    for (int i = 0; i < shown.count; ++i)
    {
        const auto& entry = shown.grains[(size_t) i];
        EXPECT_EQ (expected.count (entry.id), 1u);
        EXPECT_EQ (entry.layer, 0);
        EXPECT_GE (entry.position, 0.0f);
        EXPECT_LE (entry.position, 1.0f);
        // The evolving shape shows where it is on each grain; the others show nothing.
        EXPECT_GE (entry.evolution[3], 0.0f);
        // Slot 3 is the evolving shape. Slot 1 holds the cyclic random, which has no place on a
        // grain, so it shows -1 and generation 0.
        EXPECT_EQ (entry.generation[3], 1);
        EXPECT_EQ (entry.evolution[1], -1.0f);
        EXPECT_EQ (entry.generation[1], 0);
    }
    // The entry after the last one is blank, with id 0 and layer -1, so leftovers from a longer
    // list cannot be taken for grains.
    EXPECT_EQ (shown.grains[(size_t) shown.count].id, 0u);
    EXPECT_EQ (shown.grains[(size_t) shown.count].layer, -1);
    EXPECT_TRUE (shown.layers[0].hasMaterial);
    EXPECT_FALSE (shown.layers[1].hasMaterial);

    e.reset();
    // The reset publishes an empty display by itself, without a block being rendered.
    ASSERT_TRUE (e.takeGrainDisplay());
    EXPECT_EQ (e.getGrainDisplay().count, 0);
    for (const auto& layer : e.getGrainDisplay().layers)
        EXPECT_EQ (layer.probe, 0.5f);
}

TEST (EngineDisplayPublishing, TheSchedulerDisplayShowsTheDisplayVoice)
{
    Playing p;
    p.d.parameters.schedulerSingle = false;
    p.d.parameters.spawnSyncMode = true;
    Editor editor (*p.d.engine);
    p.start (true);
    p.play (0.2, editor);
    ASSERT_GT (editor.schedulerDisplays, 0);

    const auto& s = p.d.engine->getSchedulerDisplay();
    EXPECT_TRUE (s.hasVoice);
    EXPECT_EQ (s.activeVoices, 1);
    EXPECT_GT (s.liveGrains, 0);
    EXPECT_FLOAT_EQ (s.controls.density, 0.9f);
    EXPECT_GT (s.period, 0.0);
    EXPECT_LT (s.period, 1.0);
    // Given in seconds: 4 * 60 / 120 = 2.
    EXPECT_EQ (s.bar, 2.0) << "four beats at 120 BPM";

    // Plays on for 4410 samples, a tenth of a second, so that a display is due after the release.
    p.d.playAfter ({ { 0, MidiEvent::off, 1, 60, 0.0f } }, 4410);
    editor.refresh();
    EXPECT_FALSE (p.d.engine->getSchedulerDisplay().hasVoice);
    EXPECT_EQ (p.d.engine->getSchedulerDisplay().activeVoices, 0);
}

TEST (EngineDisplayPublishing, ValuesShowEachSourcesShareAndClearWhenTheRouteGoes)
{
    Playing p;
    auto& velocity = p.d.slot (5, ModulatorType::velocity);
    // The maximum is negative, so velocity lowers the density. A note at velocity 1 adds the full
    // -0.4, and the base of 0.9 ends at 0.5.
    EngineDriver::route (velocity, density, 0.0f, -0.4f);
    Editor editor (*p.d.engine);
    p.start (true);
    p.play (0.1, editor);

    const auto probe = editor.value (layer0Probe);
    // One bit per modulator slot: slot 1 feeds the probe, and slot 5 the density.
    EXPECT_EQ (probe.sources, 1u << 1);
    EXPECT_EQ (probe.generations[1], 1u);
    EXPECT_GE (probe.contributions[1], 0.0f);
    EXPECT_LE (probe.contributions[1], 0.5f);
    EXPECT_EQ (probe.basePosition, 0.0f);
    EXPECT_FLOAT_EQ (probe.position, probe.contributions[1]);

    const auto controls = editor.value (density);
    EXPECT_EQ (controls.sources, 1u << 5);
    EXPECT_FLOAT_EQ (controls.contributions[5], -0.4f) << "velocity 1";
    EXPECT_FLOAT_EQ (controls.basePosition, 0.9f);
    EXPECT_FLOAT_EQ (controls.position, 0.5f);

    // Two ways to lose a source: the probe's route is removed while its modulator runs on, and the
    // velocity modulator is switched off with its route in place. Both have to clear the value.
    p.d.snapshot.modulators[1].setRouted (layer0Probe, false);
    p.d.snapshot.modulators[5].config.active = false;
    // The edits above reach the engine through this new revision.
    ++p.d.snapshot.revision;
    p.play (0.05, editor);
    EXPECT_EQ (editor.value (layer0Probe).position, -1.0f);
    EXPECT_EQ (editor.value (layer0Probe).sources, 0);
    EXPECT_EQ (editor.value (density).position, -1.0f);
}

TEST (EngineDisplayPublishing, HistoryComesFromTheClockSourcesAndTheDisplayGrain)
{
    Playing p;
    Editor editor (*p.d.engine);
    p.start (true);
    p.play (1.0, editor);

    int cyclic = 0, evolving = 0;
    std::uint64_t number = 0;
    double lastEvolving = -1.0;
    for (const auto& entry : editor.history)
    {
        // Entries are numbered from 1 without gaps, so a jump would mean that entries were lost
        // before they were drained.
        EXPECT_EQ (entry.number, number + 1) << "nothing was dropped";
        number = entry.number;
        const auto& r = entry.record;
        if (r.slot == 1)
        {
            ++cyclic;
            EXPECT_TRUE (r.hasTarget (layer0Probe));
            // A clock source belongs to no layer, so its records carry -1. The evolving records
            // name the layer of the grain they follow.
            EXPECT_EQ (r.layer, -1);
        }
        if (r.slot == 3)
        {
            ++evolving;
            EXPECT_EQ (r.layer, 0);
            EXPECT_TRUE (r.hasTarget (layer0Tune));
            EXPECT_GE (r.values[layer0Tune], 0.0f);
            if (lastEvolving >= 0.0)
            {
                // Evolving records are at least a sixtieth of a second apart. The tiny allowance
                // covers rounding in the subtraction.
                EXPECT_GE (r.time - lastEvolving, 1.0 / 60.0 - 1e-9);
            }
            lastEvolving = r.time;
        }
    }
    // The random runs at 30 Hz, yet about 60 records a second are expected, so the record rate is
    // not the rate of its cycle.
    EXPECT_GE (cyclic, 55);
    EXPECT_LE (cyclic, 61);
    EXPECT_GE (evolving, 50);
    EXPECT_LE (evolving, 61);

    // The evolving slot's global frame and clock entry show the display grain.
    const auto& frame = p.d.engine->getGlobalSourceFrames()[3];
    EXPECT_TRUE (frame.valid);
    EXPECT_GE (frame.phase, 0.0f);
    // Takes the newest clock display, so the values read below are not from an earlier one.
    p.d.engine->takeModulatorClockDisplay();
    EXPECT_EQ (p.d.engine->getModulatorClockDisplay().slots[3].generation, 1u);
    EXPECT_GE (p.d.engine->getModulatorClockDisplay().slots[3].displayPhase, 0.0f);
}
} // namespace
