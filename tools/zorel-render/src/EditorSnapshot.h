#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel_render
{
// Opens the instance's editor in a desktop window, lets it draw for waitMs,
// writes what the screen shows of it as PNG and closes it again; the editor is
// gone before this returns, so the instance may be deleted afterwards.
void saveEditorScreenshot (juce::AudioPluginInstance& instance, const juce::File& png, int waitMs);
} // namespace zorel_render
