// The setup bar against the real editor and processor in a window: the menu
// through a click on the gear, the settings file it writes, the manual and the
// instance colour.

#include <gtest/gtest.h>

#include <set>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/ZorelSettings.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/RecordingOpener.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// An editor whose plug-in binary lies where the test says.
class PlacedEditor : public ZorelAudioProcessorEditor
{
public:
    using ZorelAudioProcessorEditor::ZorelAudioProcessorEditor;
    // Replaces the editor's own answer with a path that a test can set after construction. Until
    // then it is an empty File.
    juce::File pluginExecutableFile() const override { return executable; }
    juce::File executable;
};

// Counts the host's notifications of the instance's own (non-parameter) state.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // JUCE reports latency, program and parameter-info changes through the same callback, so
        // only the flag for non-parameter state is counted.
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
    int stateChanges = 0;
};

// Null both when nothing lies over the editor and when the overlay there is of another type, so a
// null result means only that no dialog is showing.
const ZorelModalDialog* dialogOver (juce::Component& editor)
{
    return dynamic_cast<const ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (editor));
}

class SetupPanelTest : public test::GuiTest
{
protected:
    SetupPanelTest()
    {
        (sandbox / "settings.xml").replaceWithText ("<ZorelSettings tutorialOnStartup=\"0\"/>");
        // Built in the body, after the settings file above is in place, so the editor starts with
        // the tutorial switched off.
        editor = std::make_unique<PlacedEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
        pump (50);
    }

    ~SetupPanelTest() override
    {
        // The window was given a reference to the editor, so it has to go first.
        window.reset();
        editor.reset();
    }

    SetupPanel& setup() { return editor->getPerformancePanel()->setupPanel; }

    // Clicks the gear of an editor's setup bar and answers its menu with `id`.
    void choose (ZorelAudioProcessorEditor& target, int id)
    {
        auto& bar = target.getPerformancePanel()->setupPanel;
        const auto gear = target.getLocalPoint (&bar, bar.layout().icon.getCentre());
        // Counted beforehand because the recorder keeps its count over a whole test. Exactly one
        // more menu must appear, or the answer below would go to an older one.
        const auto before = menus.count();
        test::PeerMouse (target).click (gear.toFloat());
        ASSERT_EQ (menus.count(), before + 1) << "the gear opens the menu";
        menus.answer (id);
    }
    void choose (int id) { choose (*editor, id); }

    // Parses the file from disk at every call, so checks see what was really saved and not the
    // editor's record. Null if the file is missing or is not valid XML.
    std::unique_ptr<juce::XmlElement> writtenFile() { return juce::parseXML (sandbox / "settings.xml"); }

