/*
 * Turns the command line into an Options value or one error message. parseOptions() walks the
 * arguments once, sets the switches itself and passes the argument after a value flag to its
 * handler in valueFlags(), which converts, range-checks and stores it. Once the arguments are used
 * up, checkCombination() tests how the flags fit together, so it does not matter there which flag
 * came first. Both stages report a failure by throwing UsageError, so parsing ends at the first
 * one, and parseOptions() turns it into the result's error text. helpText() is plain text that
 * nothing here ties to the handlers.
 */
#include "Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace zorel_render
{
namespace
{
// Carries a message from any depth of the parsing to the one catch in parseOptions(). It does not
// derive from std::exception, so a handler for that type would not see it.
struct UsageError
{
    juce::String message;
};

template <typename Number>
Number parseNumber (const juce::String& text, const juce::String& what, Number minimum, Number maximum)
{
    // from_chars skips no leading blanks, hence the trim. It ignores the locale, so the decimal
    // separator is a point on every system. The string must stay alive as long as the pointers
    // into it are used.
    const auto utf8 = text.trim().toStdString();
    Number value {};
    const auto* end = utf8.data() + utf8.size();
    const auto [ptr, ec] = std::from_chars (utf8.data(), end, value);

    // from_chars is content with a valid start, so "12abc" gives 12 and only the pointer test
    // refuses it. A value too large for the type comes back as an error code and gets this
    // message, not the range one. For doubles it also reads "nan" and "inf"; a NaN must be stopped
    // here, since both comparisons below are false for it and would let it pass.
    if (utf8.empty() || ec != std::errc() || ptr != end || ! std::isfinite ((double) value))
        throw UsageError { what + " must be a number, not '" + text + "'" };

    if (value < minimum || value > maximum)
        throw UsageError { what + " must be between " + juce::String (minimum) + " and " + juce::String (maximum)
                           + ", not " + text };

    return value;
}

// Splits at the colons and checks the fields from left to right, so the first bad one is the one
// reported. "60:100:0.5:2" becomes pitch 60, velocity 100, start 0.5 s and duration 2 s, and keeps
// the default channel of NoteSpec.
NoteSpec parseNote (const juce::String& text)
{
    auto fields = juce::StringArray::fromTokens (text, ":", "");

    if (fields.size() != 4 && fields.size() != 5)
        throw UsageError { "--note wants PITCH:VELOCITY:START:DURATION[:CHANNEL], not '" + text + "'" };

    NoteSpec note;
    note.pitch = parseNumber (fields[0], "note pitch", 0, 127);
    note.velocity = parseNumber (fields[1], "note velocity", 1, 127);
    note.startSeconds = parseNumber (fields[2], "note start", 0.0, 1.0e6);
    note.durationSeconds = parseNumber (fields[3], "note duration", 0.0, 1.0e6);
    // The range check above includes its lower bound, so a duration of exactly 0 gets through it
    // and has to be refused here.
    if (note.durationSeconds <= 0.0)
        throw UsageError { "note duration must be greater than 0 in '" + text + "'" };
    if (fields.size() == 5)
        note.channel = parseNumber (fields[4], "note channel", 1, 16);
    return note;
}

// Checks only the form of the assignment. Whether the id exists and the plug-in understands the
// text cannot be known yet, as no instance is at hand during parsing.
ParameterAssignment parseAssignment (const juce::String& flag, const juce::String& text, bool normalised)
{
    // The first "=" separates id and value, so "a=b=c" gives id "a" and value "b=c". The id is
    // trimmed, while the value keeps its blanks and may be empty when it is text.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();

    if (! text.contains ("=") || id.isEmpty())
        throw UsageError { flag + " wants ID=VALUE, not '" + text + "'" };

    ParameterAssignment assignment { id, text.fromFirstOccurrenceOf ("=", false, false), normalised };

    // Called for its check alone: the number is dropped and the assignment keeps the text, so
    // whoever applies it has to convert it again. An empty value fails here.
    if (normalised)
        parseNumber (assignment.value, "the normalised value of " + id, 0.0, 1.0);

    return assignment;
}

// Takes the time off at the first colon and leaves the rest to parseAssignment(), so a value may
// contain colons itself. "1.5:fx_ladder_mode=BP" gives 1.5 s, id "fx_ladder_mode" and text "BP".
TimedAssignment parseTimedAssignment (const juce::String& flag, const juce::String& text, bool normalised)
{
    if (! text.contains (":"))
        throw UsageError { flag + " wants SECONDS:ID=VALUE, not '" + text + "'" };

    // Braced initialisers are evaluated from left to right, so a bad time is reported before a bad
    // assignment.
    return { parseNumber (text.upToFirstOccurrenceOf (":", false, false), flag + " time", 0.0, 1.0e6),
             parseAssignment (flag, text.fromFirstOccurrenceOf (":", false, false), normalised) };
}

// Resolves a relative path against the working directory at the time of parsing; an absolute path
// is taken as it is. Existence is not checked.
juce::File fileArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

using Handler = std::function<void (Options&, const juce::String&)>;

// Flags that take a value; the switches without one are handled apart.
const std::map<juce::String, Handler>& valueFlags()
{
    // Built on the first call and shared afterwards. Handlers that assign let the last use of a
    // repeated flag win, while those that push_back (--set, --note and the timed ones) collect
    // every use in command-line order. --varying-blocks names its number type because its two
    // bounds differ in type and deduction would fail.
    static const std::map<juce::String, Handler> flags {
        { "--plugin", [] (Options& o, const juce::String& v) { o.plugin = fileArgument (v); } },
        { "--instances", [] (Options& o, const juce::String& v) { o.instances = parseNumber (v, "--instances", 1, 64); } },
        { "--cycles", [] (Options& o, const juce::String& v) { o.cycles = parseNumber (v, "--cycles", 1, 100000); } },
        { "--load-state", [] (Options& o, const juce::String& v) { o.loadState = fileArgument (v); } },
        { "--save-state", [] (Options& o, const juce::String& v) { o.saveState = fileArgument (v); } },
        { "--set", [] (Options& o, const juce::String& v) { o.assignments.push_back (parseAssignment ("--set", v, false)); } },
        { "--set-normalised", [] (Options& o, const juce::String& v) { o.assignments.push_back (parseAssignment ("--set-normalised", v, true)); } },
        { "--set-at", [] (Options& o, const juce::String& v) { o.timedAssignments.push_back (parseTimedAssignment ("--set-at", v, false)); } },
        { "--set-normalised-at", [] (Options& o, const juce::String& v) { o.timedAssignments.push_back (parseTimedAssignment ("--set-normalised-at", v, true)); } },
        { "--note", [] (Options& o, const juce::String& v) { o.notes.push_back (parseNote (v)); } },
        { "--midi", [] (Options& o, const juce::String& v) { o.midiFile = fileArgument (v); } },
        { "--midi-track", [] (Options& o, const juce::String& v) { o.midiTrack = parseNumber (v, "--midi-track", 0, 65535); } },
        { "--seconds", [] (Options& o, const juce::String& v) { o.seconds = parseNumber (v, "--seconds", 0.0, 36000.0); } },
        { "--rate", [] (Options& o, const juce::String& v) { o.sampleRate = parseNumber (v, "--rate", 8000.0, 768000.0); } },
        { "--block", [] (Options& o, const juce::String& v) { o.blockSize = parseNumber (v, "--block", 1, 65536); } },
        { "--varying-blocks", [] (Options& o, const juce::String& v) { o.varyingBlockSeed = parseNumber<juce::int64> (v, "--varying-blocks", 0, std::numeric_limits<juce::int64>::max()); } },
        { "--bpm", [] (Options& o, const juce::String& v) { o.bpm = parseNumber (v, "--bpm", 1.0, 999.0); } },
        { "--out", [] (Options& o, const juce::String& v) { o.output = fileArgument (v); } },
        { "--bits", [] (Options& o, const juce::String& v)
          {
              o.bitsPerSample = parseNumber (v, "--bits", 16, 32);
              // The range lets through values such as 20 that lie between the formats, so the
              // three allowed ones are tested by name.
              if (o.bitsPerSample != 16 && o.bitsPerSample != 24 && o.bitsPerSample != 32)
                  throw UsageError { "--bits must be 16, 24 or 32" };
          } },
        { "--screenshot", [] (Options& o, const juce::String& v) { o.screenshot = fileArgument (v); } },
        { "--screenshot-wait", [] (Options& o, const juce::String& v) { o.screenshotWaitMs = parseNumber (v, "--screenshot-wait", 0, 60000); } },
        { "--screenshot-at", [] (Options& o, const juce::String& v) { o.screenshotAtSeconds = parseNumber (v, "--screenshot-at", 0.0, 36000.0); } },
        { "--editor-scale", [] (Options& o, const juce::String& v) { o.editorScalePercent = parseNumber (v, "--editor-scale", 75, 200); } },
        { "--measure-cpu-from", [] (Options& o, const juce::String& v) { o.measureCpuFromSeconds = parseNumber (v, "--measure-cpu-from", 0.0, 36000.0); } },
        { "--measure-pid", [] (Options& o, const juce::String& v) { o.measurePid = parseNumber (v, "--measure-pid", 1, std::numeric_limits<int>::max()); } },
        { "--editor-builds", [] (Options& o, const juce::String& v) { o.editorBuilds = parseNumber (v, "--editor-builds", 1, 100); } },
    };
    return flags;
}

// Runs after all flags are stored. An empty File or a length of 0 counts as not given, so
// "--seconds 0" asks for no render. The order matters for the reader's reasoning: once the
// --play-with-editor test has passed, later tests that require that flag can rely on a screenshot
// file and a length above 0.
void checkCombination (const Options& o)
{
    if (o.plugin == juce::File())
        throw UsageError { "--plugin is required" };

    if (o.output != juce::File() && o.seconds <= 0.0)
        throw UsageError { "--out needs --seconds" };

    if (! o.timedAssignments.empty() && o.seconds <= 0.0)
        throw UsageError { "--set-at and --set-normalised-at need --seconds" };

    if (o.midiTrack >= 0 && o.midiFile == juce::File())
        throw UsageError { "--midi-track needs --midi" };

    // The handler accepts 75 to 200 only, which leaves 0 free to mean that no scale was asked for.
    if (o.editorScalePercent != 0 && o.screenshot == juce::File())
        throw UsageError { "--editor-scale needs --screenshot" };

    if (o.playWithEditor && (o.screenshot == juce::File() || o.seconds <= 0.0))
        throw UsageError { "--play-with-editor needs --screenshot and --seconds" };

    // Held as an optional because 0 seconds is a valid moment and could not double as "not given";
    // the same goes for --measure-cpu-from.
    if (o.screenshotAtSeconds.has_value() && ! o.playWithEditor)
        throw UsageError { "--screenshot-at needs --play-with-editor" };

    // The end itself is excluded: with --seconds 4, 3.9 is accepted and 4 is refused.
    if (o.screenshotAtSeconds.has_value() && *o.screenshotAtSeconds >= o.seconds)
        throw UsageError { "--screenshot-at must lie before the end of the render (--seconds)" };

    if (o.measureCpuFromSeconds.has_value() && ! o.playWithEditor)
        throw UsageError { "--measure-cpu-from needs --play-with-editor" };

    if (o.measureCpuFromSeconds.has_value() && *o.measureCpuFromSeconds >= o.seconds)
        throw UsageError { "--measure-cpu-from must lie before the end of the render (--seconds)" };

    if (o.measurePid != 0 && ! o.measureCpuFromSeconds.has_value())
        throw UsageError { "--measure-pid needs --measure-cpu-from" };

    if (o.editorBuilds.has_value() && o.screenshot == juce::File())
        throw UsageError { "--editor-builds needs --screenshot" };

    // Requiring --play-with-editor also brings in its own needs, --screenshot and --seconds, which
    // were tested above.
    if (o.awaitGesture && ! (o.playWithEditor && o.countGestures))
        throw UsageError { "--await-gesture needs --play-with-editor and --count-gestures" };
}
} // namespace

// Lets no UsageError out. After an error the options still hold whatever was stored before it, so
// a caller has to look at the error before using them.
ParseResult parseOptions (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& o = result.options;

    try
    {
        for (int i = 0; i < arguments.size(); ++i)
        {
            const auto& flag = arguments[i];

            if (flag == "--help" || flag == "-h")
            {
                // Returns before checkCombination(), so --help works without --plugin. Arguments
                // to its left have been parsed by then, and a mistake among them is reported in
                // place of the help.
                o.showHelp = true;
                return result;
            }

            if (flag == "--list-params")
                o.listParameters = true;
            else if (flag == "--offline")
                o.offline = true;
            else if (flag == "--play-with-editor")
                o.playWithEditor = true;
            else if (flag == "--count-gestures")
                o.countGestures = true;
            else if (flag == "--await-gesture")
                o.awaitGesture = true;
            else if (auto handler = valueFlags().find (flag); handler != valueFlags().end())
            {
                // Needed because StringArray gives an empty string for an index past its end; the
                // handler would then complain about an empty value or store one.
                if (i + 1 >= arguments.size())
                    throw UsageError { flag + " needs a value" };

                // The increment steps over the value so that the loop does not read it as a flag.
                // The value is taken as it stands, even when it starts with dashes.
                handler->second (o, arguments[++i]);
            }
            else
                throw UsageError { "unknown argument '" + flag + "'" };
        }

        // Stays inside the try block, since it reports through UsageError as well.
        checkCombination (o);
    }
    catch (const UsageError& e)
    {
        result.error = e.message;
    }

    return result;
}

// The ranges, defaults and dependencies in this text are written by hand. A change to a handler's
// bounds or to checkCombination() has to be repeated here.
juce::String helpText()
{
    // A raw string, so line breaks and indentation are printed as typed, and a closing parenthesis
    // directly followed by a double quote would end it early. Keep it to ASCII, which is what
    // juce::String expects from a plain char literal.
    return R"(Usage: zorel-render --plugin BUNDLE.vst3 [options]

Loads a VST3 bundle the way a host does and drives it from the command line.

Plug-in
  --plugin PATH              the .vst3 bundle to load (required)
  --instances N              instances alive at the same time, 1-64 (default 1);
                             all of them get the same state, parameters and notes
  --cycles N                 create and destroy the instance(s) N times (default 1)

Parameters and state
  --load-state FILE          restore a state written by --save-state
  --set ID=TEXT              set a parameter from text the plug-in parses, e.g.
                             --set fx_ladder_mode=BP; ID is the plug-in's string id
  --set-normalised ID=X      set a parameter to a normalised value X in [0, 1]
  --set-at T:ID=TEXT         during the render, set a parameter from text at the
                             sample nearest T seconds, as notes are placed; the
                             block is split there, so the change lands on it
  --set-normalised-at T:ID=X the same with a normalised value X in [0, 1]
  --list-params              print every parameter the host sees as a JSON array on
                             stdout: {index, id, name, default, value, text,
                             automatable}; id is the numeric VST3 id, default and
                             value are normalised
  --save-state FILE          write the plug-in's state after rendering

Notes (both may be combined)
  --note P:V:START:DUR[:CH]  a note: pitch 0-127, velocity 1-127, start and
                             duration in seconds, MIDI channel 1-16 (default 1)
  --midi FILE.mid            events of a standard MIDI file, all tracks merged
  --midi-track N             only track N (from 0) of the MIDI file

Rendering (happens when --seconds is given)
  --seconds N                length of the render in seconds
  --rate SR                  sample rate in Hz (default 48000)
  --block N                  block size in samples (default 512); with
                             --varying-blocks, the largest block
  --varying-blocks SEED      block sizes drawn from 1..N, repeatable from SEED
  --bpm BPM                  tempo of the playing transport (default 120, 4/4)
  --offline                  process in offline mode instead of realtime
  --out FILE.wav             write the first instance's output as WAV
  --bits 16|24|32            WAV sample format; 32 is float (default 24)

Editor (needs an X display; under CI use xvfb-run -a)
  --screenshot FILE.png      open the first instance's editor in a window and
                             write what the X server shows of it as PNG
  --screenshot-wait MS       how long the editor may draw first (default 500)
  --editor-scale PERCENT     open the editor at this scale setting, 75 to 200:
                             the plug-in reads a copy of its settings file
                             (ZOREL_SETTINGS_FILE) with this scale
  --play-with-editor         open the editor first, let it draw for
                             --screenshot-wait (and until its first paint is
                             done) and render while it is open: the
                             blocks run in real time on their own audio thread
                             while the message loop runs, and the screenshot
                             follows --screenshot-wait after the render (needs
                             --screenshot and --seconds)
  --screenshot-at T          with --play-with-editor: take the screenshot when
                             playback reaches T seconds, with the notes still
                             sounding, so what only shows while sound plays is in
                             it; the audio waits at T until the editor has caught
                             up, then plays on while the editor draws a few
                             display frames, and the picture follows (the
                             log says at which second; T before the end of the
                             render)
  --measure-cpu-from T       with --play-with-editor: log the processor time that
                             the message thread, the whole process and the audio
                             thread spend from T seconds of playback to its end,
                             each as a share of one core
  --measure-pid PID          with --measure-cpu-from: also the time of process
                             PID (e.g. the X server) over the same stretch
  --editor-builds N          build the editor N times (1-100) when it opens,
                             closing all but the last again, and log how long
                             each build took
  --count-gestures           count the gestures (beginEdit and endEdit of each
                             parameter) the first instance tells the host, and
                             print them at the end, after its editor closed
  --await-gesture            with --play-with-editor and --count-gestures: once
                             the editor shows, log "editor showing, awaiting a
                             gesture" and start the render only when the first
                             instance has begun one (at most 30 s), so a pointer
                             pressed from outside (xdotool) still holds its
                             control when the render ends and the editor closes

  --help                     this text

Each cycle creates the instances, then in this order: loads the state, applies
--set and --set-normalised in the given order, lists the parameters, renders
(applying --set-at and --set-normalised-at on the way, in time order),
takes the screenshot and saves the state (with --play-with-editor the render
happens while the editor is open). Only the last cycle prints the list;
files are rewritten by every cycle.

Exit status: 0 success, 1 bad command line, 2 failure (plug-in, parameter, file),
3 the plug-in rendered a non-finite sample.
)";
}
} // namespace zorel_render
