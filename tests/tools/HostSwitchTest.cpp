#include "ToolRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

// A host switching an effect while a note sounds, through the built bundle: the
// switch is a change the host sends between two blocks, mid-note.
using namespace zorel_render_test;

namespace
{
constexpr double rate = 48000.0;
constexpr double switchAt = 1.0;

// The largest change from one sample to the next on either channel, over [from, to).
float largestStep (const juce::AudioBuffer<float>& audio, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = std::max (from, 1); i < std::min (to, audio.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));
    return largest;
}

struct SwitchCase
{
    const char* what;
    juce::StringArray settings; // --set ID=TEXT before the render
    const char* switched;       // --set-at the switch
};
} // namespace

TEST (HostSwitch, SwitchingAnEffectWhileANoteSoundsMakesNoStep)
{
    // Settings under which each effect changes the sound a lot, so a switch made
    // without a fade would step far beyond the signal's own largest step. (The
    // output limiter is left out: it holds its ceiling from the first sample on.)
    const SwitchCase table[] = {
        { "filter on", { "fx_ladder_cutoff=400", "fx_ladder_resonance=0.9" }, "fx_ladder_enabled=On" },
        { "filter off", { "fx_ladder_enabled=On", "fx_ladder_cutoff=400", "fx_ladder_resonance=0.9" }, "fx_ladder_enabled=Off" },
        { "delay on", { "fx_delay_mix=0.5", "fx_delay_feedback=0.6" }, "fx_delay_enabled=On" },
        { "delay off", { "fx_delay_enabled=On", "fx_delay_mix=0.5", "fx_delay_feedback=0.6" }, "fx_delay_enabled=Off" },
        { "space off", { "fx_space_mix=0.6" }, "fx_space_enabled=Off" },
        { "space on", { "fx_space_enabled=Off", "fx_space_mix=0.6" }, "fx_space_enabled=On" },
        { "EQ on", { "fx_eq_2_frequency=1000", "fx_eq_2_gain=12" }, "fx_eq_enabled=On" },
        { "compressor on", { "fx_limiter_threshold=-24", "fx_limiter_ratio=20", "fx_compressor_auto_gain=Off" }, "fx_limiter_enabled=On" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        juce::StringArray arguments { "--note", "60:100:0:2", "--seconds", "2", "--rate", juce::String (rate),
                                      "--bits", "32", "--out", scratch.path ("switch.wav"),
                                      "--set-at", juce::String (switchAt) + ":" + c.switched };
        for (const auto& setting : c.settings)
            arguments.addArray ({ "--set", setting });

        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_FALSE (run.reportedProblems()) << run.err;
        EXPECT_TRUE (run.err.contains ("at 1 s: set " + juce::String (c.switched).upToFirstOccurrenceOf ("=", false, false)))
            << run.err;

        const auto audio = readAudio (scratch.file ("switch.wav"));
        ASSERT_EQ (audio.getNumSamples(), (int) (2.0 * rate));
        const int at = (int) (switchAt * rate);
        // The signal's own largest step well before and well after the switch,
        // against the largest within 20 ms of it.
        const float own = std::max (largestStep (audio, (int) (0.4 * rate), at - 960),
                                    largestStep (audio, at + 9600, (int) (1.9 * rate)));
        const float across = largestStep (audio, at - 960, at + 960);
        ASSERT_GT (own, 1.0e-3f);
        EXPECT_LT (across, 1.25f * own) << "own largest step " << own;
    }
}
