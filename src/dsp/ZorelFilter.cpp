/*
 * Filters up to two channels with a clean state-variable path and a saturating ladder, joined by a
 * smoothed model blend. process splits a block into runs of equal modulation frames, sets the
 * parameters once per run and renders it in pieces that fit the scratch buffer and stop where a
 * shape fade ends. Within a piece the clean path writes to the scratch, the ladder then overwrites
 * the block, and the two are blended before the switch gain is applied. A new mode or slope on a
 * running filter stays pending until that gain has reached zero.
 */
#include "dsp/ZorelFilter.h"

#include <algorithm>
#include <cmath>

#include "domain/TargetDescriptors.h"

namespace zorel::dsp
{
namespace
{
// Indices into domain::targetDescriptors, in the order in which process reads the first three
// values of a frame.
constexpr int cutoffTarget = 64;
constexpr int resonanceTarget = 65;
constexpr int driveTarget = 66;

constexpr float butterworthQ = 0.70710677f;
// Band-pass output of a stage peaks at its Q; dividing by it gives unity at the cutoff.
constexpr float secondStageBandPassScale = 0.707106769f;

// Static storage lets frameAt return a reference to it for samples past the end of the frames.
constexpr ZorelFilter::ModulationFrame noModulation {};

const ZorelFilter::ModulationFrame& frameAt (std::span<const ZorelFilter::ModulationFrame> frames, int index) noexcept
{
    return (size_t) index < frames.size() ? frames[(size_t) index] : noModulation;
}

// A NaN or infinite sample would stay in the recursive state for good; it enters as silence.
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// A mode other than 0 or 1 counts as low-pass, here and in setLadderMode, so both models agree on
// it.
juce::dsp::StateVariableTPTFilterType stageType (int mode) noexcept
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    return mode == 0 ? Type::highpass : (mode == 1 ? Type::bandpass : Type::lowpass);
}
} // namespace

ZorelFilter::ZorelFilter()
{
    stage1.setResonance (butterworthQ);
    // Stays at this Q for good; only stage1 follows the resonance control, so the steep slope has
    // a single resonant stage.
    stage2.setResonance (butterworthQ);
    applyShape (mode, steep);
}

void ZorelFilter::prepare (double newSampleRate, int maximumBlockSize, int model)
{
    // A rate of 0 would turn every coefficient into NaN.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // A size of 0 is raised to 1, because process takes an empty scratch for a filter that was
    // never prepared.
    const int blockSize = std::max (1, maximumBlockSize);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };

    ladder.prepare (spec);
    stage1.prepare (spec);
    stage2.prepare (spec);
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize (2, blockSize);

    // 220 samples at 44100 Hz. switchRampLength keeps the same number, as the countdown has to
    // match the gain's ramp step for step.
    const int shortRamp = (int) std::floor (0.005 * sampleRate);
    cutoffSmoother.reset (shortRamp);
    qSmoother.reset (shortRamp);
    driveSmoother.reset (shortRamp);
    switchGain.reset (shortRamp);
    switchRampLength = shortRamp;
    modelMix.reset ((int) std::floor (0.02 * sampleRate));

    ladderModel = model == 1 ? 1 : 0;
    reset();
}

void ZorelFilter::reset() noexcept
{
    ladder.reset();
    ladderFresh = true;
    stage1.reset();
    stage2.reset();
    // Comes before applyShape below, which asks the blend whether the ladder is audible.
    modelMix.setCurrentAndTargetValue ((float) ladderModel);

    // A fade cut short still lands on the shape that was asked for.
    switchGain.setCurrentAndTargetValue (1.0f);
    switchCountdown = 0;
    running = false;
    if (pendingMode != mode || pendingSteep != steep)
        applyShape (pendingMode, pendingSteep);

    // The target may stem from a higher rate: 18000 Hz is lowered to 15680 Hz at a rate of 32000.
    // The inner minimum keeps the lower limit from passing the upper one at tiny rates.
    const float highest = (float) (0.49 * sampleRate);
    cutoffSmoother.setCurrentAndTargetValue (juce::jlimit (std::min (10.0f, highest), highest,
                                                           cutoffSmoother.getTargetValue()));
    qSmoother.setCurrentAndTargetValue (qSmoother.getTargetValue());
    driveSmoother.setCurrentAndTargetValue (driveSmoother.getTargetValue());
    lastCutoff = -1.0f;
    lastQ = -1.0f;
    lastDrive = -1.0f;
    glidesFresh = true;
}

