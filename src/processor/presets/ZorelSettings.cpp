/*
 * Keeps the preferences in one XML file and brings their values into range on the way in and on
 * the way out. load() starts from a default object and overwrites what the file supplies, so an
 * early return hands back plain defaults. save() writes the same attribute names that load()
 * reads, so a new option has to be added to both. Scale and refresh rate pass through the same two
 * helpers in both directions.
 */
#include "processor/presets/ZorelSettings.h"

#include <algorithm>

#include "processor/presets/OutsideXml.h"

namespace zorel
{
namespace
{
constexpr const char* rootName = "ZorelSettings";
constexpr int amberTheme = 1;
constexpr int emeraldTheme = 2;
constexpr int slowRefreshHz = 30;
constexpr int fastRefreshHz = 60;

// Out-of-range values go to the nearest limit: 20 gives 75 and 500 gives 200.
int clampScale (int percent)
{
    return std::clamp (percent, ZorelSettings::minimumScalePercent, ZorelSettings::maximumScalePercent);
}

// Only 30 and 60 can come out. Anything that is not exactly 30 becomes 60, so 45 and 0 both give
// 60.
int refreshRateFrom (int hz)
{
    return hz == slowRefreshHz ? slowRefreshHz : fastRefreshHz;
}
} // namespace

juce::File ZorelSettings::settingsFile()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ZOREL_SETTINGS_FILE", {});
    // A relative path is resolved against the working directory; getChildFile() returns an
    // absolute path as it stands.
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

    juce::String refusal;
    const auto xml = OutsideXml::readFile (file, OutsideXmlKind::settings, refusal);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootName))
        return settings;

    // Each default passed here is the member's current value, still the one from the struct, so
    // the defaults are stated in one place.
    settings.tooltipsEnabled = xml->getBoolAttribute ("tooltipsEnabled", settings.tooltipsEnabled);
    settings.tutorialOnStartup = xml->getBoolAttribute ("tutorialOnStartup", settings.tutorialOnStartup);
    settings.checkForUpdatesOnStartup = xml->getBoolAttribute ("checkForUpdatesOnStartup", settings.checkForUpdatesOnStartup);
    settings.pngFrontplateEnabled = xml->getBoolAttribute ("pngFrontplateEnabled", settings.pngFrontplateEnabled);
    settings.metalFramesEnabled = xml->getBoolAttribute ("metalFramesEnabled", settings.metalFramesEnabled);
    settings.cutoutFramesEnabled = xml->getBoolAttribute ("cutoutFramesEnabled", settings.cutoutFramesEnabled);
    settings.knobShadowsEnabled = xml->getBoolAttribute ("knobShadowsEnabled", settings.knobShadowsEnabled);
    settings.frontplatePngPath = xml->getStringAttribute ("frontplatePngPath");

    // The theme is stored as a word, matched without regard to case. An absent or unknown word
    // matches neither branch and leaves the default theme.
    const auto theme = xml->getStringAttribute ("theme");
    if (theme.equalsIgnoreCase ("amber"))
        settings.theme = amberTheme;
    else if (theme.equalsIgnoreCase ("emerald"))
        settings.theme = emeraldTheme;

    settings.editorScalePercent = clampScale (xml->getIntAttribute ("editorScalePercent", settings.editorScalePercent));
    settings.playheadRefreshHz = refreshRateFrom (xml->getIntAttribute ("playheadRefreshHz", settings.playheadRefreshHz));
    return settings;
}

bool ZorelSettings::save (const juce::File& file, juce::String& error) const
{
    juce::XmlElement xml (rootName);
    xml.setAttribute ("version", 1);
    xml.setAttribute ("tooltipsEnabled", tooltipsEnabled ? 1 : 0);
    xml.setAttribute ("tutorialOnStartup", tutorialOnStartup ? 1 : 0);
    xml.setAttribute ("checkForUpdatesOnStartup", checkForUpdatesOnStartup ? 1 : 0);
    xml.setAttribute ("pngFrontplateEnabled", pngFrontplateEnabled ? 1 : 0);
    xml.setAttribute ("metalFramesEnabled", metalFramesEnabled ? 1 : 0);
    xml.setAttribute ("cutoutFramesEnabled", cutoutFramesEnabled ? 1 : 0);
    xml.setAttribute ("knobShadowsEnabled", knobShadowsEnabled ? 1 : 0);
    xml.setAttribute ("frontplatePngPath", frontplatePngPath);
    // Any theme number other than 2 is written as amber.
    xml.setAttribute ("theme", theme == emeraldTheme ? "emerald" : "amber");
    // Only the written value is limited; the object is const and keeps its own. A scale of 300 is
    // saved as 200, so the settings loaded afterwards do not compare equal to these.
    xml.setAttribute ("editorScalePercent", clampScale (editorScalePercent));
    xml.setAttribute ("playheadRefreshHz", refreshRateFrom (playheadRefreshHz));

    // The framework's file writer goes through a temporary file beside the target.
    if (! file.getParentDirectory().createDirectory() || ! xml.writeTo (file))
    {
        error = "Could not save Zorel settings.";
        return false;
    }
    return true;
}
} // namespace zorel
