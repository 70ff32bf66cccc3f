#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "editor/UpdateChecker.h"

// The processor, its parameter tree and its timers expect JUCE's message manager.
// The library root and the settings file point into a fresh folder, so no test
// reads the content or the preferences of whoever runs the suite.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("zorel-tests-" + juce::Uuid().toString());
    sandbox.createDirectory();
    ::setenv ("ZOREL_LIBRARY_ROOT", sandbox.getChildFile ("library").getFullPathName().toRawUTF8(), 0);
    ::setenv ("ZOREL_SETTINGS_FILE", sandbox.getChildFile ("settings.xml").getFullPathName().toRawUTF8(), 0);

    // No test reaches the network: processors start no update check unless a
    // test brings its own transport, and anything the tests start (the render
    // host's bundle) finds the check switched off.
    const zorel::UpdateChecker::ScopedTransport noNetwork ({}, [] { return std::unique_ptr<zorel::HttpsFetcher>(); });
    const auto settings = sandbox.getChildFile ("settings.xml");
    if (juce::SystemStats::getEnvironmentVariable ("ZOREL_SETTINGS_FILE", {}) == settings.getFullPathName())
        settings.replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\" tutorialOnStartup=\"0\"/>");

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    sandbox.deleteRecursively();
    return result;
}