    // Members are destroyed in reverse order, so the recorder and the processor outlive the editor
    // that uses them.
    test::MenuRecorder menus;
    ZorelAudioProcessor processor;
    std::unique_ptr<PlacedEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (SetupPanelTest, TheLayoutIsCompactInTheColumnAndNormalFromFourHundredSeventyEightByForty)
{
    auto& bar = setup();
    EXPECT_EQ (bar.getWidth(), 296);
    EXPECT_EQ (bar.getHeight(), 26);
    const auto compact = bar.layout();
    EXPECT_TRUE (compact.compact);
    // The plate leaves 29 pixels at either side: 296 - 58 = 238. Inside it redo ends 2 pixels
    // before the right edge, at 265, undo sits 2 pixels to its left, and the selector fills what
    // remains between gear and undo with 1 pixel of air at both ends.
    EXPECT_EQ (compact.plate, juce::Rectangle<int> (29, 1, 238, 24));
    EXPECT_EQ (compact.icon, juce::Rectangle<int> (31, 4, 18, 18));
    EXPECT_EQ (compact.redo, juce::Rectangle<int> (247, 4, 18, 18));
    EXPECT_EQ (compact.undo, juce::Rectangle<int> (227, 4, 18, 18));
    EXPECT_EQ (compact.selector, juce::Rectangle<int> (50, 4, 176, 18));
    // layout() only computes rectangles; this checks that the real child components were placed by
    // them.
    EXPECT_EQ (bar.undoButton.getBounds(), compact.undo);
    EXPECT_EQ (bar.presetSelector.getBounds(), compact.selector);

    SetupPanel loose;
    struct Case
    {
        int w, h;
        // Both limits must be met for the normal layout, so one pixel less in width or in height
        // gives the compact one. At 20 by 4 the side margins alone exceed the width, and the
        // selector's width must stop at 0 rather than turn negative.
        bool compact;
    } cases[] = { { 478, 40, false }, { 477, 40, true }, { 478, 39, true }, { 20, 4, true } };
    for (const auto& c : cases)
    {
        loose.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto l = loose.layout();
        EXPECT_EQ (l.compact, c.compact);
        EXPECT_GE (l.selector.getWidth(), 0);
    }
    loose.setSize (478, 40);
    const auto normal = loose.layout();
    // Same 29 pixel margins, 478 - 58 = 420, with the 26 pixel plate centred in the height: (40 -
    // 26) / 2 = 7.
    EXPECT_EQ (normal.plate, juce::Rectangle<int> (29, 7, 420, 26));
    EXPECT_EQ (normal.icon, juce::Rectangle<int> (37, 13, 14, 14)) << "the square shrinks to the row";

    const auto picture = test::snapshotAtScales (bar, "setup-panel");
    const test::PixelProbe probe (picture.x1);
    // Compares the gear's square with a small strip of bare plate above the selector, which starts
    // at y 4. Brightness runs from 0 to 1 here.
    EXPECT_GT (probe.average (compact.icon.toFloat()).getBrightness(),
               probe.average ({ 150.0f, 2.0f, 4.0f, 2.0f }).getBrightness() + 0.05f)
        << "the gear is drawn: " << picture.file1.getFullPathName();
}

TEST_F (SetupPanelTest, TheMenuListsEverySettingWithItsTicksAndOnlyTheGearOpensIt)
{
    editor->settings().editorScalePercent = 125;
    // The menu's ticks come from the panel's own fields, which are set by hand here because no
    // menu choice has set them.
    setup().menuScalePercent = 125;
    setup().menuRefreshHz = 30;
    setup().menuTutorialOnStartup = false;
    // Inside the plate, which starts at y 1, but above the selector and far right of the gear,
    // which ends at x 49.
    test::PeerMouse (*editor).click (editor->getLocalPoint (&setup(), juce::Point<int> (150, 2)).toFloat());
    EXPECT_EQ (menus.count(), 0) << "a click on the plate outside the gear";
    EXPECT_EQ (setup().getTooltip(), "Setup: shared theme, interface scale, animation refresh rate, tooltips and settings.");

    // Answer 0 is a menu closed without a choice. The recorder keeps the items, so they can be
    // read afterwards.
    choose (0);
    const auto& items = menus.items();
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.separator ? "-" : item.text);
    EXPECT_EQ (texts.joinIntoString ("|"), "Theme (all instances)|Scale|Animation Refresh Rate|Tooltips|Tutorial on startup|"
                                           "Open tutorial...|Show Manual|Check for updates on startup|-|Save Settings|-|"
                                           "Version v1.0.0");
    EXPECT_FALSE (items.back().enabled);
    EXPECT_EQ (items[0].subMenu.size(), 2u);
    EXPECT_TRUE (menus.find ("Amber")->ticked);
    EXPECT_FALSE (menus.find ("Emerald")->ticked);
    EXPECT_EQ (items[1].subMenu.size(), 6u);
    for (const auto& scale : items[1].subMenu)
        EXPECT_EQ (scale.ticked, scale.text == "125%") << scale.text;
    // The scale ids follow the list: 101 is 100 percent, 102 is 125 and 105 is 200.
    EXPECT_EQ (menus.find ("200%")->id, 105);
    EXPECT_TRUE (menus.find ("30 Hz")->ticked);
    EXPECT_FALSE (menus.find ("60 Hz")->ticked);
    EXPECT_TRUE (menus.find ("Tooltips")->ticked);
    EXPECT_FALSE (menus.find ("Tutorial on startup")->ticked);
    EXPECT_TRUE (menus.find ("Check for updates on startup")->ticked);
    EXPECT_EQ ((sandbox / "settings.xml").loadFileAsString(), "<ZorelSettings tutorialOnStartup=\"0\"/>")
        << "a dismissed menu writes nothing";
}

