/*
 * Turns one host block into sound. processBlock gathers the tempo, the parameters and the
 * modulation snapshot, passes them to the engine, and fills the base values that the effects chain
 * modulates. It then cuts the block at the MIDI events, so that each event reaches the engine
 * between two rendered stretches, and finishes with output gain, limiter, meters and tail time.
 * The base values and the requested effect order must be in place before the first stretch is
 * rendered, because the chain reads them chunk by chunk.
 */
#include "processor/PluginProcessor.h"

#include <cmath>

#include "params/EffectOrder.h"
#include "processor/ParameterValuesReader.h"

namespace zorel
{
namespace
{
constexpr int eqFrequencyTargets[3] = { effectIndex ("fx_eq_1_frequency"), effectIndex ("fx_eq_2_frequency"),
                                        effectIndex ("fx_eq_3_frequency") };
constexpr int delayIndexTargets[2] = { effectIndex ("fx_delay_time_left"), effectIndex ("fx_delay_time_right") };
constexpr int delayMsTargets[2] = { effectIndex ("fx_delay_time_left_ms"), effectIndex ("fx_delay_time_right_ms") };
// Counted among all modulation targets, as isRouted expects, while the indices above count from
// the first extra effect target and address effectBaseValues directly.
constexpr int chainOrderTarget = domain::kFirstExtraFxTarget + effectIndex ("fx_chain_order");

struct ModulatedEffects
{
    bool anyEffectTarget = false;
    bool order = false;
};

// Which effect targets a live modulator moves this block; the filter's three
// continuous targets are followed inside the filter and do not count.
ModulatedEffects scanModulatedEffects (const domain::ModulationSnapshot& snapshot) noexcept
{
    ModulatedEffects result;
    for (const auto& slot : snapshot.modulators)
    {
        // A slot that is inactive, bypassed or has evolution enabled does not count, even when it
        // has routes.
        if (! slot.config.active || slot.config.bypassed || slot.config.evolution.enabled)
            continue;
        for (int t = domain::kFirstExtraFxTarget; t < domain::kNumModulationTargets; ++t)
            if (slot.isRouted (t))
                result.anyEffectTarget = true;
        result.order = result.order || slot.isRouted (chainOrderTarget);
    }
    return result;
}
} // namespace

double ZorelAudioProcessor::readHostTempo() noexcept
{
    // No play head, no position, no tempo or a non-finite one gives 120. Anything else is clamped,
    // so 400 becomes 300.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm))
                return juce::jlimit (20.0, 300.0, *bpm);
    return 120.0;
}

void ZorelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) ZOREL_NONBLOCKING
{
    // Restored on every way out, on every architecture the framework supports.
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const double tempo = readHostTempo();

    const auto& snapshot = modulation.latestSnapshot();
    engine.beginBlock (snapshot, readParameterValues (parameterPointers, tempo));

    using P = ParameterPointerCache;
    auto& base = effects.effectBaseValues;
    for (size_t i = 0; i < base.size(); ++i)
        base[i] = P::read (parameterPointers.extraFx[i], 0.0f);
    // Replaces the three raw frequencies that the loop above has just copied, so this has to come
    // after it.
    const auto bands = orderedEqFrequencies();
    for (size_t b = 0; b < 3; ++b)
        base[(size_t) eqFrequencyTargets[b]] = bands[b];
    // While linked, both sides take the same index and the same milliseconds, in place of their
    // own parameters.
    if (P::read (parameterPointers.delayLink, 0.0f) > 0.5f)
    {
        const auto index = (float) linkedDelayIndex.load (std::memory_order_relaxed);
        const auto ms = linkedDelayMs.load (std::memory_order_relaxed);
        for (int side = 0; side < 2; ++side)
        {
            base[(size_t) delayIndexTargets[side]] = index;
            base[(size_t) delayMsTargets[side]] = ms;
        }
    }

    const auto modulated = scanModulatedEffects (engine.modulationSnapshot);
    outputGainSmoother.setTargetValue (P::read (parameterPointers.outputGain, 1.0f));

    // An unmodulated order is known before rendering, so its fade can start with the first sample.
    // A modulated one depends on the engine's output, and renderRange decodes it chunk by chunk.
    params::EffectOrder requestedOrder = effects.effectOrder;
    if (! modulated.order)
    {
        requestedOrder = params::decodeEffectOrder ((int) P::read (parameterPointers.fxChainOrder, 0.0f));
        effects.requestOrder (requestedOrder);
    }

    const bool metering = metersEnabled.load (std::memory_order_relaxed);
    if (engineBypassed)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        midi.clear();
        return;
    }

    EffectsChain::Block block { engine, buffer, requestedOrder, parameterPointers, outputMeters,
                                tempo, modulated.anyEffectTarget, metering };
    int last = 0;
    for (const auto metadata : midi)
    {
        // With 128 samples and events at 0, 64 and 64, this renders 0-64, handles both later
        // events, and leaves 64-128 to the call after the loop. A position past the end is clamped
        // to it, so its event is still handled, after the last sample.
        const int position = juce::jlimit (0, numSamples, metadata.samplePosition);
        if (position > last)
        {
            renderSubBlock (block, last, position - last);
            last = position;
        }
        handleMidiEvent (metadata.getMessage());
    }
    if (last < numSamples)
        renderSubBlock (block, last, numSamples - last);

    // The flag is read again, so meters switched off during rendering already count as off here.
    applyOutputStage (buffer, numSamples, metersEnabled.load (std::memory_order_relaxed));
    updateTail (numSamples, tempo);
    midi.clear();
}

