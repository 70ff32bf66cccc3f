/*
 * Chooses the additional reader at compile time and breaks the build rather than leave a platform
 * without MP3 support; the manager takes ownership of the format.
 */
#include "processor/material/PlatformAudioFormats.h"

namespace zorel
{
void registerPlatformAudioFormats (juce::AudioFormatManager& formats)
{
   #if JUCE_MAC || JUCE_IOS
    formats.registerFormat (new juce::CoreAudioFormat(), false);
   #elif JUCE_USE_MP3AUDIOFORMAT
    formats.registerFormat (new juce::MP3AudioFormat(), false);
   #else
    #error "MP3 materials need JUCE_USE_MP3AUDIOFORMAT=1 on this platform"
   #endif
}
} // namespace zorel
