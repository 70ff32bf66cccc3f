#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// Marks, over the whole window, the controls the selected source can modulate.
class ModulationTargetHighlight : public juce::Component
{
public:
    ModulationTargetHighlight (ModulationModel& model, ModulationSelection& selection);
    ~ModulationTargetHighlight() override;

    // Follows the mouse over the editor and all its children.
    void attachTo (juce::Component& editor);

private:
    juce::Component::SafePointer<juce::Component> attached;
};
} // namespace zorel