void ZorelAudioProcessor::renderSubBlock (EffectsChain::Block& block, int start, int length) noexcept
{
    if (length <= 0)
        return;
    effects.renderRange (block, start, length);
}

void ZorelAudioProcessor::handleMidiEvent (const juce::MidiMessage& message) noexcept
{
    // JUCE reports a note-on with velocity 0 as a note-off, so it takes the second branch.
    // Controllers 123 and 120 are MIDI's All Notes Off and All Sound Off.
    const int channel = message.getChannel();
    if (message.isNoteOn())
        engine.noteOn (channel, message.getNoteNumber(), message.getVelocity() / 127.0f);
    else if (message.isNoteOff())
        engine.noteOff (channel, message.getNoteNumber());
    else if (message.isControllerOfType (123))
        engine.allNotesOff (channel, false);
    else if (message.isControllerOfType (120))
        engine.allNotesOff (channel, true);
}

void ZorelAudioProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, bool metering) noexcept
{
    using P = ParameterPointerCache;
    // The gain comes before the limiter, so the limiter works on the level that is about to leave.
    outputGainSmoother.applyGain (buffer, numSamples);

    const bool limiterOn = P::read (parameterPointers.outputLimiterEnabled, 0.0f) > 0.5f;
    if (limiterOn)
    {
        outputLimiter.setCeiling (P::read (parameterPointers.outputLimiterCeiling, -1.0f));
        // Cleared only in the first block after a pause, so nothing held from its last use is
        // heard and its state still carries over between consecutive blocks.
        if (! outputLimiterWasActive)
            outputLimiter.clear();
        outputLimiter.process (buffer, numSamples, metering);
        outputLimiterWasActive = true;
    }
    else
    {
        outputLimiterWasActive = false;
    }

    if (! metering || numSamples <= 0)
        return;

    if (limiterOn)
        raiseMeter (outputMeters[2], outputLimiter.gainReductionDb);
    else
        outputMeters[2].store (0.0f);

    for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
    {
        const float peak = buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (ch, 0, numSamples);
        raiseMeter (outputMeters[(size_t) ch], peak);
    }
}

void ZorelAudioProcessor::updateTail (int numSamples, double tempo) noexcept
{
    // Counts down by the block's length but never below the tail of the current settings. With 3 s
    // left, 480 samples at 48 kHz leave 2.99 s; a configured tail of 4 s lifts it to 4 at once,
    // while one of 2 s lets it keep running down.
    const double left = remainingTailSeconds.load (std::memory_order_relaxed) - numSamples / tailSampleRate.load (std::memory_order_relaxed);
    remainingTailSeconds.store (std::max (left, configuredTailSeconds (tempo)), std::memory_order_relaxed);
    lastTempo.store (tempo, std::memory_order_relaxed);
}

void ZorelAudioProcessor::setMetersEnabled (bool enabled) noexcept
{
    metersEnabled.store (enabled);
    for (auto& m : outputMeters)
        m.store (0.0f);
}
} // namespace zorel
