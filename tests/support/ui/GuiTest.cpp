#include "support/ui/GuiTest.h"

#include <cstdlib>

#include "ui/UiEnvironment.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
void resetLook()
{
    zorelui::applyTheme (zorelui::ThemeId::amber);
    zorelui::visualEffects = {};
    zorelui::environment::setClock ({});
    zorelui::environment::setForegroundProbe ({});
}
} // namespace

GuiTest::GuiTest()
    : libraryRoot ("ZOREL_LIBRARY_ROOT", (sandbox / "library").getFullPathName().toRawUTF8()),
      settingsFile ("ZOREL_SETTINGS_FILE", (sandbox / "settings.xml").getFullPathName().toRawUTF8())
{
    resetLook();
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (pinnedSansSerifFace);
    // Tests of what a window shows at its start write their own settings.
    writeQuietSettings();
}

bool GuiTest::writeQuietSettings (const juce::String& moreAttributes)
{
    return (sandbox / "settings.xml")
        .replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\" tutorialOnStartup=\"0\" " + moreAttributes + "/>");
}

GuiTest::~GuiTest()
{
    // Let pending deletions and async callbacks of the test's components run
    // while the test's objects are still alive to receive them.
    runPosted();
    resetLook();
}

bool GuiTest::hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}
} // namespace zorel::test
