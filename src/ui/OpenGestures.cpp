/*
 * Ends whatever a press still holds open in a component tree by first listing the tree, parents
 * before their children, and then going through that list. Each entry is tested separately as
 * gesture holder, modulation view and slider, so one component can take more than one of these
 * steps.
 */
#include "ui/OpenGestures.h"

#include <vector>

#include "ui/FineTuneSlider.h"
#include "ui/ModulationControlView.h"

namespace zorel
{
namespace
{
void collect (juce::Component& parent, std::vector<juce::Component::SafePointer<juce::Component>>& into)
{
    for (auto* child : parent.getChildren())
    {
        into.emplace_back (child);
        collect (*child, into);
    }
}

void endSliderDrag (juce::Slider& slider)
{
    if (auto* fine = dynamic_cast<FineTuneSlider*> (&slider))
    {
        fine->endDragEarly();
        return;
    }
    // The index is -1 when no thumb is held, so an idle slider gets no mouse-up.
    if (slider.getThumbBeingDragged() >= 0)
        slider.mouseUp (FineTuneSlider::releaseEventFor (slider));
}
} // namespace

void endOpenGesturesIn (juce::Component& root, GestureEnd why)
{
    // Ending a gesture may run callbacks that change the tree: the walk works on
    // a list taken first and skips what has gone meanwhile.
    std::vector<juce::Component::SafePointer<juce::Component>> components { juce::Component::SafePointer (&root) };
    collect (root, components);
    for (auto& component : components)
    {
        if (auto* holder = dynamic_cast<OpenGestureHolder*> (component.getComponent()))
        {
            if (why == GestureEnd::stateReplacement)
                holder->stateReplacementBegins();
            else
                holder->endOpenGestures();
        }
        if (auto* view = dynamic_cast<ModulationControlView*> (component.getComponent()))
            view->cancelModulationGesture();
        // The pointer is read afresh for each cast, because a step above may have deleted the
        // component; null then makes the cast fail.
        if (auto* slider = dynamic_cast<juce::Slider*> (component.getComponent()))
            endSliderDrag (*slider);
    }
}
} // namespace zorel
