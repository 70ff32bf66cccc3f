/*
 * Runs the engine on staged sine materials and checks what its grain launches leave behind. Each
 * test stages layers and sets parameters or modulation routes on an EngineDriver, plays notes for
 * a counted number of samples, then reads the grain pool, scheduler, voices or launch telemetry.
 * Staging and settings come before the note, because a grain takes its values at the moment it
 * launches. Sample counts are chosen against the launch interval and the grain length, so exact
 * launch totals and pool states follow from them. The engine is rebuilt for each table row, so no
 * pool, clock or count carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "EngineDriver.h"
#include "domain/TargetDescriptors.h"

// The real launch: what a grain is started with, from the block's parameters,
// the material bank and the modulation evaluated for it.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorType;
using zorel::engine::LayerLaunchTelemetry;

// Material length in samples. Positions given as fractions scale by frames - 1 = 88199, the last
// sample, which is why that value recurs in the expectations.
constexpr int frames = 88200;
// 158.113876 ms in samples at 44.1 samples per millisecond, about 6972.8. It is the geometric mean
// of 5 ms and 5000 ms, so it sits in the middle of a logarithmic scale between them.
const double grainOf158ms = 158.113876 * 44.1;

// True only for a whole-numbered position listed among the asset's crossings. The whole-number
// test comes first because the cast to int would otherwise let 100.7 pass as 100. The binary
// search relies on zeroCrossings being in ascending order.
bool isCrossing (const MaterialAsset& asset, double position)
{
    return position == std::floor (position)
           && std::binary_search (asset.zeroCrossings.begin(), asset.zeroCrossings.end(), (int) position);
}

// Launches one grain per table row and compares its fields with values worked out by hand.
// Settings a row leaves alone keep the driver's defaults, so the first row also records what those
// defaults give.
TEST (GrainLaunch, TheFirstGrainOfANoteTakesItsSettingsFromItsLayer)
{
    struct Case
    {
        const char* what;
        std::function<void (EngineDriver&)> setup;
        // Receives the grain after its first step, its launch telemetry, and the start position
        // rebuilt from before that step. Checks should use start, since g.position has already
        // moved.
        std::function<void (const Grain& g, const LayerLaunchTelemetry::Launch& t, double start)> check;
        // Rows that omit the last two members play the root note at full velocity.
        int note = 60;
        float velocity = 1.0f;
    };
    // Builds a marker map from fractions of the material, in the order given; count grows with
    // each position stored. The lock flag makes the fragment a share of the section instead of a
    // time in milliseconds.
    auto markersAt = [] (std::initializer_list<double> positions, bool lock) {
        zorel::domain::MaterialMarkerMap m;
        for (const double p : positions)
            m.positions[(size_t) m.count++] = p;
        m.fragmentLock = lock;
        return m;
    };

    // Pitch rows expect exact equality because their ratios are powers of two. A sum of semitones
    // is limited to 24 before it becomes a speed: 20 + 12 = 32 is held at 24, which gives 4.0 and
    // not 6.35.
    const Case cases[] = {
        { "the root note at the material's rate plays at speed 1", [] (EngineDriver&) {},
          [] (const Grain& g, auto& t, double start) {
              EXPECT_EQ (g.speed, 1.0);
              EXPECT_EQ (g.baseSpeed, 1.0);
              // baseRatio carries the note and the material's rate but not the tuning: tune +24
              // leaves it at 1, note 72 makes it 2, and a 22050 Hz material makes it 0.5.
              EXPECT_EQ (g.baseRatio, 1.0);
              EXPECT_EQ (g.direction, 1);
              EXPECT_EQ (g.playStyle, 1);
              EXPECT_EQ (g.layer, 0);
              EXPECT_EQ (start, 0.0) << "probe 0 reads from the section start";
              EXPECT_EQ (g.boundsStart, 0.0);
              EXPECT_EQ (g.boundsLength, frames - 1.0);
              EXPECT_FALSE (g.shortLoop);
              // The tolerance allows for the fragment length being held as a float, whereas the
              // expected value is computed in double.
              EXPECT_NEAR (g.length, grainOf158ms, 1e-3);
              EXPECT_EQ (g.plannedLength, g.length);
              EXPECT_EQ (g.lifetime, g.length);
              EXPECT_EQ (g.windowShape, 3);
              EXPECT_EQ (g.fadeIn, 0.0);
              EXPECT_EQ (g.sectionTime, 0.0);
              EXPECT_EQ (t.direction, 1);
              EXPECT_NEAR (t.lengthMs, 158.113876f, 1e-3f);
          } },
        { "tune +24 is two octaves up", [] (EngineDriver& d) { d.parameters.tune[0] = 24.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.speed, 4.0); EXPECT_EQ (g.baseRatio, 1.0); } },
        { "tune -24 is two octaves down", [] (EngineDriver& d) { d.parameters.tune[0] = -24.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.speed, 0.25); } },
        { "tune and Zoruvezi pitch stop together at +24", [] (EngineDriver& d) { d.parameters.tune[0] = 20.0f; d.parameters.zoruveziPitch = 12.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.speed, 4.0); } },
        { "Zoruvezi pitch +12 is an octave up", [] (EngineDriver& d) { d.parameters.zoruveziPitch = 12.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.speed, 2.0); } },
        { "note 72 over root 60 is an octave up", [] (EngineDriver&) {},
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.speed, 2.0); EXPECT_EQ (g.baseRatio, 2.0); }, 72 },
        { "a material at half the rate plays at half speed", [] (EngineDriver& d) { d.stage (0, sineAsset (440.0, frames, 22050.0)); },
          [] (const Grain& g, auto& t, double) { EXPECT_EQ (g.speed, 0.5); EXPECT_EQ (g.baseRatio, 0.5); EXPECT_EQ (t.speed, 0.5f); } },
        { "direction 0.5 rounds to even: forward", [] (EngineDriver& d) { d.parameters.layers[0].direction = 0.5f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.direction, 1); } },
        { "direction 0.51 plays backward", [] (EngineDriver& d) { d.parameters.layers[0].direction = 0.51f; },
          [] (const Grain& g, auto& t, double start) {
              EXPECT_EQ (g.direction, -1);
              EXPECT_EQ (t.direction, -1);
              // The bounds run from 0 for 88199 samples, so the last start inside them is 88198.
              // Starting at 0 would take a backward grain out of its bounds on its first step.
              EXPECT_EQ (start, frames - 2.0) << "a backward grain on the bounds start begins at their end";
          } },
        { "drift 1 reverses a forward grain", [] (EngineDriver& d) { d.parameters.zoruveziDrift = 1.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.direction, -1); } },
        { "drift 1 reverses a backward grain", [] (EngineDriver& d) { d.parameters.zoruveziDrift = 1.0f; d.parameters.layers[0].direction = 1.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.direction, 1); } },
        { "gain is the layer's gain times the velocity", [] (EngineDriver& d) { d.parameters.gain[0] = 0.5f; },
          [] (const Grain& g, auto& t, double) {
              // 0.5 layer gain times 0.8 velocity. The velocity is also kept by itself in the
              // grain, while the telemetry reports the product.
              EXPECT_NEAR (g.gain, 0.4f, 1e-5f);
              EXPECT_EQ (g.velocity, 0.8f);
              EXPECT_EQ (t.gain, g.gain);
              EXPECT_NEAR (g.evolutionBases[3], 0.6747425f, 1e-5f);
          }, 60, 0.8f },
        { "gain beyond +6 dB is +6 dB", [] (EngineDriver& d) { d.parameters.gain[0] = 5.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_NEAR (g.gain, 1.9952623f, 1e-6f); } },
        { "pan -1 is all left", [] (EngineDriver& d) { d.parameters.layers[0].pan = -1.0f; },
          [] (const Grain& g, auto& t, double) {
              EXPECT_FLOAT_EQ (g.leftAmplitude, 1.0f);
              EXPECT_NEAR (g.rightAmplitude, 0.0f, 1e-7f);
              EXPECT_EQ (t.pan, -1.0f);
              // The evolution base holds pan on a scale whose lower end is 0, so full left is 0
              // here and not -1.
              EXPECT_EQ (g.evolutionBases[1], 0.0f);
          } },
        { "pan 0.5 follows the sine law", [] (EngineDriver& d) { d.parameters.layers[0].pan = 0.5f; },
          [] (const Grain& g, auto&, double) {
              // The pan range -1..1 maps to an angle of 0..90 degrees: (0.5 + 1) * 45 = 67.5
              // degrees, giving about 0.383 left and 0.924 right. The squares sum to 1, so power
              // stays constant across the range.
              EXPECT_FLOAT_EQ (g.leftAmplitude, (float) std::cos (1.5 * M_PI / 4.0));
              EXPECT_FLOAT_EQ (g.rightAmplitude, (float) std::sin (1.5 * M_PI / 4.0));
          } },
        { "fades are fractions of 500 ms, the Zoruvezi fades minimums",
          [] (EngineDriver& d) {
              // The layer asks for 0.1 * 500 ms = 50 ms, or 2205 samples, at both ends. The larger
              // Zoruvezi value of 0.2 lifts only the fade-out, to 100 ms or 4410 samples.
              d.parameters.layers[0].fadeIn = 0.1f;
              d.parameters.layers[0].fadeOut = 0.1f;
              d.parameters.zoruveziFadeOut = 0.2f;
          },
          [] (const Grain& g, auto&, double) { EXPECT_NEAR (g.fadeIn, 2205.0, 1e-3); EXPECT_NEAR (g.fadeOut, 4410.0, 1e-3); } },
        { "a fade-in over 1 is 500 ms", [] (EngineDriver& d) { d.parameters.layers[0].fadeIn = 3.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.fadeIn, 22050.0); } },
        { "the layer's window shape", [] (EngineDriver& d) { d.parameters.layers[0].shape = 5; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.windowShape, 5); } },
        { "a Zoruvezi shape overrides the layer's", [] (EngineDriver& d) { d.parameters.layers[0].shape = 5; d.parameters.zoruveziShape = 2; },
          [] (const Grain& g, auto&, double) { EXPECT_EQ (g.windowShape, 2); } },
        { "the fragment sets the length in milliseconds", [] (EngineDriver& d) { d.parameters.layers[0].fragment = 1000.0f; },
          [] (const Grain& g, auto&, double) { EXPECT_NEAR (g.length, 44100.0, 1e-2); } },
        { "the Zoruvezi fragment moves towards 5 s", [] (EngineDriver& d) { d.parameters.zoruveziFragment = 0.5f; },
          [] (const Grain& g, auto&, double) { EXPECT_NEAR (g.length, 889.14 * 44.1, 20.0); } },
        { "a one-shot grain near the end stops there",
          [] (EngineDriver& d) {
              d.parameters.playStyle[0] = 0;
              d.parameters.probe[0] = 0.999f;
          },
          [] (const Grain& g, auto&, double start) {
              // The start is about 88110.8. At speed 1 the reads at offsets 0 to 88 stay below the
              // end at 88199, the last at 88198.8, so 89 samples fit and the planned length is cut
              // to that.
              EXPECT_NEAR (start, 0.999f * (frames - 1.0), 1e-3);
              EXPECT_EQ (g.length, 89.0);
              EXPECT_EQ (g.plannedLength, 89.0);
              EXPECT_EQ (g.lifetime, 89.0);
          } },
        { "a range given backwards is the same range", [] (EngineDriver& d) { d.parameters.rangeStart[0] = 0.75f; d.parameters.rangeEnd[0] = 0.25f; },
          [] (const Grain& g, auto&, double start) {
              EXPECT_EQ (g.boundsStart, 0.25 * (frames - 1.0));
              EXPECT_EQ (g.boundsLength, 0.5 * (frames - 1.0));
              EXPECT_EQ (start, g.boundsStart);
          } },
        { "a fade-in starts the grain on a zero crossing",
          [] (EngineDriver& d) {
              d.parameters.layers[0].fadeIn = 0.01f;
              d.parameters.probe[0] = 0.3f;
          },
          [] (const Grain& g, auto&, double start) {
              // The probe alone would give 26459.7, which is not a whole sample, so this passes
              // only if the start was moved to a crossing. The next check keeps that move local.
              EXPECT_TRUE (isCrossing (*g.asset, start)) << start;
              EXPECT_NEAR (start, 0.3 * (frames - 1.0), 60.0);
          } },
        { "magnify 1 loops the span between the crossings around the probe",
          [] (EngineDriver& d) {
              d.parameters.magnify[0] = 1.0f;
              // The probe lands near 44126. The loop found around it has to begin and end on
              // crossings, and its centre may be up to 60 samples from the middle of the material.
              d.parameters.probe[0] = 0.5003f; // half-way between two crossings
          },
          [] (const Grain& g, auto& t, double) {
              EXPECT_TRUE (g.shortLoop);
              EXPECT_TRUE (isCrossing (*g.asset, g.boundsStart)) << g.boundsStart;
              EXPECT_TRUE (isCrossing (*g.asset, g.boundsStart + g.boundsLength)) << g.boundsLength;
              EXPECT_GE (g.boundsLength, 32.0);
              EXPECT_LE (g.boundsLength, 1024.0);
              EXPECT_NEAR (g.boundsStart + g.boundsLength / 2.0, 0.5 * (frames - 1.0), 60.0);
              // With the probe half-way between its two crossings, the telemetry reports the grain
              // in the middle of the loop, not at the loop's start.
              EXPECT_FLOAT_EQ (t.positionInBounds, 0.5f);
          } },
        { "markers cut the range into sections; a locked fragment is a share of its playing time",
          [markersAt] (EngineDriver& d) {
              d.stage (0, sineAsset(), true, markersAt ({ 0.25, 0.75 }, true));
              d.parameters.tune[0] = 12.0f;
          },
          [] (const Grain& g, auto&, double start) {
              // Probe 0 lands at the first marker and not at sample 0. The markers at 22049.75 and
              // 66149.25 become whole samples, 22050 and 66149.
              EXPECT_EQ (g.boundsStart, 22050.0);
              EXPECT_EQ (g.boundsLength, 66149.0 - 22050.0);
              EXPECT_EQ (start, 22050.0);
              // The section's playing time is its length divided by the speed: 44099 samples at
              // speed 2, from tune +12, last 22049.5 output samples. The locked fragment then
              // takes half of that, about 11024.75.
              EXPECT_EQ (g.sectionTime, (66149.0 - 22050.0) / 2.0);
              EXPECT_NEAR (g.length, 0.5 * g.sectionTime, 1e-2) << "158 ms is the middle of the fragment scale";
          } },
        { "a marker section shorter than 32 samples still launches with its own length",
          [markersAt] (EngineDriver& d) { d.stage (0, sineAsset(), true, markersAt ({ 0.5, 0.5 + 20.0 / (frames - 1.0) }, false)); },
          [] (const Grain& g, auto&, double start) {
              // The markers fall at 44099.5 and 44119.5, and the whole-sample bounds come out as
              // 44100 and 44119. That leaves 19 samples although the markers are 20 apart.
              EXPECT_EQ (g.boundsStart, 44100.0);
              EXPECT_EQ (g.boundsLength, 19.0);
              EXPECT_EQ (start, 44100.0);
              EXPECT_TRUE (g.shortLoop);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineDriver d;
        // Staged before the row's setup, so a row that needs another material or markers replaces
        // this one by staging layer 0 again.
        d.stage (0, sineAsset());
        c.setup (d);
        // One sample is enough to launch the grain and keeps it close to its start, so a single
        // step can be undone below.
        d.playAfter ({ { 0, MidiEvent::on, 1, c.note, c.velocity } }, 1);
        const auto& g = d.engine->grains[0];
        ASSERT_TRUE (g.active);
        // Ids count from 1 and the first launch takes pool slot 0. Asserted first because the
        // remaining checks would mean nothing on a slot that was not launched.
        ASSERT_EQ (g.id, 1u);
        // The grain has made its first step already.
        const double start = g.position - g.direction * g.speed;
        c.check (g, d.engine->getLaunchTelemetry().read (0), start);
    }
}

TEST (GrainLaunch, TheLayerFollowsTheSelectorOverThePlayableLayers)
{
    struct Case
    {
        float selector;
        float macroOnSelector; // a macro X routed to "material_selector" with range 0..1
        int layer;
    };
    // Playable: layers 0, 2 and 4; layer 1 is not playable, layer 3 holds nothing.
    const Case cases[] = { { 0.0f, 0.0f, 0 }, { 0.33f, 0.0f, 0 }, { 0.34f, 0.0f, 2 }, { 0.5f, 0.0f, 2 },
                           { 0.67f, 0.0f, 4 }, { 1.0f, 0.0f, 4 },  { 0.0f, 0.5f, 2 },  { 0.2f, 1.0f, 4 } };
    for (const auto& c : cases)
    {
        EngineDriver d;
        for (const int layer : { 0, 2, 4 })
            d.stage (layer, sineAsset (220.0 * (layer + 1)));
        // Layer 1 has material but is flagged unplayable, so it must take no share of the
        // selector, just like the empty layer 3.
        d.stage (1, sineAsset(), false);
        d.parameters.materialSelector = c.selector;
        d.parameters.grainCloudX = c.macroOnSelector;
        d.parameters.density = 1.0f;
        // Routed in every row, so a macro value of 0 also shows that an idle route leaves the
        // selector alone. In the last row 0.2 plus a full macro still ends on layer 4, the top of
        // the range.
        EngineDriver::route (d.slot (0, ModulatorType::macroX), 67, 0.0f, 1.0f);
        // At density 1 a launch comes every 882 samples, at 0, 882 and so on up to 7938, so 8820
        // samples hold exactly ten.
        d.playAfter ({ { 0, MidiEvent::on, 1, 60 } }, 10 * 882);

        const auto& telemetry = d.engine->getLaunchTelemetry();
        for (int layer = 0; layer < 6; ++layer)
            EXPECT_EQ (telemetry.launchCount[(size_t) layer].load(), layer == c.layer ? 10u : 0u)
                << "selector " << c.selector << " + " << c.macroOnSelector << ", layer " << layer;
    }
}

// The expected shares fit a simple rule: a grain leaves the selected layer with probability
// min(randomness, (n - 1) / n) and goes to the others equally. For 0.5 over three layers that is
// 0.5, 0.25, 0.25; at 1.0 the limit of 2/3 gives equal thirds.
TEST (GrainLaunch, RandomnessMovesGrainsToOtherLayers)
{
    struct Case
    {
        float randomness;
        int layers;
        std::array<double, 3> shares;
    };
    const Case cases[] = {
        { 0.0f, 2, { 1.0, 0.0, 0.0 } },    { 0.0001f, 2, { 1.0, 0.0, 0.0 } }, { 0.25f, 2, { 0.75, 0.25, 0.0 } },
        { 0.5f, 2, { 0.5, 0.5, 0.0 } },    { 1.0f, 2, { 0.5, 0.5, 0.0 } },    { 0.5f, 3, { 0.5, 0.25, 0.25 } },
        { 1.0f, 3, { 1 / 3.0, 1 / 3.0, 1 / 3.0 } },
    };
    // With 300 grains a share of 0.5 has a standard deviation of about 0.029, so the tolerance of
    // 0.08 below is a little under three deviations. Fewer grains would need a wider one.
    constexpr int grains = 300;
    for (const auto& c : cases)
    {
        EngineDriver d (44100.0, 99);
        for (int layer = 0; layer < c.layers; ++layer)
            d.stage (layer, sineAsset());
        d.parameters.materialRandomness = c.randomness;
        d.parameters.density = 1.0f;
        // 5 ms is about 220 samples, well under the 882 between launches, so grains end before the
        // next one starts and the pool cannot fill and distort the counts. All three layers need
        // it, since a grain takes its length from the layer it lands on.
        d.parameters.layers[0].fragment = d.parameters.layers[1].fragment = d.parameters.layers[2].fragment = 5.0f;
        // Stopping half an interval after the 300th launch keeps the count away from a launch
        // boundary.
        d.playAfter ({ { 0, MidiEvent::on, 1, 60 } }, grains * 882 - 441);

        const auto& telemetry = d.engine->getLaunchTelemetry();
        for (int layer = 0; layer < 3; ++layer)
            EXPECT_NEAR (telemetry.launchCount[(size_t) layer].load() / (double) grains, c.shares[(size_t) layer], 0.08)
                << "randomness " << c.randomness << " over " << c.layers << " layers, layer " << layer;
    }
}

// Fills the pool with long grains and follows what voices do when no slot is free, first in Clock
// mode, then in Chain mode, and finally once slots come back.
TEST (GrainLaunch, AFullPoolSkipsTheLaunch)
{
    EngineDriver d;
    d.stage (0, sineAsset());
    d.parameters.density = 1.0f; // Clock: every 882 samples
    // 1000 ms is 44100 samples, so no grain ends during the first 22000 samples played here and
    // the pool stays full throughout both modes.
    d.parameters.layers[0].fragment = 1000.0f;
    std::vector<MidiEvent> notes;
    // 32 voices launch together every 882 samples, so the fourth round, at sample 2646, takes the
    // last of the 128 slots. The rounds at 3528 and 4410 find none.
    for (int n = 0; n < 32; ++n)
        notes.push_back ({ 0, MidiEvent::on, 1, 40 + n });
    d.playAfter (notes, 5000);
    auto& e = *d.engine;
    ASSERT_EQ (e.scheduler.getFreeCount(), 0);
    ASSERT_EQ (e.scheduler.getLiveCount(), 128);

    // The highest id in the pool serves as a count of successful launches, since ids rise by one
    // from 1. It also shows that a skipped launch uses up no id.
    const auto newestId = [&e] {
        std::uint64_t newest = 0;
        for (const auto& g : e.grains)
            newest = std::max (newest, g.id);
        return newest;
    };
    EXPECT_EQ (newestId(), 128u);
    d.play (5000);
    EXPECT_EQ (newestId(), 128u) << "the Clock voices launch nothing";
    EXPECT_EQ (e.scheduler.getLiveCount(), 128);

    // As Chain voices they give up their turn and rest a grain length.
    d.parameters.schedulerMode = 2;
    d.play (12000);
    EXPECT_EQ (newestId(), 128u);
    // After a failed launch a Chain voice must not point at a grain it did not start, so the link
    // is cleared to -1 and 0. Its next launch still has to be a finite time ahead, or the voice
    // would retry at once or stay silent for good.
    for (const auto& v : e.scheduler.getVoices())
    {
        EXPECT_EQ (v.lastGrainIndex, -1);
        EXPECT_EQ (v.lastGrainId, 0u);
        EXPECT_GT (v.nextLaunch, (double) d.clock);
        EXPECT_TRUE (std::isfinite (v.nextLaunch));
    }

    // When the grains have ended the voices launch again.
    d.play (60000);
    EXPECT_GT (newestId(), 128u);
}

// Two notes on different channels share two random slots, one drawing for each grain and one for
// each note. Pan shows the first and speed the second.
TEST (GrainLaunch, GrainAndNoteTriggeredSourcesGiveEachGrainOrVoiceItsOwnValue)
{
    EngineDriver d;
    d.stage (0, sineAsset());
    d.parameters.density = 1.0f;
    d.parameters.layers[0].fragment = 1000.0f; // all 40 grains still sound at the end
    constexpr int layerPan = 17, layerTune = 16;
    auto& perGrain = d.slot (6, ModulatorType::random);
    EngineDriver::route (perGrain, layerPan, -0.5f, 0.5f); // the pan position is the draw
    // The 0..0 range adds nothing to the density, so launches stay 882 samples apart and the count
    // of 40 below holds.
    EngineDriver::route (perGrain, 68, 0.0f, 0.0f); // "zoruvezi_density", so the voice keeps a clock of it
    auto& perNote = d.slot (7, ModulatorType::random);
    // Trigger 1 makes the slot draw at note-on, where slot 6 keeps the default and draws at each
    // launch.
    perNote.config.random.trigger = 1;
    perNote.config.random.linked = true;
    EngineDriver::route (perNote, layerTune, 0.0f, 12.0f);
    // Each voice launches 20 times, and the run stops half an interval after the last launch, so
    // both voices have made equally many.
    d.playAfter ({ { 0, MidiEvent::on, 1, 60 }, { 0, MidiEvent::on, 2, 60 } }, 20 * 882 - 441);

    auto& e = *d.engine;
    std::set<float> pans;
    std::array<std::set<double>, 2> speeds;
    const auto& telemetry = e.getLaunchTelemetry();
    ASSERT_EQ (telemetry.launchCount[0].load(), 40u);
    for (const auto& g : e.grains)
    {
        // Id 0 marks a pool slot that has not held a grain.
        if (g.id == 0)
            continue;
        pans.insert (g.pan);
        // Channels count from 1, the array from 0. A set keeps distinct values only, so its size
        // is the number of different draws the voice's grains received.
        speeds[(size_t) g.channel - 1].insert (g.speed);
        EXPECT_GE (g.pan, -1.0f);
        EXPECT_LE (g.pan, 1.0f);
    }
    EXPECT_EQ (pans.size(), 40u) << "every grain draws its own pan";
    EXPECT_EQ (speeds[0].size(), 1u) << "one draw per note";
    EXPECT_EQ (speeds[1].size(), 1u);
    // Both notes are 60, so only the per-note draw on tune can make their speeds differ.
    EXPECT_NE (*speeds[0].begin(), *speeds[1].begin());

    // The last grain's draw is the slot's latest frame and the voice's trigger clock.
    const auto& frame = e.getGlobalSourceFrames()[6];
    EXPECT_TRUE (frame.isCurrentFor (1));
    EXPECT_FALSE (frame.uniform);
    const auto& panMapping = zorel::domain::targetDescriptors[layerPan].mapping;
    // Recomputes the pan from the slot's published frame, starting from the centre, to show that
    // the latest launch used this same draw and not a second one.
    EXPECT_FLOAT_EQ (telemetry.read (0).pan, panMapping.evaluateModulation (0.0f, perGrain.contribution (layerPan, frame.values[layerPan])));
    int lastToLaunch = 0;
    for (const auto& voice : e.voices)
    {
        const auto& clock = voice.triggerClocks[6];
        EXPECT_TRUE (clock.valid);
        EXPECT_EQ (clock.generation, 1u);
        // The voice's clock value has to come from the voice's own frame. The shared frame holds
        // only the latest draw and would be wrong for the voice that launched before it.
        EXPECT_EQ (clock.value, voice.modulationState[6].frame.values[68]);
        // Both voices launch on the same sample but one after the other, so the shared frame
        // matches just the later one. A total of 2 would mean that the voices shared a draw.
        lastToLaunch += voice.modulationState[6].frame.values == frame.values ? 1 : 0;
    }
    EXPECT_EQ (lastToLaunch, 1) << "each voice keeps its own last draw";
}

// Each row removes one thing a launch needs. The note still sounds for 10000 samples, so a launch
// that wrongly succeeded would show in the pool, the telemetry count or the search for a sounding
// grain.
TEST (GrainLaunch, ALaunchWithNothingToPlayStartsNoGrain)
{
    struct Case
    {
        const char* what;
        std::function<void (EngineDriver&)> setup;
    };
    const Case cases[] = {
        { "no material", [] (EngineDriver&) {} },
        { "a layer that is not playable", [] (EngineDriver& d) { d.stage (0, sineAsset(), false); } },
        { "a material of 3 samples", [] (EngineDriver& d) { d.stage (0, sineAsset (440.0, 3)); } },
        { "a marker section without length", [] (EngineDriver& d) {
              zorel::domain::MaterialMarkerMap markers;
              markers.positions[0] = 0.5;
              // The markers are one sample apart, at 44099.5 and 44100.5. As a 20-sample gap
              // leaves 19 samples in the launch table above, this one leaves 0, and there is
              // nothing to read.
              markers.positions[1] = 0.5 + 1.0 / (frames - 1.0);
              markers.count = 2;
              d.stage (0, sineAsset(), true, markers);
          } },
    };
    for (const auto& c : cases)
    {
        EngineDriver d;
        c.setup (d);
        d.playAfter ({ { 0, MidiEvent::on, 1, 60 } }, 10000);
        EXPECT_EQ (d.engine->scheduler.getLiveCount(), 0) << c.what;
        EXPECT_EQ (d.engine->getLaunchTelemetry().launchCount[0].load(), 0u) << c.what;
        EXPECT_EQ (d.firstSoundingGrain(), nullptr) << c.what;
    }
}
} // namespace
