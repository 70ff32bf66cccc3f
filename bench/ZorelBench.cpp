// Renders fixed workloads through the processor's real audio callback at 48 kHz
// in 512-sample blocks and prints how fast: the real-time factor (seconds of
// audio per second of CPU, best and median of several runs) and the CPU time one
// rendered second costs, measured on the rendering thread's own clock. Beside
// every case that plays grains runs a bare grain loop of the same number of
// grains over the same material (four-point stereo read, table window, pan, and
// nothing else), so each case also prints its cost per grain-sample against it.
//
// Case b also runs on every vector path the processor has (the grains' SSE2
// baseline and, where there is one, AVX2 with FMA), its runs taking turns with
// the bare loop's so that a load on the machine falls on all of them alike. The
// bare loop is built for the baseline and stays scalar.
//
//   zorel_bench [--seconds S] [--runs R]           every case
//   zorel_bench --case c [--seconds S] --callgrind only case c, collecting under
//                                                  callgrind just while it renders
//   zorel_bench --reference G [--seconds S] --callgrind
//                                                  only the bare loop with G grains
//   --path baseline|avx2                           the grains' vector path (default:
//                                                  the fastest the processor has)
//
// bench/run.sh builds it in Release and runs both.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "engine/GrainLanes.h"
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
    bool switching = false; // delay and space switched off and on every half second
};

// The noise every case plays: two seconds, stereo.
juce::AudioBuffer<float> noise()
{
    const int length = (int) (2.0 * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < length; ++k)
            buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

class Bench
{
public:
    Bench (const Workload& w, zorel::engine::GrainLanes::Path path) : workload (w)
    {
        processor->getEngine().setGrainPath (path);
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
    double slowestBlockSeconds() const { return slowestBlock; }
    float peak() const { return loudest; }

private:
    const Workload& workload;
    std::unique_ptr<zorel::ZorelAudioProcessor> processor = std::make_unique<zorel::ZorelAudioProcessor>();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double liveGrainSum = 0.0;
    int measuredBlocks = 0;
    float loudest = 0.0f;
    long long blocksRendered = 0;
    double slowestBlock = 0.0;

    void set (const char* id, float plainValue)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void loadNoise()
    {
        auto asset = zorel::domain::MaterialAsset::Ptr (new zorel::domain::MaterialAsset());
        asset->buffer = noise();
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
            // About every half second, as a musician switching by hand at the most.
            if (workload.switching && blocksRendered % 47 == 0)
            {
                const float on = (blocksRendered / 47) % 2 == 0 ? 0.0f : 1.0f;
                set ("fx_delay_enabled", on);
                set ("fx_space_enabled", on);
            }
            ++blocksRendered;
            buffer.clear();
            const double blockStart = workload.switching ? threadSeconds() : 0.0;
            processor->processBlock (buffer, midi);
            if (workload.switching)
                slowestBlock = std::max (slowestBlock, threadSeconds() - blockStart);
            liveGrainSum += processor->getEngine().scheduler.getLiveCount();
            ++measuredBlocks;
            loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));
        }
    }
};

// The bare grain loop: the essential work of a sounding grain and nothing more,
// grain after grain over each block. A grain that ends starts again elsewhere.
class ReferenceLoop
{
public:
    explicit ReferenceLoop (int grainCount) : material (noise())
    {
        constexpr int tableSize = 2048;
        window.resize (tableSize + 1);
        for (int k = 0; k <= tableSize; ++k)
            window[(size_t) k] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) k / tableSize);
        juce::Random random (5);
        grains.resize ((size_t) grainCount);
        for (auto& g : grains)
        {
            restart (g, random);
            g.phase = random.nextFloat();
        }
    }

    __attribute__ ((noinline)) double measure (int samples, bool underCallgrind)
    {
        juce::Random random (9);
        if (underCallgrind)
            CALLGRIND_TOGGLE_COLLECT;
        const double start = threadSeconds();
        for (int done = 0; done < samples; done += blockSize)
        {
            std::fill (std::begin (left), std::end (left), 0.0f);
            std::fill (std::begin (right), std::end (right), 0.0f);
            for (auto& g : grains)
                if (! run (g))
                    restart (g, random);
            loudest = std::max (loudest, std::abs (left[blockSize / 2]) + std::abs (right[blockSize / 2]));
        }
        const double spent = threadSeconds() - start;
        if (underCallgrind)
            CALLGRIND_TOGGLE_COLLECT;
        return spent;
    }

    float peak() const { return loudest; }

