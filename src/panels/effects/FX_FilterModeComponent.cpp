/*
 * Turns presses and drags over two stacked columns of LEDs into selections in two hidden combo
 * boxes. The boxes hold the choice and the LEDs merely mirror it: a pointer position becomes an
 * item index, the box announces the change synchronously, and its change handler relights the
 * column. A change that comes from outside through a box takes the same last step, so both routes
 * end in the same display.
 */
#include "panels/effects/FX_FilterModeComponent.h"

#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Counts the entries with a non-zero id, since JUCE uses id 0 for "no item".
int choiceCount (const juce::ComboBox& box)
{
    int n = 0;
    for (int i = 0; i < box.getNumItems(); ++i)
        n += box.getItemId (i) != 0 ? 1 : 0;
    return n;
}

// Measured in the parent's coordinates, the same ones mouse positions arrive in. An LED at y 2
// with height 10 gives 7.
int verticalCentre (const juce::Component& c)
{
    return c.getY() + c.getHeight() / 2;
}
} // namespace

FX_FilterModeComponent::FX_FilterModeComponent()
{
    modeCombo.setName ("Filter Mode");
    slopeCombo.setName ("Filter Slope");
    modeCombo.addItemList ({ "HP", "BP", "LP" }, 1);
    slopeCombo.addItemList ({ "12", "24" }, 1);
    // Ids start at 1 while indices start at 0, so id 3 is "LP" at index 2 and id 2 is "24" at
    // index 1.
    modeCombo.setSelectedId (3, juce::dontSendNotification);
    slopeCombo.setSelectedId (2, juce::dontSendNotification);
    addChildComponent (modeCombo);
    addChildComponent (slopeCombo);

    auto prepare = [this] (ZorelActivityLedButton& led, juce::ComboBox& box, int index) {
        led.setCaptionLayout (1);
        // With the LEDs transparent to the mouse, a press on one reaches mouseDown of this
        // component.
        led.setInterceptsMouseClicks (false, false);
        // Reached only through programmatic clicks: the column takes the mouse.
        led.onClick = [this, &box, index] {
            box.setSelectedItemIndex (index, juce::sendNotificationSync);
            // Needed even if the item was already selected: the box then reports no change, and
            // the LED could keep a toggle state the click gave it.
            updateLeds();
        };
        addAndMakeVisible (led);
    };
    for (int i = 0; i < (int) modeLeds.size(); ++i)
        prepare (modeLeds[(size_t) i], modeCombo, i);
    for (int i = 0; i < (int) slopeLeds.size(); ++i)
        prepare (slopeLeds[(size_t) i], slopeCombo, i);

    modeCombo.onChange = [this] { updateLeds(); };
    slopeCombo.onChange = [this] { updateLeds(); };
    // The starting selections were made silently, so the LEDs are lit by hand once.
    updateLeds();
}

FX_FilterModeComponent::~FX_FilterModeComponent() = default;

// The zones are half-open: y 33 is still mode, 34 to 37 belong to neither column, and 38 is slope.
juce::ComboBox* FX_FilterModeComponent::columnAt (juce::Point<int> p)
{
    if (p.x < 0 || p.x >= getWidth())
        return nullptr;
    if (p.y >= 0 && p.y < modeZoneEnd)
        return &modeCombo;
    if (p.y >= slopeZoneStart && p.y < slopeZoneEnd)
        return &slopeCombo;
    return nullptr;
}

void FX_FilterModeComponent::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the early returns, so a press that selects nothing cannot continue an older
    // drag.
    draggedCombo = nullptr;
    if (! isEnabled())
        return;
    auto* box = columnAt (e.getPosition());
    if (box == nullptr)
        return;

    const auto mods = zorelui::readModifiers (e);
    // Tested before the left button, so a context press opens the menu and does not start a drag.
    if (zorelui::isContextPress (mods))
    {
        showChoices (*box);
        return;
    }
    if (! mods.left)
        return;
    // The drag stays with the column it began in, even when the pointer strays over the other one.
    draggedCombo = box;
    selectAtPosition (*box, e.getPosition());
}

void FX_FilterModeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedCombo != nullptr && isEnabled())
        selectAtPosition (*draggedCombo, e.getPosition());
}

void FX_FilterModeComponent::mouseUp (const juce::MouseEvent&)
{
    draggedCombo = nullptr;
}

void FX_FilterModeComponent::showChoices (juce::ComboBox& box)
{
    showMenu (StylizedMenu::forChoices (box), StylizedMenu::atPointer (this),
              [safe = juce::Component::SafePointer<FX_FilterModeComponent> (this), &box] (int result) {
                  // The box is a member of this component, so it may be touched only after the
                  // pointer check has shown the component still exists.
                  if (result <= 0 || safe == nullptr)
                      return;
                  // The menu numbers the choices by position.
                  box.setSelectedItemIndex (result - 1, juce::sendNotificationSync);
              });
}

// Maps the span between the first and last LED centres onto the item indices. The mode centres are
// 7 and 27 with n = 2, so y 20 gives 13 * 2 / 20 = 1.3 and picks BP; y 33 gives 2.6, rounds to 3
// and is clamped to LP.
void FX_FilterModeComponent::selectAtPosition (juce::ComboBox& box, juce::Point<int> position)
{
    const bool mode = &box == &modeCombo;
    const auto& first = mode ? modeLeds.front() : slopeLeds.front();
    const auto& last = mode ? modeLeds.back() : slopeLeds.back();
    const int a = verticalCentre (first), b = verticalCentre (last);
    // Before the first layout the centres coincide, and the division below would be by zero.
    if (b <= a)
        return;

    const int n = choiceCount (box) - 1;
    const int index = juce::jlimit (0, juce::jmax (n, 0), juce::roundToInt ((double) (position.y - a) * n / (b - a)));
    // Dragging within one row then sends no repeated notifications.
    if (index == box.getSelectedItemIndex())
        return;
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

// With nothing selected the index is -1 and the whole column goes dark.
void FX_FilterModeComponent::updateLeds()
{
    const int mode = modeCombo.getSelectedItemIndex();
    const int slope = slopeCombo.getSelectedItemIndex();
    for (int i = 0; i < (int) modeLeds.size(); ++i)
        modeLeds[(size_t) i].setToggleState (mode == i, juce::dontSendNotification);
    for (int i = 0; i < (int) slopeLeds.size(); ++i)
        slopeLeds[(size_t) i].setToggleState (slope == i, juce::dontSendNotification);
}

void FX_FilterModeComponent::paint (juce::Graphics& g)
{
    const auto colour = zorelui::instanceAccent (this, zorelui::color::accentMuted).withAlpha ((juce::uint8) 0x4c);
    const float w = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    g.setColour (colour);
    // The half-pixel insets put the frames at 0.5 to 33.5 and 38.5 to 61.5, just inside the hit
    // zones.
    g.drawRoundedRectangle (0.5f, 0.5f, w, 33.0f, 2.0f, 0.6f);
    g.drawRoundedRectangle (0.5f, 38.5f, w, 23.0f, 2.0f, 0.6f);
}

void FX_FilterModeComponent::resized()
{
    // Rows fill y 2 to 32 and 40 to 60; moving them means moving the frames and the hit zones too.
    const int c = juce::jmax (0, getWidth() - 4);
    for (int i = 0; i < (int) modeLeds.size(); ++i)
        modeLeds[(size_t) i].setBounds (2, 2 + 10 * i, c, 10);
    for (int i = 0; i < (int) slopeLeds.size(); ++i)
        slopeLeds[(size_t) i].setBounds (2, 40 + 10 * i, c, 10);
}
} // namespace zorel
