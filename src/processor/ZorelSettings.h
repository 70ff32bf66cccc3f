#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
// Preferences of the person, shared by every instance in every host.
struct ZorelSettings
{
    int theme = 1;
    int editorScalePercent = 100;
    bool tooltipsEnabled = true;
    bool tutorialOnStartup = true;
    bool checkForUpdatesOnStartup = true;
    bool pngFrontplateEnabled = true;
    bool metalFramesEnabled = false;
    bool cutoutFramesEnabled = true;
    bool knobShadowsEnabled = true;
    juce::String frontplatePngPath;
    int playheadRefreshHz = 60;

    // ZOREL_SETTINGS_FILE when set and not empty, else "Zorel/settings.xml" in the
    // user's application-data folder. Does not touch the disk.
    static juce::File settingsFile();

    // Never fails: a missing or foreign file gives the defaults.
    static ZorelSettings load (const juce::File& file);
};
} // namespace zorel
