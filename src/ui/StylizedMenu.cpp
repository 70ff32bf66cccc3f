/*
 * Builds menus that share one look, places them at the pointer and copies a combo box's choices
 * into them.
 */
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
constexpr int standardItemHeight = 18;

// Holds one reference to the look until the framework deletes it at shutdown.
class LookKeeper final : public juce::DeletedAtShutdown
{
public:
    static LookKeeper& get()
    {
        if (instance == nullptr)
            instance = new LookKeeper();
        return *instance;
    }

    // Clearing the pointer lets a later `get()` build a new keeper instead of returning a deleted
    // one.
    ~LookKeeper() override { instance = nullptr; }

    StylizedMenu::LookHolder holder;

private:
    LookKeeper() = default;
    static inline LookKeeper* instance = nullptr;
};
} // namespace

StylizedMenu::StylizedMenu()
{
    setLookAndFeel (&look());
}

ZorelPopupMenuLookAndFeel& StylizedMenu::look()
{
    return *LookKeeper::get().holder;
}

juce::PopupMenu::Options StylizedMenu::atPointer (juce::Component* target, std::optional<juce::Point<int>> screenPoint)
{
    const auto point = screenPoint.value_or (juce::Desktop::getMousePosition());
    return juce::PopupMenu::Options()
        .withTargetComponent (target)
        .withTargetScreenArea ({ point.x, point.y, 1, 1 })
        .withStandardItemHeight (standardItemHeight);
}

StylizedMenu StylizedMenu::forChoices (const juce::ComboBox& box)
{
    StylizedMenu menu;
    const auto selected = box.getSelectedItemIndex();
    int index = 0;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == 0)
            continue;
        // Entries with id 0 do not advance `index`, so a heading followed by A and B gives A id 1
        // and B id 2. With nothing selected, `selected` is -1 and no item is ticked.
        menu.addItem (index + 1, item.text, item.isEnabled, index == selected);
        ++index;
    }
    return menu;
}
} // namespace zorel
