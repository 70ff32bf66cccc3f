#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
// Preferences of the person, shared by every instance in every host.
struct ZorelSettings
{
    int theme = 1; // 1 amber, 2 emerald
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

    static constexpr int minimumScalePercent = 75;
    static constexpr int maximumScalePercent = 200;

    // ZOREL_SETTINGS_FILE when set and not empty, else "Zorel/settings.xml" in the
    // user's application-data folder. Does not touch the disk.
    static juce::File settingsFile();

    // Never fails: a missing or foreign file gives the defaults, and each missing
    // or unusable value its own default or nearest limit.
    static ZorelSettings load (const juce::File& file);

    // Writes every option, creating the file's folder, through a temporary file
    // that then replaces the target, so readers see the old or the new file whole.
    // On failure the old file stays and error holds the sentence to show.
    bool save (const juce::File& file, juce::String& error) const;

    bool operator== (const ZorelSettings&) const = default;
};
} // namespace zorel
