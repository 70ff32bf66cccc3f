#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

// Runs the built zorel-render against the built bundle in a scratch folder.
namespace zorel_render_test
{
struct ToolRun
{
    int exitCode = -1;
    juce::String out, err;

    // JUCE's leak detector and assertions only report on stderr; a run that
    // exits 0 after one of them has still failed.
    bool reportedProblems() const;
};

juce::File pluginBundle();

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

private:
    juce::File folder;
};

// Runs the tool with --plugin and the given arguments; underXvfb wraps it in xvfb-run -a.
ToolRun runTool (const juce::StringArray& arguments, bool underXvfb = false);

// Clicks made before the press, once what they are meant for shows: when the
// mean brightness of `wait` (screen pixels) lies above 0.05, where a window not
// yet drawn lies, and below `below`.
struct ClicksFirst
{
    std::vector<juce::Point<int>> clicks;
    juce::Rectangle<int> wait;
    float below = 0.0f;
};

// Runs the tool under xvfb-run with --await-gesture among the arguments and,
// once its editor shows, makes the clicks of `first`, then presses the left
// button at `press` (editor pixels: the tool's window sits at the screen's
// origin and no window manager moves it), drags to `dragTo` and keeps the
// button down until the tool has exited.
ToolRun runToolHoldingPointer (const juce::StringArray& arguments, juce::Point<int> press, juce::Point<int> dragTo,
                               const ClicksFirst& first = {});

// Runs the image tool (tools/zorel-images) under xvfb-run, writing into `folder`.
ToolRun runImageTool (const juce::File& folder);

// Runs the tool with exactly the given arguments.
ToolRun runToolWithoutPlugin (const juce::StringArray& arguments);

bool xvfbRunAvailable();
bool xdotoolAvailable();
// ImageMagick's import, which reads the screen for ClicksFirst's wait.
bool screenGrabberAvailable();

// --list-params of a run, as parsed JSON; fails the test when it is not an array.
juce::Array<juce::var> parseParameterList (const ToolRun& run);

// The numeric id a JUCE VST3 publishes for a string parameter id.
juce::String vst3IdOf (const juce::String& pluginParameterId);

// The entry with the given string id, or a void var.
juce::var findEntry (const juce::Array<juce::var>& list, const juce::String& pluginParameterId);

// A WAV file the tool wrote, whole; fails the test and gives an empty buffer when unreadable.
juce::AudioBuffer<float> readAudio (const juce::File& file);
} // namespace zorel_render_test
