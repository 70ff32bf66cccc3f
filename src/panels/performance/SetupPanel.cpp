/*
 * Draws and drives the bar. layout() turns the current size into rectangles: resized() places the
 * children by them, while paint() and mouseDown() compute them again for the gear, so the drawn
 * icon and its hit area agree. A press on the gear builds a menu whose ticks come from the public
 * menu fields, so the owner must fill those before it opens. The answer arrives later in
 * handleMenuResult(), which updates the field of a toggle or refresh rate and then calls the
 * owner's handler.
 */
#include "panels/performance/SetupPanel.h"

#include "ui/MenuHost.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelSetupIcons.h"

namespace zorel
{
namespace
{
// Pixel sizes of one layout variant. plateInset is the plate's distance from the panel's top and
// bottom, and it also serves as the gap on both sides of the selector.
struct Metrics
{
    int plateInset, rowInset, sideInset, square, historyGap;
};
constexpr Metrics compactMetrics { 1, 3, 2, 18, 2 };
constexpr Metrics normalMetrics { 7, 6, 8, 24, 3 };

// The scales take consecutive ids from 100 in table order, 100 to 105 for the six present, so the
// table must not grow until it reaches 200.
enum MenuId
{
    amberItem = 1,
    emeraldItem = 2,
    saveItem = 10,
    tooltipsItem = 12,
    tutorialOnStartupItem = 13,
    openTutorialItem = 14,
    checkForUpdatesItem = 15,
    manualItem = 16,
    versionItem = 20,
    firstScaleItem = 100,
    slowRefreshItem = 200,
    fastRefreshItem = 201
};

// An s by s square centred on a slot that may be narrower than s.
juce::Rectangle<int> squareOnSlot (int slotX, int slotWidth, int y, int s)
{
    // With s = 18 and a slot of 10 the offset is -4: the square hangs over by 4 on both sides
    // instead of shrinking.
    return { slotX + (slotWidth - s) / 2, y, s, s };
}
} // namespace

SetupPanel::SetupPanel() : PanelFrame ("SetupPanel")
{
    presetSelector.setShowsSaveIcon (true);
    presetSelector.setCompact (true);
    presetSelector.setItem ("INIT MATERIAL STUDY", false);
    presetSelector.setTooltip ("Choose or manage presets.");
    // The gear is painted by the panel and is not a child, so presses on it arrive in mouseDown().
    addAndMakeVisible (presetSelector);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
}

SetupPanel::~SetupPanel() = default;

SetupPanel::Layout SetupPanel::layout() const
{
    const int w = getWidth(), h = getHeight();
    Layout result;
    // The normal variant needs a plate of at least 420, thus a panel 478 wide, and a height of at
    // least 40.
    result.compact = w - 58 < 420 || h < 40;
    const auto& m = result.compact ? compactMetrics : normalMetrics;
    const int p = m.plateInset;

    result.plate = { 29, p, juce::jmax (w - 58, 0), juce::jmax (h - 2 * p, 0) };
    const int rowY = p + m.rowInset;
    const int r = juce::jmax (result.plate.getHeight() - 2 * m.rowInset, 0);
    const int s = juce::jmin (m.square, r);
    const int squareY = rowY + (r - s) / 2;

    // Space is handed out from both ends: the gear at the left, redo and then undo from the right,
    // and the selector gets the rest. At 600 by 50 the gear starts at x 37, redo at 539, undo at
    // 512, and the selector spans 68 to 505. The clamps keep left from passing right, so in a
    // narrow panel the slots shrink to zero and no width turns negative.
    int left = result.plate.getX() + m.sideInset;
    int right = juce::jmax (left, result.plate.getRight() - m.sideInset);

    const int iconSlot = juce::jmin (s, right - left);
    result.icon = squareOnSlot (left, iconSlot, squareY, s);
    left = juce::jmin (right, left + iconSlot + p);

    const int redoSlot = juce::jmin (s, right - left);
    right -= redoSlot;
    result.redo = squareOnSlot (right, redoSlot, squareY, s);
    right = juce::jmax (left, right - m.historyGap);
    const int undoSlot = juce::jmin (s, right - left);
    right -= undoSlot;
    result.undo = squareOnSlot (right, undoSlot, squareY, s);
    right = juce::jmax (left, right - p);

    result.selector = { left, rowY, juce::jmax (0, right - left), r };
    return result;
}

void SetupPanel::resized()
{
    const auto rects = layout();
    presetSelector.setBounds (rects.selector);
    undoButton.setBounds (rects.undo);
    redoButton.setBounds (rects.redo);
}

void SetupPanel::paint (juce::Graphics& g)
{
    namespace color = zorelui::color;
    const auto rects = layout();
    const auto plate = rects.plate.toFloat();
    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (plate, 2.0f);

    g.setColour (color::border);
    // A stroke is centred on its path, so moving the path in by 0.25 keeps the 0.5 line within the
    // plate.
    const auto outline = plate.translated (0.25f, 0.25f)
                             .withSize (juce::jmax (0.0f, plate.getWidth() - 0.5f), juce::jmax (0.0f, plate.getHeight() - 0.5f));
    g.drawRoundedRectangle (outline, 2.0f, 0.5f);

    drawZorelSetupIcon (this, g, rects.icon, ZorelSetupIcon::gear, { true, true, false, false });
}

juce::String SetupPanel::getTooltip()
{
    return "Setup: shared theme, interface scale, animation refresh rate, tooltips and settings.";
}

void SetupPanel::mouseDown (const juce::MouseEvent& event)
{
    if (! layout().icon.contains (event.getPosition()))
        return;
    showSettingsMenu (localPointToGlobal (event.getPosition()));
}

void SetupPanel::showSettingsMenu (juce::Point<int> screenPoint)
{
    const auto theme = zorelui::currentTheme;

    StylizedMenu themes;
    themes.addItem (amberItem, "Amber", true, theme == zorelui::ThemeId::amber);
    themes.addItem (emeraldItem, "Emerald", true, theme == zorelui::ThemeId::emerald);

    StylizedMenu scales;
    for (int i = 0; i < static_cast<int> (std::size (kScalePercentages)); ++i)
        scales.addItem (firstScaleItem + i, juce::String (kScalePercentages[i]) + "%", true,
                        menuScalePercent == kScalePercentages[i]);

    StylizedMenu rates;
    rates.addItem (slowRefreshItem, "30 Hz", true, menuRefreshHz == 30);
    rates.addItem (fastRefreshItem, "60 Hz", true, menuRefreshHz == 60);

    StylizedMenu menu;
    menu.addSubMenu ("Theme (all instances)", themes);
    menu.addSubMenu ("Scale", scales);
    menu.addSubMenu ("Animation Refresh Rate", rates);
    menu.addItem (tooltipsItem, "Tooltips", true, menuTooltips);
    menu.addItem (tutorialOnStartupItem, "Tutorial on startup", true, menuTutorialOnStartup);
    menu.addItem (openTutorialItem, "Open tutorial...");
    menu.addItem (manualItem, "Show Manual");
    menu.addItem (checkForUpdatesItem, "Check for updates on startup", true, menuCheckForUpdates);
    menu.addSeparator();
    menu.addItem (saveItem, "Save Settings");
    menu.addSeparator();
    menu.addItem (versionItem, "Version v" + juce::String (JucePlugin_VersionString), false, false);

    // The menu answers after this function has returned, when the panel may be gone; the weak
    // reference then yields null and the result is dropped.
    showMenu (menu, StylizedMenu::atPointer (this, screenPoint),
              [safe = juce::WeakReference<SetupPanel> (this)] (int result)
              {
                  if (auto* panel = safe.get())
                      panel->handleMenuResult (result);
              });
}

void SetupPanel::handleMenuResult (int result)
{
    // Calling an empty std::function throws, so a handler that is not installed is skipped.
    const auto call = [] (const auto& handler, auto... args)
    {
        if (handler)
            handler (args...);
    };

    switch (result)
    {
        case amberItem:
            call (onThemeSelected, zorelui::ThemeId::amber);
            break;
        case emeraldItem:
            call (onThemeSelected, zorelui::ThemeId::emerald);
            break;
        case slowRefreshItem:
        case fastRefreshItem:
            // The field changes before the handler runs, so a handler that reads it back finds the
            // new rate. The toggles below keep the same order.
            menuRefreshHz = result == slowRefreshItem ? 30 : 60;
            call (onRefreshRateSelected, menuRefreshHz);
            break;
        case tooltipsItem:
            menuTooltips = ! menuTooltips;
            call (onTooltipsToggled, menuTooltips);
            break;
        case tutorialOnStartupItem:
            menuTutorialOnStartup = ! menuTutorialOnStartup;
            call (onTutorialOnStartupToggled, menuTutorialOnStartup);
            break;
        case checkForUpdatesItem:
            menuCheckForUpdates = ! menuCheckForUpdates;
            call (onCheckForUpdatesToggled, menuCheckForUpdates);
            break;
        case openTutorialItem:
            call (onOpenTutorial);
            break;
        case manualItem:
            call (onShowManual);
            break;
        case saveItem:
            call (onSaveSettings);
            break;
        default:
            // A result of 102 gives index 2, thus 125 percent. Other ids, 0 among them, do
            // nothing. The choice is passed on without changing menuScalePercent here.
            if (result >= firstScaleItem && result < firstScaleItem + static_cast<int> (std::size (kScalePercentages)))
                call (onScaleSelected, kScalePercentages[result - firstScaleItem]);
            break;
    }
}
} // namespace zorel
