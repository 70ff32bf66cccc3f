// The desktop opener through a real program: a stand-in for xdg-open on PATH
// that writes down its arguments and exits with a chosen status. The answer
// must be that status, always later on the message thread; executable files and
// what would read as an option never reach the program; no shell sees the text.

#include <optional>

#include "support/ui/GuiTest.h"
#include "support/ui/RecordingOpener.h"
#include "ui/SystemOpener.h"

namespace zorel::test
{
namespace
{
// The sandbox's bin directory goes ahead of the inherited PATH, so the fake is found first while
// printf and sleep still resolve. A test writes the fake with program(), makes its call through
// open() and then reads the log back with arguments().
class DesktopOpener : public GuiTest
{
protected:
    DesktopOpener() { bin.createDirectory(); }

    // A program named `name` on PATH that records its arguments, one a line, and exits with `status`.
    void program (const juce::String& name, int status, const juce::String& before = {})
    {
        // The written script runs `before`, then logs its arguments, then exits; with status 4 its
        // last line is "exit 4". Anything that blocks in `before` therefore delays the log as
        // well. The line ending is forced to a bare newline, because a carriage return would
        // become part of the interpreter's name on the first line.
        const auto file = bin.getChildFile (name);
        ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\n" + before + "printf '%s\\n' \"$@\" > \"" + log.getFullPathName()
                                           + "\"\nexit " + juce::String (status) + "\n",
                                           false, false, "\n"));
        ASSERT_TRUE (file.setExecutePermission (true));
    }

    // The answer, once it arrived; checks that it did not arrive during the call.
    std::optional<bool> open (const std::function<void (SystemOpener&, SystemOpener::Completion)>& call,
                              const juce::String& name = "fake-open")
    {
        // The opener has to outlive the wait, since destroying it drops the answer. If none
        // arrives the result stays empty, which equals neither true nor false, so a caller's
        // comparison fails either way.
        auto opener = makeDesktopOpener (name);
        std::optional<bool> answer;
        call (*opener, [&] (bool opened) { answer = opened; });
        EXPECT_FALSE (answer.has_value()) << "the answer never comes inside the call";
        pumpUntil ([&] { return answer.has_value(); });
        return answer;
    }

    // No log gives an empty list, the same as a run without arguments, so a test that must tell
    // them apart checks the log file itself.
    juce::StringArray arguments() const
    {
        juce::StringArray lines;
        if (log.existsAsFile())
            lines.addLines (log.loadFileAsString().trimEnd());
        return lines;
    }

    // The order matters: path is initialised from bin, so bin has to be declared first.
    juce::File bin = sandbox / "bin", log = sandbox / "arguments.txt";
    ScopedEnv path { "PATH", (bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}))
                                 .toRawUTF8() };
};

