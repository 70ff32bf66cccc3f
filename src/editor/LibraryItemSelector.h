#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The small box through which an item of the content library is picked. Every
// action goes back to the owner through the hooks.
class LibraryItemSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit LibraryItemSelector (const juce::String& componentName) : juce::Component (componentName) {}
    ~LibraryItemSelector() override = default;

    void setItem (const juce::String& newText, bool isDirty)
    {
        if (newText == text && isDirty == dirty)
            return;
        text = newText;
        dirty = isDirty;
        repaint();
    }

    void setShowsSaveIcon (bool shows)
    {
        showsSaveIcon = shows;
        repaint();
    }

    void setCompact (bool isCompact)
    {
        compact = isCompact;
        repaint();
    }

    const juce::String& itemText() const noexcept { return text; }
    bool isDirty() const noexcept { return dirty; }

    std::function<void()> onMenuRequest;
    std::function<void()> onSaveClicked;
    std::function<void (int)> onStep;

private:
    juce::String text;
    bool dirty = false, showsSaveIcon = false, compact = false;
};
} // namespace zorel
