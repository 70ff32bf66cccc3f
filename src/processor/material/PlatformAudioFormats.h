#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zorel
{
// Adds the one format whose reading is left to the platform: on macOS the
// system's audio-file service, elsewhere the framework's own MP3 reader. It is
// meant to come after the framework's WAV, AIFF, FLAC and Ogg Vorbis readers,
// so it only sees files those cannot open.
void registerPlatformAudioFormats (juce::AudioFormatManager& formats);
} // namespace zorel
