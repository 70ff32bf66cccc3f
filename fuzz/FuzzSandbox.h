#pragma once

#include <cstdlib>

#include <juce_events/juce_events.h>

// What every fuzz target shares: JUCE's message manager, which the processor
// and its timers expect, and a fresh folder that holds the library root, the
// settings file and the files the targets write, so no input reaches the
// content or the preferences of whoever runs the fuzzers.
namespace zorel::fuzz
{
inline const juce::File& sandbox()
{
    // Never destroyed either, so the clean-up at exit still finds it.
    static const juce::File* const folder = []
    {
        // Never shut down: the framework's own statics go first at exit.
        static auto* const initialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (initialiser);
        auto* made = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("zorel-fuzz-" + juce::Uuid().toString()));
        made->createDirectory();
        ::setenv ("ZOREL_LIBRARY_ROOT", made->getChildFile ("library").getFullPathName().toRawUTF8(), 1);
        ::setenv ("ZOREL_SETTINGS_FILE", made->getChildFile ("settings.xml").getFullPathName().toRawUTF8(), 1);
        // No update check goes to the network from a fuzzer.
        made->getChildFile ("settings.xml").replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\"/>");
        std::atexit ([] { sandbox().deleteRecursively(); });
        return made;
    }();
    return *folder;
}

// Writes the input into a file of the sandbox and returns it.
inline juce::File writeInput (const juce::String& name, const uint8_t* data, size_t size)
{
    const auto file = sandbox().getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}
} // namespace zorel::fuzz
