/*
 * Turns the block's parameters and one evaluated set of modulation sums into a complete grain.
 * Modulation comes first because the layer choice already depends on it; then come the section and
 * window, pitch, length, evolution, fades, start position and pan, each using results of the steps
 * before. A launch that finds no layer, too little material or no window returns false before
 * those fields are written. The random draws share one generator, so their order shapes the
 * sequence.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

#include "domain/LayerControls.h"
#include "domain/SourceSection.h"
#include "domain/TargetDescriptors.h"
#include "dsp/ZeroCrossings.h"
#include "engine/GrainLaunchWindow.h"

// What one launched grain plays: its layer, the part of the material it reads,
// its pitch, direction, length, gain, fades, pan and window, all from the
// block's parameters and the modulation evaluated for this grain.
namespace zorel::engine
{
namespace
{
using domain::LayerParameter;
using domain::layerTarget;

constexpr int selectorTarget = 67;
constexpr int zoruveziProbeTarget = 12;
constexpr int zoruveziMagnifyTarget = 13;
constexpr int zoruveziFragmentTarget = 14;
constexpr int zoruveziPitchTarget = 15;
constexpr int minPlayableSamples = 4;
constexpr double maxFadeMs = 500.0;
// Lengths are divided by the speed, so this floor keeps the quotients finite when a grain hardly
// moves.
constexpr double slowestSpeed = 1.0e-6;
constexpr int startSnapRadius = 128;

// NaN lands on 0, so no broken value can become an index.
float unit (float x) noexcept
{
    return x > 0.0f ? std::min (x, 1.0f) : 0.0f;
}

const domain::TargetMapping& mappingOf (int target) noexcept
{
    return domain::targetDescriptors[(size_t) target].mapping;
}

// Maps a draw from 0 to 1 to an index: count 3 and u 0.5 give 1, and u 1.0 is held at 2. The count
// must be at least 1, or the clamp has no valid range.
int pickAmong (int count, double u) noexcept
{
    return std::clamp ((int) (count * u), 0, count - 1);
}
} // namespace

bool ZorelEngine::describeLaunchedGrain (domain::Grain& grain, domain::Voice& voice, std::int64_t now)
{
    // createGrain stores launch modulation only while this flag is set, so clearing it keeps an
    // earlier launch's results from being stored for a grain the hook describes.
    launchModulation.evaluated = false;
    if (testLaunchHook.describe != nullptr) [[unlikely]]
        return testLaunchHook.describe (testLaunchHook.context, grain, voice, now);

    // Has to run before chooseLaunchLayer, which reads the selector's sum. It advances
    // note-triggered state in the voice even if the launch is refused further down.
    evaluateGrainModulation (voice);
    const auto& sums = launchModulation.sums;
    const auto& p = parameters;

    const int t = chooseLaunchLayer();
    if (t < 0)
        return false;
    const auto& asset = liveAssets[(size_t) t];
    if (asset == nullptr || ! livePlayable[(size_t) t] || asset->buffer.getNumSamples() < minPlayableSamples)
        return false;
    const int frames = asset->buffer.getNumSamples();
    const auto& layer = p.layers[(size_t) t];
    const auto sum = [&sums, t] (LayerParameter parameter) { return sums[(size_t) layerTarget (t, parameter)]; };

    domain::ZoruveziMacros macros;
    macros.fragment = mappingOf (zoruveziFragmentTarget).evaluateModulation (p.zoruveziFragment, sums[zoruveziFragmentTarget]);
    macros.pitch = mappingOf (zoruveziPitchTarget).evaluateModulation (p.zoruveziPitch, sums[zoruveziPitchTarget]);
    macros.probe = mappingOf (zoruveziProbeTarget).evaluateModulation (p.zoruveziProbe, sums[zoruveziProbeTarget]);
    macros.magnify = mappingOf (zoruveziMagnifyTarget).evaluateModulation (p.zoruveziMagnify, sums[zoruveziMagnifyTarget]);

    // Section, then the magnified window inside it.
    const float probe = macros.probe + unit (p.probe[(size_t) t]) + sum (LayerParameter::probe);
    const float magnify = unit (p.magnify[(size_t) t]) + macros.magnify + sum (LayerParameter::magnify);
    const double rangeStart = unit (p.rangeStart[(size_t) t]);
    const double rangeEnd = unit (p.rangeEnd[(size_t) t]);
    const auto* markers = getLiveMarkers (t);
    // The range ends are sorted here, so a start of 0.8 with an end of 0.3 selects the same part
    // as the reverse.
    const auto section = domain::resolveSourceSection (markers, probe, std::min (rangeStart, rangeEnd),
                                                       std::max (rangeStart, rangeEnd), (double) (frames - 1));
    GrainLaunchWindow window;
    if (! resolveGrainLaunchWindow (section, magnify, asset->zeroCrossings, window))
        return false;
    const bool fragmentLock = markers != nullptr && markers->fragmentLock;

    // The launch can no longer be refused from here on.
    grain.asset = asset;
    grain.layer = t;
    grain.boundsStart = window.boundsStart;
    grain.boundsLength = window.boundsLength;
    grain.shortLoop = window.shortLoop;
    grain.position = window.position;

    // Pitch: tune and the Zoruvezi pitch together stay within two octaves either way.
    const int root = p.root[(size_t) t];
    // Tune is a position on a 48 semitone scale with 0.5 as no shift. From there a pitch macro of
    // 12 adds 0.25, and 0.75 * 48 - 24 gives +12. The key's distance from the root is added after
    // the clamp, so playing far from the root can exceed two octaves.
    const float tuned = mappingOf (layerTarget (t, LayerParameter::tune)).toNormalised (p.tune[(size_t) t])
                        + sum (LayerParameter::tune) / 48.0f + macros.pitch / 48.0f;
    const float semitones = unit (tuned) * 48.0f - 24.0f + (float) (voice.note - root);
    // Speed counts source frames per output sample: 44100 Hz material in a 48000 Hz engine
    // advances 0.91875 at its root key with no tuning.
    const double rateRatio = asset->sampleRate > 0.0 ? asset->sampleRate / sampleRate : 1.0;
    grain.speed = grain.baseSpeed = (double) std::exp2 (semitones / 12.0f) * rateRatio;
    // Leaves out tune and the pitch macro. grainHorizon takes four times this ratio as the limit
    // for an evolving pitch.
    grain.baseRatio = rateRatio * std::exp2 ((double) (voice.note - root) / 12.0);

    // Direction, then drift: the draw is made for every grain, drift or not.
    const float direction = mappingOf (layerTarget (t, LayerParameter::direction)).evaluateModulation (layer.direction, sum (LayerParameter::direction));
    grain.direction = direction >= 1.0f ? -1 : 1;
    // Drawing even at zero drift keeps later draws from this generator in step when the drift
    // setting changes.
    if (p.zoruveziDrift > layerRandom.nextDouble())
        grain.direction = -grain.direction;

    grain.playStyle = std::clamp (p.playStyle[(size_t) t], 0, 2);

    // Length: a fraction of the section's own playing time when the fragment is
    // locked to the section, else milliseconds.
    const double speedMagnitude = std::max (std::abs (grain.speed), slowestSpeed);
    double length = 0.0;
    if (fragmentLock)
    {
        // Output samples needed to play the whole section: 48000 frames at speed 2 take 24000, and
        // a fragment of 0.25 then lasts 6000. The value stays with the grain so
        // runUnifiedFragmentPass can resize it later.
        grain.sectionTime = (section.end - section.start) / speedMagnitude;
        const float base = domain::layerBaseWithMacro (LayerParameter::fragment, layer.fragment, macros);
        length = std::max (1.0, (double) unit (base + sum (LayerParameter::fragment)) * grain.sectionTime);
    }
    else
    {
        const float ms = domain::resolveLayerGrainControl (LayerParameter::fragment, layer.fragment, macros, sum (LayerParameter::fragment));
        length = std::max (0.0f, ms) * sampleRate / 1000.0;
    }

    const auto& panMapping = mappingOf (layerTarget (t, LayerParameter::pan));
    const auto& gainMapping = mappingOf (layerTarget (t, LayerParameter::gain));
    const float panPosition = panMapping.toNormalised (layer.pan);
    const float gainPosition = gainMapping.toNormalised (p.gain[(size_t) t]);
    // The order is that of the evolution lanes: tune, pan, Zoruvezi pitch, gain. These bases
    // include the modulation summed for this grain, while displayBases hold the parameters alone.
    grain.evolutionBases = { p.tune[(size_t) t] + sum (LayerParameter::tune), panPosition + sum (LayerParameter::pan),
                             p.zoruveziPitch + sums[zoruveziPitchTarget], gainPosition + sum (LayerParameter::gain) };
    grain.displayBases = { mappingOf (layerTarget (t, LayerParameter::tune)).toNormalised (p.tune[(size_t) t]), panPosition,
                           mappingOf (zoruveziPitchTarget).toNormalised (p.zoruveziPitch), gainPosition };
    grain.lifetime = length;
    grain.length = grain.plannedLength = length;

    grain.gain = grain.velocity * gainMapping.fromNormalised (unit (gainPosition + sum (LayerParameter::gain)));

    // The pan, unless the grain's evolution moves it.
    grain.pan = grain.panTarget = panMapping.fromNormalised (unit (panPosition + sum (LayerParameter::pan)));
    // Needs the layer, bases, length and pan set above. It also decides pitchEvolves, which the
    // one-shot shortening below depends on.
    setUpGrainEvolution (grain);

    // The layer's fades are fractions of 500 ms; the Zoruvezi fades act as minimums.
    const auto fadeSamples = [this, &sum] (float zoruvezi, float base, LayerParameter parameter) {
        // A base of 0.1 with a sum of 0.05 gives 75 ms; a Zoruvezi fade of 0.3 raises that to 150
        // ms, or 7200 samples at 48000 Hz.
        const float fraction = unit (base) + sum (parameter);
        const double ms = std::clamp ((double) std::max (zoruvezi, unit (fraction)) * maxFadeMs, 0.0, maxFadeMs);
        return std::max (0.0, ms * sampleRate / 1000.0);
    };
    grain.fadeIn = fadeSamples (p.zoruveziFadeIn, layer.fadeIn, LayerParameter::fadeIn);
    grain.fadeOut = fadeSamples (p.zoruveziFadeOut, layer.fadeOut, LayerParameter::fadeOut);

    // A grain that fades in may as well begin on a zero crossing.
    if (grain.fadeIn > 0.0)
    {
        const int target = (int) std::round (grain.position);
        const int low = (int) std::floor (grain.boundsStart);
        const int high = (int) std::ceil (grain.boundsStart + grain.boundsLength - 1.0);
        const int crossing = dsp::findNearestZeroCrossing (asset->zeroCrossings, target, low, high, startSnapRadius);
        // A negative result means no crossing was found, and the start stays where it was.
        if (crossing >= 0)
            grain.position = crossing;
    }

    if (grain.boundsLength > 1.0)
    {
        // fmod keeps the sign of its input, so a start before the bounds needs one length added.
        // With bounds at 1000, length 400 and position 950, the remainder -50 becomes 350 and the
        // grain starts at 1350.
        const double into = std::fmod (grain.position - grain.boundsStart, grain.boundsLength);
        grain.position = grain.boundsStart + (into < 0.0 ? into + grain.boundsLength : into);
        // A reversed grain on the first frame would leave its bounds on the next step, so it
        // starts from the last frame instead.
        if (grain.direction < 0 && grain.position == grain.boundsStart)
            grain.position = grain.boundsStart + std::max (0.0, grain.boundsLength - 1.0);
    }

    // A one-shot grain ends where its bounds do, unless its pitch may still change.
    if (grain.playStyle == 0 && ! grain.pitchEvolves)
    {
        // Counts the output samples until the bounds are left. With bounds from 1000, length 400
        // and speed 2, both a forward start at 1000 and a backward start at 1399 give 200.
        const double steps = grain.direction > 0
                                 ? std::ceil ((grain.boundsStart + grain.boundsLength - grain.position) / speedMagnitude)
                                 : std::floor ((grain.position - grain.boundsStart) / speedMagnitude) + 1.0;
        grain.length = std::min (grain.length, std::max (1.0, steps));
    }
    grain.plannedLength = grain.length;
    grain.lifetime = grain.length;

    // An evolving grain's forced first evaluation may have moved its pan.
    const double theta = (grain.pan + 1.0) * juce::MathConstants<double>::pi / 4.0;
    grain.leftFactor = grain.leftFactorTarget = (float) std::cos (theta);
    grain.rightFactor = grain.rightFactorTarget = (float) std::sin (theta);
    grain.leftAmplitude = grain.gain * grain.leftFactor;
    grain.rightAmplitude = grain.gain * grain.rightFactor;

    // A nonzero Zoruvezi shape overrides the layer's own; 0 leaves the choice to the layer and its
    // modulation.
    grain.windowShape = p.zoruveziShape != 0
                            ? p.zoruveziShape
                            : (int) mappingOf (layerTarget (t, LayerParameter::shape)).evaluateModulation ((float) layer.shape, sum (LayerParameter::shape));
    return true;
}

// Works on a packed list of playable layers, so the selector spreads evenly over those and skips
// the rest. Returns -1 when there are none.
int ZorelEngine::chooseLaunchLayer()
{
    std::array<int, domain::numLayers> candidates {};
    int count = 0;
    for (int layer = 0; layer < domain::numLayers; ++layer)
        if (liveAssets[(size_t) layer] != nullptr && livePlayable[(size_t) layer])
            candidates[(size_t) count++] = layer;
    if (count == 0)
        return -1;

    const float selector = unit (mappingOf (selectorTarget).evaluateModulation (parameters.materialSelector,
                                                                                launchModulation.sums[selectorTarget]));
    // With three candidates a selector of 0.5 picks index 1; 1.0 would give 3 and is held at 2.
    int chosen = std::min (count - 1, (int) ((float) count * selector));

    const float randomness = unit (parameters.materialRandomness);
    if (randomness > 0.0001f && count > 1 && layerRandom.nextDouble() < randomness)
    {
        // Below 0.999 a random pick always moves to another layer.
        if (randomness >= 0.999f)
        {
            chosen = pickAmong (count, layerRandom.nextDouble());
        }
        else
        {
            // Draws from one fewer and steps over the current choice. With four candidates and
            // index 1 chosen, draws 0, 1 and 2 become 0, 2 and 3.
            const int other = pickAmong (count - 1, layerRandom.nextDouble());
            chosen = other < chosen ? other : other + 1;
        }
    }
    return candidates[(size_t) chosen];
}

void ZorelEngine::recordLaunchTelemetry (const domain::Grain& grain) noexcept
{
    const int frames = grain.asset != nullptr ? grain.asset->buffer.getNumSamples() : 0;
    // Very short or absent material gets a span of 1, which avoids dividing by zero.
    const double span = frames >= 3 ? frames - 1.0 : 1.0;
    LayerLaunchTelemetry::Launch launch;
    launch.normalisedPosition = (float) std::clamp (grain.position / span, 0.0, 1.0);
    launch.positionInBounds = (float) std::clamp ((grain.position - grain.boundsStart) / std::max (grain.boundsLength, 1.0), 0.0, 1.0);
    launch.direction = grain.direction;
    launch.pan = grain.pan;
    launch.speed = (float) grain.speed;
    launch.lengthMs = (float) (1000.0 * grain.length / sampleRate);
    launch.gain = grain.gain;
    launchTelemetry.record (grain.layer, launch);
}
} // namespace zorel::engine
