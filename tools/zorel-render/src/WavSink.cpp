/*
 * Writes audio to a temporary file and moves it over the target in finish(), so a render that
 * stops early leaves an existing target as it was. No write may follow finish(), since the writer
 * is gone by then.
 */
#include "WavSink.h"

#include "ToolError.h"

namespace zorel_render
{
WavSink::WavSink (const juce::File& targetFile, double sampleRate, int numChannels, int bitsPerSample)
    : target (targetFile), temporary (targetFile)
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! stream->openedOk())
        throw ToolError ("cannot write " + temporary.getFile().getFullPathName());

    juce::WavAudioFormat wav;
    // The writer takes the stream only on success. On failure the unique_ptr still owns it and
    // closes it during the throw.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        throw ToolError ("WAV cannot hold " + juce::String (numChannels) + " channels of " + juce::String (bitsPerSample)
                         + "-bit samples at " + juce::String (sampleRate) + " Hz");

    stream.release(); // the writer owns it now
}

WavSink::~WavSink() = default;

void WavSink::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        throw ToolError ("writing " + target.getFullPathName() + " failed");
}

void WavSink::finish()
{
    // This must come before the move, or the target would receive a file with an incomplete header
    // that is still open.
    writer.reset(); // completes the header and closes the file

    if (! temporary.overwriteTargetFileWithTemporary())
        throw ToolError ("cannot move the render to " + target.getFullPathName());
}
} // namespace zorel_render
