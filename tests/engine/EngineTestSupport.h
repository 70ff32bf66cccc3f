/*
 * Builds synthetic material and a harness that replaces the engine's real launch, so that a test
 * sets a grain's properties through a GrainSpec. Material goes from makeAsset through publish into
 * the engine's bank, noteOn begins a scheduler voice, and during render the launch hook turns the
 * spec into a grain by way of describe. The hook holds a bare pointer to its context, which has to
 * stay at one address and outlive the rendering. Publish material and start a voice before
 * rendering, or there is nothing to hear.
 */
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "domain/ParameterValues.h"
#include "engine/ZorelEngine.h"

namespace zorel::test
{
using domain::Grain;
using domain::MaterialAsset;
using engine::GrainScheduler;
using engine::ZorelEngine;

// Calls value once for each channel and sample, with k counting samples, not seconds. The rate is
// recorded on the asset and resamples nothing, and zeroCrossings is not filled in here.
inline MaterialAsset::Ptr makeAsset (int channels, int samples, const std::function<float (int channel, int k)>& value, double rate = 44100.0)
{
    MaterialAsset::Ptr asset = new MaterialAsset();
    asset->buffer.setSize (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < samples; ++k)
            asset->buffer.setSample (ch, k, value (ch, k));
    asset->sampleRate = rate;
    return asset;
}

// Left rises, right falls: every sample tells where and on which side it was read.
inline MaterialAsset::Ptr rampAsset (int samples = 8192)
{
    // The step is 0.001 per sample, so 0.5 on the left and -0.5 on the right mean sample 500.
    return makeAsset (2, samples, [] (int ch, int k) { return (ch == 0 ? 1.0f : -1.0f) * (float) k * 1.0e-3f; });
}

// With a constant level, whatever changes in the output comes from the grain's window, gain or pan
// and not from the material.
inline MaterialAsset::Ptr constantAsset (float level = 1.0f, int samples = 8192, int channels = 2)
{
    return makeAsset (channels, samples, [level] (int, int) { return level; });
}

// What a test launch makes of a grain; pan is -1..1 with the launch's cos/sin law.
struct GrainSpec
{
    int layer = 0;
    double boundsStart = 0.0;
    // This is half of the 8192 samples the ramp and constant assets have by default, so a read
    // just beyond the bounds still lands in material and can be seen.
    double boundsLength = 4096.0;
    double position = 0.0;
    double speed = 1.0;
    int direction = 1;
    int playStyle = 0;
    double length = 1000.0;
    double plannedLength = -1.0; // -1: the length
    double fadeIn = 0.0;
    double fadeOut = 0.0;
    int windowShape = 0;
    float gain = 1.0f;
    float pan = 0.0f;
    bool shortLoop = false;
    double sectionTime = 0.0;
};

// Fields the spec does not know, such as the id and the age, are left as they are.
inline void describe (Grain& g, const GrainSpec& spec, MaterialAsset::Ptr asset)
{
    g.asset = std::move (asset);
    g.layer = spec.layer;
    g.boundsStart = spec.boundsStart;
    g.boundsLength = spec.boundsLength;
    g.position = spec.position;
    g.speed = g.baseSpeed = spec.speed;
    g.direction = spec.direction;
    g.playStyle = spec.playStyle;
    g.length = spec.length;
    // A negative planned length stands for the length itself, while 0 is kept as 0.
    g.plannedLength = spec.plannedLength < 0.0 ? spec.length : spec.plannedLength;
    g.fadeIn = spec.fadeIn;
    g.fadeOut = spec.fadeOut;
    g.windowShape = spec.windowShape;
    g.gain = spec.gain;
    g.shortLoop = spec.shortLoop;
    g.sectionTime = spec.sectionTime;
    // Pan 0 gives an angle of pi/4 and 0.707 on both sides, -1 gives the left side alone and 1 the
    // right. The squares of the two factors add up to 1, so the power is the same at each pan
    // position.
    const double theta = (spec.pan + 1.0) * M_PI / 4.0;
    g.leftFactor = (float) std::cos (theta);
    g.rightFactor = (float) std::sin (theta);
    g.leftAmplitude = spec.gain * g.leftFactor;
    g.rightAmplitude = spec.gain * g.rightFactor;
}

// Makes `describe` the engine's launch hook; it has to outlive the engine's rendering.
template <typename Describe>
void setLaunchHook (ZorelEngine& engine, Describe& describe)
{
    // A lambda without captures converts to a plain function pointer, so the callable travels
    // beside it as the context and is cast back to its own type. No ownership passes to the
    // engine.
    engine.setTestLaunchHook ({ [] (void* context, Grain& g, const domain::Voice& voice, std::int64_t now)
                                { return (*static_cast<Describe*> (context)) (g, voice, now); },
                                &describe });
}

// An engine prepared as the processor prepares it, with the processor's note
// handling and a launch that starts grains from a GrainSpec.
struct EngineHarness
{
    explicit EngineHarness (double rate = 44100.0)
    {
        engine->parameters = domain::ParameterValues::whenMissing();
        engine->prepare (rate);
        engine->setTestLaunchHook ({ [] (void* harness, Grain& g, const domain::Voice& voice, std::int64_t now)
                                     { return static_cast<EngineHarness*> (harness)->describeLaunch (g, voice, now); },
                                     this });
        // Launches are logged while the engine runs; the reserve keeps the vector from
        // reallocating there for the first 4096.
        launches.reserve (4096);
    }