// Called for each run of samples, so a call with unchanged values must not restart a fade. The
// model blend is settled first because ladderAudible depends on it further down.
void ZorelFilter::setParameters (bool enabled, int model, int newMode, bool newSteep,
                                 float cutoff, float resonance, float drive) noexcept
{
    ladderModel = model == 1 ? 1 : 0;
    const auto wantedMix = (float) ladderModel;

    // Switched back on, the filter starts from silence: what it held when it was
    // switched off would come out as a thump.
    if (enabled && ! running)
    {
        ladder.reset();
        ladderFresh = true;
        stage1.reset();
        stage2.reset();
    }

    if (enabled)
    {
        // The model about to fade in starts from silence, not from whatever it
        // held when it was last heard.
        if (! modelMix.isSmoothing() && modelMix.getCurrentValue() != wantedMix)
        {
            if (ladderModel == 1)
            {
                ladder.reset();
                ladderFresh = true;
            }
            else
            {
                stage1.reset();
                stage2.reset();
            }
        }
    }
    else
    {
        modelMix.setCurrentAndTargetValue (wantedMix);
    }
    modelMix.setTargetValue (wantedMix);

    // Switching the response type of a running filter in one sample is a step in
    // the output, so the change waits for the output to fade out.
    pendingMode = newMode;
    pendingSteep = newSteep;
    // A filter that is not running has no output to fade, and a ramp of 0 samples has no steps to
    // count down, so the shape is taken at once.
    if (! (enabled && running) || switchRampLength == 0)
    {
        switchGain.setCurrentAndTargetValue (1.0f);
        switchCountdown = 0;
        applyShape (newMode, newSteep);
    }
    else
    {
        // Asking for the current shape again during a fade-out turns the gain back up without a
        // change of shape.
        startSwitchFade (newMode == mode && newSteep == steep ? 1.0f : 0.0f);
    }
    running = enabled;

    // Callers pass mapped, finite values; a NaN falls back to the default instead
    // of poisoning the recursive state.
    if (std::isnan (cutoff))
        cutoff = 18000.0f;
    resonance = std::isnan (resonance) ? 0.1f : juce::jlimit (0.0f, 1.0f, resonance);
    drive = std::isnan (drive) ? 1.0f : juce::jlimit (1.0f, 8.0f, drive);

    if (ladderAudible())
    {
        // Goes first because a changed mode marks the ladder fresh, which the check below has to
        // see.
        setLadderMode();
        ladder.setCutoffFrequencyHz (std::max (10.0f, cutoff));
        ladder.setResonance (resonance);
        // A cleared ladder would otherwise glide for 50 ms from settings it held
        // long ago.
        if (ladderFresh)
            ladder.reset();
    }

    const float highest = (float) (0.49 * sampleRate);
    cutoffSmoother.setTargetValue (juce::jlimit (std::min (10.0f, highest), highest, cutoff));
    // Maps 0..1 exponentially to a Q from about 0.707 to 12; a resonance of 0.5 gives about 2.91.
    qSmoother.setTargetValue (0.707106769f * std::pow (16.9705639f, resonance));
    driveSmoother.setTargetValue (drive);
    // Preparation knows no settings: the first sound of an instance must not glide
    // in from the ones it was built with.
    if (glidesFresh)
    {
        // The flag falls only when a piece is rendered, so several calls before the first audio
        // are all taken without a glide.
        cutoffSmoother.setCurrentAndTargetValue (cutoffSmoother.getTargetValue());
        qSmoother.setCurrentAndTargetValue (qSmoother.getTargetValue());
        driveSmoother.setCurrentAndTargetValue (driveSmoother.getTargetValue());
    }
}