private:
    struct Grain
    {
        double position = 0.0;
        double speed = 1.0;
        float phase = 0.0f;
        float phaseStep = 0.0f;
        float leftGain = 0.7f;
        float rightGain = 0.7f;
    };

    juce::AudioBuffer<float> material;
    std::vector<float> window;
    std::vector<Grain> grains;
    float left[blockSize] {};
    float right[blockSize] {};
    float loudest = 0.0f;

    void restart (Grain& g, juce::Random& random) const
    {
        const int length = 2000 + random.nextInt (8000);
        g.position = 2.0 + random.nextDouble() * (material.getNumSamples() - 2.0 * length - 8.0);
        g.speed = 0.5 + random.nextDouble();
        g.phase = 0.0f;
        g.phaseStep = 1.0f / (float) length;
        const float pan = random.nextFloat() * juce::MathConstants<float>::halfPi;
        g.leftGain = std::cos (pan);
        g.rightGain = std::sin (pan);
    }

    // False once the grain's window is over.
    bool run (Grain& g) noexcept
    {
        const float* l = material.getReadPointer (0);
        const float* r = material.getReadPointer (1);
        const float* w = window.data();
        const float last = (float) (window.size() - 2);
        double position = g.position;
        float phase = g.phase;
        for (int n = 0; n < blockSize; ++n)
        {
            const int i = (int) position;
            const float f = (float) (position - i);
            const float x = phase * last;
            const int wi = (int) x;
            const float env = w[wi] + (w[wi + 1] - w[wi]) * (x - (float) wi);
            left[n] += cubic (l + i, f) * env * g.leftGain;
            right[n] += cubic (r + i, f) * env * g.rightGain;
            position += g.speed;
            phase = std::min (phase + g.phaseStep, 1.0f);
        }
        g.position = position;
        g.phase = phase;
        return phase < 1.0f;
    }

    static float cubic (const float* y, float f) noexcept
    {
        const float y0 = y[-1], y1 = y[0], y2 = y[1], y3 = y[2];
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * f + c2) * f + c1) * f + y1;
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
    { "d-switch", "as d-fx, delay and space switched off and on every 0.5 s", 1, oneGrain, true, true },
    { "idle", "no notes, no effects", 0, oneGrain, false },
    { "idle-fx", "no notes, all five effects on and silent", 0, oneGrain, true },
};

struct Result
{
    std::vector<double> cpuSeconds; // one per run
    double audioSeconds = 0.0, grains = 0.0, slowestBlock = 0.0;
    float peak = 0.0f;

