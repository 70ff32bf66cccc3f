/*
 * Fills a folder with the factory content: the synthesised sounds as 24-bit WAV files and the
 * preset documents as XML, each kind in its own subfolder. The first failure ends the run with a
 * message, and files already written stay. The exit code is 0 on success, 1 on failure and 2 on
 * wrong usage.
 */
#include "FactoryPresets.h"
#include "FactorySounds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // An output stream opened on an existing file appends to it, so the old file has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), zorel_factory::factorySampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only after the null check: a failed createWriterFor leaves the stream with the
    // unique_ptr, which frees it.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool fail (const juce::String& message)
{
    std::fprintf (stderr, "zorel-factory: %s\n", message.toRawUTF8());
    return false;
}

bool writeFactory (const juce::File& root)
{
    const auto materials = root.getChildFile ("Materials");
    const auto presets = root.getChildFile ("Presets");
    if (! materials.createDirectory() || ! presets.createDirectory())
        return fail ("cannot create " + root.getFullPathName());

    for (const auto& sound : zorel_factory::makeFactorySounds())
        if (! writeWav (materials.getChildFile (sound.fileName), sound.audio))
            return fail ("cannot write " + sound.fileName);

    for (const auto& preset : zorel_factory::makeFactoryPresets())
        if (! preset.document->writeTo (presets.getChildFile (preset.name + ".zrpreset")))
            return fail ("cannot write " + preset.name);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("usage: zorel-factory <folder>  (writes Materials/ and Presets/ into it)\n", stderr);
        return 2;
    }
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    return writeFactory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])) ? 0 : 1;
}
