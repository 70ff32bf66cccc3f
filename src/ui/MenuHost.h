#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// Where widgets and panels show their context and choice menus. Every menu is
// shown asynchronously and answers through `onResult` with the chosen item id, or
// 0 when it was dismissed; callers hold only safe pointers in the callback, so an
// answer that arrives after its owner was deleted finds nothing to act on.
//
// The framework's host shows real menus; tests install a host of their own that
// records what would have been shown and answers through the same callback.
// Message thread only.
class MenuHost
{
public:
    using ResultCallback = std::function<void (int result)>;

    virtual ~MenuHost() = default;

    virtual void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                       ResultCallback onResult) = 0;

    // The host in use: the one most recently installed and still alive, else the framework's.
    static MenuHost& current();

    // Makes `host` current for as long as the object lives.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (MenuHost& host);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        MenuHost* previous;
    };
};

// Shows a menu on the current host.
inline void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                      MenuHost::ResultCallback onResult)
{
    MenuHost::current().show (menu, options, std::move (onResult));
}
} // namespace zorel
