// The quick-start tutorial over the real editor in a window: pages, dots and
// keys, the options that apply at once, and when it shows by itself.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "editor/TutorialPanel.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
// Runs the editor against a settings file in the test's sandbox. A test writes that file first
// where the options matter, then opens one or more editors on the one shared processor.
class Tutorial : public test::GuiTest
{
protected:
    ~Tutorial() override
    {
        // Each window was built around an editor and each editor around the processor, so they are
        // taken down in that order, before the remaining members go.
        windows.clear();
        editors.clear();
    }

    // Replaces the whole file with a single element, so an option that is not passed is absent and
    // takes its default. It has to run before the editor that should read it is opened. A failed
    // assertion leaves this helper but not the calling test.
    void writeSettings (const juce::String& attributes)
    {
        ASSERT_TRUE ((sandbox / "settings.xml").replaceWithText ("<ZorelSettings " + attributes + "/>"));
    }

    // With shown false the editor exists without a window. The returned reference stays valid when
    // more editors are opened, because growing the vector moves the owning pointers and not the
    // editors.
    ZorelAudioProcessorEditor& open (bool shown = true)
    {
        editors.push_back (std::make_unique<ZorelAudioProcessorEditor> (processor));
        if (shown)
        {
            // The count is read before the new window is added, so the first window opens at x =
            // 40 and the second at x = 60.
            windows.push_back (std::make_unique<test::DesktopWindow> (*editors.back(), juce::Point<int> (40 + 20 * (int) windows.size(), 40)));
            // Long enough for the startup decision to be taken, which the tests on automatic
            // showing rely on.
            pump (250);
        }
        return *editors.back();
    }

    // Gives null both when nothing lies over the editor and when the overlay is of another kind.
    static TutorialPanel* tutorialOver (juce::Component& editor)
    {
        return dynamic_cast<TutorialPanel*> (ZorelFullWidthOverlay::currentFor (editor));
    }

    // Goes through the window's peer, so the key takes the same route as a real one and the result
    // says whether anything consumed it. The editor must be in a window, since it has no peer
    // otherwise.
    bool press (ZorelAudioProcessorEditor& editor, int key, int mods = 0)
    {
        return editor.getPeer()->handleKeyPress (juce::KeyPress (key, juce::ModifierKeys (mods), 0));
    }

    // A point of a tutorial child in the editor's coordinates.
    static juce::Point<float> at (ZorelAudioProcessorEditor& editor, juce::Component& child)
    {
        return editor.getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }

    // Each test opens its windows in a process that has not started up yet.
    ZorelAudioProcessorEditor::ScopedFreshStartup freshStartup;
    // Declared ahead of the editors and windows, which are therefore destroyed before it.
    ZorelAudioProcessor processor;
    std::vector<std::unique_ptr<ZorelAudioProcessorEditor>> editors;
    std::vector<std::unique_ptr<test::DesktopWindow>> windows;
};