void ZorelFilter::process (const juce::dsp::AudioBlock<float>& block, const Controls& controls,
                           std::span<const ModulationFrame> frames) noexcept
{
    if (! controls.enabled)
    {
        setParameters (false, controls.model, controls.mode, controls.steep,
                       controls.cutoff, controls.resonance, controls.drive);
        return;
    }

    const int numSamples = (int) block.getNumSamples();
    const int pieceLimit = scratch.getNumSamples();
    if (pieceLimit == 0 || block.getNumChannels() == 0)
        return; // never prepared

    const auto& cutoffMapping = domain::targetDescriptors[cutoffTarget].mapping;
    const auto& resonanceMapping = domain::targetDescriptors[resonanceTarget].mapping;
    const auto& driveMapping = domain::targetDescriptors[driveTarget].mapping;

    for (int runStart = 0; runStart < numSamples;)
    {
        const auto& first = frameAt (frames, runStart);
        int runEnd = runStart + 1;
        // Whole frames are compared, so a change in any of the 45 values ends the run, even one
        // this filter does not read; the next run then just sets equal parameters again.
        while (runEnd < numSamples && frameAt (frames, runEnd) == first)
            ++runEnd;

        setParameters (true, controls.model, controls.mode, controls.steep,
                       cutoffMapping.evaluateModulation (controls.cutoff, first[0]),
                       resonanceMapping.evaluateModulation (controls.resonance, first[1]),
                       driveMapping.evaluateModulation (controls.drive, first[2]));

        for (int position = runStart; position < runEnd;)
        {
            int length = std::min (runEnd - position, pieceLimit);
            // Makes the shape change fall exactly between two samples. At 44100 Hz a run of 512
            // samples with a new mode becomes 220 fading out, 220 fading in and 72 at full gain,
            // given a scratch of at least 220.
            if (switchCountdown > 0)
                length = std::min (length, switchCountdown);
            renderPiece (block, position, length);
            advanceSwitchFade (length);
            position += length;
        }
        runStart = runEnd;
    }
}

void ZorelFilter::applyShape (int newMode, bool newSteep) noexcept
{
    // stage2 rests at the gentle slope, so its state would be stale by the time it is used again.
    if (newSteep != steep)
        stage2.reset();
    steep = newSteep;
    mode = newMode;
    pendingMode = newMode;
    pendingSteep = newSteep;
    stage1.setType (stageType (mode));
    stage2.setType (stageType (mode));
    // A silent ladder is left alone; setParameters gives it the mode once it becomes audible.
    if (ladderAudible())
        setLadderMode();
}

void ZorelFilter::setLadderMode() noexcept
{
    // Follows the framework's enum, which lists low, high and band at 12 dB and then at 24 dB: a
    // steep band-pass is 3 + 2 = 5, BPF24.
    const int index = (steep ? 3 : 0) + (mode == 0 ? 1 : (mode == 1 ? 2 : 0));
    // Without this exit each run would mark the ladder fresh, and setParameters would then clear
    // it while it sounds.
    if (index == ladderModeIndex)
        return;
    ladder.setMode (static_cast<juce::dsp::LadderFilterMode> (index)); // clears the ladder
    ladderModeIndex = index;
    ladderFresh = true;
}

void ZorelFilter::startSwitchFade (float target) noexcept
{
    // A fade already heading there goes on; restarting it with each short run could keep it from
    // ever ending.
    if (switchGain.getTargetValue() == target)
        return;
    switchGain.setTargetValue (target);
    // A fade reversed halfway starts at the present gain but again takes the full length, so the
    // countdown is reloaded in full.
    switchCountdown = switchRampLength;
}

void ZorelFilter::advanceSwitchFade (int length) noexcept
{
    if (switchCountdown == 0)
        return;
    switchCountdown = std::max (0, switchCountdown - length);
    if (switchCountdown == 0 && switchGain.getTargetValue() == 0.0f)
    {
        // The pending shape is read only now, so the latest of several requests made during the
        // fade-out wins.
        applyShape (pendingMode, pendingSteep);
        startSwitchFade (1.0f);
    }
}

bool ZorelFilter::ladderAudible() const noexcept
{
    // The target counts too, so a ladder about to fade in from 0 is already set up and rendered.
    return modelMix.getCurrentValue() > 0.0f || modelMix.getTargetValue() > 0.0f;
}

bool ZorelFilter::cleanAudible() const noexcept
{
    return modelMix.getCurrentValue() < 1.0f || modelMix.getTargetValue() < 1.0f;
}