    EngineHarness (const EngineHarness&) = delete; // the engine's launch hook points here
    EngineHarness& operator= (const EngineHarness&) = delete;

    // The time is logged before the success test, so refused launches are in the list too.
    bool describeLaunch (Grain& g, const domain::Voice& voice, std::int64_t now)
    {
        launches.push_back (now);
        if (! launchSucceeds)
            return false;
        // Working on a copy keeps what vary does to this launch out of later ones. The asset is
        // looked up afterwards, because vary may have changed the layer.
        auto s = spec;
        if (vary)
            vary (s, voice, now);
        describe (g, s, engine->getLiveAsset (s.layer));
        return true;
    }

    void publish (int layer, MaterialAsset::Ptr asset, bool playable = true)
    {
        // Staging and publishing share one hold of the lock, so nobody else who takes it finds
        // material staged but not published.
        const juce::ScopedLock lock (engine->getBankLock());
        engine->stageMaterial (layer, std::move (asset), playable, domain::MaterialMarkerMap {});
        engine->publishMaterialBank();
    }

    void settings (int mode, bool single = false, bool sync = false, double tempo = 120.0, int quantise = 0)
    {
        // The change goes straight to the scheduler, timed at the current sample clock. Mind the
        // order: single is the second parameter here but the last member there.
        engine->scheduler.applySettings ({ mode, sync, tempo, quantise, single }, (double) engine->getSampleClock());
    }

    void controls (float density, float character = 0.5f)
    {
        // Besides the stored parameters, the scheduler and each voice already started are updated,
        // so a change also reaches notes that are playing.
        engine->parameters.density = density;
        engine->parameters.character = character;
        engine->scheduler.setControls (0, { density, character });
        for (auto& v : engine->voices)
            engine->updateSchedulerControls (v);
    }

    // The audio callback's note-on, without the modulation runtime's part.
    std::uint64_t noteOn (int note, int channel = 1, float velocity = 1.0f)
    {
        domain::Voice v;
        // A handle of 0 means the scheduler gave no voice. Returning before anything is added
        // keeps the engine's voice list in step with the scheduler.
        v.schedulerHandle = engine->scheduler.beginVoice (engine->getSampleClock());
        if (v.schedulerHandle == 0)
            return 0;
        v.note = note;
        v.channel = channel;
        v.velocity = velocity;
        v.active = true;
        engine->refreshGlobalModulation();
        engine->updateSchedulerControls (v);
        engine->voices.push_back (v);
        return v.schedulerHandle;
    }

    // Ends one voice per call, the earliest match, so two note-ons of one pitch need two
    // note-offs. Drones are passed over, and false means nothing matched.
    bool noteOff (int note, int channel = 1)
    {
        auto& voices = engine->voices;
        for (auto it = voices.begin(); it != voices.end(); ++it)
        {
            if (it->drone || it->note != note || it->channel != channel)
                continue;
            // The scheduler is told first, because the handle is lost with the erased element.
            // Erasing also invalidates the iterator, hence the return right after it.
            engine->scheduler.endVoice (it->schedulerHandle);
            voices.erase (it);
            return true;
        }
        return false;
    }

    // Renders in blocks. With the stereo pointer set (the default) the output is
    // the raw grain mix and `stereo` holds the width and pan; without it the
    // engine applies them itself.
    juce::AudioBuffer<float> render (int samples, int blockSize = 256, bool keepStereo = true)
    {
        juce::AudioBuffer<float> out (2, samples);
        out.clear();
        // Both vectors are reset to the new length, so they describe the latest render alone and
        // share their indices with the samples of out.
        stereo.assign ((size_t) samples, {});
        effectFrames.assign ((size_t) samples, {});
        // The last block may be shorter: 1000 samples in blocks of 256 end with 232. blockSize has
        // to be positive, or the loop would not advance.
        for (int start = 0; start < samples; start += blockSize)
        {
            const int count = std::min (blockSize, samples - start);
            engine->renderBlock (out, start, count, effectFrames.data() + start, keepStereo ? stereo.data() + start : nullptr);
        }
        return out;
    }

    std::unique_ptr<ZorelEngine> engine = std::make_unique<ZorelEngine>();
    GrainSpec spec;
    // May stay empty, in which case the launches use spec unchanged.
    std::function<void (GrainSpec&, const domain::Voice&, std::int64_t)> vary;
    bool launchSucceeds = true;
    std::vector<std::int64_t> launches;
    std::vector<dsp::OutputStereo> stereo;
    std::vector<ZorelEngine::EffectModulationFrame> effectFrames;
};
} // namespace zorel::test
