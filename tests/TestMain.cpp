#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    sandbox.deleteRecursively();
    return result;
}
