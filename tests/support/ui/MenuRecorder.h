#pragma once

// A menu host that shows nothing: it records each menu a control would show,
// with its items, and answers it later through the control's own callback.

#include <vector>

#include "ui/MenuHost.h"

namespace zorel::test
{
class MenuRecorder final : public MenuHost
{
public:
    struct Item
    {
        juce::String text;
        int id = 0;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        std::vector<Item> subMenu;
    };

    struct Shown
    {
        std::vector<Item> items;
        juce::PopupMenu::Options options;
        ResultCallback callback;
    };

    MenuRecorder() : scope (*this) {}

    void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback onResult) override
    {
        shown.push_back ({ itemsOf (menu), options, std::move (onResult) });
    }

    int count() const { return (int) shown.size(); }
    const Shown& last() const { return shown.back(); }
    const std::vector<Item>& items() const { return last().items; }

    // Answers the newest menu with `id` (0: dismissed), as the framework would.
    void answer (int id)
    {
        auto callback = last().callback;
        if (callback)
            callback (id);
    }

    // The first item of the newest menu, sub-menus searched, with this text; null when none.
    const Item* find (const juce::String& text) const { return find (items(), text); }

    static const Item* find (const std::vector<Item>& list, const juce::String& text)
    {
        for (const auto& item : list)
        {
            if (item.text == text)
                return &item;
            if (const auto* inner = find (item.subMenu, text))
                return inner;
        }
        return nullptr;
    }

    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> list;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& i = it.getItem();
            list.push_back ({ i.text, i.itemID, i.isEnabled, i.isTicked, i.isSeparator,
                              i.subMenu != nullptr ? itemsOf (*i.subMenu) : std::vector<Item> {} });
        }
        return list;
    }

    std::vector<Shown> shown;

private:
    MenuHost::ScopedOverride scope;
};
} // namespace zorel::test