TEST_F (SetupPanelTest, SavingWritesTheWholeRecordInItsOrderWithLimitsApplied)
{
    // A reference to the live record: these writes bypass the menu's handlers, so nothing reaches
    // the disk until Save Settings, id 10, is chosen.
    auto& s = editor->settings();
    s.tooltipsEnabled = false;
    s.tutorialOnStartup = true;
    s.checkForUpdatesOnStartup = true;
    s.metalFramesEnabled = true;
    s.frontplatePngPath = "/plates/p.png";
    s.theme = 2;
    // This and the refresh rate below are values that the menu does not offer. The file must hold
    // 200 for 250 and 60 for 45.
    s.editorScalePercent = 250;
    s.playheadRefreshHz = 45;
    choose (10);

    const auto xml = writtenFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZorelSettings");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    juce::StringArray order, values;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        order.add (xml->getAttributeName (i));
        values.add (xml->getAttributeValue (i));
    }
    EXPECT_EQ (order.joinIntoString (" "), "version tooltipsEnabled tutorialOnStartup checkForUpdatesOnStartup "
                                           "pngFrontplateEnabled metalFramesEnabled cutoutFramesEnabled knobShadowsEnabled "
                                           "frontplatePngPath theme editorScalePercent playheadRefreshHz");
    // Switches are written as 0 or 1, but the theme by name: id 2 becomes emerald. The values are
    // joined by spaces, so the path used must not contain one.
    EXPECT_EQ (values.joinIntoString (" "), "1 0 1 1 1 1 1 1 /plates/p.png emerald 200 60");
    EXPECT_TRUE ((sandbox / "settings.xml").loadFileAsString().startsWith ("<?xml"));

    // Apart from the two limited fields, loading the file must give back the record exactly as it
    // was set.
    auto expected = s;
    expected.editorScalePercent = 200;
    expected.playheadRefreshHz = 60;
    EXPECT_EQ (ZorelSettings::load (sandbox / "settings.xml"), expected);
    EXPECT_EQ (dialogOver (*editor), nullptr);
}

TEST_F (SetupPanelTest, AFolderThatCannotBeMadeShowsTheSettingsDialogAndKeepsTheRecord)
{
    // Root may write anywhere, but not below a regular file.
    ASSERT_TRUE ((sandbox / "blocker").replaceWithText ("a file"));
    // Points the settings path below a regular file, where no folder can be created, so the save
    // fails whatever rights the test runs with.
    const test::ScopedEnv file ("ZOREL_SETTINGS_FILE", (sandbox / "blocker").getChildFile ("Zorel/settings.xml").getFullPathName().toRawUTF8());
    editor->settings().editorScalePercent = 150;
    choose (10);
    const auto* dialog = dialogOver (*editor);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Settings");
    EXPECT_EQ (dialog->getMessage(), "Could not save Zorel settings.");
    // A failed save must not roll back the choice: the editor goes on with the scale that could
    // not be written.
    EXPECT_EQ (editor->settings().editorScalePercent, 150);
}

TEST_F (SetupPanelTest, TogglesInvertTheirTickBeforeTheirHandlerAndSave)
{
    struct Case
    {
        int id;
        // Member pointers let the same steps run for all three switches, each named by its tick,
        // its handler and its attribute in the file.
        bool SetupPanel::*tick;
        std::function<void (bool)> SetupPanel::*handler;
        const char* attribute;
    } cases[] = {
        { 12, &SetupPanel::menuTooltips, &SetupPanel::onTooltipsToggled, "tooltipsEnabled" },
        { 13, &SetupPanel::menuTutorialOnStartup, &SetupPanel::onTutorialOnStartupToggled, "tutorialOnStartup" },
        { 15, &SetupPanel::menuCheckForUpdates, &SetupPanel::onCheckForUpdatesToggled, "checkForUpdatesOnStartup" },
    };
    // The fixture's file turns the tutorial off, while the loop expects each tick to start on.
    setup().menuTutorialOnStartup = editor->settings().tutorialOnStartup = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        auto& bar = setup();
        ASSERT_TRUE (bar.*c.tick);
        auto installed = bar.*c.handler;
        // Both start as true, the opposite of what is expected, so a handler that was not called
        // fails the checks too.
        bool seenTick = true, seenArgument = true;
        bar.*c.handler = [&, installed] (bool on)
        {
            // Read inside the handler, because only there can it be seen that the tick was flipped
            // before the call and not after it.
            seenTick = bar.*c.tick;
            seenArgument = on;
            installed (on);
        };
        choose (c.id);
        EXPECT_FALSE (seenTick);
        EXPECT_FALSE (seenArgument);
        // The default of -1 keeps a missing attribute from passing as a switch that is off.
        EXPECT_EQ (writtenFile()->getIntAttribute (c.attribute, -1), 0);

        // The second choice runs without a handler and turns the tick back on, which shows that
        // the flip belongs to the panel itself.
        bar.*c.handler = nullptr;
        choose (c.id);
        EXPECT_TRUE (bar.*c.tick) << "an empty handler still flips the tick";
        bar.*c.handler = installed;
    }
    // The tooltips tick is on again by now, but that second flip had no handler to pass it on, so
    // the editor still holds the earlier off.
    EXPECT_FALSE (editor->getTooltipWindow().tooltipsActive);
}

