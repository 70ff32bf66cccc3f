/*
 * Each case sets up a session, a prepared processor with a sine on layer 0 and noise on layer 1,
 * and renders it down to window figures. The main test does this on each available grain path and
 * compares the figures with those in the fixture file, or stores the baseline's figures there when
 * the environment asks for it. The case name is the key that joins the two. Switches, modules and
 * events must be in place before the render. A second test compares fresh renders with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/GrainLanes.h"
#include "params/ParameterIds.h"
#include "processor/ProcessorRig.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"

// Renders a set of sessions through the real processor and compares them with
// renders kept from an earlier build: a change to the engine's inner loops must
// leave the sound alone beyond floating-point rounding, on every vector path the
// grains can take.
//
// The kept renders are the baseline path's, whose arithmetic is the scalar
// one's operation for operation, so a session the engine sounds alone (no
// effect on) must come out of it bit for bit: grains summed in another order
// move it by a rounding. The AVX2 path rounds its fused multiply-adds its own
// way, and the effects call the C library's transcendental functions at every
// sample, whose last bit may differ between library builds; those are held to
// the tolerance.
//
// Each render is kept as two figures per channel for every 16-sample window:
// the mean of the samples and the mean of their magnitudes.
//
// To write the kept renders again (all, or the named cases, comma-separated):
//   ZOREL_WRITE_RENDER_FIXTURE=all processor_tests --gtest_filter='RenderFixture.*'
namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulatorId;
using juce::MidiMessage;

constexpr double rate = 48000.0;
constexpr int window = 16;
constexpr float tolerance = 1.0e-5f;
// Half a second, and a whole number of windows: 24000 / 16 = 1500. With two figures per window and
// two channels a render keeps 6000 values. Changing the rate, the window or the length makes the
// kept file unusable until it is written again.
constexpr int length = 24000;

MidiMessage on (int channel, int note) { return MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
MidiMessage off (int channel, int note) { return MidiMessage::noteOff (channel, note); }

struct Session
{
    ProcessorRig rig { rate, 512 };
    std::vector<TimedMessage> events;
    std::function<int (int)> blockSize;

    Session()
    {
        rig.loadSine (0, 220.0);
        loadNoise (1);
        // With either limiter on, soundsTheEngineAlone would answer false and the session would be
        // held to the tolerance only, not to exact equality. A case that wants the first one turns
        // it on again in its own set-up.
        rig.set ("fx_limiter_enabled", 0.0f);
        rig.set ("output_limiter_enabled", 0.0f);
    }

    void loadNoise (int layer)
    {
        auto asset = domain::MaterialAsset::Ptr (new domain::MaterialAsset());
        const int samples = (int) rate;
        asset->buffer.setSize (2, samples);
        // The fixed seed makes the noise the same in each run. One generator fills channel 0
        // completely and then channel 1, so the channels differ, and swapping the two loops would
        // change the material and with it the renders. Values lie between -0.5 and 0.5.
        juce::Random random (99);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < samples; ++k)
                asset->buffer.setSample (ch, k, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        asset->sampleRate = rate;
        auto& engine = rig->getEngine();
        const juce::ScopedLock lock (engine.getBankLock());
        engine.stageMaterial (layer, asset, true, domain::MaterialMarkerMap {});
        engine.publishMaterialBank();
    }

    // Must be asked after the case's set-up, because that is where effects are switched on. A
    // switch counts as on from a normalised value of 0.5.
    bool soundsTheEngineAlone()
    {
        for (const char* id : { "fx_ladder_enabled", "fx_eq_enabled", "fx_delay_enabled", "fx_space_enabled",
                                "fx_limiter_enabled", "output_limiter_enabled" })
            if (rig->getParameterTree().getParameter (id)->getValue() >= 0.5f)
                return false;
        return true;
    }

    void layers (const char* suffix, float value)
    {
        // The identifiers count layers from 1 while the engine's layer index counts from 0: the
        // suffix "start" sets material_1_start and material_2_start.
        for (int i = 0; i < 2; ++i)
            rig.set (("material_" + std::to_string (i + 1) + "_" + suffix).c_str(), value);
    }

    void chord (int at = 0)
    {
        // Gives notes 48, 53, 58 and 63 on channels 1 to 4, each 97 samples after the one before.
        // Having a channel per note lets a case end one note with a channel-wide message and leave
        // the others sounding.
        for (int k = 0; k < 4; ++k)
            events.push_back ({ at + 97 * k, on (1 + k, 48 + 5 * k) });
    }

    // A module added the way the Mod Engine panel adds one.
    void addModule (ModulatorId slot, domain::ModulatorType type)
    {
        auto& model = rig->getModulationModel();
        auto& undo = rig->getUndoManager();
        // The lock is taken before the mutation object and so released after it, which keeps the
        // whole change, undo entry included, under the model's mutex.
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        undo.beginNewTransaction ("Add Module");
        model.getState().appendChild (ModulationDocument::makeSource (slot, type), &undo);
    }

    // Routes a module to one target, with the module played along each grain's life when asked.
    void route (ModulatorId slot, const char* target, float amount, bool evolving)
    {
        auto& model = rig->getModulationModel();
        // The target must be one the target list knows, as the lookup result is dereferenced at
        // once. The cases add the module first and then route it.
        const ModulationAssignment a { slot, *findModulationTarget (target) };
        model.add (a);
        model.beginEdit (a, "Edit Modulation");
        model.setAmount (a, amount);
        model.endEdit (a);
        if (evolving)
        {
            domain::EvolutionConfig evolution;
            evolution.enabled = true;
            // Evolution belongs to the module, not to the single route: routing one slot to
            // several targets sets the same configuration again.
            model.setEvolutionSettings (slot, evolution);
        }
    }

    std::vector<float> render()
    {
        const auto out = rig.render (length, events, blockSize);
        std::vector<float> kept;
        for (int ch = 0; ch < 2; ++ch)
            for (int w = 0; w + window <= length; w += window)
            {
                // Sums are kept in double so that adding up a window loses less than the float
                // result can show. Both figures are needed: samples alternating between 0.5 and
                // -0.5 have a mean of 0 but a mean magnitude of 0.5. The result holds all of
                // channel 0 first, mean before magnitude for each window, then channel 1; the
                // failure message in the main test relies on this order.
                double sum = 0.0, magnitude = 0.0;
                for (int k = w; k < w + window; ++k)
                {
                    sum += out.getSample (ch, k);
                    magnitude += std::abs (out.getSample (ch, k));
                }
                kept.push_back ((float) (sum / window));
                kept.push_back ((float) (magnitude / window));
            }
        return kept;
    }
};

// The name is more than a label: it is the key in the fixture file and the word matched against
// the environment variable. It must be unique and contain no comma, and renaming a case cuts it
// off from its kept render.
struct Case
{
    const char* name;
    std::function<void (Session&)> setUp;
};

// A case added here fails with "no kept render" until its figures have been written. Changing a
// set-up likewise calls for writing that case again.
const Case cases[] = {
    { "clock", [] (Session& s) { s.chord(); } },
    { "cloud-dense", [] (Session& s) { s.rig.set ("scheduler_mode", 1.0f); s.rig.set ("zoruvezi_density", 1.0f); s.chord(); } },
    { "chain", [] (Session& s) { s.rig.set ("scheduler_mode", 2.0f); s.chord(); } },
    { "weave", [] (Session& s) { s.rig.set ("scheduler_mode", 3.0f); s.rig.set ("scheduler_character", 0.8f); s.chord(); } },
    { "single", [] (Session& s) { s.rig.set ("scheduler_single", 1.0f); s.chord(); } },
    { "clock-sync-quantised",
      [] (Session& s)
      {
          s.rig.playHead.bpm = 137.0;
          // The processor keeps only a pointer to the play head, which lives in the same rig and
          // therefore lasts through the render.
          s.rig->setPlayHead (&s.rig.playHead);
          s.rig.set ("spawn_sync_mode", 1.0f);
          s.rig.set ("scheduler_quantize", 2.0f);
          s.chord();
      } },
    { "one-shot-fades",
      [] (Session& s)
      {
          s.layers ("play_style", 0.0f);
          s.layers ("fade_in", 0.3f);
          s.layers ("fade_out", 0.4f);
          s.layers ("shape", 1.0f);
          s.chord();
      } },
    { "short-wrap-loop",
      [] (Session& s)
      {
          s.layers ("play_style", 1.0f);
          s.layers ("start", 0.30f);
          s.layers ("end", 0.302f);
          s.chord();
      } },
    { "wrap-loop-backward-pitched",
      [] (Session& s)
      {
          s.layers ("play_style", 1.0f);
          s.layers ("start", 0.2f);
          s.layers ("end", 0.25f);
          s.layers ("direction", 1.0f);
          s.layers ("tune", 7.3f);
          s.chord();
      } },
    { "ping-pong",
      [] (Session& s)
      {
          s.layers ("play_style", 2.0f);
          s.layers ("start", 0.4f);
          s.layers ("end", 0.42f);
          s.layers ("fade_in", 0.1f);
          s.rig.set ("zoruvezi_pitch", -5.5f);
          s.chord();
      } },
    { "note-offs-and-sound-off",
      [] (Session& s)
      {
          s.chord();
          // The note-offs match the chord's first two notes, one sample apart and within the same
          // 512-sample block. Channels 3 and 4 are then ended by channel-wide messages of two
          // different kinds, and a new note on a fifth channel starts after all four.
          s.events.push_back ({ 9000, off (1, 48) });
          s.events.push_back ({ 9001, off (2, 53) });
          s.events.push_back ({ 12000, MidiMessage::allSoundOff (3) });
          s.events.push_back ({ 15000, MidiMessage::allNotesOff (4) });
          s.events.push_back ({ 16000, on (5, 70) });
      } },
    { "drone", [] (Session& s) { s.rig.set ("drone_mode", 1.0f); } },
    { "fragment-unified", [] (Session& s) { s.rig.set ("fragment_unified", 1.0f); s.rig.set ("zoruvezi_fragment", 0.3f); s.chord(); } },
    { "evolving-pitch-one-shot",
      [] (Session& s)
      {
          s.layers ("play_style", 0.0f);
          s.layers ("fade_out", 0.5f);
          s.addModule (ModulatorId::module1, domain::ModulatorType::random);
          // The temporary string lives until the end of the full statement, so its character
          // pointer stays valid for the whole call to route, which does not keep it.
          s.route (ModulatorId::module1, params::materialTune (0).toRawUTF8(), 0.8f, true);
          s.route (ModulatorId::module1, params::materialTune (1).toRawUTF8(), 0.6f, true);
          s.chord();
      } },
    { "evolving-pan-gain-loop",
      [] (Session& s)
      {
          s.addModule (ModulatorId::module2, domain::ModulatorType::shape);
          s.route (ModulatorId::module2, params::materialPan (0).toRawUTF8(), 0.9f, true);
          s.route (ModulatorId::module2, params::materialGain (1).toRawUTF8(), 0.7f, true);
          s.route (ModulatorId::module2, "zoruvezi_pitch", 0.3f, true);
          s.chord();
      } },
    { "modulated-scheduler",
      [] (Session& s)
      {
          s.addModule (ModulatorId::module1, domain::ModulatorType::random);
          s.route (ModulatorId::module1, "zoruvezi_density", 0.7f, false);
          s.route (ModulatorId::module1, params::materialFragment (0).toRawUTF8(), 0.5f, false);
          s.chord();
      } },
    { "all-effects",
      [] (Session& s)
      {
          for (const char* id : { "fx_ladder_enabled", "fx_eq_enabled", "fx_delay_enabled", "fx_space_enabled", "fx_limiter_enabled" })
              s.rig.set (id, 1.0f);
          s.rig.set ("fx_ladder_cutoff", 1800.0f);
          s.rig.set ("fx_ladder_resonance", 0.5f);
          s.rig.set ("fx_eq_1_gain", 5.0f);
          s.rig.set ("fx_delay_feedback", 0.6f);
          s.rig.set ("fx_delay_mix", 0.5f);
          s.rig.set ("fx_space_size", 0.7f);
          s.rig.set ("fx_space_mix", 0.5f);
          s.rig.set ("fx_limiter_threshold", -10.0f);
          s.chord();
          // The chord is cut off on all four of its channels at sample 8000, which leaves 16000
          // samples in which the delay and space tails are rendered without held notes.
          s.events.push_back ({ 8000, MidiMessage::allSoundOff (1) });
          s.events.push_back ({ 8000, MidiMessage::allSoundOff (2) });
          s.events.push_back ({ 8000, MidiMessage::allSoundOff (3) });
          s.events.push_back ({ 8000, MidiMessage::allSoundOff (4) });
      } },
    { "band-pass-ping-pong-delay",
      [] (Session& s)
      {
          s.rig.set ("fx_ladder_enabled", 1.0f);
          s.rig.set ("fx_ladder_mode", 1.0f);
          s.rig.set ("fx_ladder_slope", 0.0f);
          s.rig.set ("fx_delay_enabled", 1.0f);
          s.rig.set ("fx_delay_ping_pong", 1.0f);
          s.rig.set ("fx_delay_sync", 0.0f);
          s.rig.set ("fx_delay_feedback", 0.7f);
          s.chord();
      } },
    { "odd-blocks",
      [] (Session& s)
      {
          s.rig.set ("scheduler_mode", 1.0f);
          s.rig.set ("zoruvezi_density", 0.8f);
          // Gives sizes 1, 38, 75 and so on up to 297 at i = 8, then wraps to 34. The largest
          // possible size is 300, which stays below the 512 the processor was prepared for.
          s.blockSize = [] (int i) { return 1 + (i * 37) % 300; };
          // Starting at 5 puts the first note inside a block: block 0 holds only sample 0 and
          // block 1 covers samples 1 to 38, so the note arrives at offset 4.
          s.chord (5);
      } },
};

std::string fixturePath() { return ZOREL_RENDER_FIXTURE; }

using Kept = std::map<std::string, std::vector<float>>;

Kept readKept()
{
    Kept kept;
    // If the file cannot be opened, the count stays 0 and the map comes back empty. Comparing then
    // fails for want of a kept render, while writing simply starts from nothing.
    std::ifstream in (fixturePath(), std::ios::binary);
    std::uint32_t count = 0;
    in.read (reinterpret_cast<char*> (&count), sizeof count);
    for (std::uint32_t c = 0; in && c < count; ++c)
    {
        // Each record is the name length, the name, the number of values and the values, in the
        // machine's own byte order; writeKept must produce the same sequence. A record cut short
        // by the end of the file is dropped, because it is stored only when the stream is still
        // good after its last read.
        std::uint32_t nameLength = 0, values = 0;
        in.read (reinterpret_cast<char*> (&nameLength), sizeof nameLength);
        std::string name (nameLength, '\0');
        in.read (name.data(), nameLength);
        in.read (reinterpret_cast<char*> (&values), sizeof values);
        std::vector<float> data (values);
        in.read (reinterpret_cast<char*> (data.data()), (std::streamsize) (values * sizeof (float)));
        if (in)
            kept[name] = std::move (data);
    }
    return kept;
}

void writeKept (const Kept& kept)
{
    // The file is emptied and written whole, so the map passed in must also contain the renders
    // that are to stay as they are.
    std::ofstream out (fixturePath(), std::ios::binary | std::ios::trunc);
    const auto count = (std::uint32_t) kept.size();
    out.write (reinterpret_cast<const char*> (&count), sizeof count);
    for (const auto& [name, data] : kept)
    {
        const auto nameLength = (std::uint32_t) name.size(), values = (std::uint32_t) data.size();
        out.write (reinterpret_cast<const char*> (&nameLength), sizeof nameLength);
        out.write (name.data(), nameLength);
        out.write (reinterpret_cast<const char*> (&values), sizeof values);
        out.write (reinterpret_cast<const char*> (data.data()), (std::streamsize) (values * sizeof (float)));
    }
}

bool rewrites (const std::string& name)
{
    const char* asked = std::getenv ("ZOREL_WRITE_RENDER_FIXTURE");
    if (asked == nullptr)
        return false;
    // Commas on both sides make the search match whole names: "clock" is not found inside
    // ",clock-sync-quantised,". Blanks are not trimmed, so "weave, chain" names only weave, and
    // "all" works only when it is the entire value.
    const std::string list = std::string (",") + asked + ",";
    return list == ",all," || list.find ("," + name + ",") != std::string::npos;
}

struct Rendered
{
    std::vector<float> kept;
    bool engineAlone = false;
};

Rendered renderCase (const Case& c, engine::GrainLanes::Path path = engine::GrainLanes::fastestPath())
{
    Session s;
    // The path is chosen before the case's set-up and the render, so the whole session runs on it.
    // Each call builds its own Session, and nothing carries over from the case or path before.
    s.rig->getEngine().setGrainPath (path);
    c.setUp (s);
    const bool engineAlone = s.soundsTheEngineAlone();
    return { s.render(), engineAlone };
}

// The grains' vector paths this processor can run, the baseline first.
std::vector<engine::GrainLanes::Path> availablePaths()
{
    // When the fastest path is the baseline itself the list has one entry, so the same render is
    // not made twice.
    std::vector<engine::GrainLanes::Path> paths { engine::GrainLanes::Path::baseline };
    if (engine::GrainLanes::fastestPath() != engine::GrainLanes::Path::baseline)
        paths.push_back (engine::GrainLanes::fastestPath());
    return paths;
}

TEST (RenderFixture, SessionsSoundAsTheyDidWhenKept)
{
    auto kept = readKept();
    bool rewrote = false;
    for (const auto& c : cases)
    {
        for (const auto path : availablePaths())
        {
            SCOPED_TRACE (std::string (c.name) + ", " + engine::GrainLanes::name (path));
            const auto [rendered, engineAlone] = renderCase (c, path);
            const bool exact = engineAlone && path == engine::GrainLanes::Path::baseline;
            if (rewrites (c.name))
            {
                // Only the baseline's figures are stored, though the other path is rendered as
                // well. Storing both would let the last path win, and the exact comparison would
                // then be made against the wrong arithmetic.
                if (path == engine::GrainLanes::Path::baseline)
                {
                    kept[c.name] = rendered;
                    rewrote = true;
                }
                continue;
            }
            const auto found = kept.find (c.name);
            // A failed ASSERT leaves the test at once: the remaining cases are not compared and
            // the write at the end is not reached.
            ASSERT_NE (found, kept.end()) << "no kept render";
            const auto& expected = found->second;
            ASSERT_EQ (expected.size(), rendered.size());

            float loudest = 0.0f, worst = 0.0f;
            size_t worstAt = 0;
            for (size_t k = 0; k < rendered.size(); ++k)
            {
                loudest = std::max (loudest, std::abs (expected[k]));
                const float difference = std::abs (rendered[k] - expected[k]);
                if (! (difference <= worst))
                {
                    worst = difference;
                    worstAt = k;
                }
            }
            // Guards against a comparison that means nothing: if the kept figures were all near
            // zero, a silent engine would match them.
            EXPECT_GT (loudest, 1.0e-3f) << "the kept render is silent";
            // Turns an index back into a place. With 3000 figures per channel, index 3205 is
            // channel 1, remainder 205; halving gives window 102, which begins at sample 102 * 16
            // = 1632. The halving drops whether the mean or the magnitude was off.
            const auto perChannel = rendered.size() / 2;
            EXPECT_LE (worst, exact ? 0.0f : tolerance) << "worst at channel " << worstAt / perChannel << ", sample "
                                                        << (worstAt % perChannel) / 2 * window;
        }
    }
    // Written once after the loop, from a map that still holds the cases not named, so rewriting
    // one case keeps the others.
    if (rewrote)
        writeKept (kept);
}

// The comparison above means something only if a session renders the same twice.
TEST (RenderFixture, ASessionRendersTheSameTwice)
{
    for (const auto* name : { "evolving-pitch-one-shot", "weave" })
    {
        for (const auto& c : cases)
        {
            if (std::string (c.name) == name)
            {
                // Two separate sessions are rendered and their figures must be equal without
                // tolerance, on the fastest path that renderCase takes by default.
                EXPECT_EQ (renderCase (c).kept, renderCase (c).kept) << name;
            }
        }
    }
}
} // namespace
