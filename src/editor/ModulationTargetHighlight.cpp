#include "editor/ModulationTargetHighlight.h"

namespace zorel
{
ModulationTargetHighlight::ModulationTargetHighlight (ModulationModel&, ModulationSelection&)
    : juce::Component ("ModulationTargetHighlight")
{
    setVisible (false);
    setInterceptsMouseClicks (false, false);
}

ModulationTargetHighlight::~ModulationTargetHighlight()
{
    if (auto* editor = attached.getComponent())
        editor->removeMouseListener (this);
}

void ModulationTargetHighlight::attachTo (juce::Component& editor)
{
    attached = &editor;
    editor.addMouseListener (this, true);
}
} // namespace zorel
