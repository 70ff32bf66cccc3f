#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zorel_render_test
{
bool ToolRun::reportedProblems() const
{
    return err.contains ("Leaked objects") || err.contains ("JUCE Assertion failure");
}

juce::File pluginBundle()
{
    return juce::File (ZOREL_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

ScratchFolder::ScratchFolder()
    // ctest runs cases as parallel processes; the process id keeps their folders apart.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("zorel-render-test-" + juce::String ((int) ::getpid()), {}, false))
{
    EXPECT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

namespace
{
juce::File findOnPath (const juce::String& program)
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (dir).getChildFile (program);
            candidate.existsAsFile())
            return candidate;

    return {};
}

ToolRun run (juce::StringArray command)
{
    // ChildProcess joins stdout and stderr; a shell keeps stderr apart in a file.
    const juce::TemporaryFile errors ("-" + juce::String ((int) ::getpid()) + ".err");
    command.insert (0, "/bin/sh");
    command.insert (1, "-c");
    command.insert (2, "exec \"$@\" 2>\"$0\"");
    command.insert (3, errors.getFile().getFullPathName());

    juce::ChildProcess process;
    ToolRun result;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return result;
    }

    result.out = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        ADD_FAILURE() << "timed out: " << command.joinIntoString (" ");
    }

    result.exitCode = (int) process.getExitCode();
    result.err = errors.getFile().loadFileAsString();
    return result;
}
} // namespace

ToolRun runToolWithoutPlugin (const juce::StringArray& arguments)
{
    juce::StringArray command { ZOREL_RENDER_EXECUTABLE };
    command.addArray (arguments);
    return run (command);
}

ToolRun runTool (const juce::StringArray& arguments, bool underXvfb)
{
    juce::StringArray command;

    if (underXvfb)
        command.addArray ({ findOnPath ("xvfb-run").getFullPathName(), "-a", "-s", "-screen 0 1920x1080x24" });

    command.addArray ({ ZOREL_RENDER_EXECUTABLE, "--plugin", pluginBundle().getFullPathName() });
    command.addArray (arguments);
    return run (command);
}

ToolRun runToolHoldingPointer (const juce::StringArray& arguments, juce::Point<int> press, juce::Point<int> dragTo,
                               const ClicksFirst& first)
{
    // A press that reaches the screen before the editor's own window is mapped
    // goes to whatever lies beneath, which then keeps the pointer until the button
    // comes up: the press waits for the tool to say that its editor shows, and the
    // tool waits for the gesture before it renders. On a heavily loaded machine the
    // first press on the pad's small handle is now and then lost even so (seen
    // about once in ten runs; a second press lands), so an unanswered press is
    // released, logged and made again, at most three times.
    // Clicks to make first wait for what they are meant for to show: until the
    // mean brightness of the screen's region `wait` lies between 0.05 (above a
    // window not drawn yet) and `below`.
    static constexpr const char* script = R"script(log="$0" pressX="$1" pressY="$2" dragX="$3" dragY="$4" wait="$5" below="$6" clicks="$7"
shift 7
"$@" 2>"$log" &
tool=$!
polls=0
until grep -q "editor showing, awaiting a gesture" "$log"; do
  kill -0 "$tool" 2>/dev/null || break
  polls=$((polls + 1)); [ "$polls" -gt 300 ] && break
  sleep 0.1
done
if [ "$clicks" != none ]; then
  polls=0
  until awk -v m="$(import -window root -crop "$wait" -format '%[fx:mean]' info: 2>/dev/null)" -v b="$below" 'BEGIN { exit !(m > 0.05 && m < b) }'; do
    kill -0 "$tool" 2>/dev/null || break
    polls=$((polls + 1)); [ "$polls" -gt 300 ] && { echo "what the clicks are for never showed" >&2; break; }
    sleep 0.1
  done
  set -- $clicks "$@"
  while [ "$1" != "--" ]; do
    xdotool mousemove "$1" "$2" click 1
    shift 2
  done
  shift
fi
presses=0
while [ "$presses" -lt 3 ]; do
  presses=$((presses + 1))
  xdotool mousemove "$pressX" "$pressY" mousedown 1 mousemove "$dragX" "$dragY"
  polls=0
  until grep -q "a gesture began" "$log"; do
    kill -0 "$tool" 2>/dev/null || break
    polls=$((polls + 1)); [ "$polls" -gt 100 ] && break
    sleep 0.1
  done
  grep -q "a gesture began" "$log" && break
  kill -0 "$tool" 2>/dev/null || break
  echo "press $presses began no gesture" >&2
  xdotool mouseup 1
done
wait "$tool"; status=$?
xdotool mouseup 1
cat "$log" >&2
exit "$status")script";
    // The framework leaves empty arguments out of a child's command line.
    juce::String clickList;
    for (const auto& click : first.clicks)
        clickList << click.x << " " << click.y << " ";
    clickList = clickList.isEmpty() ? juce::String ("none") : clickList + "--";
    const auto wait = juce::String (first.wait.getWidth()) + "x" + juce::String (first.wait.getHeight()) + "+"
                    + juce::String (first.wait.getX()) + "+" + juce::String (first.wait.getY());
    const juce::TemporaryFile log ("-" + juce::String ((int) ::getpid()) + ".log");
    juce::StringArray command { findOnPath ("xvfb-run").getFullPathName(), "-a", "-s", "-screen 0 1920x1080x24",
                                "/bin/sh", "-c", script, log.getFile().getFullPathName(),
                                juce::String (press.x), juce::String (press.y), juce::String (dragTo.x),
                                juce::String (dragTo.y), wait, juce::String (first.below), clickList, ZOREL_RENDER_EXECUTABLE, "--plugin",
                                pluginBundle().getFullPathName() };
    command.addArray (arguments);
    return run (command);
}

ToolRun runImageTool (const juce::File& folder)
{
    return run ({ findOnPath ("xvfb-run").getFullPathName(), "-a", "-s", "-screen 0 1920x1080x24", ZOREL_IMAGES_EXECUTABLE,
                  folder.getFullPathName() });
}

bool xvfbRunAvailable()
{
    return findOnPath ("xvfb-run") != juce::File();
}

bool xdotoolAvailable()
{
    return findOnPath ("xdotool") != juce::File();
}

bool screenGrabberAvailable()
{
    return findOnPath ("import") != juce::File();
}

juce::Array<juce::var> parseParameterList (const ToolRun& run)
{
    const auto parsed = juce::JSON::parse (run.out);

    if (const auto* list = parsed.getArray())
        return *list;

    ADD_FAILURE() << "--list-params printed no JSON array:\n" << run.out.substring (0, 500) << "\nstderr:\n" << run.err;
    return {};
}

juce::String vst3IdOf (const juce::String& pluginParameterId)
{
    return juce::String ((juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu);
}

juce::var findEntry (const juce::Array<juce::var>& list, const juce::String& pluginParameterId)
{
    const auto id = vst3IdOf (pluginParameterId);

    for (const auto& entry : list)
        if (entry["id"].toString() == id)
            return entry;

    return {};
}

juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
    {
        ADD_FAILURE() << file.getFullPathName() << " is not a readable WAV file";
        return audio;
    }
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace zorel_render_test
