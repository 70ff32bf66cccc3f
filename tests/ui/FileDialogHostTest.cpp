// The file dialogs of one owner. The platform's host goes through the real
// framework chooser, which on this desktop runs the dialog program "zenity": a
// stand-in on PATH writes down how it was asked and answers as the user would.
// Answers come later on the message thread, only for the owner's last dialog;
// the scripted double that the panels' tests use keeps the same rules.

#include <optional>

#include "support/ui/GuiTest.h"
#include "support/ui/ScriptedFileDialogs.h"
#include "ui/FileDialogHost.h"

namespace zorel::test
{
namespace
{
using Flags = juce::FileBrowserComponent::FileChooserFlags;

// Runs the real chooser against a shell script named "zenity". A test writes the script with
// dialogProgram, opens a dialog through ask or the host itself, and reads back with arguments how
// the script was called. The destructor puts back the process's working folder, which other tests
// share.
class PlatformFileDialogs : public GuiTest
{
protected:
    ~PlatformFileDialogs() override { workingFolder.setAsCurrentWorkingDirectory(); }

    // A "zenity" that records its arguments and working folder, runs `before`, prints `output` and exits with `status`.
    void dialogProgram (const juce::String& output, int status = 0, const juce::String& before = {})
    {
        // The name has to be exactly this, since the chooser looks the program up on PATH.
        const auto file = bin / "zenity";
        // The arguments are written one to a line, then the working folder, and only then does
        // `before` run, so the record exists even while the script is held up. The first write
        // truncates the log, leaving only the latest run. `output` stands in single quotes in the
        // script and so must not contain one. Plain "\n" endings without a byte order mark keep
        // the "#!" line valid.
        ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + log.getFullPathName() + "\"\npwd >> \""
                                               + log.getFullPathName() + "\"\n" + before + "printf '%s' '" + output
                                               + "'\nexit " + juce::String (status) + "\n",
                                           false, false, "\n"));
        ASSERT_TRUE (file.setExecutePermission (true));
    }

    // The last line is the folder the script ran in and the lines before it are its arguments. The
    // list is empty if the script has not run.
    juce::StringArray arguments() const
    {
        juce::StringArray lines;
        if (log.existsAsFile())
            lines.addLines (log.loadFileAsString().trimEnd());
        return lines;
    }

    // Opens `request` on `host` and waits for its answer; checks it does not come inside the call.
    std::optional<juce::Array<juce::File>> ask (FileDialogHost& host, const FileDialogRequest& request)
    {
        // The optional keeps two outcomes apart: no value means that no answer came, an empty
        // array that the user cancelled.
        std::optional<juce::Array<juce::File>> answer;
        host.open (request, [&] (const auto& chosen) { answer = chosen; });
        EXPECT_FALSE (answer.has_value()) << "the answer never comes inside the call";
        EXPECT_TRUE (host.isOpen());
        // A timeout is not reported here, so callers assert that the answer has a value before
        // they use it.
        pumpUntil ([&] { return answer.has_value(); });
        EXPECT_FALSE (host.isOpen());
        return answer;
    }

    // Must stay above `path`, whose initialiser reads the name of this folder.
    TempFolder bin { }, files { };
    juce::File log = sandbox / "arguments.txt";
    juce::File workingFolder = juce::File::getCurrentWorkingDirectory();
    ScopedEnv path { "PATH", (bin.folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}))
                                 .toRawUTF8() };
};

