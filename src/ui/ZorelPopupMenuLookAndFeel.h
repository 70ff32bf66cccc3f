#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The look of every popup menu and tooltip of the editor: a flat dark panel, rows
// with an accent highlight, a tick dot instead of a check mark and a thin
// chevron for sub-menus, all tinted with the instance accent of the component
// that opened them. One object is shared by the whole process (StylizedMenu::look).
class ZorelPopupMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZorelPopupMenuLookAndFeel() = default;
    ~ZorelPopupMenuLookAndFeel() override = default;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ZorelPopupMenuLookAndFeel)
};
} // namespace zorel
