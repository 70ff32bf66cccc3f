#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel_render
{
// Opens the instance's editor in a desktop window, lets it draw for waitMs,
// writes what the screen shows of it as PNG and closes it again; the editor is
// gone before this returns, so the instance may be deleted afterwards. A scale
// percent other than 0 opens the editor with that scale setting. `whileOpen`, when
// given, runs on the message thread once the window shows, has drawn for waitMs
// and the plug-in's own window inside it is mapped; it gets a function that
// takes the screenshot at once, and when it calls that, the picture is the one
// written and no second wait follows, and a count of the display frames the
// window has had: in each the editor updates what it animates, then what that
// changed is drawn. With
// `timedBuilds` above 0 the editor is built that many times (each but the last
// closed again) and every build's time is logged.
using TakeScreenshot = std::function<void()>;
using DisplayFrames = std::function<int()>;
void saveEditorScreenshot (juce::AudioPluginInstance& instance, const juce::File& png, int waitMs,
                           int editorScalePercent = 0,
                           const std::function<void (const TakeScreenshot&, const DisplayFrames&)>& whileOpen = {},
                           int timedBuilds = 0);
} // namespace zorel_render
