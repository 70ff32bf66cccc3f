#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelPopupMenuLookAndFeel.h"

namespace zorel
{
// Every context and choice menu of the editor: a framework menu bound to the one
// shared popup look. Item ids are positive; a result of 0 means dismissed.
class StylizedMenu : public juce::PopupMenu
{
public:
    StylizedMenu();

    // Keeps the shared look alive. Editors and tooltip windows hold one, so the
    // look never outlives the framework's GUI (a function-local static would be
    // destroyed at library unload, after the GUI is gone).
    using LookHolder = juce::SharedResourcePointer<ZorelPopupMenuLookAndFeel>;

    // The shared look. Created on first use; besides the holders above, one holder
    // is kept until the framework shuts its GUI down, so a menu opened without an
    // editor still finds it. Menus refer to it weakly. Message thread only.
    static ZorelPopupMenuLookAndFeel& look();

    // How every caller shows a menu: at a 1 x 1 area at `screenPoint`, or at the
    // pointer when none is given, with the kit's item height.
    static juce::PopupMenu::Options atPointer (juce::Component* target,
                                               std::optional<juce::Point<int>> screenPoint = std::nullopt);

    // A ticked choice menu for a combo box: its items with non-zero ids, sub-menus
    // included, numbered 1, 2, ... by position; a result r > 0 means index r - 1.
    static StylizedMenu forChoices (const juce::ComboBox& box);
};
} // namespace zorel
