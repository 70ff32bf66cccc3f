/*
 * Finds the settings file and reads preferences from it. Loading starts from a default object and
 * returns it unchanged at the first obstacle, so callers need no error path.
 */
#include "processor/ZorelSettings.h"

namespace zorel
{
juce::File ZorelSettings::settingsFile()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ZOREL_SETTINGS_FILE", {});
    // getChildFile takes an absolute path as it is and resolves a relative one against the working
    // directory.
    if (path.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Zorel")
        .getChildFile ("settings.xml");
}

ZorelSettings ZorelSettings::load (const juce::File& file)
{
    ZorelSettings settings;
    if (! file.existsAsFile())
        return settings;

    const auto xml = juce::parseXML (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("ZorelSettings"))
        return settings;

    // Each fallback equals the member's default, so a missing attribute acts like a missing file.
    settings.tooltipsEnabled = xml->getBoolAttribute ("tooltipsEnabled", true);
    settings.tutorialOnStartup = xml->getBoolAttribute ("tutorialOnStartup", true);
    settings.checkForUpdatesOnStartup = xml->getBoolAttribute ("checkForUpdatesOnStartup", true);
    return settings;
}
} // namespace zorel
