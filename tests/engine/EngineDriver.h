#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "domain/ParameterValues.h"
#include "dsp/ZeroCrossings.h"

// Plays an engine the way the audio callback does: a block update at the head
// of every block, then the block's MIDI events in order with the audio before
// each one rendered, then the rest of the block. No launch hook: grains are
// launched for real.
namespace zorel::test
{
struct MidiEvent
{
    enum Kind
    {
        on,
        off,
        allNotesOff,
        allSoundOff
    };

    std::int64_t time; // absolute sample
    Kind kind;
    int channel = 1;
    int note = 60;
    float velocity = 1.0f;
};

// A sine with its zero-crossing index, as the material preparation would give it.
inline MaterialAsset::Ptr sineAsset (double hz = 440.0, int samples = 88200, double rate = 44100.0)
{
    auto asset = makeAsset (2, samples, [hz, rate] (int, int k) { return (float) std::sin (2.0 * M_PI * hz * k / rate); }, rate);
    asset->zeroCrossings = dsp::buildZeroCrossingIndex (asset->buffer, nullptr);
    return asset;
}

struct EngineDriver
{
    explicit EngineDriver (double rate = 44100.0, juce::int64 seed = 1)
    {
        parameters = domain::ParameterValues::whenMissing();
        snapshot.revision = 1;
        engine->prepare (rate);
        engine->setLayerRandomSeed (seed);
    }

    void stage (int layer, MaterialAsset::Ptr asset, bool playable = true, const domain::MaterialMarkerMap& markers = {})
    {
        const juce::ScopedLock lock (engine->getBankLock());
        engine->stageMaterial (layer, std::move (asset), playable, markers);
        engine->publishMaterialBank();
    }

    void apply (const MidiEvent& e)
    {
        switch (e.kind)
        {
            case MidiEvent::on: engine->noteOn (e.channel, e.note, e.velocity); break;
            case MidiEvent::off: engine->noteOff (e.channel, e.note); break;
            case MidiEvent::allNotesOff: engine->allNotesOff (e.channel, false); break;
            case MidiEvent::allSoundOff: engine->allNotesOff (e.channel, true); break;
        }
    }

    // Renders `samples` more samples in blocks whose sizes cycle through
    // `blockSizes`. Events are placed by absolute time; events already due are
    // applied at the start.
    juce::AudioBuffer<float> play (int samples, std::vector<MidiEvent> events = {}, std::vector<int> blockSizes = { 512 })
    {
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
        juce::AudioBuffer<float> out (2, std::max (samples, 1));
        out.clear();
        size_t next = 0;
        size_t sizeIndex = 0;
        for (int done = 0; done < samples;)
        {
            const int length = std::min (blockSizes[sizeIndex++ % blockSizes.size()], samples - done);
            juce::AudioBuffer<float> block (2, length);
            block.clear();
            engine->beginBlock (snapshot, parameters);

            const std::int64_t blockStart = clock;
            int last = 0;
            for (; next < events.size() && events[next].time < blockStart + length; ++next)
            {
                const int position = (int) std::max<std::int64_t> (0, events[next].time - blockStart);
                if (position > last)
                {
                    renderSpan (block, last, position - last);
                    last = position;
                }
                apply (events[next]);
            }
            if (last < length)
                renderSpan (block, last, length - last);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0, length);
            done += length;
            clock += length;
        }
        for (; next < events.size(); ++next)
            apply (events[next]);
        return out;
    }

    // With sampleBySample set, the engine renders every sample in its own call.
    void renderSpan (juce::AudioBuffer<float>& block, int start, int count)
    {
        if (! sampleBySample)
        {
            engine->renderBlock (block, start, count, nullptr, nullptr);
            return;
        }
        for (int k = start; k < start + count; ++k)
            engine->renderBlock (block, k, 1, nullptr, nullptr);
    }

    // Events at the current time, then `samples` of audio.
    juce::AudioBuffer<float> playAfter (std::vector<MidiEvent> events, int samples)
    {
        for (auto& e : events)
            e.time = clock;
        return play (samples, std::move (events));
    }

    domain::ModulatorSnapshot& slot (int index, domain::ModulatorType type, std::uint32_t generation = 1)
    {
        auto& m = snapshot.modulators[(size_t) index];
        m.config.active = true;
        m.config.type = type;
        m.config.generation = generation;
        ++snapshot.revision;
        return m;
    }

    static void route (domain::ModulatorSnapshot& m, int target, float min, float max, bool inverted = false)
    {
        m.setRouted (target, true);
        m.setInverted (target, inverted);
        m.ranges[(size_t) target] = { min, max };
    }

    // The first launched grain that is still sounding, in pool order.
    const domain::Grain* firstSoundingGrain() const
    {
        for (const auto& g : engine->grains)
            if (g.active)
                return &g;
        return nullptr;
    }

    std::unique_ptr<ZorelEngine> engine = std::make_unique<ZorelEngine>();
    domain::ParameterValues parameters;
    domain::ModulationSnapshot snapshot;
    std::int64_t clock = 0;
    bool sampleBySample = false;
};

// The strongest frequency between 100 Hz and 2 kHz, in 2 Hz steps, of a
// Hann-windowed stretch of channel 0.
inline double dominantFrequency (const juce::AudioBuffer<float>& audio, int start, int count, double rate = 44100.0)
{
    std::vector<double> x ((size_t) count);
    for (int k = 0; k < count; ++k)
        x[(size_t) k] = audio.getSample (0, start + k) * (0.5 - 0.5 * std::cos (2.0 * M_PI * k / (count - 1)));

    double best = 0.0, bestPower = -1.0;
    for (double f = 100.0; f <= 2000.0; f += 2.0)
    {
        const double coefficient = 2.0 * std::cos (2.0 * M_PI * f / rate);
        double s1 = 0.0, s2 = 0.0;
        for (const double v : x)
        {
            const double s0 = v + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = from; k < to; ++k)
            largest = std::max (largest, std::abs (a.getSample (ch, k) - b.getSample (ch, k)));
    return largest;
}

inline float peak (const juce::AudioBuffer<float>& audio, int start, int count)
{
    return std::max (audio.getMagnitude (0, start, count), audio.getMagnitude (1, start, count));
}
} // namespace zorel::test
