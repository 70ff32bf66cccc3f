#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/LibraryItemSelector.h"
#include "panels/PanelFrame.h"
#include "ui/ZorelHistoryButton.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
// The setup bar over the performance column: the gear that opens the setup
// menu, the preset selector and the undo and redo buttons. The menu's ticks
// mirror the editor's settings record; the editor installs the handlers.
class SetupPanel : public PanelFrame, public juce::TooltipClient
{
public:
    SetupPanel();
    ~SetupPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

    // Shows the preset's name with its modified mark.
    void setPresetDisplayName (const juce::String& name, bool dirty) { presetSelector.setItem (name, dirty); }

    struct Layout
    {
        bool compact = true;
        juce::Rectangle<int> plate, icon, selector, undo, redo;
    };
    Layout layout() const;

    // Builds the setup menu and shows it at the screen point; it answers later.
    void showSettingsMenu (juce::Point<int> screenPoint);

    static constexpr int kScalePercentages[] = { 75, 100, 125, 150, 175, 200 };

    std::function<void (bool)> onTooltipsToggled;
    std::function<void (bool)> onTutorialOnStartupToggled;
    std::function<void()> onOpenTutorial;
    std::function<void()> onShowManual;
    LibraryItemSelector presetSelector { "Preset selector" };
    ZorelHistoryButton undoButton { ZorelHistoryButton::Direction::undo };
    ZorelHistoryButton redoButton { ZorelHistoryButton::Direction::redo };
    std::function<void (zorelui::ThemeId)> onThemeSelected;
    std::function<void (int)> onScaleSelected;
    int menuScalePercent = 100;
    int menuRefreshHz = 60;
    std::function<void (int)> onRefreshRateSelected;
    bool menuTooltips = true, menuTutorialOnStartup = true, menuCheckForUpdates = true;
    std::function<void (bool)> onCheckForUpdatesToggled;
    std::function<void()> onSaveSettings;

private:
    void handleMenuResult (int result);

    JUCE_DECLARE_WEAK_REFERENCEABLE (SetupPanel)
};
} // namespace zorel
