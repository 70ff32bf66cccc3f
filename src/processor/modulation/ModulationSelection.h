#pragma once

#include <optional>

#include <juce_core/juce_core.h>

#include "processor/modulation/ModulationIds.h"

namespace zorel
{
// The one shared selection of the modulation editor: the source slot whose
// settings and assignments are shown, and the target the user last touched or
// revealed. Owned by the editor and handed by reference to every panel and
// binding that shows modulation; message thread only.
class ModulationSelection
{
public:
    // Listeners read the selection when called.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectedSourceChanged() {}
        virtual void focusedTargetChanged() {}
        virtual void focusedAssignmentRequested() {}
    };

    std::optional<domain::ModulatorId> selectedSource() const noexcept { return selected; }
    std::optional<ModulationTarget> focusedTarget() const noexcept { return focused; }

    // Selects a slot, or none; tells every listener when that changes the selection.
    void select (std::optional<domain::ModulatorId> slot);

    // Puts a target in focus; tells every listener, the one that touched included,
    // when that changes the focus.
    void touch (ModulationTarget target);

    // Selects the assignment's slot, focuses its target, then asks whoever shows
    // assignments to show this one, whether or not anything changed.
    void reveal (ModulationAssignment assignment);

    // A listener removed during a notification is not called later in it; one
    // added during a notification waits for the next.
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    juce::ListenerList<Listener> listeners;
    std::optional<ModulationTarget> focused;
    std::optional<domain::ModulatorId> selected { domain::ModulatorId::module1 };
};
} // namespace zorel