TEST_F (SetupPanelTest, TheTickedScaleChosenAgainStillResizesAndWrites)
{
    // A size as if dragged by hand, while 100 percent stays ticked. Choosing it again must restore
    // 914 by 685 and not be skipped as no change.
    editor->setSize (1000, 749);
    choose (101);
    EXPECT_EQ (editor->getWidth(), 914);
    EXPECT_EQ (editor->getHeight(), 685);
    EXPECT_EQ (writtenFile()->getIntAttribute ("editorScalePercent"), 100);

    choose (102);
    EXPECT_EQ (setup().menuScalePercent, 125);
    EXPECT_EQ (editor->settings().editorScalePercent, 125);
    // 914 x 1.25 is 1142.5, and the half pixel is dropped.
    EXPECT_EQ (editor->getWidth(), 1142);
    EXPECT_EQ (writtenFile()->getIntAttribute ("editorScalePercent"), 125);

    choose (200);
    EXPECT_EQ (editor->settings().playheadRefreshHz, 30);
    EXPECT_EQ (writtenFile()->getIntAttribute ("playheadRefreshHz"), 30);
}

TEST_F (SetupPanelTest, ThemeAndUpdateCheckReachEveryOpenEditor)
{
    ZorelAudioProcessor otherProcessor;
    ZorelAudioProcessorEditor other (otherProcessor);
    // Placed further right on the screen, so that both editors are open at once.
    test::DesktopWindow otherWindow (other, { 1000, 40 });
    pump (30);

    // The pictures are of whole editors, so the gear's box has to be moved from the bar's
    // coordinates into the editor's.
    const auto gearOf = [] (ZorelAudioProcessorEditor& e)
    {
        auto& bar = e.getPerformancePanel()->setupPanel;
        return e.getLocalArea (&bar, bar.layout().icon).toFloat();
    };
    // Both averages must be taken before the theme is chosen, since that choice recolours the two
    // editors together.
    const auto before = test::PixelProbe (test::renderComponent (*editor)).average (gearOf (*editor));
    const auto otherBefore = test::PixelProbe (test::renderComponent (other)).average (gearOf (other));

    choose (2);
    EXPECT_EQ (zorelui::currentTheme, zorelui::ThemeId::emerald);
    EXPECT_EQ (other.settings().theme, 2);
    EXPECT_EQ (writtenFile()->getStringAttribute ("theme"), "emerald");
    const auto after = test::PixelProbe (test::renderComponent (*editor)).average (gearOf (*editor));
    const auto otherAfter = test::PixelProbe (test::renderComponent (other)).average (gearOf (other));
    EXPECT_GT (test::channelDistance (before, after), 8);
    EXPECT_GT (test::channelDistance (otherBefore, otherAfter), 8);
    EXPECT_GT (after.getGreen(), after.getRed()) << "the gear turned green";

    // This time the choice is made in the second editor and checked in the first, so sharing is
    // tested in both directions.
    choose (other, 15);
    EXPECT_FALSE (setup().menuCheckForUpdates);
    EXPECT_FALSE (editor->settings().checkForUpdatesOnStartup);
    EXPECT_FALSE (other.settings().checkForUpdatesOnStartup);
    // Opens the first editor's menu again only to read its tick; the answer 0 changes nothing.
    choose (0);
    EXPECT_FALSE (menus.find ("Check for updates on startup")->ticked);
    EXPECT_EQ (writtenFile()->getIntAttribute ("checkForUpdatesOnStartup"), 0);
}