TEST_F (Tutorial, FiveImagePagesWithDotsArrowsAndKeys)
{
    auto& editor = open();
    editor.showTutorial();
    pump (30);
    auto* tutorial = tutorialOver (editor);
    ASSERT_NE (tutorial, nullptr);
    EXPECT_EQ (tutorial->getName(), "ZOREL tutorial");
    ASSERT_EQ (tutorial->numPages(), 5);
    ASSERT_EQ (tutorial->dots.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (tutorial->page (i).image.isValid());
    // The expected rectangles fit together: the card leaves 27 at either side of 914, its content
    // is inset by 24 (27 + 24 = 51, 860 - 48 = 812), and the two toggles halve that width into 406
    // each. Five adjoining dots of 24 centred on x = 457 begin at 457 - 60 = 397.
    EXPECT_EQ (tutorial->getBounds(), juce::Rectangle<int> (0, 0, 914, 685));
    EXPECT_EQ (tutorial->cardBounds(), juce::Rectangle<int> (27, 37, 860, 610));
    EXPECT_EQ (tutorial->getImageArea(), juce::Rectangle<int> (51, 101, 812, 424));
    EXPECT_EQ (tutorial->closeButton.getBounds(), juce::Rectangle<int> (791, 61, 72, 28));
    EXPECT_EQ (tutorial->previousButton.getBounds(), juce::Rectangle<int> (51, 533, 44, 36));
    EXPECT_EQ (tutorial->nextButton.getBounds(), juce::Rectangle<int> (819, 533, 44, 36));
    EXPECT_EQ (tutorial->dots[0]->getBounds(), juce::Rectangle<int> (397, 539, 24, 24));
    EXPECT_EQ (tutorial->getFooterArea(), juce::Rectangle<int> (51, 569, 812, 26));
    EXPECT_EQ (tutorial->tooltipsToggle.getBounds(), juce::Rectangle<int> (51, 595, 406, 28));
    EXPECT_EQ (tutorial->startupToggle.getBounds(), juce::Rectangle<int> (457, 595, 406, 28));
    EXPECT_EQ (tutorial->dots[2]->getName(), "Tutorial page 3");

    EXPECT_FALSE (tutorial->previousButton.isEnabled());
    EXPECT_TRUE (tutorial->nextButton.isEnabled());
    // The key counts as handled although the page does not change, so it does not travel on to
    // other key handlers.
    EXPECT_TRUE (press (editor, juce::KeyPress::leftKey));
    EXPECT_EQ (tutorial->currentPageIndex(), 0) << "the left arrow on page 1 stays";

    test::PeerMouse mouse (editor);
    // Dot indices start at zero while the names start at one: index 2 is the dot named page 3.
    mouse.click (at (editor, *tutorial->dots[2]));
    EXPECT_EQ (tutorial->currentPageIndex(), 2);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (tutorial->dots[(size_t) k]->getToggleState(), k == 2) << "dot " << k;

    // Besides taking the pictures, this loop leaves the last page selected, which the click on the
    // next button after it depends on.
    for (int i = 0; i < 5; ++i)
    {
        tutorial->selectPage (i);
        const auto picture = test::renderComponent (editor);
        const auto file = test::writeSnapshot (picture, "tutorial-page-" + juce::String (i + 1));
        const test::PixelProbe probe (picture);
        // The area is cut by 100 on each side, leaving 612 by 224 in the middle of the picture. An
        // average above 0.02 there rules out a page that came out black.
        EXPECT_GT (probe.average (tutorial->getImageArea().toFloat().reduced (100.0f)).getBrightness(), 0.02f) << file.getFullPathName();
    }
    mouse.click (at (editor, tutorial->nextButton));
    EXPECT_EQ (tutorial->currentPageIndex(), 4) << "past the last page: stays";
    EXPECT_FALSE (tutorial->nextButton.isEnabled());
    EXPECT_TRUE (tutorial->previousButton.isEnabled());
    EXPECT_TRUE (press (editor, juce::KeyPress::rightKey));
    EXPECT_EQ (tutorial->currentPageIndex(), 4);
    mouse.click (at (editor, tutorial->previousButton));
    EXPECT_EQ (tutorial->currentPageIndex(), 3);

    // Unlike the arrow at the first page, this combination is reported as not handled.
    EXPECT_FALSE (press (editor, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (tutorialOver (editor), tutorial) << "Shift+Escape does nothing";
    EXPECT_TRUE (press (editor, juce::KeyPress::escapeKey));
    // Closing may take some time after the key press returns, so the end is awaited instead of
    // checked at once.
    EXPECT_TRUE (pumpUntil ([&] { return tutorialOver (editor) == nullptr; }));
}

TEST_F (Tutorial, WithoutPicturesTheThreeTextPagesShow)
{
    auto& editor = open();
    const char garbage[] = "not a picture";
    // One block holds bytes that are no picture and the other is empty. Neither yields a page of
    // its own, and with no usable picture left the fixed text pages take over, three of them for
    // two blocks.
    const auto pages = TutorialPanel::pagesFromImages ({ juce::MemoryBlock (garbage, sizeof (garbage)), {} });
    ASSERT_EQ (pages.size(), 3u);
    EXPECT_EQ (pages[0].title, "Add modulation");
    EXPECT_EQ (pages[1].title, "Explore ZOREL");
    EXPECT_EQ (pages[2].title, "Shape the grains");
    EXPECT_TRUE (pages[0].body.startsWith ("Select a modulator, then Ctrl-drag a parameter"));

    // The two flags are the starting states of the tooltips and the startup toggle, as the checks
    // below show. They differ so that a swap would be noticed.
    auto* tutorial = new TutorialPanel (pages, true, false, {});
    tutorial->showOver (editor);
    pump (30);
    EXPECT_EQ (tutorial->numPages(), 3);
    EXPECT_EQ (tutorial->dots.size(), 3u);
    EXPECT_TRUE (tutorial->tooltipsToggle.getToggleState());
    EXPECT_FALSE (tutorial->startupToggle.getToggleState());
    const auto file = test::writeSnapshot (test::renderComponent (editor), "tutorial-text-page");
    // Two boxes of equal size in the same row are compared, one over the title and one to the
    // right of it. The card's own brightness is in both, so the surplus of 0.03 has to come from
    // the text.
    const test::PixelProbe probe (test::renderComponent (editor));
    // The title row is drawn in the accent over the dark card.
    EXPECT_GT (probe.average ({ 81.0f, 119.0f, 120.0f, 36.0f }).getBrightness(),
               probe.average ({ 600.0f, 119.0f, 120.0f, 36.0f }).getBrightness() + 0.03f)
        << file.getFullPathName();
}

TEST_F (Tutorial, AnOptionClickAppliesAndSavesAtOnceAndSurvivesEscape)
{
    // Both startup options are off, so the tutorial seen here comes from the explicit call alone.
    // The tooltips option is left out, and its toggle still starts on, which is the default.
    writeSettings ("tutorialOnStartup=\"0\" checkForUpdatesOnStartup=\"0\"");
    auto& editor = open();
    editor.showTutorial();
    pump (30);
    auto* tutorial = tutorialOver (editor);
    ASSERT_NE (tutorial, nullptr);
    EXPECT_TRUE (tutorial->tooltipsToggle.getToggleState());
    EXPECT_FALSE (tutorial->startupToggle.getToggleState());

    test::PeerMouse mouse (editor);
    mouse.click (at (editor, tutorial->tooltipsToggle));
    // One click has to reach the editor's settings, the live tooltip window, the state shown in
    // the setup menu and the file. Each is checked while the tutorial is still open.
    EXPECT_FALSE (editor.settings().tooltipsEnabled);
    EXPECT_FALSE (editor.getTooltipWindow().tooltipsActive);
    EXPECT_FALSE (editor.getPerformancePanel()->setupPanel.menuTooltips);
    EXPECT_EQ (ZorelSettings::load (sandbox / "settings.xml").tooltipsEnabled, false) << "saved at the click";

    mouse.click (at (editor, tutorial->startupToggle));
    EXPECT_TRUE (editor.getPerformancePanel()->setupPanel.menuTutorialOnStartup);
    press (editor, juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([&] { return tutorialOver (editor) == nullptr; }));
    // Loaded again after Escape: closing the tutorial neither reverts the choices nor writes older
    // values over them.
    const auto saved = ZorelSettings::load (sandbox / "settings.xml");
    EXPECT_FALSE (saved.tooltipsEnabled);
    EXPECT_TRUE (saved.tutorialOnStartup);
}

TEST_F (Tutorial, TheMenuOpensItAndThatPreventsTheAutomaticOne)
{
    writeSettings ("tutorialOnStartup=\"1\" checkForUpdatesOnStartup=\"0\"");
    test::MenuRecorder menus;
    // Without a window the automatic showing cannot start yet, so the tutorial can be opened by
    // hand ahead of it although the setting asks for one.
    auto& editor = open (false);
    editor.setTopLeftPosition (40, 40);
    editor.showTutorial();
    auto* first = tutorialOver (editor);
    ASSERT_NE (first, nullptr);
    first->dismissOverlay ({});
    ASSERT_TRUE (pumpUntil ([&] { return tutorialOver (editor) == nullptr; }));
    // The editor becomes visible only here. The setting still asks for the tutorial, so its
    // absence after 300 ms shows that the earlier opening by hand used up the automatic one.
    windows.push_back (std::make_unique<test::DesktopWindow> (editor));
    pump (300);
    EXPECT_EQ (tutorialOver (editor), nullptr) << "the automatic one does not follow";

    auto& bar = editor.getPerformancePanel()->setupPanel;
    test::PeerMouse (editor).click (editor.getLocalPoint (&bar, bar.layout().icon.getCentre()).toFloat());
    ASSERT_EQ (menus.count(), 1);
    // Asking through the menu still works after the automatic showing is used up, so the limit of
    // one does not apply to a request by hand.
    menus.answer (14);
    EXPECT_NE (tutorialOver (editor), nullptr);
}

TEST_F (Tutorial, AtStartItShowsOncePerProcessOnlyWhenAskedFor)
{
    writeSettings ("tutorialOnStartup=\"1\" checkForUpdatesOnStartup=\"0\"");
    // This editor has the option on but no window. It must not use up the one showing, or the
    // visible editor opened next would stay without a tutorial.
    auto& hidden = open (false);
    pump (250);
    EXPECT_EQ (tutorialOver (hidden), nullptr) << "not while the window is not showing";

    auto& first = open();
    ASSERT_TRUE (pumpUntil ([&] { return tutorialOver (first) != nullptr; }));
    // The editor's handler is called directly and has to refuse the key while the overlay is up.
    EXPECT_FALSE (first.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys (zorelui::shortcutModifierFlag()), 0)))
        << "the shortcuts wait while it shows";
    tutorialOver (first)->dismissOverlay ({});
    // Leaves time for a second automatic showing, which the wait after it would then not see end.
    pump (250);
    EXPECT_TRUE (pumpUntil ([&] { return tutorialOver (first) == nullptr; })) << "once per process";

    // The file still asks for the tutorial and the first editor is still open, so a decision made
    // per window would show it again here.
    auto& second = open();
    EXPECT_EQ (tutorialOver (second), nullptr) << "a later window shows neither";
}

TEST_F (Tutorial, WithTheStartupOptionOffTheDecisionIsTakenWithoutShowingAnything)
{
    writeSettings ("tutorialOnStartup=\"0\" checkForUpdatesOnStartup=\"0\"");
    auto& first = open();
    EXPECT_EQ (tutorialOver (first), nullptr);

    // Rewriting the file after the first window cannot reopen the question: deciding not to show
    // anything counts as the decision just as showing does.
    writeSettings ("tutorialOnStartup=\"1\" checkForUpdatesOnStartup=\"0\"");
    auto& second = open();
    EXPECT_EQ (tutorialOver (second), nullptr) << "the decision was already taken";
}
} // namespace
} // namespace zorel