    double best() const { return *std::min_element (cpuSeconds.begin(), cpuSeconds.end()); }
    double median() const
    {
        auto sorted = cpuSeconds;
        std::sort (sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

int samplesFor (double seconds)
{
    return std::max (1, (int) (seconds * sampleRate) / blockSize) * blockSize;
}

Result run (const Workload& w, zorel::engine::GrainLanes::Path path, double seconds, int runs, bool underCallgrind)
{
    Bench bench (w, path);
    bench.warmUp();
    Result r;
    const int samples = samplesFor (seconds);
    for (int k = 0; k < runs; ++k)
        r.cpuSeconds.push_back (bench.measure (samples, underCallgrind));
    r.audioSeconds = samples / sampleRate;
    r.grains = bench.meanLiveGrains();
    r.peak = bench.peak();
    r.slowestBlock = bench.slowestBlockSeconds();
    return r;
}

Result runReference (int grains, double seconds, int runs, bool underCallgrind)
{
    ReferenceLoop loop (grains);
    loop.measure (blockSize * 16, false);
    Result r;
    const int samples = samplesFor (seconds);
    for (int k = 0; k < runs; ++k)
        r.cpuSeconds.push_back (loop.measure (samples, underCallgrind));
    r.audioSeconds = samples / sampleRate;
    r.grains = grains;
    r.peak = loop.peak();
    return r;
}

void print (const char* name, const char* description, const Result& r)
{
    std::printf ("%-7s %-58s %8.1fx real time (median %.1fx) %8.2f ms CPU per second", name, description,
                 r.audioSeconds / r.best(), r.audioSeconds / r.median(), 1000.0 * r.best() / r.audioSeconds);
    if (r.grains > 0.0)
        std::printf ("   %.1f grains live, %.2f ns per grain-sample", r.grains,
                     1.0e9 * r.best() / (r.audioSeconds * sampleRate * r.grains));
    std::printf ("\n");
}

// Case b on every path and the bare loop with as many grains, run in turns.
void runEveryPath (const Workload& w, double seconds, int runs)
{
    using zorel::engine::GrainLanes;
    std::vector<GrainLanes::Path> paths { GrainLanes::Path::baseline };
    if (GrainLanes::isAvailable (GrainLanes::Path::avx2))
        paths.push_back (GrainLanes::Path::avx2);
    std::vector<std::unique_ptr<Bench>> benches;
    for (auto path : paths)
    {
        benches.push_back (std::make_unique<Bench> (w, path));
        benches.back()->warmUp();
    }
    benches.front()->measure (blockSize, false);
    ReferenceLoop loop ((int) std::lround (benches.front()->meanLiveGrains()));
    loop.measure (blockSize * 16, false);

    const int samples = samplesFor (seconds);
    std::vector<Result> results (paths.size());
    Result reference;
    for (int k = 0; k < runs; ++k)
    {
        for (size_t p = 0; p < paths.size(); ++p)
            results[p].cpuSeconds.push_back (benches[p]->measure (samples, false));
        reference.cpuSeconds.push_back (loop.measure (samples, false));
    }
    reference.audioSeconds = samples / sampleRate;
    reference.grains = std::lround (benches.front()->meanLiveGrains());
    print ("  ref", "the bare grain loop, as many grains, in turn with these", reference);
    for (size_t p = 0; p < paths.size(); ++p)
    {
        auto& r = results[p];
        r.audioSeconds = samples / sampleRate;
        r.grains = benches[p]->meanLiveGrains();
        const std::string name = std::string ("b ") + (paths[p] == GrainLanes::Path::avx2 ? "avx2" : "sse2");
        const std::string description = std::string ("case b on the ") + GrainLanes::name (paths[p]) + " path";
        print (name.c_str(), description.c_str(), r);
        std::printf ("        engine / bare loop per grain-sample: %.2f\n",
                     (r.best() / r.grains) / (reference.best() / reference.grains));
    }
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 20.0;
    int runs = 5;
    int referenceGrains = 0;
    std::string only;
    bool underCallgrind = false;
    auto path = zorel::engine::GrainLanes::fastestPath();
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--case" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--reference" && i + 1 < argc)
            referenceGrains = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--callgrind")
            underCallgrind = true;
        else if (arg == "--path" && i + 1 < argc)
            path = std::string (argv[++i]) == "avx2" ? zorel::engine::GrainLanes::Path::avx2
                                                     : zorel::engine::GrainLanes::Path::baseline;
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--runs R] [--case a|b|c|d|d-switch|idle] [--reference G] [--callgrind] [--path baseline|avx2]\n", argv[0]);
            return 2;
        }
    }
    if (underCallgrind)
        runs = 1;

    if (referenceGrains > 0)
    {
        const auto r = runReference (referenceGrains, seconds, runs, underCallgrind);
        print ("ref", "the bare grain loop", r);
        std::printf ("samples: %.0f\ngrains: %.1f\n", r.audioSeconds * sampleRate, r.grains);
        return r.peak > 0.0f ? 0 : 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // Keeps the processor away from the content and settings of whoever runs it.
    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("zorel-bench-" + juce::Uuid().toString());
    sandbox.createDirectory();
    ::setenv ("ZOREL_LIBRARY_ROOT", sandbox.getChildFile ("library").getFullPathName().toRawUTF8(), 1);
    ::setenv ("ZOREL_SETTINGS_FILE", sandbox.getChildFile ("settings.xml").getFullPathName().toRawUTF8(), 1);
    // No update check goes to the network while measuring.
    sandbox.getChildFile ("settings.xml").replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\"/>");

    if (! zorel::engine::GrainLanes::isAvailable (path))
        path = zorel::engine::GrainLanes::Path::baseline;
    std::printf ("%.0f Hz, %d-sample blocks, %.1f s of audio per run, best of %d runs; grains on the %s path\n", sampleRate,
                 blockSize, seconds, runs, zorel::engine::GrainLanes::name (path));
    Result base {};
    for (const auto& w : workloads)
    {
        const std::string name = w.name;
        if (! only.empty() && name != only && ! (only.size() == 1 && name.rfind (only, 0) == 0))
            continue;
        const auto r = run (w, path, seconds, runs, underCallgrind);
        print (w.name, w.description, r);
        if (w.switching && ! underCallgrind)
            std::printf ("        slowest block %.1f us of CPU (a block lasts %.1f us)\n", 1.0e6 * r.slowestBlock,
                         1.0e6 * blockSize / sampleRate);
        if (underCallgrind)
            std::printf ("samples: %.0f\ngrains: %.1f\n", r.audioSeconds * sampleRate, r.grains);
        if (r.peak <= 0.0f && w.voices > 0)
            std::printf ("        (rendered silence: the workload did not play)\n");
        if (name == "d-base")
            base = r;
        if (name == "d-fx" && ! base.cpuSeconds.empty()) // d-base ran first
        {
            Result fx = r;
            fx.grains = 0.0;
            fx.cpuSeconds = { r.best() - base.best() };
            print ("d", "the five effects alone (d-fx less d-base)", fx);
        }
        if (underCallgrind || r.grains < 0.5)
            continue;
        const auto reference = runReference ((int) std::lround (r.grains), seconds, runs, false);
        print ("  ref", "the bare grain loop, as many grains", reference);
        const double perGrainSample = r.best() / r.grains, referencePerGrainSample = reference.best() / reference.grains;
        std::printf ("        engine / bare loop per grain-sample: %.2f\n", perGrainSample / referencePerGrainSample);
        if (name == "b")
            runEveryPath (w, seconds, runs);
    }
    sandbox.deleteRecursively();
    return 0;
}
