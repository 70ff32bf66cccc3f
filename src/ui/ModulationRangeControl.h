#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationNotifications.h"
#include "ui/ModulationDisplayState.h"
#include "ui/OpenGestures.h"

namespace zorel
{
class ModulationModel;

// The thin range bar of one assignment: the target's base value, the
// assignment's range and the live position. Dragging near the base marker moves
// the target's parameter; anywhere else moves the nearer end of the range (Ctrl:
// the depth, or one end of a bipolar range alone); Alt-click flips the polarity,
// Ctrl-double-click clears the range, Ctrl-wheel steps the depth. Message thread.
class ModulationRangeControl : public juce::Component, public juce::SettableTooltipClient, public OpenGestureHolder
{
public:
    ModulationRangeControl (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                            ModulationTarget target);
    ~ModulationRangeControl() override;

    // Called after `displayState` changed.
    std::function<void()> onDisplayChanged;
    ModulationDisplayState displayState;
    // Written by the owner; normalised.
    std::optional<float> livePosition;

    // Shows the assignment of `source` to this control's target, `handle` being the
    // source as the owner knows it; a press does nothing once the slot moved on.
    // Ends whatever gesture runs. Nothing happens when both are unchanged.
    void showAssignment (domain::ModulatorId source, std::optional<ModulatorHandle> handle);

    // Brings `displayState` up to date after a change of the target (null: rebuild).
    void refreshDisplay (const ModulationNotifications::Change* change);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void endOpenGestures() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Track geometry: x of a normalised position p is trackLength() * p + trackInset.
    static constexpr float trackInset = 4.0f;
    float trackLength() const noexcept;
    float xOf (float position) const noexcept { return trackLength() * position + trackInset; }

private:
    bool sourceValid() const;
    ModulationAssignment assignment() const noexcept { return { source, target }; }
    void endBaseDrag();
    void closeEdit();
    float trackPosition (float x) const noexcept;

    ModulationNotifications::Subscription subscription;
    ModulationModel* model;
    juce::AudioProcessorValueTreeState* parameters;
    std::unique_ptr<juce::ParameterAttachment> baseAttachment;
    ModulationTarget target;
    domain::ModulatorId source = domain::ModulatorId::macroX;
    std::optional<ModulationAssignment> editAssignment;
    std::optional<ModulatorHandle> sourceHandle;
    juce::Point<float> downPosition, lastPosition, virtualPosition;
    float startAmount = 0.0f;
    float baseStart = 0.0f;
    bool offsetGesture = false;
    bool independentHandle = false;
    bool grabbedEnd = true;
    bool invertedAtPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationRangeControl)
};
} // namespace zorel
