/*
 * Checks where the ZorelSettings file is looked for, how its XML attributes are read, and what
 * save writes or reports on failure. Every test works in a TempFolder, and environment variables
 * are set through ScopedEnv, so the tests do not depend on the user's own settings. Loading is
 * driven by a table in which each row gives a file text and the changes it should make to the
 * default settings. The save tests then cover the round trip, the exact text form, the limits,
 * creation of folders and failed writes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "processor/presets/ZorelSettings.h"
#include "support/TestSupport.h"

namespace zorel
{
// Lives in namespace zorel because gtest finds PrintTo through the namespace of its argument.
// Without it a failed comparison would print the raw bytes of the object. A new field should be
// added here, or two unequal settings may print alike.
void PrintTo (const ZorelSettings& s, std::ostream* out)
{
    *out << "{theme " << s.theme << ", scale " << s.editorScalePercent << ", tooltips " << s.tooltipsEnabled
         << ", tutorial " << s.tutorialOnStartup << ", updates " << s.checkForUpdatesOnStartup << ", png "
         << s.pngFrontplateEnabled << ", metal " << s.metalFramesEnabled << ", cutout " << s.cutoutFramesEnabled
         << ", shadows " << s.knobShadowsEnabled << ", path \"" << s.frontplatePngPath << "\", refresh "
         << s.playheadRefreshHz << "}";
}
} // namespace zorel

namespace
{
using zorel::ZorelSettings;
using namespace zorel::test;

TEST (SettingsFileLocation, IsTheVariableOrZorelSettingsInTheApplicationDataFolder)
{
    TempFolder temp;
    // Neither the folder nor the file exists; the path is returned as given all the same.
    const auto chosen = temp / "elsewhere/mine.xml";
    {
        // Limited to the inner block, so that this value is gone before the fallback is tested.
        ScopedEnv file ("ZOREL_SETTINGS_FILE", chosen.getFullPathName().toRawUTF8());
        EXPECT_EQ (ZorelSettings::settingsFile(), chosen);
    }

    // HOME is redirected so that the fallback ends in the temporary folder. The .config path
    // expected below is the form JUCE uses on Linux.
    ScopedEnv home ("HOME", temp.folder.getFullPathName().toRawUTF8());
    // The cast is needed because the list must have one element type, and nullptr on its own is
    // not a const char*. An empty variable has to behave just like a null one.
    for (const char* value : { static_cast<const char*> (nullptr), "" })
    {
        ScopedEnv file ("ZOREL_SETTINGS_FILE", value);
        EXPECT_EQ (ZorelSettings::settingsFile(), temp / ".config/Zorel/settings.xml");
    }
    // Asking for the location must not create any folder; that is left to save.
    EXPECT_FALSE ((temp / ".config").exists());
}

struct LoadCase
{
    // Also becomes the test name once everything but letters and digits is removed, so rows must
    // still differ after that.
    const char* what;
    // A plain pointer that is not copied, so the text must live until the tests have run.
    const char* text; // nullptr: no file
    // Applied to default settings, so a row lists only what differs. Left empty, it means that the
    // file changes nothing.
    std::function<void (ZorelSettings&)> expected;
};

void PrintTo (const LoadCase& c, std::ostream* out)
{
    *out << c.what;
}

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P (SettingsLoad, GivesTheDocumentedValues)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto file = temp / "settings.xml";
    // A null text skips the write and load meets no file, while "" is written and tests a file
    // without content.
    if (c.text != nullptr)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
    }

    ZorelSettings expected;
    // Calling an empty std::function throws, so rows that expect plain defaults are skipped here.
    if (c.expected)
        c.expected (expected);
    EXPECT_EQ (ZorelSettings::load (file), expected);
}

juce::String settingsXml (const char* attributes)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZorelSettings version=\"1\" ") + attributes + "/>";
}

// Each attribute differs from its default, so one that was not read would show up. The string sits
// at namespace scope because the table keeps a pointer into its text.
const auto everyValueChanged = settingsXml (
    "tooltipsEnabled=\"0\" tutorialOnStartup=\"0\" checkForUpdatesOnStartup=\"0\" pngFrontplateEnabled=\"0\" "
    "metalFramesEnabled=\"1\" cutoutFramesEnabled=\"0\" knobShadowsEnabled=\"0\" frontplatePngPath=\"/img/plate.png\" "
    "theme=\"emerald\" editorScalePercent=\"150\" playheadRefreshHz=\"30\"");

// The scale is limited to 75 to 200, so 74 becomes 75 and 201 becomes 200. Text such as "big"
// counts as 0 and also ends at 75, not at the default 100. The refresh rate is not limited to a
// range: 30 is accepted, while 120, 0 and text give 60. The root name may be in any case, but
// attribute names must match exactly.
INSTANTIATE_TEST_SUITE_P (
    Files, SettingsLoad,
    ::testing::Values (
        LoadCase { "missing", nullptr, {} },
        LoadCase { "empty", "", {} },
        LoadCase { "not xml", "theme=emerald <<<", {} },
        LoadCase { "wrong root", "<OtherSettings theme=\"emerald\" tooltipsEnabled=\"0\"/>", {} },
        LoadCase { "every value", everyValueChanged.toRawUTF8(),
                   [] (ZorelSettings& s)
                   {
                       s.tooltipsEnabled = s.tutorialOnStartup = s.checkForUpdatesOnStartup = false;
                       s.pngFrontplateEnabled = s.cutoutFramesEnabled = s.knobShadowsEnabled = false;
                       s.metalFramesEnabled = true;
                       s.frontplatePngPath = "/img/plate.png";
                       // Settings hold the theme as a number and the file holds it as a word.
                       // "emerald" in any case gives 2, but the text "2" or a trailing space falls
                       // back to the default.
                       s.theme = 2;
                       s.editorScalePercent = 150;
                       s.playheadRefreshHz = 30;
                   } },
        LoadCase { "root in another case", "<zorelsettings theme=\"emerald\"/>", [] (ZorelSettings& s) { s.theme = 2; } },
        LoadCase { "attribute in another case", "<ZorelSettings Theme=\"emerald\" TooltipsEnabled=\"0\"/>", {} },
        LoadCase { "unknown attributes and children", "<ZorelSettings colour=\"red\"><extra/></ZorelSettings>", {} },
        LoadCase { "EMERALD", "<ZorelSettings theme=\"EMERALD\"/>", [] (ZorelSettings& s) { s.theme = 2; } },
        LoadCase { "emerald and a space", "<ZorelSettings theme=\"emerald \"/>", {} },
        LoadCase { "other theme word", "<ZorelSettings theme=\"ruby\"/>", {} },
        LoadCase { "theme as a number", "<ZorelSettings theme=\"2\"/>", {} },
        LoadCase { "Amber", "<ZorelSettings theme=\"Amber\"/>", {} },
        LoadCase { "scale 75", "<ZorelSettings editorScalePercent=\"75\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 75; } },
        LoadCase { "scale 76", "<ZorelSettings editorScalePercent=\"76\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 76; } },
        LoadCase { "scale 74", "<ZorelSettings editorScalePercent=\"74\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 75; } },
        LoadCase { "scale 200", "<ZorelSettings editorScalePercent=\"200\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 200; } },
        LoadCase { "scale 201", "<ZorelSettings editorScalePercent=\"201\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 200; } },
        LoadCase { "scale 250", "<ZorelSettings editorScalePercent=\"250\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 200; } },
        LoadCase { "scale 10", "<ZorelSettings editorScalePercent=\"10\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 75; } },
        LoadCase { "scale -5", "<ZorelSettings editorScalePercent=\"-5\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 75; } },
        LoadCase { "scale with spaces", "<ZorelSettings editorScalePercent=\"  125\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 125; } },
        LoadCase { "scale not a number", "<ZorelSettings editorScalePercent=\"big\"/>", [] (ZorelSettings& s) { s.editorScalePercent = 75; } },
        LoadCase { "refresh 30", "<ZorelSettings playheadRefreshHz=\"30\"/>", [] (ZorelSettings& s) { s.playheadRefreshHz = 30; } },
        LoadCase { "refresh 120", "<ZorelSettings playheadRefreshHz=\"120\"/>", {} },
        LoadCase { "refresh 0", "<ZorelSettings playheadRefreshHz=\"0\"/>", {} },
        LoadCase { "refresh not a number", "<ZorelSettings playheadRefreshHz=\"fast\"/>", {} },
        LoadCase { "boolean yes", "<ZorelSettings metalFramesEnabled=\"yes\"/>", [] (ZorelSettings& s) { s.metalFramesEnabled = true; } },
        LoadCase { "boolean True", "<ZorelSettings metalFramesEnabled=\"True\"/>", [] (ZorelSettings& s) { s.metalFramesEnabled = true; } },
        LoadCase { "boolean spaced 1", "<ZorelSettings metalFramesEnabled=\"  1\"/>", [] (ZorelSettings& s) { s.metalFramesEnabled = true; } },
        LoadCase { "booleans false, no, 0, empty",
                   "<ZorelSettings tooltipsEnabled=\"false\" tutorialOnStartup=\"no\" checkForUpdatesOnStartup=\"0\" "
                   "knobShadowsEnabled=\"\" pngFrontplateEnabled=\" nope\" cutoutFramesEnabled=\"Yes\"/>",
                   [] (ZorelSettings& s)
                   {
                       // Booleans go by the first character after leading spaces, so " nope" is
                       // false and "Yes" is true. The cutout setting is not listed because true is
                       // its default as well.
                       s.tooltipsEnabled = s.tutorialOnStartup = s.checkForUpdatesOnStartup = false;
                       // An attribute that is present but empty reads as false; only a missing one
                       // keeps the default of true.
                       s.knobShadowsEnabled = s.pngFrontplateEnabled = false;
                   } }),
    [] (const auto& info)
    {
        // gtest allows only letters, digits and underscores in these names, so "scale -5" turns
        // into "scale5".
        auto name = juce::String (info.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        return name.toStdString();
    });

TEST (SettingsSave, ThenLoadGivesTheSameSettings)
{
    TempFolder temp;
    ZorelSettings settings;
    settings.theme = 2;
    // Inside the limits on purpose, since a value outside them would be changed and not come back
    // equal.
    settings.editorScalePercent = 133;
    settings.tooltipsEnabled = false;
    settings.tutorialOnStartup = false;
    settings.checkForUpdatesOnStartup = false;
    settings.pngFrontplateEnabled = false;
    settings.metalFramesEnabled = true;
    settings.cutoutFramesEnabled = false;
    settings.knobShadowsEnabled = false;
    // Quotes, ampersand and angle brackets have a meaning in XML and must be escaped on the way
    // out. The two hex bytes are one non-ASCII letter in UTF-8.
    settings.frontplatePngPath = juce::String::fromUTF8 ("/Users/me/Front \"plates\" & <Bilder>/Pl\xc3\xa4tte.png");
    settings.playheadRefreshHz = 30;

    // Both rounds use the same path, so the second save also has to replace an existing file
    // completely.
    for (const auto& saved : { ZorelSettings {}, settings })
    {
        const auto file = temp / "settings.xml";
        juce::String error;
        ASSERT_TRUE (saved.save (file, error)) << error;
        EXPECT_EQ (ZorelSettings::load (file), saved);
    }
}

// Fixes the exact file text, so a change of line ends, layout or attribute order is noticed.
TEST (SettingsSave, WritesTheDefaultTextFormWithEveryAttributeInOrder)
{
    TempFolder temp;
    const auto file = temp / "settings.xml";
    juce::String error;
    ASSERT_TRUE (ZorelSettings {}.save (file, error));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZorelSettings version=\"1\""))
        << text;
    // After all "\r\n" pairs are removed, any line feed or carriage return that remains would be a
    // lone one.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);
    // The attribute list wraps onto lines indented under the first attribute.
    const auto lines = juce::StringArray::fromLines (text);
    ASSERT_GE (lines.size(), 4);
    EXPECT_TRUE (lines[1].isEmpty());
    // "<ZorelSettings " is 15 characters long, so a wrapped line has 15 spaces and then the
    // attribute.
    EXPECT_TRUE (lines[3].startsWith (juce::String::repeatedString (" ", 15)) && lines[3][15] != ' ') << lines[3];

    // Parsing removes the line wrapping, which allows the order and values to be compared as one
    // string. The empty path is still written as an attribute.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
    EXPECT_EQ (names.joinIntoString (" "),
               "version=1 tooltipsEnabled=1 tutorialOnStartup=1 checkForUpdatesOnStartup=1 pngFrontplateEnabled=1 "
               "metalFramesEnabled=0 cutoutFramesEnabled=1 knobShadowsEnabled=1 frontplatePngPath= theme=amber "
               "editorScalePercent=100 playheadRefreshHz=60");
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

// Limits apply on saving too, so values set in memory never reach the file out of range.
TEST (SettingsSave, WritesValuesWithinTheirLimits)
{
    // A refresh rate of 45 becomes 60 and is not rounded to 30, and the unknown theme 7 is written
    // as amber. The closing quote in each text makes the match cover the whole value.
    const std::pair<std::function<void (ZorelSettings&)>, const char*> cases[] = {
        { [] (ZorelSettings& s) { s.editorScalePercent = 300; }, "editorScalePercent=\"200\"" },
        { [] (ZorelSettings& s) { s.editorScalePercent = 20; }, "editorScalePercent=\"75\"" },
        { [] (ZorelSettings& s) { s.playheadRefreshHz = 45; }, "playheadRefreshHz=\"60\"" },
        { [] (ZorelSettings& s) { s.playheadRefreshHz = 30; }, "playheadRefreshHz=\"30\"" },
        { [] (ZorelSettings& s) { s.theme = 7; }, "theme=\"amber\"" },
        { [] (ZorelSettings& s) { s.theme = 2; }, "theme=\"emerald\"" },
    };
    TempFolder temp;
    for (const auto& [change, attribute] : cases)
    {
        ZorelSettings settings;
        change (settings);
        juce::String error;
        ASSERT_TRUE (settings.save (temp / "settings.xml", error));
        EXPECT_TRUE ((temp / "settings.xml").loadFileAsString().contains (attribute)) << attribute;
    }
}

TEST (SettingsSave, CreatesAMissingFolderThatLoadFirstFoundEmpty)
{
    TempFolder temp;
    const auto file = temp / "not/yet/there/settings.xml";
    ScopedEnv variable ("ZOREL_SETTINGS_FILE", file.getFullPathName().toRawUTF8());

    // Loading a missing file gives the defaults and must not create its folder.
    EXPECT_EQ (ZorelSettings::load (ZorelSettings::settingsFile()), ZorelSettings {});
    EXPECT_FALSE (file.getParentDirectory().exists());

    ZorelSettings settings;
    settings.theme = 2;
    juce::String error;
    ASSERT_TRUE (settings.save (ZorelSettings::settingsFile(), error)) << error;
    EXPECT_EQ (ZorelSettings::load (file).theme, 2);
    // Three folder levels were created, and the settings file is the only entry in the last one.
    EXPECT_EQ ((temp / "not/yet/there").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Two different obstacles lead to the same sentence, and neither may damage what is already on
// disk.
TEST (SettingsSave, FailsWithItsSentenceAndLeavesWhatWasThere)
{
    TempFolder temp;
    const auto blocker = temp / "blocker";
    ASSERT_TRUE (blocker.replaceWithText ("old"));
    const auto inDirectory = temp / "taken";
    ASSERT_TRUE (inDirectory.createDirectory());
    // Makes the folder non-empty, and its content later shows that the failed save removed
    // nothing.
    ASSERT_TRUE (inDirectory.getChildFile ("keep.txt").replaceWithText ("keep"));

    // The folder cannot be made where a file is; a folder cannot be replaced by the file.
    for (const auto& target : { blocker.getChildFile ("settings.xml"), inDirectory })
    {
        juce::String error;
        EXPECT_FALSE (ZorelSettings {}.save (target, error)) << target.getFullPathName();
        EXPECT_EQ (error, "Could not save Zorel settings.");
    }
    EXPECT_EQ (blocker.loadFileAsString(), "old");
    EXPECT_EQ (inDirectory.getChildFile ("keep.txt").loadFileAsString(), "keep");
    // The two entries are blocker and taken.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2); // no temporary left
}
} // namespace
