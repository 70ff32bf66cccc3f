/*
 * Opens one log for the whole process with the first attached processor and closes it with the
 * last, using a count and a logger guarded by one mutex. The crash handler is installed and
 * removed with the log.
 */
#include "processor/DebugLog.h"

#include <memory>
#include <mutex>

#include "processor/CrashHandler.h"

namespace zorel::DebugLog
{
namespace
{
std::mutex gLogMutex;
std::unique_ptr<juce::FileLogger> gFileLogger;
int gAttachedProcessors = 0;

juce::File chosenFolder()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("ZOREL_LOG_DIR", {});
    return dir.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (dir) : defaultFolder();
}

void open()
{
    if (juce::SystemStats::getEnvironmentVariable ("ZOREL_DEBUG_LOG", "0") != "1")
        return;

    const auto folder = chosenFolder();
    folder.createDirectory(); // a failure only means the lines are dropped

    gFileLogger.reset (juce::FileLogger::createDateStampedLogger (folder.getFullPathName(), "zorel", ".log",
                                                                  "Zorel debug session"));
    if (gFileLogger == nullptr)
        return;

    juce::Logger::setCurrentLogger (gFileLogger.get());
    juce::Logger::writeToLog ("Logger initialized");

    // The handler opens the log without creating it, so the logger must have made the file first.
    if (CrashHandler::install (gFileLogger->getLogFile()))
        juce::Logger::writeToLog ("Crash handler installed");
}

void close()
{
    CrashHandler::remove();
    // JUCE keeps only a raw pointer to the current logger, so it is cleared before the logger is
    // deleted, unless another logger has taken its place.
    if (gFileLogger != nullptr && juce::Logger::getCurrentLogger() == gFileLogger.get())
        juce::Logger::setCurrentLogger (nullptr);
    gFileLogger.reset();
}
} // namespace

juce::File defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Zorel").getChildFile ("logs");
}

void attach()
{
    const std::lock_guard lock (gLogMutex);
    ++gAttachedProcessors;
    // Each later attach tries again while no log is open.
    if (gFileLogger == nullptr)
        open();
}

void detach()
{
    const std::lock_guard lock (gLogMutex);
    // An unmatched detach leaves the count at zero.
    if (gAttachedProcessors > 0 && --gAttachedProcessors == 0)
        close();
}

juce::File currentFile()
{
    const std::lock_guard lock (gLogMutex);
    return gFileLogger != nullptr ? gFileLogger->getLogFile() : juce::File();
}
} // namespace zorel::DebugLog
