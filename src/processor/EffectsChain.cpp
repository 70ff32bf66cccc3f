/*
 * Renders the engine in chunks and runs each chunk in place through five effects, then through
 * width and pan, then through the fade that hides a change of effect order. renderRange leads: it
 * evaluates the modulated values once per chunk, hands them to the effects, and sends each slot
 * through runEffects, runOrRest and runEffect. A new order fades the output to zero, swaps there
 * and fades back in, while the filter, delay and space crossfade when switched. An effect with
 * nothing left to sound rests until its input does. prepare sizes the scratch buffers that bound
 * every chunk, so it must come before rendering.
 */
#include "processor/EffectsChain.h"

#include <cmath>
#include <limits>

#include "engine/ZorelEngine.h"
#include "processor/OutputLimiter.h"

namespace zorel
{
namespace
{
using P = ParameterPointerCache;

// Positions in effectValues and effectBaseValues, worked out at compile time.
constexpr int fxEqEnabled = effectIndex ("fx_eq_enabled");
constexpr int fxDelayEnabled = effectIndex ("fx_delay_enabled");
constexpr int fxSpaceEnabled = effectIndex ("fx_space_enabled");
constexpr int fxFilterEnabled = effectIndex ("fx_ladder_enabled");
constexpr int fxFilterMode = effectIndex ("fx_ladder_mode");
constexpr int fxFilterSlope = effectIndex ("fx_ladder_slope");
constexpr int fxFilterModel = effectIndex ("fx_filter_model");
constexpr int fxChainOrder = effectIndex ("fx_chain_order");

struct EqBandIndices
{
    int frequency, gain, q, shelf, enabled;
};
// The middle band has no shelf parameter. Its -1 makes applySettings set the shelf flag to true,
// just as eqSettingsFrom does for that band.
constexpr EqBandIndices eqBands[3] = {
    { effectIndex ("fx_eq_1_frequency"), effectIndex ("fx_eq_1_gain"), effectIndex ("fx_eq_1_q"), effectIndex ("fx_eq_1_shelf"), effectIndex ("fx_eq_1_enabled") },
    { effectIndex ("fx_eq_2_frequency"), effectIndex ("fx_eq_2_gain"), effectIndex ("fx_eq_2_q"), -1, effectIndex ("fx_eq_2_enabled") },
    { effectIndex ("fx_eq_3_frequency"), effectIndex ("fx_eq_3_gain"), effectIndex ("fx_eq_3_q"), effectIndex ("fx_eq_3_shelf"), effectIndex ("fx_eq_3_enabled") },
};

// The limiter and compressor identifiers all feed the one compressor.
constexpr int fxCompEnabled = effectIndex ("fx_limiter_enabled");
constexpr int fxCompInput = effectIndex ("fx_compressor_input");
constexpr int fxCompThreshold = effectIndex ("fx_limiter_threshold");
constexpr int fxCompRatio = effectIndex ("fx_limiter_ratio");
constexpr int fxCompAttack = effectIndex ("fx_limiter_attack");
constexpr int fxCompRelease = effectIndex ("fx_limiter_release");
constexpr int fxCompAutoGain = effectIndex ("fx_compressor_auto_gain");

// About -120 dB: below it, what an effect passes on or holds is taken as silence.
constexpr float silence = 1.0e-6f;
constexpr double shortTailSeconds = 0.25;

// One sample beyond the threshold in either direction, in any channel, is enough to count as
// sound.
bool isSilent (const juce::dsp::AudioBlock<float>& view) noexcept
{
    for (size_t ch = 0; ch < view.getNumChannels(); ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (view.getChannelPointer (ch), (int) view.getNumSamples());
        if (range.getStart() < -silence || range.getEnd() > silence)
            return false;
    }
    return true;
}

// In the default rounding mode ties go to the even number: 0.5 gives 0, while 1.5 and 2.5 both
// give 2.
int roundHalfEven (float v) noexcept
{
    return (int) std::nearbyint (v);
}

params::EffectOrder orderFromParameter (const P& p) noexcept
{
    return params::decodeEffectOrder ((int) P::read (p.fxChainOrder, 0.0f));
}

// True when the same effects run before the delay, in the same order, in both:
// then the delay's input is the same signal whichever of them runs.
bool feedDelayAlike (const params::EffectOrder& a, const params::EffectOrder& b) noexcept
{
    for (size_t k = 0; k < a.size(); ++k)
    {
        if (a[k] != b[k])
            return false;
        // Slot 2 is the delay. Orders 0,1,2,3,4 and 0,1,2,4,3 agree up to it and give true;
        // 1,0,2,3,4 against the first differs at once and gives false.
        if (a[k] == 2)
            return true;
    }
    return true;
}

void setFadeTarget (EffectsChain::Fade& fade, int& countdown, float target, int length) noexcept
{
    // This is called for every chunk, so an unchanged target must leave the countdown alone, or a
    // fade would never be counted to its end.
    if (fade.getTargetValue() == target)
        return;
    fade.setTargetValue (target);
    countdown = length;
}
} // namespace

void EffectsChain::prepare (double sampleRate, int maximumBlockSize, const P& p, const std::array<float, 3>& eqFrequencies)
{
    const double rate1 = std::max (sampleRate, 1.0);
    const int block1 = std::max (maximumBlockSize, 1);
    this->sampleRate = rate1;
    rests.fill (Rest {});

    // renderRange never takes a chunk longer than this vector, so the scratch buffers sized here
    // to the same length always suffice and need not grow while rendering.
    effectModulationFrames.assign ((size_t) block1, Frame {});
    stereoFrames.assign ((size_t) block1, dsp::OutputStereo {});

    // 5 ms, which is 240 samples at 48 kHz. At least one sample is kept, so the countdowns and the
    // chunk limit taken from it stay positive.
    orderFadeLength = std::max (1, (int) std::nearbyint (0.005 * sampleRate));
    orderFade.reset (orderFadeLength);
    delayOrderFade.reset (orderFadeLength);
    resetOrderFrom (p);
    bypassedCopy.setSize (2, block1);
    fadeGains.assign ((size_t) block1, 1.0f);
    delayOrderGains.assign ((size_t) block1, 1.0f);
    for (auto& fade : enableFades)
        fade.reset (orderFadeLength);
    resetEnableFades (p);

    filter.prepare (sampleRate, block1, (int) P::read (p.filterModel, 0.0f));
    delay.prepare (sampleRate);
    eq.prepare (sampleRate, P::read (p.eqEnabled, 0.0f) > 0.5f, eqSettingsFrom (eqFrequencies, p));
    space.prepare (sampleRate);
    compressor.prepare (rate1);
    compressor.setParameters (P::read (p.compressorEnabled, 0.0f) > 0.5f, P::read (p.compressorInput, 0.0f),
                              P::read (p.compressorThreshold, -1.0f), P::read (p.compressorRatio, 4.0f),
                              P::read (p.compressorAttack, 10.0f), P::read (p.compressorRelease, 100.0f),
                              P::read (p.compressorAutoGain, 1.0f) > 0.5f, roundHalfEven (P::read (p.compressorMode, 1.0f)));
    compressor.reset();
}

void EffectsChain::reset (const P& p, const std::array<float, 3>& eqFrequencies)
{
    // Clears what the effects hold but keeps the buffers and fade lengths, so prepare must have
    // run before.
    rests.fill (Rest {});
    resetOrderFrom (p);
    resetEnableFades (p);
    filter.reset();
    eq.reset (P::read (p.eqEnabled, 0.0f) > 0.5f, eqSettingsFrom (eqFrequencies, p));
    delay.reset();
    space.reset();
    compressor.reset();
}

void EffectsChain::resetOrderFrom (const P& p) noexcept
{
    // Both gains jump to full and the countdowns to zero, so the parameter's order holds at once,
    // with no fade and no pending swap.
    orderFade.setCurrentAndTargetValue (1.0f);
    orderFadeCountdown = 0;
    delayOrderFade.setCurrentAndTargetValue (1.0f);
    delayOrderFadeCountdown = 0;
    effectOrder = orderFromParameter (p);
}

void EffectsChain::resetEnableFades (const P& p) noexcept
{
    // The sequence must match fadeIndex in runEffects: 0 is the filter, 1 the delay, 2 the space.
    const P::Pointer switches[] = { p.filterEnabled, p.delayEnabled, p.spaceEnabled };
    for (size_t i = 0; i < enableFades.size(); ++i)
        enableFades[i].setCurrentAndTargetValue (P::read (switches[i], 0.0f) > 0.5f ? 1.0f : 0.0f);
}

// Reads the plain parameters, without modulation, for prepare and reset, which run before a chunk
// has been evaluated. While rendering, applySettings builds the bands from effectValues instead.
std::array<dsp::ZorelEq::Settings, 3> EffectsChain::eqSettingsFrom (const std::array<float, 3>& frequencies, const P& p) const noexcept
{
    std::array<dsp::ZorelEq::Settings, 3> bands;
    for (size_t b = 0; b < 3; ++b)
    {
        bands[b].frequency = frequencies[b];
        bands[b].gainDb = P::read (p.eqGain[b], 0.0f);
        // Without a parameter the middle band falls back to a Q of 1 and the outer ones to 1/√2.
        bands[b].q = P::read (p.eqQ[b], b == 1 ? 1.0f : 0.70710677f);
        bands[b].shelf = b == 1 || P::read (p.eqShelf[b], 1.0f) > 0.5f;
        bands[b].enabled = P::read (p.eqBandEnabled[b], 1.0f) > 0.5f;
    }
    return bands;
}

void EffectsChain::setFadeTargets (const params::EffectOrder& requested) noexcept
{
    // If the request returns to the running order before the swap, the gain simply climbs back.
    // The delay's input fades only when the effects ahead of the delay change: exchanging two
    // effects behind it fades the output but leaves the delay fed at full level.
    setFadeTarget (orderFade, orderFadeCountdown, requested == effectOrder ? 1.0f : 0.0f, orderFadeLength);
    setFadeTarget (delayOrderFade, delayOrderFadeCountdown, feedDelayAlike (requested, effectOrder) ? 1.0f : 0.0f,
                   orderFadeLength);
}

void EffectsChain::requestOrder (const params::EffectOrder& requested) noexcept
{
    setFadeTargets (requested);
}

void EffectsChain::evaluateEffectValues (const Frame& first) noexcept
{
    // Only the chunk's first frame is used, and its values hold for the whole chunk, which is why
    // renderRange shortens chunks under modulation. The frame's first three entries are the
    // filter's continuous targets, so the others start at 3. A zero offset keeps the base value
    // exactly, without a trip through the mapping.
    for (size_t i = 0; i < effectValues.size(); ++i)
    {
        const float offset = first[3 + i];
        effectValues[i] = offset == 0.0f ? effectBaseValues[i]
                                         : domain::extraFxTargets[i].mapping.evaluateModulation (effectBaseValues[i], offset);
    }
}

void EffectsChain::applySettings (const Block& block) noexcept
{
    const auto& v = effectValues;
    std::array<dsp::ZorelEq::Settings, 3> bands;
    // Modulation can push the bands past each other, so the middle one is clamped first and then
    // bounds its neighbours. Low 5000, middle 1000 and high 500 all end at 1000.
    const float mid = juce::jlimit (20.0f, 20000.0f, v[(size_t) eqBands[1].frequency]);
    bands[1].frequency = mid;
    bands[0].frequency = juce::jlimit (20.0f, mid, v[(size_t) eqBands[0].frequency]);
    bands[2].frequency = juce::jlimit (mid, 20000.0f, v[(size_t) eqBands[2].frequency]);
    for (size_t b = 0; b < 3; ++b)
    {
        bands[b].gainDb = v[(size_t) eqBands[b].gain];
        bands[b].q = v[(size_t) eqBands[b].q];
        bands[b].shelf = eqBands[b].shelf < 0 || v[(size_t) eqBands[b].shelf] > 0.5f;
        bands[b].enabled = v[(size_t) eqBands[b].enabled] > 0.5f;
    }
    // Kept so that runEffect can reset the EQ straight to these settings when it wakes.
    eqEnabledNow = v[(size_t) fxEqEnabled] > 0.5f;
    eqBandsNow = bands;
    eq.setParameters (eqEnabledNow, bands);

    // The mode is the one compressor setting taken from its parameter here and not from the
    // modulated values.
    compressor.setParameters (v[(size_t) fxCompEnabled] > 0.5f, v[(size_t) fxCompInput], v[(size_t) fxCompThreshold],
                              v[(size_t) fxCompRatio], v[(size_t) fxCompAttack], v[(size_t) fxCompRelease],
                              v[(size_t) fxCompAutoGain] > 0.5f,
                              roundHalfEven (P::read (block.parameters.compressorMode, 1.0f)));
}

void EffectsChain::runOrRest (const Block& block, int slot, bool enabled, juce::dsp::AudioBlock<float> view, int length,
                              std::span<const float> inputGains) noexcept
{
    if (slot < 0 || slot >= (int) rests.size())
        return;
    auto& rest = rests[(size_t) slot];
    // Measured before the effect runs, because the effect overwrites the view in place.
    const bool silentIn = isSilent (view);
    // The effect is skipped and the silent view stays as it is. The filter's values are still
    // recorded, and the delay and space are told how many samples went by.
    if (silentIn && rest.resting)
    {
        if (slot == 0)
            recordFilterValues (block, filterControls (block, enabled));
        clearFor (slot, length);
        return;
    }
    // Fresh from a reset, its glides start with the first sound, as ever.
    const bool waking = rest.resting && ! rest.fresh;
    rest.resting = false;
    rest.fresh = false;
    runEffect (block, slot, enabled, view, length, waking, inputGains);

    // Once its input has been silent for longer than its tail, silence coming
    // out means it holds nothing more (a filter that rings on its own keeps
    // sounding, so it keeps running).
    rest.quietSamples = silentIn ? rest.quietSamples + length : 0.0;
    // Any sound at the input sets the count back to zero. For an effect without a tail at 48 kHz
    // the limit is 24000 samples, so with chunks of 512 it can rest from the 47th silent chunk on,
    // at 24064. Silent output is required as well, and a delay or space that reports itself mixed
    // out does not rest.
    rest.resting = silentIn && rest.quietSamples >= restAfter (slot) && isSilent (view) && ! keepsLines (slot);
    if (rest.resting)
        letGo (slot);
}

bool EffectsChain::keepsLines (int slot) const noexcept
{
    return slot == 2 ? delay.isMixedOut() : slot == 3 && space.isMixedOut();
}

void EffectsChain::letGo (int slot) noexcept
{
    if (slot == 2)
        delay.letGo();
    else if (slot == 3)
        space.letGo();
}

void EffectsChain::clearFor (int slot, int length) noexcept
{
    if (slot == 2)
        delay.clearFor (length);
    else if (slot == 3)
        space.clearFor (length);
}

double EffectsChain::restAfter (int slot) const noexcept
{
    // The repeats and the reverb tail may come back out of silence; half as long
    // again as their estimate takes them another 40 dB down.
    const double tail = slot == 2 ? delay.getTailSeconds() : slot == 3 ? space.getTailSeconds() : 0.0;
    // A 2 s tail gives (3 + 0.25) s, or 156000 samples at 48 kHz. Without a tail, the minimum
    // gives 0.5 s.
    return (std::max (shortTailSeconds, 1.5 * tail) + shortTailSeconds) * sampleRate;
}

dsp::ZorelFilter::Controls EffectsChain::filterControls (const Block& block, bool enabled) const noexcept
{
    const auto& v = effectValues;
    const auto& p = block.parameters;
    dsp::ZorelFilter::Controls c;
    c.enabled = enabled;
    c.model = roundHalfEven (v[(size_t) fxFilterModel]);
    c.mode = roundHalfEven (v[(size_t) fxFilterMode]);
    c.steep = v[(size_t) fxFilterSlope] > 0.5f;
    // Cutoff, resonance and drive go in unmodulated: the filter gets the modulation frames beside
    // them in runEffect and follows these three itself. Adding their offsets here would count them
    // twice.
    c.cutoff = P::read (p.filterCutoff, 18000.0f);
    c.resonance = P::read (p.filterResonance, 0.1f);
    c.drive = P::read (p.filterDrive, 1.0f);
    return c;
}

void EffectsChain::runEffect (const Block& block, int slot, bool enabled, juce::dsp::AudioBlock<float> view, int length,
                              bool waking, std::span<const float> inputGains) noexcept
{
    // A resting effect holds only silence: on waking it drops that and takes the
    // settings that changed meanwhile at once, as its glides would have by now.
    switch (slot)
    {
        // The slot numbers are those of the effect order: 0 filter, 1 EQ, 2 delay, 3 space, 4
        // compressor.
        case 0:
        {
            if (waking)
                filter.reset();
            const auto c = filterControls (block, enabled);
            filter.process (view, c, std::span<const Frame> (effectModulationFrames.data(), (size_t) length));
            recordFilterValues (block, c);
            break;
        }
        case 2:
            // The settings go in before settle, so that a waking delay settles on the new ones and
            // not on those it went to rest with. The space does the same.
            setLineSettings (block, slot, enabled);
            if (waking)
                delay.settle();
            delay.process (view, inputGains);
            break;
        case 3:
            setLineSettings (block, slot, enabled);
            if (waking)
                space.settle();
            space.process (view, inputGains);
            break;
        case 1:
            // applySettings has already stored this chunk's settings, so the reset starts from
            // current values.
            if (waking)
                eq.reset (eqEnabledNow, eqBandsNow);
            eq.process (view);
            break;
        case 4:
            if (waking)
                compressor.reset();
            compressor.process (view, block.metersEnabled);
            break;
        default: break;
    }
}

void EffectsChain::setLineSettings (const Block& block, int slot, bool enabled) noexcept
{
    // Works on a copy because the enabled flag passed in can differ from the switch: during a
    // fade-out the effect must still run as enabled, while effectValues keeps the real state.
    auto values = effectValues;
    values[(size_t) (slot == 2 ? fxDelayEnabled : fxSpaceEnabled)] = enabled ? 1.0f : 0.0f;
    const std::span<const float, domain::kNumExtraFxTargets> span (values);
    if (slot == 2)
        delay.setParameters (span, P::read (block.parameters.delaySync, 1.0f) > 0.5f, block.tempo);
    else
        space.setParameters (span);
}

void EffectsChain::applyOffState (const Block& block, int slot) noexcept
{
    // Reached only for slots with an enable fade, so whatever is not the filter is the delay or
    // the space.
    if (slot == 0)
    {
        const auto c = filterControls (block, false);
        filter.setParameters (false, c.model, c.mode, c.steep, c.cutoff, c.resonance, c.drive);
    }
    else
    {
        setLineSettings (block, slot, false);
    }
}

void EffectsChain::runEffects (const Block& block, juce::dsp::AudioBlock<float> view, int length,
                               bool delayInputFades) noexcept
{
    const auto& v = effectValues;
    for (int slot : effectOrder)
    {
        const auto orderGains = slot == 2 && delayInputFades ? std::span<const float> (delayOrderGains.data(), (size_t) length)
                                                             : std::span<const float> {};
        // The EQ and compressor have no fade here. Their switches reach them through
        // applySettings, so they are run as enabled whatever the switch says.
        const int fadeIndex = slot == 0 ? 0 : (slot == 2 ? 1 : (slot == 3 ? 2 : -1));
        if (fadeIndex < 0)
        {
            runOrRest (block, slot, true, view, length);
            continue;
        }

        const int enabledIndex = slot == 0 ? fxFilterEnabled : (slot == 2 ? fxDelayEnabled : fxSpaceEnabled);
        const bool enabled = v[(size_t) enabledIndex] > 0.5f;
        auto& fade = enableFades[(size_t) fadeIndex];
        // Setting the same target again does not restart a JUCE ramp, so this can be repeated for
        // every chunk.
        fade.setTargetValue (enabled ? 1.0f : 0.0f);
        const int channels = std::min ((int) view.getNumChannels(), bypassedCopy.getNumChannels());
        // The normal case, with the fade at rest. A chunk too long for the copy cannot be
        // crossfaded, so its fade jumps to the end.
        if (! fade.isSmoothing() || length > bypassedCopy.getNumSamples())
        {
            if (fade.isSmoothing())
                fade.setCurrentAndTargetValue (fade.getTargetValue());
            runOrRest (block, slot, enabled, view, length, orderGains);
            continue;
        }

        // Switched on or off a moment ago: the effect keeps running while its
        // output crossfades with what it was given.
        for (int ch = 0; ch < channels; ++ch)
            bypassedCopy.copyFrom (ch, 0, view.getChannelPointer ((size_t) ch), length);
        // Drawn once per sample and stored, because the same gains serve the effect's input and
        // the mix of every channel afterwards.
        for (int i = 0; i < length; ++i)
            fadeGains[(size_t) i] = fade.getNextValue();
        auto inputGains = std::span<const float> (fadeGains.data(), (size_t) length);
        // When an order change fades the delay's input too, both gains multiply: 0.5 and 0.5 feed
        // it at 0.25. The array can be overwritten, as renderRange fills it anew for each chunk
        // that needs it.
        if (! orderGains.empty())
        {
            for (int i = 0; i < length; ++i)
                delayOrderGains[(size_t) i] *= fadeGains[(size_t) i];
            inputGains = orderGains;
        }
        // Passed as enabled even while fading out, since an effect already off would leave nothing
        // to fade.
        runOrRest (block, slot, true, view, length, inputGains);
        for (int i = 0; i < length; ++i)
        {
            const float g = fadeGains[(size_t) i];
            for (int ch = 0; ch < channels; ++ch)
            {
                float* out = view.getChannelPointer ((size_t) ch);
                const float bypassed = bypassedCopy.getSample (ch, i);
                // With 0.2 going in, 0.6 coming out and a gain of 0.25, the result is 0.3.
                out[i] = bypassed + (out[i] - bypassed) * g;
            }
        }

        // Off is off once the fade has ended, however soon a later chunk of the
        // same block, or the next block, switches it on again: the effect takes
        // its off state here (the delay and the space let go of their lines), not
        // only in a chunk that finds the fade at rest.
        if (! fade.isSmoothing() && fade.getTargetValue() == 0.0f)
            applyOffState (block, slot);
    }
}

void EffectsChain::applyStereo (juce::AudioBuffer<float>& buffer, int start, int length) const noexcept
{
    if (buffer.getNumChannels() < 2)
        return;
    float* left = buffer.getWritePointer (0, start);
    float* right = buffer.getWritePointer (1, start);
    // The pan's gains change only while the pan glides.
    float pan = std::numeric_limits<float>::quiet_NaN(), gL = 1.0f, gR = 1.0f;
    for (int i = 0; i < length; ++i)
    {
        const auto& s = stereoFrames[(size_t) i];
        const float w = juce::jlimit (0.0f, 2.0f, s.width);
        const float p = juce::jlimit (-1.0f, 1.0f, s.pan);
        // The NaN start value equals nothing, so the first frame always computes the gains. This
        // form of the test is true for NaN, where a plain comparison for a difference that used <
        // or > would not be.
        if (! (p == pan))
        {
            pan = p;
            const float a = pan * juce::MathConstants<float>::pi * 0.25f;
            // Centre gives 1 on both sides; full right gives 0 and about 1.414. The max catches a
            // rounding error just below zero at the extremes.
            gL = std::max (0.0f, std::cos (a) - std::sin (a));
            gR = std::max (0.0f, std::cos (a) + std::sin (a));
        }
        const float m = (left[i] + right[i]) * 0.5f;
        // Width 0 leaves mono, 1 keeps the image and 2 doubles the side signal. Panning narrows it
        // as well: at full right the side is gone, so left 1 and right 0 become 0 and about 0.707.
        const float side = (left[i] - right[i]) * 0.5f * w * (1.0f - std::abs (pan));
        left[i] = (m + side) * gL;
        right[i] = (m - side) * gR;
    }
}

void EffectsChain::applyOrderFade (juce::AudioBuffer<float>& buffer, int start, int length) noexcept
{
    const int channels = buffer.getNumChannels();
    if (orderFade.isSmoothing())
    {
        for (int i = 0; i < length; ++i)
        {
            // One gain per sample position for all channels; drawing it inside the channel loop
            // would run the ramp too fast.
            const float g = orderFade.getNextValue();
            for (int ch = 0; ch < channels; ++ch)
                buffer.getWritePointer (ch)[start + i] *= g;
        }
    }
    else if (orderFade.getTargetValue() != 1.0f)
    {
        // The ramp has ended below full gain, so the output is held there until the swap can
        // happen.
        for (int ch = 0; ch < channels; ++ch)
            buffer.applyGain (ch, start, length, orderFade.getTargetValue());
    }
}

void EffectsChain::renderRange (Block& block, int start, int length) noexcept
{
    while (length > 0)
    {
        // The swap waits for the delay's input to fade out too when it must.
        if (orderFadeCountdown == 0 && orderFade.getTargetValue() == 0.0f && delayOrderFadeCountdown == 0)
        {
            // The output is at zero here, so the jump between orders is not heard. At 48 kHz a
            // whole change takes 240 samples down and 240 up, or 10 ms.
            effectOrder = block.requestedOrder;
            orderFade.setTargetValue (1.0f);
            orderFadeCountdown = orderFadeLength;
            setFadeTarget (delayOrderFade, delayOrderFadeCountdown, 1.0f, orderFadeLength);
        }

        int chunk = std::min (length, (int) effectModulationFrames.size());
        // Chunks end exactly where a fade does, so the swap at the top of the loop follows without
        // samples spent waiting at zero.
        if (orderFadeCountdown > 0)
            chunk = std::min (chunk, orderFadeCountdown);
        if (delayOrderFadeCountdown > 0)
            chunk = std::min (chunk, delayOrderFadeCountdown);
        // Modulated values are refreshed at least every 32 samples. The fade length also caps the
        // chunk, so a fade that a modulated order starts in this chunk cannot end inside it.
        if (block.effectTargetsModulated)
            chunk = std::min (chunk, std::min (32, orderFadeLength));
        if (chunk <= 0)
        {
            // Never prepared: what is not rendered must not carry stale memory out.
            for (int ch = 0; ch < block.buffer.getNumChannels(); ++ch)
                block.buffer.clear (ch, start, length);
            return;
        }

        // The engine must come first: it writes the audio and also the modulation and stereo
        // frames that the steps below read.
        block.engine.renderBlock (block.buffer, start, chunk, effectModulationFrames.data(), stereoFrames.data());

        evaluateEffectValues (effectModulationFrames[0]);
        // Decoded after this chunk's swap check, so a new order only starts the fade now. The
        // block carries it on to the later chunk that makes the swap.
        block.requestedOrder = params::decodeEffectOrder (roundHalfEven (effectValues[(size_t) fxChainOrder]));
        setFadeTargets (block.requestedOrder);
        applySettings (block);

        // Drawn before the chain runs: the delay takes them in the middle of it.
        const bool delayInputFades = delayOrderFade.isSmoothing() || delayOrderFade.getTargetValue() != 1.0f;
        if (delayInputFades)
            for (int i = 0; i < chunk; ++i)
                delayOrderGains[(size_t) i] = delayOrderFade.getNextValue();

        juce::dsp::AudioBlock<float> view (block.buffer);
        runEffects (block, view.getSubBlock ((size_t) start, (size_t) chunk), chunk, delayInputFades);
        applyStereo (block.buffer, start, chunk);
        // Applied after all effects and the stereo stage, so it covers whatever the swap changes
        // in the output.
        applyOrderFade (block.buffer, start, chunk);
        orderFadeCountdown = std::max (0, orderFadeCountdown - chunk);
        delayOrderFadeCountdown = std::max (0, delayOrderFadeCountdown - chunk);

        if (block.metersEnabled)
        {
            const auto m = compressor.getMeterValues();
            // Meters 3 to 5 are the compressor's; the processor's output stage uses 0 to 2.
            raiseMeter (block.meters[3], m.gainReductionDb);
            raiseMeter (block.meters[4], m.inputLeft);
            raiseMeter (block.meters[5], m.inputRight);
        }
        recordEffectValues (block);

        start += chunk;
        length -= chunk;
    }
}
} // namespace zorel
