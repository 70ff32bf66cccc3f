/*
 * Drives a real processor the way a host does and gives tests the audio it produces. A rig
 * prepares the processor on construction; a test then loads material, sets parameters and calls
 * render, which cuts the requested length into blocks, places each MIDI event in the block it
 * falls into and joins the output. The free functions at the end measure peaks and jumps in such a
 * buffer.
 */
#pragma once

#include <functional>
#include <vector>

#include "dsp/ZeroCrossings.h"
#include "processor/PluginProcessor.h"
#include "support/PeakFrequency.h"

namespace zorel::test
{
// A play head that reports a fixed tempo, or none.
struct FixedTempoPlayHead : juce::AudioPlayHead
{
    // While this is empty the position carries no tempo at all, which is different from a tempo of
    // 0.
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

// The sample position counts from the start of the render call, not from the start of a block.
struct TimedMessage
{
    int sample;
    juce::MidiMessage message;
};

// A prepared processor fed through its real processBlock in host-sized blocks,
// with materials handed to the engine the way the material bank hands them over.
struct ProcessorRig
{
    double rate;
    int maxBlock;
    std::unique_ptr<ZorelAudioProcessor> processor = std::make_unique<ZorelAudioProcessor>();
    FixedTempoPlayHead playHead;

    explicit ProcessorRig (double sampleRate = 48000.0, int maximumBlock = 512, juce::int64 seed = 7)
        : rate (sampleRate), maxBlock (maximumBlock)
    {
        // The framework does not store rate and block size when prepareToPlay is called directly,
        // so they are set first for code that asks the processor for them.
        processor->setRateAndBufferSizeDetails (rate, maxBlock);
        processor->prepareToPlay (rate, maxBlock);
        // A fixed seed makes the layers' random choices repeat from one rig to the next, so two
        // renders can be compared.
        processor->getEngine().setLayerRandomSeed (seed);
    }

    ZorelAudioProcessor& operator*() { return *processor; }
    ZorelAudioProcessor* operator->() { return processor.get(); }

    void loadSine (int layer, double hz, float amplitude = 1.0f, double seconds = 2.0)
    {
        auto asset = domain::MaterialAsset::Ptr (new domain::MaterialAsset());
        const int length = (int) (seconds * rate);
        asset->buffer.setSize (2, length);
        for (int k = 0; k < length; ++k)
            for (int ch = 0; ch < 2; ++ch)
                asset->buffer.setSample (ch, k, amplitude * (float) std::sin (2.0 * M_PI * hz * (k + 0.5) / rate));
        // The index is built from the finished samples, so it has to follow the loop that fills
        // the buffer and precede the staging.
        asset->zeroCrossings = dsp::buildZeroCrossingIndex (asset->buffer, {});
        asset->sampleRate = rate;
        auto& engine = processor->getEngine();
        // The bank lock covers staging and publishing together, so nobody else who takes it can
        // come in between the two.
        const juce::ScopedLock lock (engine.getBankLock());
        engine.stageMaterial (layer, asset, true, domain::MaterialMarkerMap {});
        engine.publishMaterialBank();
    }

    void set (const char* id, float plainValue)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        // Takes the value in the parameter's own units and sends it normalised: on a linear range
        // from 0 to 2, 1.5 goes out as 0.75. The identifier must exist in the tree, since the
        // lookup result is used directly.
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Renders `total` samples; blockSize(i) gives the size of the i-th block.
    juce::AudioBuffer<float> render (int total, std::vector<TimedMessage> events = {},
                                     const std::function<int (int)>& blockSize = {})
    {
        juce::AudioBuffer<float> out (2, total);
        int done = 0;
        for (int i = 0; done < total; ++i)
        {
            // The last block is cut to what is left: 1200 samples in blocks of 512 give 512, 512
            // and 176. A size below 1 is raised to 1 so that the loop always advances. An event at
            // sample 600 lands in the second block at offset 600 - 512 = 88; one at or beyond the
            // total is never sent.
            const int n = std::min (total - done, blockSize ? std::max (1, blockSize (i)) : maxBlock);
            juce::AudioBuffer<float> block (2, n);
            block.clear();
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.sample >= done && e.sample < done + n)
                    midi.addEvent (e.message, e.sample - done);
            processor->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0, n);
            done += n;
        }
        return out;
    }
};

inline float peakOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    // Reads channels 0 and 1, so the buffer needs at least two.
    return std::max (b.getMagnitude (0, start, length), b.getMagnitude (1, start, length));
}

// The largest change from one sample to the next on either channel.
inline float largestStepOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    float largest = 0.0f;
    // Sample 0 has no predecessor, so the scan begins at 1 at the earliest. For a later start, the
    // step from start - 1 into start is included, which catches a jump right at the edge of the
    // range.
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = std::max (start, 1); i < start + length; ++i)
            largest = std::max (largest, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
    return largest;
}
} // namespace zorel::test
