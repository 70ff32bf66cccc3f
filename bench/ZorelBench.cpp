// Renders fixed workloads through the processor's real audio callback at 48 kHz
// in 512-sample blocks and prints how fast: the real-time factor (seconds of
// audio per second of CPU) and the CPU time one rendered second costs, both
// measured on the rendering thread's own clock.
//
//   zorel_bench [--seconds S]                      every case
//   zorel_bench --case c [--seconds S] --callgrind only case c, collecting under
//                                                  callgrind just while it renders
//
// bench/run.sh builds it in Release and runs both.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "processor/PluginProcessor.h"

#if __has_include(<valgrind/callgrind.h>)
    #include <valgrind/callgrind.h>
#else
    #define CALLGRIND_TOGGLE_COLLECT
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const char* const effectSwitches[] = { "fx_ladder_enabled", "fx_eq_enabled", "fx_delay_enabled", "fx_space_enabled",
                                       "fx_limiter_enabled" };

struct Workload
{
    const char* name;
    const char* description;
    int voices;
    float density;     // Cloud: a voice keeps about this many grains of the default length
    bool effects;
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

class Bench
{
public:
    explicit Bench (const Workload& w) : workload (w)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->getEngine().setLayerRandomSeed (7);
        loadNoise();

        set ("scheduler_mode", 1.0f); // Cloud: the number of overlapping grains follows the density
        set ("zoruvezi_density", w.density);
        for (const char* id : effectSwitches)
            set (id, w.effects ? 1.0f : 0.0f);
        if (w.effects)
        {
            // Settings that make every effect work: a moving filter, boosted and
            // cut bands, feedback and a large room, a compressor that acts.
            set ("fx_ladder_cutoff", 2500.0f);
            set ("fx_ladder_resonance", 0.4f);
            set ("fx_eq_1_gain", 4.0f);
            set ("fx_eq_2_gain", -3.0f);
            set ("fx_eq_3_gain", 2.0f);
            set ("fx_delay_feedback", 0.5f);
            set ("fx_delay_mix", 0.4f);
            set ("fx_space_size", 0.8f);
            set ("fx_space_mix", 0.4f);
            set ("fx_limiter_threshold", -12.0f);
        }

        for (int v = 0; v < w.voices; ++v)
            midi.addEvent (juce::MidiMessage::noteOn (1 + v % 16, 36 + v, (juce::uint8) 100), 0);
    }

    // Renders until the grains have settled, so the measured part starts full.
    void warmUp() { render ((int) sampleRate); }

    // Renders `samples` and returns the rendering thread's CPU seconds.
    __attribute__ ((noinline)) double measure (int samples, bool underCallgrind)
    {
        liveGrainSum = 0.0;
        measuredBlocks = 0;
        loudest = 0.0f;
        if (underCallgrind)
            CALLGRIND_TOGGLE_COLLECT;
        const double start = threadSeconds();
        render (samples);
        const double spent = threadSeconds() - start;
        if (underCallgrind)
            CALLGRIND_TOGGLE_COLLECT;
        return spent;
    }

    double meanLiveGrains() const { return measuredBlocks > 0 ? liveGrainSum / measuredBlocks : 0.0; }
    float peak() const { return loudest; }

private:
    const Workload& workload;
    std::unique_ptr<zorel::ZorelAudioProcessor> processor = std::make_unique<zorel::ZorelAudioProcessor>();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double liveGrainSum = 0.0;
    int measuredBlocks = 0;
    float loudest = 0.0f;

    void set (const char* id, float plainValue)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void loadNoise()
    {
        auto asset = zorel::domain::MaterialAsset::Ptr (new zorel::domain::MaterialAsset());
        const int length = (int) (2.0 * sampleRate);
        asset->buffer.setSize (2, length);
        juce::Random random (1234);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < length; ++k)
                asset->buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
        asset->sampleRate = sampleRate;
        auto& engine = processor->getEngine();
        const juce::ScopedLock lock (engine.getBankLock());
        engine.stageMaterial (0, asset, true, zorel::domain::MaterialMarkerMap {});
        engine.publishMaterialBank();
    }

    void render (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            liveGrainSum += processor->getEngine().scheduler.getLiveCount();
            ++measuredBlocks;
            loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));
        }
    }
};

// Overlapping grains per voice in Cloud mode: 1 at density 0.5, 4 at 0.75, 64 at 1.
constexpr float oneGrain = 0.5f;
constexpr float eightGrains = 0.75f + 0.25f * 4.0f / 60.0f;

// The effects cannot be fed from outside the engine, so case d plays noise as
// thinly as the engine can and takes away the same workload's cost without them.
const Workload workloads[] = {
    { "a", "1 voice, 8 grains, no effects", 1, eightGrains, false },
    { "b", "32 voices, all 128 grains, no effects", 32, 1.0f, false },
    { "c", "32 voices, all 128 grains, all five effects", 32, 1.0f, true },
    { "d-base", "1 voice, one grain of noise at a time, no effects", 1, oneGrain, false },
    { "d-fx", "1 voice, one grain of noise at a time, all five effects", 1, oneGrain, true },
};

struct Result
{
    double cpuSeconds, audioSeconds, grains;
    float peak;
};

Result run (const Workload& w, double seconds, bool underCallgrind)
{
    Bench bench (w);
    bench.warmUp();
    const int samples = (int) (seconds * sampleRate) / blockSize * blockSize;
    const double cpu = bench.measure (samples, underCallgrind);
    return { cpu, samples / sampleRate, bench.meanLiveGrains(), bench.peak() };
}

void print (const char* name, const char* description, double cpuSeconds, double audioSeconds, double grains)
{
    std::printf ("%-6s %-58s %9.1fx real time %9.2f ms CPU per second", name, description, audioSeconds / cpuSeconds,
                 1000.0 * cpuSeconds / audioSeconds);
    if (grains >= 0.0)
        std::printf ("   (%.1f grains live)", grains);
    std::printf ("\n");
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 20.0;
    std::string only;
    bool underCallgrind = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else if (arg == "--case" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--callgrind")
            underCallgrind = true;
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--case a|b|c|d] [--callgrind]\n", argv[0]);
            return 2;
        }
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // Keeps the processor away from the content and settings of whoever runs it.
    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("zorel-bench-" + juce::Uuid().toString());
    sandbox.createDirectory();
    ::setenv ("ZOREL_LIBRARY_ROOT", sandbox.getChildFile ("library").getFullPathName().toRawUTF8(), 1);
    ::setenv ("ZOREL_SETTINGS_FILE", sandbox.getChildFile ("settings.xml").getFullPathName().toRawUTF8(), 1);

    std::printf ("%.0f Hz, %d-sample blocks, %.1f s of audio per case\n", sampleRate, blockSize, seconds);
    Result base {};
    for (const auto& w : workloads)
    {
        const std::string name = w.name;
        if (! only.empty() && name.rfind (only, 0) != 0)
            continue;
        const auto r = run (w, seconds, underCallgrind);
        print (w.name, w.description, r.cpuSeconds, r.audioSeconds, r.grains);
        if (underCallgrind)
            std::printf ("samples: %.0f\n", r.audioSeconds * sampleRate);
        if (r.peak <= 0.0f)
            std::printf ("       (rendered silence: the workload did not play)\n");
        if (name == "d-base")
            base = r;
        if (name == "d-fx")
            print ("d", "the five effects alone (d-fx less d-base)", r.cpuSeconds - base.cpuSeconds, r.audioSeconds, -1.0);
    }
    sandbox.deleteRecursively();
    return 0;
}
