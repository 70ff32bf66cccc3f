#pragma once

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

namespace zorel::test
{
// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const char* value) : key (name)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnv()
    {
        if (previous)
            ::setenv (key.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (key.c_str());
    }

private:
    std::string key;
    std::optional<std::string> previous;
};

// A fresh folder that is deleted with the object. The name is unique across
// processes, since ctest runs many test processes at once.
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("zorel-test-" + juce::Uuid().toString());
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }
};

// Collects log lines while it is the current logger.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override
    {
        if (juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger (previous);
    }

    juce::StringArray lines() const
    {
        const std::lock_guard lock (mutex);
        return captured;
    }

    int count (const juce::String& line) const
    {
        const auto all = lines();
        return (int) std::count (all.begin(), all.end(), line);
    }

    bool containsStartingWith (const juce::String& prefix) const
    {
        for (const auto& l : lines())
            if (l.startsWith (prefix))
                return true;
        return false;
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard lock (mutex);
        captured.add (message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray captured;
};
} // namespace zorel::test
