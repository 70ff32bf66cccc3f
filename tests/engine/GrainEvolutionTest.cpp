/*
 * Checks how modulators with evolution enabled move a single grain's tune or pan during its life.
 * OneGrain prepares a driver in single mode, evolving turns a slot into an evolution source, and
 * EngineDriver::route ties it to a target. A test then either plays the note and measures the
 * output, or calls follow to record the grain's state sample by sample. Sources are configured
 * before the note, so that the grain launches with them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineDriver.h"

// Evolution sources played along each grain's life: one long grain of a real
// launch, followed sample by sample or heard in the output.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorSnapshot;
using zorel::domain::ModulatorType;

constexpr int tuneTarget = 16;  // layer 0's tune
constexpr int panTarget = 17;   // layer 0's pan
constexpr int oneSecond = 44100;

// One sample in a followed grain's life. The id shows when another grain has taken over, so
// comparisons can stop there.
struct Step
{
    std::uint64_t id;
    double speed;
    float pan;
    std::int64_t wraps;
};

// One note in single mode: exactly one grain of `ms` milliseconds on a 440 Hz sine.
struct OneGrain
{
    explicit OneGrain (float ms = 1000.0f)
    {
        // Four seconds leave room for grains that read faster than they play: one second at four
        // times the speed uses exactly that much.
        d.stage (0, sineAsset (440.0, 4 * oneSecond));
        d.parameters.schedulerSingle = true;
        d.parameters.layers[0].fragment = ms;
        d.parameters.layers[0].shape = 0; // a flat window keeps the level steady
    }

    // The reference points into the driver's snapshot, so callers can go on editing the source
    // until the next beginBlock. The revision is raised here already; edits made after a block has
    // run are followed by another raise.
    ModulatorSnapshot& evolving (int slot, ModulatorType type)
    {
        auto& m = d.slot (slot, type);
        m.config.evolution.enabled = true;
        return m;
    }

    // The grain's speed, pan and wrap count after every sample, one span per sample.
    std::vector<Step> follow (int samples)
    {
        // Playing one sample applies the note. The loop below then drives the engine directly and
        // d.clock does not advance with it, which a later playAfter tolerates because it stamps
        // its events with that same clock.
        d.playAfter ({ { 0, MidiEvent::on, 1, 60, 1.0f } }, 1);
        std::vector<Step> steps;
        juce::AudioBuffer<float> block (2, 64);
        // Whole blocks are rendered, so the count is rounded up: 22050 samples become 345 blocks,
        // or 22080 samples.
        for (int done = 0; done < samples; done += 64)
        {
            d.engine->beginBlock (d.snapshot, d.parameters);
            for (int n = 0; n < 64; ++n)
            {
                // Spans of one sample let the grain be read between samples; the audio itself is
                // ignored.
                d.engine->renderBlock (block, n, 1, nullptr, nullptr);
                if (const auto* g = d.firstSoundingGrain())
                    steps.push_back ({ g->id, g->speed, g->pan, g->wraps });
            }
        }
        return steps;
    }

    // Lengths of the runs of consecutive samples over which `value` kept changing.
    template <typename Value>
    static std::vector<int> transitions (const std::vector<Step>& steps, Value value)
    {
        // The values 1, 1, 2, 3, 3 change at two samples in a row and give one run of 2. A run is
        // recorded once the value has held still again, so a ramp cut off by the end of the steps
        // or by another grain is left out.
        std::vector<int> runs;
        int run = 0;
        for (size_t k = 1; k < steps.size() && steps[k].id == steps[0].id; ++k)
        {
            if (value (steps[k]) != value (steps[k - 1]))
            {
                ++run;
            }
            else if (run > 0)
            {
                runs.push_back (run);
                run = 0;
            }
        }
        return runs;
    }

    EngineDriver d;
};

TEST (GrainEvolution, ARisingShapeOnTuneBendsALongGrainUpAnOctaveOverItsLife)
{
    OneGrain one;
    auto& shape = one.evolving (0, ModulatorType::shape);
    shape.config.shape.loop = 1;
    EngineDriver::route (shape, tuneTarget, 0.0f, 12.0f);

    const auto out = one.d.playAfter ({ { 0, MidiEvent::on, 1, 60, 1.0f } }, oneSecond);
    // The shape runs once over the grain: it has not wrapped back down near the end.
    for (const double at : { 0.15, 0.35, 0.55, 0.75, 0.92 })
    {
        // Twelve semitones spread over the second put the pitch at 440 * 2^at, about 644 Hz at
        // 0.55. The pitch keeps moving within the 2048 samples measured around that point, so the
        // check allows 2 percent.
        const int centre = (int) (at * oneSecond);
        const double expected = 440.0 * std::exp2 (at);
        EXPECT_NEAR (dominantFrequency (out, centre - 1024, 2048), expected, expected * 0.02) << "at " << at;
    }
}

TEST (GrainEvolution, SteppedSourcesJumpAndGlidingOnesRampOverSixteenSamples)
{
    struct Case
    {
        const char* what;
        int target;
        float smooth;
        bool pan;
        int expectedRun;
    };
    // Five milliseconds are 220.5 samples, hence 221. A smooth of 1e-6 is tiny but not zero, which
    // is enough to select the sixteen-sample ramp instead of a jump.
    const Case cases[] = {
        { "a random without smoothing moves the pitch at once", tuneTarget, 0.0f, false, 1 },
        { "a random that glides moves the pitch in sixteen steps", tuneTarget, 1.0e-6f, false, 16 },
        { "a pan jump glides over five milliseconds", panTarget, 0.0f, true, 221 },
        { "any other pan change glides over sixteen samples", panTarget, 1.0e-6f, true, 16 },
    };

    for (const auto& c : cases)
    {
        OneGrain one;
        auto& random = one.evolving (0, ModulatorType::random);
        random.config.evolution.grainLength = false;
        random.config.random.hz = 20.0f; // a new draw every 2205 samples
        random.config.random.smooth = c.smooth;
        EngineDriver::route (random, c.target, c.pan ? 0.0f : -12.0f, c.pan ? 1.0f : 12.0f);

        const auto steps = one.follow (oneSecond / 2);
        const auto runs = c.pan ? OneGrain::transitions (steps, [] (const Step& s) { return s.pan; })
                                : OneGrain::transitions (steps, [] (const Step& s) { return s.speed; });
        // Half a second holds about ten draws, so five runs are a low bar; it also keeps the loop
        // below from passing on an empty list.
        ASSERT_GE (runs.size(), 5u) << c.what;
        for (const int run : runs)
            EXPECT_EQ (run, c.expectedRun) << c.what;
    }
}

TEST (GrainEvolution, AWrapDrivenRandomDrawsEveryFourthLoop)
{
    OneGrain one (2000.0f);
    one.d.parameters.magnify[0] = 1.0f; // a short window, so the grain loops often
    auto& random = one.evolving (0, ModulatorType::random);
    random.config.evolution.advance = 1;
    random.config.evolution.wraps = 4;
    EngineDriver::route (random, tuneTarget, -12.0f, 12.0f);

    const auto steps = one.follow (oneSecond);
    int changes = 0;
    // A sample's step reads the wrap count the previous step left.
    for (size_t k = 2; k < steps.size() && steps[k].id == steps[0].id; ++k)
    {
        if (steps[k].speed == steps[k - 1].speed)
            continue;
        ++changes;
        // If the wrap count goes from 3 to 4 at sample k - 1, the speed changes at sample k. The
        // check therefore looks back two samples, which is why k starts at 2.
        EXPECT_NE (steps[k - 1].wraps, steps[k - 2].wraps) << "only a loop moves it, sample " << k;
        EXPECT_EQ (steps[k - 1].wraps % 4, 0) << "sample " << k;
    }
    // Sixteen loops, checked below, contain four multiples of 4, so at least three changes can be
    // expected. Without this floor a speed that never moved would pass.
    EXPECT_GE (changes, 3);
    EXPECT_GE (steps.back().wraps - steps[0].wraps, 16);
}

// A base tune of 12 with a sweep of 48 either way asks for -36 to 60 semitones, or speeds from 1/8
// to 32. The limit of 24 semitones holds them between 0.25 and 4.
TEST (GrainEvolution, TuneNeverTakesAGrainBeyondTwoOctaves)
{
    OneGrain one (300.0f);
    one.d.parameters.tune[0] = 12.0f;
    auto& shape = one.evolving (0, ModulatorType::shape);
    EngineDriver::route (shape, tuneTarget, -48.0f, 48.0f);

    // 11025 samples stay inside the 300 ms grain, which lasts 13230.
    const auto steps = one.follow (oneSecond / 4);
    double lowest = 1e9, highest = 0.0;
    for (const auto& s : steps)
        if (s.id == steps[0].id)
        {
            lowest = std::min (lowest, s.speed);
            highest = std::max (highest, s.speed);
        }
    EXPECT_NEAR (highest, 4.0, 1e-6);
    EXPECT_NEAR (lowest, 0.25, 1e-6);
}

// Both changes have to return the sounding grain to its plain speed of 1 without a new launch.
// Raising the generation marks the slot as holding another configuration than the one the grain
// was launched with.
TEST (GrainEvolution, ABypassedSourceStopsActingAndANewConfigurationLeavesOldGrainsAlone)
{
    for (const bool bypass : { true, false })
    {
        OneGrain one;
        auto& shape = one.evolving (0, ModulatorType::shape);
        shape.config.shape.curve.points[0].y = 1.0f; // flat at the top
        EngineDriver::route (shape, tuneTarget, 0.0f, 12.0f);
        auto before = one.follow (1024);
        // Twelve semitones up double the speed. This shows the source was acting before it is
        // taken away.
        ASSERT_NEAR (before.back().speed, 2.0, 1e-9);

        if (bypass)
            one.d.snapshot.modulators[0].config.bypassed = true;
        else
            ++one.d.snapshot.modulators[0].config.generation;
        // The edit above did not go through slot, which raises the revision itself, so it is
        // raised by hand before beginBlock gets the snapshot.
        ++one.d.snapshot.revision;
        juce::AudioBuffer<float> block (2, 64);
        // A single block of 64 samples has to be enough for the speed to come back.
        one.d.engine->beginBlock (one.d.snapshot, one.d.parameters);
        one.d.engine->renderBlock (block, 0, 64, nullptr, nullptr);
        EXPECT_NEAR (one.d.firstSoundingGrain()->speed, 1.0, 1e-9) << (bypass ? "bypassed" : "new generation");
    }
}

// A one-shot grain launched 0.4 s before the end of its material, asking for a whole second.
struct GrainAtTheEdge : OneGrain
{
    GrainAtTheEdge()
    {
        // Staging again replaces the base constructor's four-second sine with 44100 samples. A
        // probe of 0.6 then starts the grain at sample 26460 and leaves 17640, which are 0.4 s.
        d.stage (0, sineAsset (440.0, oneSecond));
        d.parameters.probe[0] = 0.6f;
        d.parameters.playStyle[0] = 0;
    }

    // Picks the highest id, because a grain of an earlier note may still be sounding. The
    // reference points into the engine's pool, so read it before rendering more.
    const zorel::domain::Grain& launch()
    {
        d.playAfter ({ { 0, MidiEvent::on, 1, 60, 1.0f } }, 1);
        const zorel::domain::Grain* newest = nullptr;
        for (const auto& g : d.engine->grains)
            if (g.active && (newest == nullptr || g.id > newest->id))
                newest = &g;
        return *newest;
    }
};

// The first launch proves that the source does evolve a grain, so the result of the second can be
// put down to the changed route.
TEST (GrainEvolution, ASourceWhoseRoutesAreGoneOrMovedNoLongerEvolvesNewGrains)
{
    constexpr int densityTarget = 68;
    const struct
    {
        const char* what;
        int movedTo; // -1: removed
    } cases[] = { { "routes removed", -1 }, { "route moved to a target evolution cannot drive", densityTarget } };

    for (const auto& c : cases)
    {
        GrainAtTheEdge edge;
        auto& shape = edge.evolving (0, ModulatorType::shape);
        EngineDriver::route (shape, tuneTarget, 0.0f, 12.0f);
        ASSERT_TRUE (edge.launch().pitchEvolves) << c.what;
        // The note-off ends the voice, though its grain may play on beside the one launched next.
        edge.d.playAfter ({ { 0, MidiEvent::off, 1, 60, 0.0f } }, 1);

        shape.setRouted (tuneTarget, false);
        shape.ranges[(size_t) tuneTarget] = {};
        if (c.movedTo >= 0)
            EngineDriver::route (shape, c.movedTo, 0.0f, 1.0f);
        ++edge.d.snapshot.revision;
        const auto& g = edge.launch();
        EXPECT_FALSE (g.pitchEvolves) << c.what;
        EXPECT_EQ (g.evolutionSlots, 0) << c.what;
        // A grain with a fixed pitch can be fitted at launch: at speed 1 about 17640 samples of
        // material are left, not the 44100 asked for. The extra 1 allows for rounding.
        EXPECT_LE (g.length - g.age, std::ceil (g.boundsStart + g.boundsLength - g.position) + 1.0) << c.what << ": fitted to its bounds";
    }
}

// While the pitch moves, the starting speed does not tell when the material runs out, so the grain
// has to end where it meets the edge. It has to fade there even when no fade-out is set, or the
// sine would break off with a click.
TEST (GrainEvolution, AOneShotGrainWhosePitchEvolvesFadesOutAtTheMaterialsEdge)
{
    for (const double fadeOutMs : { 0.0, 20.0 })
    {
        GrainAtTheEdge edge;
        // The parameter is a fraction of 500 ms, so 20 ms become 0.04.
        edge.d.parameters.layers[0].fadeOut = (float) (fadeOutMs / 500.0); // of the 500 ms a fade can last
        auto& shape = edge.evolving (0, ModulatorType::shape);
        // A range from 0 upwards keeps the speed at 1 or more, so the remaining 17640 samples last
        // at most 0.4 s, short of the half second allowed below.
        EngineDriver::route (shape, tuneTarget, 0.0f, 12.0f);
        const auto out = edge.d.playAfter ({ { 0, MidiEvent::on, 1, 60, 1.0f } }, oneSecond);

        int last = out.getNumSamples() - 1;
        // Walks back to the last sample that is not exactly zero in both channels. In a silent
        // output it stops at 0, and the lower bound that follows fails.
        while (last > 0 && out.getSample (0, last) == 0.0f && out.getSample (1, last) == 0.0f)
            --last;
        ASSERT_GT (last, 4410) << fadeOutMs;
        ASSERT_LT (last, oneSecond / 2) << fadeOutMs << ": ended at the edge, before its planned end";
        // Loud shortly before the end and almost zero in the last two samples: together these tell
        // a short fade from both an early silence and an abrupt cut.
        EXPECT_GT (peak (out, last - 2000, 1000), 0.2f) << fadeOutMs;
        EXPECT_LT (peak (out, last - 1, 2), 0.002f) << fadeOutMs << ": no step at the edge";
    }
}
} // namespace
