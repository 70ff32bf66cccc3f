#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/LibraryItemSelector.h"
#include "panels/PanelFrame.h"

namespace zorel
{
// The setup bar over the performance column: the setup menu, the preset
// selector and the undo and redo buttons.
class SetupPanel : public PanelFrame
{
public:
    SetupPanel();
    ~SetupPanel() override;

    void resized() override;

    // Shows the preset's name with its modified mark.
    void setPresetDisplayName (const juce::String& name, bool dirty) { presetSelector.setItem (name, dirty); }

    std::function<void (bool)> onTooltipsToggled;
    std::function<void (bool)> onTutorialOnStartupToggled;
    std::function<void()> onOpenTutorial;
    std::function<void()> onShowManual;
    LibraryItemSelector presetSelector { "Preset selector" };
    juce::TextButton undoButton { "Undo" };
    juce::TextButton redoButton { "Redo" };
    std::function<void (int)> onThemeSelected;
    std::function<void (int)> onScaleSelected;
    int menuScalePercent = 100;
    int menuRefreshHz = 60;
    std::function<void (int)> onRefreshRateSelected;
    bool menuTooltips = true, menuTutorialOnStartup = true, menuCheckForUpdates = true;
    std::function<void (bool)> onCheckForUpdatesToggled;
    std::function<void()> onSaveSettings;
};
} // namespace zorel