TEST_F (DesktopOpener, ReportsTheProgramsExitStatusAndPassesTheTextUntouched)
{
    // Spaces, a semicolon, a command substitution, backquotes and single quotes: a shell given
    // this name unquoted would split it and run touch.
    const auto odd = sandbox / "read me; $(touch pwned) `x` 'q'.txt";
    ASSERT_TRUE (odd.replaceWithText ("hello"));
    const auto folder = sandbox / "A Folder";
    folder.createDirectory();
    // What a shell would split at "&" and run "$(...)" of; the address itself escapes the rest.
    const juce::String address = "https://example.com/notes?a=1&b=$(touch pwned)";
    // The expected text comes from the same conversion, parameters included. The assertion below
    // makes sure the dangerous characters survive it, as otherwise the address rows would prove
    // nothing.
    const auto sent = juce::URL (address).toString (true);
    ASSERT_TRUE (sent.contains ("?a=1&b=") && sent.contains ("(touch"));

    struct Row
    {
        const char* what;
        int status;
        std::function<void (SystemOpener&, SystemOpener::Completion)> call;
        juce::String argument;
        bool opened;
    } rows[] = {
        { "a document", 0, [&] (auto& o, auto done) { o.openDocument (odd, done); }, odd.getFullPathName(), true },
        { "a document the program fails on", 4, [&] (auto& o, auto done) { o.openDocument (odd, done); },
          odd.getFullPathName(), false },
        { "a folder", 0, [&] (auto& o, auto done) { o.openDocument (folder, done); }, folder.getFullPathName(), true },
        { "an address", 0, [&] (auto& o, auto done) { o.openUrl (juce::URL (address), done); }, sent, true },
        { "an address the program fails on", 1, [&] (auto& o, auto done) { o.openUrl (juce::URL (address), done); },
          sent, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Without this, a row whose program never ran could pass on the text logged by the row
        // before.
        log.deleteFile();
        program ("fake-open", r.status);
        EXPECT_EQ (open (r.call), r.opened);
        EXPECT_EQ (arguments().joinIntoString ("\n"), r.argument);
    }
    // A relative touch lands in the working directory of whichever process ran it, so both likely
    // places are checked.
    EXPECT_FALSE ((sandbox / "pwned").exists()) << "no shell read the text";
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (DesktopOpener, RefusesWithoutRunningTheProgram)
{
    // The fake would succeed if it were run, so a refusal that came too late would show twice: as
    // a true answer and as a log.
    program ("fake-open", 0);
    // This script leaves a file behind when executed, which catches a document being run directly
    // rather than handed to the fake.
    const auto script = sandbox / "tool.sh";
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\ntouch \"" + (sandbox / "ran").getFullPathName() + "\"\n", false, false,
                                        "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    struct Row
    {
        const char* what;
        std::function<void (SystemOpener&, SystemOpener::Completion)> call;
    } rows[] = {
        { "an executable file", [&] (auto& o, auto done) { o.openDocument (script, done); } },
        { "an executable file as a file address", [&] (auto& o, auto done) { o.openUrl (juce::URL (script), done); } },
        { "a file that does not exist", [&] (auto& o, auto done) { o.openDocument (sandbox / "missing.txt", done); } },
        { "the empty file", [&] (auto& o, auto done) { o.openDocument (juce::File(), done); } },
        { "an address without a scheme", [&] (auto& o, auto done) { o.openUrl (juce::URL ("--help"), done); } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        log.deleteFile();
        // Since open() also checks the timing, a refusal has to arrive later through the message
        // loop just as a real exit status does.
        EXPECT_EQ (open (r.call), false);
        EXPECT_FALSE (log.exists()) << "the program never ran";
    }
    EXPECT_FALSE ((sandbox / "ran").exists());
}

TEST_F (DesktopOpener, AProgramMissingFromPathIsAFailure)
{
    // No fake is written here, so the lookup goes through the empty bin and the rest of PATH
    // without a match.
    EXPECT_EQ (open ([&] (auto& o, auto done) { o.openUrl (juce::URL ("https://example.com"), done); }, "no-such-opener"),
               false);
}

TEST_F (DesktopOpener, AProgramThatStaysInTheForegroundAnswersWhenItEnds)
{
    const auto release = sandbox / "release";
    program ("fake-open", 0, "while [ ! -e \"" + release.getFullPathName() + "\" ]; do sleep 0.01; done\n");
    auto opener = makeDesktopOpener ("fake-open");
    std::optional<bool> answer;
    opener->openUrl (juce::URL ("https://example.com"), [&] (bool opened) { answer = opened; });
    // An opener that reported success at launch, rather than at exit, would deliver its answer
    // during this wait.
    pump (100);
    EXPECT_FALSE (answer.has_value()) << "the message loop runs on while the program does";
    ASSERT_TRUE (release.replaceWithText ("go"));
    ASSERT_TRUE (pumpUntil ([&] { return answer.has_value(); }));
    EXPECT_TRUE (*answer);
}

TEST_F (DesktopOpener, AnOpenerDestroyedWhileItsProgramRunsDropsTheAnswer)
{
    // With exec, sleep takes the place of the shell, so the running program is a single process
    // and the log and exit lines after it are never reached.
    program ("fake-open", 0, "exec sleep 5\n");
    // Declared outside the block because the callback refers to it and could still be called after
    // the opener is gone.
    bool answered = false;
    {
        auto opener = makeDesktopOpener ("fake-open");
        opener->openUrl (juce::URL ("https://example.com"), [&] (bool) { answered = true; });
    }
    // Runs the message loop so that an answer already queued would be delivered and noticed.
    pump (50);
    EXPECT_FALSE (answered);
}

using RecordingOpenerKit = GuiTest;

TEST_F (RecordingOpenerKit, StandsInForThePlatformOpenerWhileItLives)
{
    {
        RecordingOpener recorder;
        // A false result shows that the answer is taken from the recorder.
        recorder.result = false;
        std::optional<bool> answer;
        SystemOpener::current().openUrl (juce::URL ("https://example.com/a"), [&] (bool o) { answer = o; });
        EXPECT_FALSE (answer.has_value());
        pumpUntil ([&] { return answer.has_value(); });
        EXPECT_EQ (answer, false);
        ASSERT_EQ (recorder.urls.size(), 1u);
        EXPECT_EQ (recorder.urls[0].toString (true), "https://example.com/a");
        EXPECT_EQ (&SystemOpener::current(), &recorder);
    }
    // The recorder is already destroyed here, so the current opener's type is checked instead of
    // comparing against a dead address.
    EXPECT_EQ (dynamic_cast<RecordingOpener*> (&SystemOpener::current()), nullptr);
}
} // namespace
} // namespace zorel::test