void ZorelFilter::renderPiece (const juce::dsp::AudioBlock<float>& block, int start, int length) noexcept
{
    // The scratch and the stages hold a stereo pair; further channels pass as they are.
    const int channels = std::min (2, (int) block.getNumChannels());
    glidesFresh = false;

    // Has to run before the ladder, which overwrites the input in the block.
    if (cleanAudible())
        renderClean (block, start, length, channels);
    else
    {
        // Keeps the glides in time while the clean path rests, so it does not return with outdated
        // settings.
        cutoffSmoother.skip (length);
        qSmoother.skip (length);
    }

    if (ladderAudible())
        renderDirty (block, start, length, channels);
    else
        driveSmoother.skip (length);

    mixModels (block, start, length, channels);
    applySwitchGain (block, start, length, channels);
}

void ZorelFilter::renderClean (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept
{
    const bool bandPass = mode == 1;
    for (int i = 0; i < length; ++i)
    {
        const float cutoff = cutoffSmoother.getNextValue();
        const float q = qSmoother.getNextValue();
        if (cutoff != lastCutoff)
        {
            stage1.setCutoffFrequency (cutoff);
            stage2.setCutoffFrequency (cutoff);
            lastCutoff = cutoff;
        }
        if (q != lastQ)
        {
            stage1.setResonance (q);
            lastQ = q;
        }

        bool overflowed = false;
        for (int ch = 0; ch < channels; ++ch)
        {
            float y = stage1.processSample (ch, finiteOrZero (block.getSample (ch, start + i)));
            // Uses the gliding Q itself, so the level at the cutoff holds still while the
            // resonance moves; at a Q of 12 the stage's output is divided by 12.
            if (bandPass)
                y /= q;
            if (steep)
            {
                y = stage2.processSample (ch, y);
                if (bandPass)
                    y /= secondStageBandPassScale;
            }
            overflowed = overflowed || ! std::isfinite (y);
            scratch.setSample (ch, i, y);
        }

        // Only an input near the float limit gets here; start over rather than
        // ring on as NaN.
        if (overflowed)
        {
            // reset clears both channels of a stage, so both are silenced for this sample.
            stage1.reset();
            stage2.reset();
            for (int ch = 0; ch < channels; ++ch)
                scratch.setSample (ch, i, 0.0f);
        }
    }
}

void ZorelFilter::renderDirty (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const float drive = driveSmoother.getNextValue();
        if (drive != lastDrive)
        {
            ladder.setDrive (drive);
            lastDrive = drive;
        }
        // Once per sample and ahead of the channel loop, so both sides are filtered with the same
        // settings.
        ladder.updateSmoothers();

        for (int ch = 0; ch < channels; ++ch)
        {
            // The ladder's saturation table indexes by the input: a NaN would read out of bounds.
            auto* samples = block.getChannelPointer ((size_t) ch);
            samples[start + i] = ladder.processSample (finiteOrZero (samples[start + i]), (size_t) ch);
        }
    }
    // The ladder now holds sound: new settings glide in instead of clearing it.
    ladderFresh = false;
}

void ZorelFilter::mixModels (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept
{
    if (! modelMix.isSmoothing())
    {
        // At 1 the ladder's output is already in place.
        if (modelMix.getTargetValue() == 0.0f)
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::copy (block.getChannelPointer ((size_t) ch) + start,
                                                   scratch.getReadPointer (ch), length);
        return;
    }

    for (int i = 0; i < length; ++i)
    {
        // The smoother lands exactly on its target, so the comparisons with 0 and 1 hold, and a
        // blend that ends within the piece passes one model unchanged for the rest.
        const float m = modelMix.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& sample = block.getChannelPointer ((size_t) ch)[start + i];
            const float clean = scratch.getSample (ch, i);
            if (m == 0.0f)
                sample = clean;
            else if (m != 1.0f)
                sample = clean + (sample - clean) * m;
        }
    }
}

void ZorelFilter::applySwitchGain (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept
{
    // The gain follows the blend, so one fade covers the shape change of both models; at rest at 1
    // there is nothing to multiply.
    if (! switchGain.isSmoothing() && switchGain.getTargetValue() == 1.0f)
        return;
    for (int i = 0; i < length; ++i)
    {
        const float gain = switchGain.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
            block.getChannelPointer ((size_t) ch)[start + i] *= gain;
    }
}
} // namespace zorel::dsp
