#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
// A framework button with a context menu: a right-click (or a Ctrl-click) calls
// `onPopupClick`, or else offers one item that clicks the button. A popup click
// never presses, toggles or clicks it. Used as ContextButton<juce::Button> and
// ContextButton<juce::ToggleButton>.
template <typename ButtonType>
class ContextButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    std::function<void()> onPopupClick;
    bool popupClickActive = false;

    static constexpr int activateItemId = 1;

    void mouseDown (const juce::MouseEvent& e) override
    {
        popupClickActive = zorelui::isContextPress (zorelui::readModifiers (e));
        if (! popupClickActive)
        {
            ButtonType::mouseDown (e);
            return;
        }
        if (onPopupClick)
        {
            onPopupClick();
            return;
        }

        auto text = this->getButtonText();
        if (text.isEmpty())
            text = this->getName();
        if (text.isEmpty())
            text = "Activate";
        StylizedMenu menu;
        menu.addItem (activateItemId, text, this->isEnabled(), false);
        showMenu (menu, StylizedMenu::atPointer (this),
                  [safe = juce::Component::SafePointer<juce::Button> (this)] (int result) {
                      if (result == activateItemId && safe != nullptr)
                          safe->triggerClick();
                  });
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! popupClickActive)
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! popupClickActive)
            ButtonType::mouseUp (e);
        popupClickActive = false;
    }
};
} // namespace zorel
