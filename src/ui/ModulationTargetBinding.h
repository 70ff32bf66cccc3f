#pragma once

#include <cstdint>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/ModulationTargetValue.h"
#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationNotifications.h"
#include "processor/modulation/ModulationSelection.h"
#include "ui/ModulationControlView.h"

namespace zorel
{
class ModulationModel;

// Set by a binding on its control's modulation component while it lives: the target index.
inline const juce::Identifier modulationTargetIndexProperty { "modulationTargetIndex" };
// Set by panels on controls and areas that stand for a target whose binding may
// be absent or rebuilt; overwritten, never removed.
inline const juce::Identifier modulationDiscoveryTargetIndexProperty { "modulationDiscoveryTargetIndex" };

// The target a component stands for: the first of the two properties above that
// it carries decides; -1 when neither is present or the value names no target.
int modulationTargetOf (const juce::Component& component);

// The one bridge between a control and the modulation model: fills the
// control's hooks with model operations on the selected source's assignment to
// the target, keeps its display state and live value current, contributes the
// modulation items of its context menu and tells the shared selection which
// target the user works on. Created after the control and destroyed before it.
// Message thread only.
class ModulationTargetBinding : public ModulationSelection::Listener, public juce::MouseListener
{
public:
    ModulationTargetBinding (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                             ModulationSelection& selection, ModulationControlView& view, ModulationTarget target);
    ~ModulationTargetBinding() override;

    // Recomputes the display state, the active-source mask and the live value.
    void refresh();

    // Shows a live value (the editor stores each newly published one in `lastValue`
    // first); a value that cannot be trusted clears the live display instead.
    void applyLiveValue (const domain::ModulationTargetValue& value);

    // Shows the target in the Mod Engine: reveals the selected source's
    // assignment to it, or only focuses it when no source is selected.
    void revealTarget();

    void selectedSourceChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    ModulationTarget target() const noexcept { return boundTarget; }

    // Menu ids: per source s, base + 10 s; the control's own items use 1 to 3.
    static constexpr int resetValueId = 1;
    static constexpr int controlResetRangeId = 2;
    static constexpr int controlSwitchPolarityId = 3;
    static constexpr int bypassId = 100;
    static constexpr int selectId = 101;
    static constexpr int clearId = 102;
    static constexpr int resetRangeId = 103;
    static constexpr int addId = 104;
    static constexpr int centerRangeId = 105;
    static constexpr int clearAllId = 1000;

private:

    std::optional<ModulationAssignment> currentAssignment() const;
    std::optional<ModulationAssignment> selectedAssignment() const;
    void storeDisplayState (ModulationDisplayState state);
    void onTargetChange (const ModulationNotifications::Change& change);
    void onGlobalChange();
    void beginGesture();
    void endGesture();
    void installHooks();
    void addMenuItems (StylizedMenu& menu) const;
    std::function<void (int)> makeMenuHandler() const;

    ModulationNotifications::Subscription targetSubscription;
    ModulationNotifications::Subscription globalSubscription;
    juce::AudioProcessorValueTreeState& parameters;
    ModulationModel& model;
    ModulationSelection& selection;
    ModulationControlView& view;
    ModulationTarget boundTarget;

public:
    // Bit s: slot s has an effective assignment to the target.
    std::uint16_t activeSourceMask = 0;
    // The newest live value the editor handed over; empty (-1, no sources) at first.
    domain::ModulationTargetValue lastValue {};

private:
    std::optional<ModulationAssignment> activeEdit;
    std::optional<ModulatorHandle> editSource;

    JUCE_DECLARE_NON_COPYABLE (ModulationTargetBinding)
};
} // namespace zorel
