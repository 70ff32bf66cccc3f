/*
 * Turns clicks, drags and the wheel into selections of a hidden combo box. Input is reckoned in
 * positions, meaning indexes among the items with non-zero ids: selectPosition wraps a position
 * and selects that item's id, and the combo box's change callback repaints the switch. A press
 * either steps at once on an arrow or arms a drag in the middle, and later drag and release events
 * do nothing unless it is armed.
 */
#include "ui/ZorelModeSwitch.h"

#include <cmath>
#include <vector>

#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
// The ids of the items with non-zero ids, in menu order, sub-menus included.
std::vector<int> positionIds (const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        if (const int id = it.getItem().itemID; id != 0)
            ids.push_back (id);
    return ids;
}

int wrap (int position, int n)
{
    // The % operator keeps the sign of the dividend, so one is not enough: for position -1 of 5,
    // -1 % 5 is -1, and adding 5 gives 4, the last one. n must not be zero.
    return ((position % n) + n) % n;
}
} // namespace

ZorelModeSwitch::ZorelModeSwitch (juce::String name, const juce::StringArray& items, bool)
{
    setName (name);
    choices.setName (name);
    // Ids start at 1 because a combo box uses 0 for no selection.
    for (int i = 0; i < items.size(); ++i)
        choices.addItem (items[i], i + 1);
    if (const auto ids = positionIds (choices); ! ids.empty())
        choices.setSelectedId (ids.front(), juce::dontSendNotification);
    choices.addListener (this);
    addChildComponent (choices);
}

ZorelModeSwitch::~ZorelModeSwitch()
{
    choices.removeListener (this);
}

ZorelSelectorStyle::Layout ZorelModeSwitch::layoutFor (int w, int h)
{
    // With w = 100 the arrows span x 2 to 13 and 87 to 98, and the text has the 74 units between.
    // When space runs out the text gives way first, then the right arrow: w = 20 leaves 11, 0 and
    // 5.
    const int iw = std::max (w - 4, 0);
    const int la = std::min (iw, 11);
    const int ra = std::min (iw - la, 11);
    const int hh = std::max (h, 0);
    return { { 0, 0, w, h }, { 2, 0, la, hh }, { la + 2, 0, iw - la - ra, hh }, { iw - ra + 2, 0, ra, hh } };
}

void ZorelModeSwitch::setCutout (bool shouldUseCutout)
{
    cutout = shouldUseCutout;
    repaint();
}

void ZorelModeSwitch::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
}

int ZorelModeSwitch::numPositions() const
{
    return (int) positionIds (choices).size();
}

int ZorelModeSwitch::selectedPosition() const
{
    const auto ids = positionIds (choices);
    const int selected = choices.getSelectedId();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == selected)
            return (int) i;
    return -1;
}

void ZorelModeSwitch::selectPosition (int position)
{
    const auto ids = positionIds (choices);
    if (ids.empty())
        return;
    choices.setSelectedId (ids[(size_t) wrap (position, (int) ids.size())], juce::sendNotificationSync);
}

void ZorelModeSwitch::step (int direction)
{
    selectPosition (selectedPosition() + direction);
}

void ZorelModeSwitch::paint (juce::Graphics& g)
{
    ZorelSelectorStyle::draw (this, g, layoutFor (getWidth(), getHeight()), choices.getText(),
                              compat::FontOptions (10.0f, juce::Font::bold), isEnabled() && lit, cutout);
}

void ZorelModeSwitch::resized()
{
    choices.setBounds (0, 0, getWidth(), getHeight());
}

void ZorelModeSwitch::showChoiceMenu()
{
    // A menu result is the position plus one, so 0 can mean that nothing was chosen.
    showMenu (StylizedMenu::forChoices (choices), StylizedMenu::atPointer (this),
              [safe = juce::Component::SafePointer<ZorelModeSwitch> (this)] (int result) {
                  if (result > 0 && safe != nullptr)
                      safe->selectPosition (result - 1);
              });
}

void ZorelModeSwitch::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    if (! isEnabled())
        return;

    const auto m = zorelui::readModifiers (e);
    if (zorelui::isContextPress (m))
    {
        showChoiceMenu();
        return;
    }
    if (! m.left)
        return;

    const auto layout = layoutFor (getWidth(), getHeight());
    if (e.x < layout.leftArrow.getRight())
        step (-1);
    else if (e.x >= layout.rightArrow.getX())
        step (+1);
    else
    {
        dragging = true;
        dragMoved = false;
        // Without a selection a drag starts from the first choice.
        dragStartIndex = std::max (selectedPosition(), 0);
        dragSteps = 0;
    }
}

void ZorelModeSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    if (e.mouseWasDraggedSinceMouseDown())
        dragMoved = true;

    const auto delta = (e.position - e.mouseDownPosition).roundToInt();
    // The dominant axis decides; a tie goes to the vertical one. Right or up counts positive.
    const int along = std::abs (delta.y) < std::abs (delta.x) ? delta.x : -delta.y;
    // Steps are counted from the press, not from the last event, so moving back restores the
    // starting choice. One step takes 11 units, rounded: 5 to the right is 0.45 and gives 0, 17 is
    // 1.55 and gives 2.
    const int k = (int) std::lround ((double) along / dragStepUnits);
    if (k == dragSteps)
        return;
    dragMoved = true;
    dragSteps = k;
    selectPosition (dragStartIndex + k);
}

void ZorelModeSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    dragging = false;
    const auto p = e.position.roundToInt();
    // A press in the middle that is released inside the switch without moving counts as a click
    // and steps forward.
    if (! dragMoved && p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight())
        step (+1);
}

void ZorelModeSwitch::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.isInertial)
        return;
    // Sideways scrolling counts when there is no vertical movement. The size of the movement is
    // ignored: one event is one step.
    float d = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (d == 0.0f)
        return;
    if (wheel.isReversed)
        d = -d;
    step (d > 0.0f ? +1 : -1);
}
} // namespace zorel
