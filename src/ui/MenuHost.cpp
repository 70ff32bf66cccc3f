/*
 * Keeps one pointer to the installed menu host and falls back to a framework host made on first
 * use.
 */
#include "ui/MenuHost.h"

namespace zorel
{
namespace
{
class FrameworkMenuHost final : public MenuHost
{
public:
    void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback onResult) override
    {
        // The shown menu keeps its own copy of the items.
        juce::PopupMenu shown (menu);
        shown.showMenuAsync (options, [callback = std::move (onResult)] (int result) {
            if (callback)
                callback (result);
        });
    }
};

MenuHost* installed = nullptr;
} // namespace

MenuHost& MenuHost::current()
{
    static FrameworkMenuHost framework;
    return installed != nullptr ? *installed : framework;
}

MenuHost::ScopedOverride::ScopedOverride (MenuHost& host) : previous (installed)
{
    installed = &host;
}

MenuHost::ScopedOverride::~ScopedOverride()
{
    // Overrides nest like a stack and must end in reverse order of construction, or this brings
    // back a host that was already replaced.
    installed = previous;
}
} // namespace zorel
