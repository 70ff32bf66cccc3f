#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ModulationDisplayState.h"

namespace zorel
{
class StylizedMenu;

// What a control that shows and edits one target's modulation offers to the
// binding that connects it to the model (ModulationTargetBinding). The control
// never talks to the model: it reads `displayState` and `liveValue`, and calls the
// hooks from its mouse handlers; an empty hook means no binding is present.
class ModulationControlView
{
public:
    // The numbers are the model's polarity numbers.
    enum class RangeMode : std::int32_t
    {
        Bipolar = 0,
        Unipolar = 1
    };

    virtual ~ModulationControlView() = default;

    // The component that shows the modulation.
    virtual juce::Component& modulationComponent() = 0;
    // Ends a modulation gesture at once, calling onGestureEnd when it called onGestureBegin.
    virtual void cancelModulationGesture() = 0;
    // The bound target's largest amount (display units) and the wheel's depth scale.
    virtual void configureModulationDisplay (float maxRange, float wheelScale) = 0;
    // After `displayState` changed.
    virtual void modulationDisplayChanged() {}
    // After `liveValue` changed.
    virtual void repaintLiveModulationValue() { modulationComponent().repaint(); }

    std::function<void (RangeMode)> onRangeModeChanged;
    std::function<void (float)> onAmountChanged; // signed, display units
    std::function<void()> onRangeReset;
    std::function<void()> onGestureBegin;
    std::function<void()> onGestureEnd;
    std::function<float()> amountProvider;
    std::function<void (StylizedMenu&)> menuItemsProvider;
    // Asked when the menu opens; the handler receives the chosen id.
    std::function<std::function<void (int)>()> menuCommandProvider;
    std::function<RangeMode()> rangeModeProvider;

    std::optional<ModulationDisplayState> displayState;
    std::uint64_t displayRevision = 0;
    // 0..1 in steps of 1/512; empty when nothing modulates the target live.
    std::optional<float> liveValue;
};

// A control whose value snaps to a number of evenly spaced steps (0: continuous);
// live positions of wrapping targets are snapped the same way.
class SteppedControl
{
public:
    virtual ~SteppedControl() = default;
    virtual int discreteStepCount() const = 0;
};
} // namespace zorel