TEST_F (PlatformFileDialogs, PassesEachKindOfRequestToTheDialogAndReturnsItsChoice)
{
    const auto shapes = files / "shapes";
    ASSERT_TRUE (shapes.createDirectory());
    // The space in the first name checks that a choice is split at the ":" separator only and not
    // at blanks.
    const auto a = files / "a b.wav", b = files / "c.flac";
    struct Row
    {
        const char* what;
        FileDialogRequest request;
        juce::String output;
        juce::StringArray expectedArguments;
        // A save passes just the file name and runs in the file's folder, which is why the
        // expected list ends with that folder. Patterns separated by ";" in the request reach the
        // dialog as one argument separated by spaces.
        juce::Array<juce::File> expectedChoice;
    } rows[] = {
        { "save with the overwrite question", FileDialogRequest::save ("Save Shape", shapes.getChildFile ("Custom.zrshape"), "*.zrshape"),
          (shapes.getChildFile ("Mine.zrshape")).getFullPathName(),
          { "--file-selection", "--confirm-overwrite", "--title=Save Shape", "--save", "--file-filter=*.zrshape",
            "--filename=Custom.zrshape", shapes.getFullPathName() },
          { shapes.getChildFile ("Mine.zrshape") } },
        { "several files", FileDialogRequest::openFiles ("Load Material", "*.wav;*.flac", {}, true),
          a.getFullPathName() + ":" + b.getFullPathName(),
          { "--file-selection", "--title=Load Material", "--multiple", "--separator=:", "--file-filter=*.wav *.flac" },
          { a, b } },
        { "one folder", FileDialogRequest::openFolder ("Search folder for missing media"), files.folder.getFullPathName(),
          { "--file-selection", "--title=Search folder for missing media", "--directory" },
          { files.folder } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        dialogProgram (r.output);
        auto host = makePlatformFileDialogHost();
        const auto answer = ask (*host, r.request);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (*answer, r.expectedChoice);
        auto args = arguments();
        // A request without an initial file names no folder, so the logged one cannot be predicted
        // and is dropped before comparing.
        if (r.request.initialFile == juce::File())
            args.remove (args.size() - 1); // the folder it ran in is the platform's choice
        EXPECT_EQ (args.joinIntoString ("\n"), r.expectedArguments.joinIntoString ("\n"));
    }
}

TEST_F (PlatformFileDialogs, ACancelledDialogAnswersWithNoFiles)
{
    // Status 1 with nothing printed is how zenity reports a cancelled dialog.
    dialogProgram ("", 1);
    auto host = makePlatformFileDialogHost();
    const auto answer = ask (*host, FileDialogRequest::openFiles ("Import Shape", "*.zrshape"));
    ASSERT_TRUE (answer.has_value());
    EXPECT_TRUE (answer->isEmpty());
}

TEST_F (PlatformFileDialogs, OnlyTheLastDialogOfAHostAnswersAndAClosedOrDestroyedOneNever)
{
    // The script loops until this file exists, so the test decides when the waiting dialogs may
    // answer.
    const auto release = sandbox / "release";
    dialogProgram ((files / "x.zrshape").getFullPathName(), 0,
                   "while [ ! -e \"" + release.getFullPathName() + "\" ]; do sleep 0.01; done\n");
    auto host = makePlatformFileDialogHost();
    int firstAnswers = 0;
    host->open (FileDialogRequest::openFiles ("First", "*"), [&] (const auto&) { ++firstAnswers; });
    // Gives the first dialog time to start, so that a running one is replaced and not merely a
    // request.
    pump (150);
    std::optional<juce::Array<juce::File>> second;
    host->open (FileDialogRequest::openFiles ("Second", "*"), [&] (const auto& chosen) { second = chosen; });
    ASSERT_TRUE (release.replaceWithText ("go"));
    ASSERT_TRUE (pumpUntil ([&] { return second.has_value(); }));
    // Keeps the message loop going after the second answer, so that a late one from the first
    // dialog would be counted.
    pump (300);
    EXPECT_EQ (firstAnswers, 0) << "a replaced dialog stays silent";
    EXPECT_EQ (*second, juce::Array<juce::File> { files / "x.zrshape" });

    // With the file still there, the next dialogs would answer at once instead of waiting.
    release.deleteFile();
    int closedAnswers = 0;
    host->open (FileDialogRequest::openFiles ("Closed", "*"), [&] (const auto&) { ++closedAnswers; });
    host->close();
    EXPECT_FALSE (host->isOpen());
    host->open (FileDialogRequest::openFiles ("Destroyed", "*"), [&] (const auto&) { ++closedAnswers; });
    host.reset();
    // Lets any script still waiting finish, so that zero answers shows they were dropped and not
    // just outstanding.
    ASSERT_TRUE (release.replaceWithText ("go"));
    pump (400);
    EXPECT_EQ (closedAnswers, 0);
}

TEST_F (PlatformFileDialogs, AnOwnerMayOpenItsNextDialogFromAnAnswer)
{
    dialogProgram ((files / "y.zrshape").getFullPathName());
    auto host = makePlatformFileDialogHost();
    int answers = 0;
    // A named std::function captured by reference, so that the callback can pass itself to the
    // next dialog. It has to outlive the last answer.
    std::function<void (const juce::Array<juce::File>&)> next = [&] (const auto&)
    {
        // Answers 1 and 2 open another dialog from inside the callback and answer 3 stops. The
        // host must be done with the old dialog before it calls back, or the new one would be
        // lost.
        if (++answers < 3)
            host->open (FileDialogRequest::openFiles ("Again", "*"), next);
    };
    host->open (FileDialogRequest::openFiles ("Again", "*"), next);
    EXPECT_TRUE (pumpUntil ([&] { return answers == 3; }));
}

using ScriptedFileDialogsDouble = GuiTest;

TEST_F (ScriptedFileDialogsDouble, AnswersFromTheQueueLaterAndKeepsTheOneDialogRule)
{
    // Created before the hosts, so that FileDialogHost::create hands out scripted ones in place of
    // the platform's.
    ScriptedFileDialogs dialogs;
    auto editor = FileDialogHost::create(), view = FileDialogHost::create();
    std::vector<juce::String> answers;
    auto record = [&] (juce::String who)
    {
        // `who` is copied because it is gone once record returns, whereas `answers` is shared by
        // all the callbacks.
        return [&answers, who] (const juce::Array<juce::File>& chosen)
        { answers.push_back (who + ":" + (chosen.isEmpty() ? juce::String ("cancel") : chosen[0].getFileName())); };
    };

    // One queue serves both hosts in the order they open: the editor takes the file and the view
    // the cancel.
    dialogs.choose (juce::File ("/tmp/a.zrshape"));
    dialogs.cancel();
    editor->open (FileDialogRequest::save ("Save Shape", juce::File ("/tmp/Custom.zrshape"), "*.zrshape"), record ("editor"));
    view->open (FileDialogRequest::openFiles ("Import Shape", "*.zrshape"), record ("view"));
    EXPECT_TRUE (answers.empty());
    ASSERT_TRUE (runPosted());
    EXPECT_EQ (answers, (std::vector<juce::String> { "editor:a.zrshape", "view:cancel" }));
    ASSERT_EQ (dialogs.requests().size(), 2u);
    EXPECT_EQ (dialogs.requests()[0].flags, Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting);
    EXPECT_EQ (dialogs.requests()[0].initialFile, juce::File ("/tmp/Custom.zrshape"));

    // With nothing queued a dialog waits; replacing, closing or destroying it drops its answer.
    answers.clear();
    editor->open (FileDialogRequest::openFiles ("Replaced", "*"), record ("replaced"));
    editor->open (FileDialogRequest::openFiles ("Kept", "*"), record ("kept"));
    view->open (FileDialogRequest::openFolder ("Gone"), record ("gone"));
    // Three dialogs were opened but "Kept" replaced "Replaced" on the same host, which leaves one
    // for each host.
    EXPECT_EQ (dialogs.openDialogs(), 2);
    view.reset();
    EXPECT_TRUE (editor->isOpen());
    EXPECT_TRUE (dialogs.answerOpen (juce::File ("/tmp/b.wav")));
    // The only dialog left was answered by the call before, so there is nothing to answer.
    EXPECT_FALSE (dialogs.answerOpen (juce::File ("/tmp/c.wav")));
    ASSERT_TRUE (runPosted());
    EXPECT_EQ (answers, (std::vector<juce::String> { "kept:b.wav" }));
    EXPECT_FALSE (editor->isOpen());
}
} // namespace
} // namespace zorel::test
