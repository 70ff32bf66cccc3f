// Overlays that a menu's command opens over the editor in a window: the keys
// typed next reach them, although the menu took the window's focus while it
// showed, handed the focus back to where it had been once its command
// returned, and the window, regaining the focus, gave it to what held it when
// the window lost it.

#include <functional>

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "editor/TutorialPanel.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
using domain::ModulatorId;

class MenuOpenedOverlay : public test::GuiTest
{
public: // the table's actions drive the fixture
    MenuOpenedOverlay()
    {
        window = std::make_unique<test::DesktopWindow> (editor);
        EXPECT_TRUE (window->takeFocus());
        pump (30);
    }

    ZorelFullWidthOverlay* overlay() { return ZorelFullWidthOverlay::currentFor (editor); }

    void click (juce::Component& c, juce::Point<int> p, int mods = test::leftButton)
    {
        test::PeerMouse (editor).click (editor.getLocalPoint (&c, p).toFloat(), mods);
    }

    bool press (const juce::KeyPress& key) { return window->peer().handleKeyPress (key); }

    ModEnginePanel::ModuleTab* moduleTab (ModulatorId id)
    {
        for (const auto& tab : editor.getControlPanel()->modEnginePanel().sourceTabs())
            if (tab->handle.id == id)
                return tab.get();
        return nullptr;
    }

    test::MenuRecorder menus;
    ZorelAudioProcessor processor;
    ZorelAudioProcessorEditor editor { processor };
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (MenuOpenedOverlay, TakesTheKeysTypedNext)
{
    struct Row
    {
        const char* what;
        std::function<void (MenuOpenedOverlay&)> openMenu;
        int item;
        std::function<void (MenuOpenedOverlay&, ZorelFullWidthOverlay&)> typeAndCheck;
    } rows[] = {
        { "the tutorial from the setup menu",
          [] (auto& t) {
              auto& bar = t.editor.getPerformancePanel()->setupPanel;
              t.click (bar, bar.layout().icon.getCentre());
          },
          14,
          [] (auto& t, auto& shown) {
              auto* tutorial = dynamic_cast<TutorialPanel*> (&shown);
              ASSERT_NE (tutorial, nullptr);
              EXPECT_TRUE (t.press (juce::KeyPress (juce::KeyPress::rightKey)));
              EXPECT_EQ (tutorial->currentPageIndex(), 1);
              EXPECT_TRUE (t.press (juce::KeyPress (juce::KeyPress::escapeKey)));
              EXPECT_TRUE (t.pumpUntil ([&t] { return t.overlay() == nullptr; }));
          } },
        { "the rename prompt from a module tab's menu",
          [] (auto& t) {
              auto* tab = t.moduleTab (ModulatorId::module1);
              ASSERT_NE (tab, nullptr);
              t.click (*tab, tab->getLocalBounds().getCentre(), test::rightButton);
          },
          2,
          [] (auto& t, auto& shown) {
              auto* field = dynamic_cast<ZorelModalDialog&> (shown).getInputEditor();
              ASSERT_NE (field, nullptr);
              EXPECT_TRUE (field->hasKeyboardFocus (false));
              for (const auto c : juce::String (" Drift"))
                  t.press (juce::KeyPress (0, 0, c));
              EXPECT_EQ (field->getText(), "RND 1 Drift");
              EXPECT_TRUE (t.press (juce::KeyPress (juce::KeyPress::returnKey)));
              EXPECT_TRUE (t.pumpUntil ([&t] { return t.overlay() == nullptr; }));
              EXPECT_EQ (t.processor.getModulationModel().sourceName (ModulatorId::module1), "RND 1 Drift");
          } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto menusBefore = menus.count();
        r.openMenu (*this);
        ASSERT_EQ (menus.count(), menusBefore + 1);
        const juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
        ASSERT_NE (focused, nullptr);

        auto& peer = window->peer();
        peer.handleFocusLoss(); // the menu's window takes the focus
        menus.answer (r.item);
        auto* shown = overlay();
        ASSERT_NE (shown, nullptr);
        focused->grabKeyboardFocus(); // the menu, once its command returned
        ASSERT_TRUE (runPosted());
        peer.handleFocusGain(); // the window's own focus-in, handled with the first key
        EXPECT_TRUE (shown->hasKeyboardFocus (true));
        r.typeAndCheck (*this, *shown);

        if (auto* left = overlay()) // by a failed row
            left->dismissOverlay ({});
        ASSERT_TRUE (pumpUntil ([this] { return overlay() == nullptr; }));
    }
}
} // namespace
} // namespace zorel
