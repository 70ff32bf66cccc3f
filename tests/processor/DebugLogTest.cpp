/*
 * Checks the debug log by building and destroying processors under two environment variables, one
 * for the switch and one for the folder. The variables are set before the first processor exists
 * and outlive it. Processors alive together share one log file; when the last one goes,
 * currentFile() turns into an empty File and the crash handler is taken out.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "processor/CrashHandler.h"
#include "processor/DebugLog.h"
#include "processor/PluginProcessor.h"
#include "support/TestSupport.h"

namespace
{
using namespace zorel::test;
using zorel::ZorelAudioProcessor;

struct DebugLogOn
{
    // Member order matters: dir is built from temp, and where from dir; destruction runs the other
    // way, so the variables are restored before the folder object goes.
    TempFolder temp;
    juce::File dir = temp / "logs/deeper"; // does not exist yet
    ScopedEnv on { "ZOREL_DEBUG_LOG", "1" };
    ScopedEnv where { "ZOREL_LOG_DIR", dir.getFullPathName().toRawUTF8() };
};

// Blank lines are dropped, so fixed offsets from a found line count only lines with text.
juce::StringArray linesOf (const juce::File& f)
{
    juce::StringArray lines;
    lines.addLines (f.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

// Returns the SIGSEGV handler as a plain function pointer, so that values taken before and after a
// test can be compared.
void (*currentSegvHandler())(int)
{
    struct sigaction now {};
    ::sigaction (SIGSEGV, nullptr, &now);
    return now.sa_handler;
}

TEST (DebugLog, WritesOneDatedFileWithTheProcessorsLines)
{
    DebugLogOn env;
    // Declared outside the block because currentFile() no longer names the file once the processor
    // is gone.
    juce::File file;
    {
        ZorelAudioProcessor processor;
        file = zorel::DebugLog::currentFile();
    }

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), env.dir);
    // The optional group admits a numbered name, such as zorel2031-04-05_06-07-08 (2).log.
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(),
                                   std::regex (R"(zorel\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d( ?\(\d+\))?\.log)")))
        << file.getFileName();

    const auto text = file.loadFileAsString();
    // Checked on the raw text, since splitting into lines loses the \r\n ending.
    EXPECT_TRUE (text.contains ("Processor constructed\r\n"));
    const auto lines = linesOf (file);
    const int welcome = lines.indexOf ("Zorel debug session");
    // indexOf gives -1 when the line is missing, and the offsets below would then point at
    // unrelated lines.
    ASSERT_GE (welcome, 0) << text;
    EXPECT_TRUE (lines[welcome + 1].startsWith ("Log started: ")) << text;
    EXPECT_EQ (lines[welcome + 2], "Logger initialized") << text;
    EXPECT_EQ (lines[welcome + 3], "Crash handler installed");
    EXPECT_EQ (lines[welcome + 4], "Processor constructed");
    EXPECT_EQ (lines.strings.getLast(), "Processor destroyed");
    EXPECT_EQ (zorel::DebugLog::currentFile(), juce::File());
}

TEST (DebugLog, StaysOffUnlessTheSwitchIsExactlyOne)
{
    for (const char* value : { "", "0", "true", "01", "yes" })
    {
        TempFolder temp;
        ScopedEnv on ("ZOREL_DEBUG_LOG", value);
        ScopedEnv where ("ZOREL_LOG_DIR", (temp / "logs").getFullPathName().toRawUTF8());
        ZorelAudioProcessor processor;
        EXPECT_EQ (zorel::DebugLog::currentFile(), juce::File()) << value;
        // The folder must not even be created while logging is off.
        EXPECT_FALSE ((temp / "logs").exists()) << value;
        EXPECT_FALSE (zorel::CrashHandler::isInstalled());
    }
}

TEST (DebugLog, OutlivesTheFirstOfTwoProcessorsAndClosesWithTheLast)
{
    // Taken before any processor exists, so the last check can tell that the original handler is
    // back.
    const auto handlerBefore = currentSegvHandler();
    DebugLogOn env;
    auto first = std::make_unique<ZorelAudioProcessor>();
    auto second = std::make_unique<ZorelAudioProcessor>();
    const auto file = zorel::DebugLog::currentFile();

    first.reset();
    EXPECT_EQ (zorel::DebugLog::currentFile(), file);
    juce::Logger::writeToLog ("second still logging");
    second->prepareToPlay (48000.0, 256);
    second.reset();

    const auto lines = linesOf (file);
    EXPECT_TRUE (lines.contains ("second still logging"));
    EXPECT_TRUE (lines.contains ("prepareToPlay sr=48000 block=256"));
    EXPECT_EQ (lines.strings.getLast(), "Processor destroyed");
    EXPECT_EQ (zorel::DebugLog::currentFile(), juce::File());
    EXPECT_FALSE (zorel::CrashHandler::isInstalled());
    EXPECT_EQ (currentSegvHandler(), handlerBefore);
}

TEST (DebugLog, AProcessorAfterTheLastOneOpensAFreshFile)
{
    DebugLogOn env;
    juce::File firstFile, secondFile;
    {
        ZorelAudioProcessor p;
        firstFile = zorel::DebugLog::currentFile();
    }
    {
        ZorelAudioProcessor p;
        secondFile = zorel::DebugLog::currentFile();
    }
    // Both processors can start within the same second, so the time stamp alone cannot keep the
    // names apart.
    EXPECT_NE (firstFile, secondFile);
    EXPECT_TRUE (firstFile.existsAsFile());
    EXPECT_TRUE (linesOf (secondFile).contains ("Processor constructed"));
}

TEST (DebugLogDeathTest, ACrashWritesTheLastLineAndReachesTheDefaultAction)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    DebugLogOn env;
    ZorelAudioProcessor processor;
    const auto file = zorel::DebugLog::currentFile();
    ASSERT_TRUE (zorel::CrashHandler::isInstalled());

    // The child inherits the installed handler and dies from the signal; the parent's processor
    // lives on, and the parent reads the crash line from the file.
    EXPECT_EXIT (std::raise (SIGABRT), ::testing::KilledBySignal (SIGABRT), "");
    EXPECT_TRUE (linesOf (file).contains (zorel::CrashHandler::crashLine));
}
} // namespace
