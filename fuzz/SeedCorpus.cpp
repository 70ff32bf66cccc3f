#include <juce_audio_formats/juce_audio_formats.h>

#include "FuzzSandbox.h"
#include "domain/ShapeCurve.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "processor/presets/ShapePresets.h"
#include "processor/presets/ZorelSettings.h"

// Writes the first inputs of every fuzz target into <folder>/<target>: files of
// the kinds the test suite writes, made by the same writers.
namespace
{
void put (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void put (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    put (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock prefixed (juce::uint8 first, const juce::MemoryBlock& rest)
{
    juce::MemoryBlock block (&first, 1);
    block.append (rest.getData(), rest.getSize());
    return block;
}

juce::MemoryBlock encoded (juce::AudioFormat& format, int channels, int bits)
{
    juce::AudioBuffer<float> audio (channels, 2400);
    for (int frame = 0; frame < audio.getNumSamples(); ++frame)
        for (int channel = 0; channel < channels; ++channel)
            audio.setSample (channel, frame, (float) std::sin (frame * 0.05 * (channel + 1)) * 0.5f);

    juce::MemoryBlock block;
    {
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream, 44100.0, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return block;
}

// Frames of digital silence: an MPEG-1 and an MPEG-2 layer III stream.
juce::MemoryBlock silentMp3 (bool mpeg2)
{
    const juce::uint8 header[] = { 0xff, (juce::uint8) (mpeg2 ? 0xf3 : 0xfb), 0x90, 0x64 };
    const int frameBytes = mpeg2 ? 261 : 417;
    juce::MemoryBlock block;
    for (int i = 0; i < 12; ++i)
    {
        juce::MemoryBlock frame ((size_t) frameBytes, true);
        frame.copyFrom (header, 0, sizeof (header));
        block.append (frame.getData(), frame.getSize());
    }
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: zorel-fuzz-seeds <folder>\n");
        return 2;
    }
    zorel::fuzz::sandbox();
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    zorel::ZorelAudioProcessor processor;
    const auto presetText = zorel::presetStateText (zorel::presetFileTree (processor.createPresetState(), "Seed"));
    put (root.getChildFile ("preset_file"), "default.zrpreset", presetText);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto stateText = juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
    put (root.getChildFile ("host_state"), "default.xml", stateText);

    juce::String error;
    const auto settingsFile = root.getChildFile ("settings").getChildFile ("default.xml");
    settingsFile.getParentDirectory().createDirectory();
    zorel::ZorelSettings {}.save (settingsFile, error);

    zorel::domain::ShapeCurve curve;
    const auto shapeText = zorel::shapeCurveTree (curve, "Seed").toXmlString();
    put (root.getChildFile ("shape_preset"), "default.zrshape", shapeText);

    const auto xml = root.getChildFile ("outside_xml");
    const juce::String texts[] = { settingsFile.loadFileAsString(), shapeText, presetText, stateText };
    for (int kind = 0; kind < 4; ++kind)
        put (xml, "kind" + juce::String (kind), (juce::String::charToString ((juce::juce_wchar) ('0' + kind)) + texts[kind]));

    const auto material = root.getChildFile ("material");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto save = [&] (const juce::String& name, juce::uint8 extension, const juce::MemoryBlock& bytes)
    {
        const auto block = prefixed (extension, bytes);
        put (material, name, block.getData(), block.getSize());
    };
    save ("mono16.wav", 0, encoded (wav, 1, 16));
    save ("stereo24.wav", 0, encoded (wav, 2, 24));
    save ("float.wav", 0, encoded (wav, 2, 32));
    save ("stereo16.aiff", 1, encoded (aiff, 2, 16));
    save ("mono16.flac", 2, encoded (flac, 1, 16));
    save ("stereo24.flac", 2, encoded (flac, 2, 24));
    save ("stereo.ogg", 3, encoded (ogg, 2, 16));
    save ("mpeg1.mp3", 4, silentMp3 (false));
    save ("mpeg2.mp3", 4, silentMp3 (true));
    return 0;
}