TEST_F (SetupPanelTest, TheManualIsFoundBesideTheBundleAndRefusedWhenMissingOrExecutable)
{
    const auto root = sandbox / "X";
    const auto binary = root.getChildFile ("Zorel.vst3/Contents/x86_64-linux/Zorel.so");
    ASSERT_TRUE (binary.getParentDirectory().createDirectory());
    ASSERT_TRUE (binary.replaceWithText ("binary"));
    editor->executable = binary;
    // The manual lies next to the Zorel.vst3 folder, not inside it: three folders up from the
    // binary's own, which is x86_64-linux.
    const auto manual = root.getChildFile ("Zorel_User_Manual.pdf");

    {
        test::RecordingOpener opener;
        choose (16);
        const auto* dialog = dialogOver (*editor);
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getMessage(), "The manual is missing. Reinstall ZOREL to restore it.");
        EXPECT_TRUE (opener.documents.empty());
        // The first dialog has to be gone before the next case, or dialogOver would find it there
        // and the check for no dialog would fail.
        const_cast<ZorelModalDialog*> (dialog)->finish (1);
        ASSERT_TRUE (pumpUntil ([this] { return dialogOver (*editor) == nullptr; }));
    }
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4"));
    {
        test::RecordingOpener opener;
        choose (16);
        ASSERT_EQ (opener.documents.size(), 1u);
        EXPECT_EQ (opener.documents[0], manual);
        // Gives a dialog that opens late the time to appear before its absence is checked.
        pump (20);
        EXPECT_EQ (dialogOver (*editor), nullptr);
    }
    {
        // The desktop's opener never hands an executable file to a viewer.
        ASSERT_TRUE (manual.setExecutePermission (true));
        auto desktop = makeDesktopOpener ("xdg-open");
        // The override refers to the opener above it, which is declared first and therefore
        // outlives it.
        const SystemOpener::ScopedOverride scope (*desktop);
        choose (16);
        // The dialog may come up only after messages have run, so the test waits for it. Its text
        // differs from the one for a missing file, which shows that the manual was found and then
        // refused.
        ASSERT_TRUE (pumpUntil ([this] { return dialogOver (*editor) != nullptr; }));
        EXPECT_EQ (dialogOver (*editor)->getMessage(), "Could not open the manual. Choose a default PDF viewer and try again.");
    }
}

TEST_F (SetupPanelTest, TheInstanceColourChangesOnlyWhenItMustAndTheHostHearsOfRealChanges)
{
    HostListener host;
    processor.addListener (&host);

    std::set<int> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const auto previous = processor.getInstanceColourId();
        editor->pickRandomInstanceColour();
        const auto now = processor.getInstanceColourId();
        // A pick must differ from the one before, so every round is a real change. That is why
        // 1000 picks must give exactly 1000 notifications below.
        ASSERT_NE (now, previous);
        ASSERT_GE (now, 0);
        ASSERT_LT (now, 8);
        seen.insert (now);
    }
    EXPECT_EQ (seen.size(), 8u) << "picks walk through the colours";
    EXPECT_EQ (host.stateChanges, 1000);
    EXPECT_EQ ((int) editor->getProperties()[zorelui::instanceColourProperty], processor.getInstanceColourId());

    // The picks may have ended on any colour; the first case must be a change.
    editor->setInstanceColour (-1);
    struct Case
    {
        // Each row starts from the colour the row before left. From -1, 3 notifies and 3 again
        // does not; 8 is out of range and becomes -1, a change; -5 also becomes -1, so it is
        // silent; 7 and the final -1 are changes again.
        int index, expected, notifications;
    } cases[] = { { 3, 3, 1 }, { 3, 3, 0 }, { 8, -1, 1 }, { -5, -1, 0 }, { 7, 7, 1 }, { -1, -1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Plants a wrong value first, so the check below proves that the property is rewritten
        // even when the colour stays the same and the host hears nothing.
        editor->getProperties().set (zorelui::instanceColourProperty, 99);
        const auto before = host.stateChanges;
        editor->setInstanceColour (c.index);
        EXPECT_EQ (processor.getInstanceColourId(), c.expected);
        EXPECT_EQ (host.stateChanges - before, c.notifications);
        EXPECT_EQ ((int) editor->getProperties()[zorelui::instanceColourProperty], c.expected) << "set in every case";
    }
    // The listener is a local of this test while the processor belongs to the fixture and lives
    // longer, so it must be taken off before the test ends.
    processor.removeListener (&host);
}
} // namespace
} // namespace zorel
