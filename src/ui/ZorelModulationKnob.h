#pragma once

#include <memory>

#include "ui/ModulationControlView.h"
#include "ui/ZorelControlKnob.h"

namespace zorel
{
// The range read-out shown beside the pointer while a modulation range is
// dragged on a knob; drawn exactly like the editor's tooltips. Never takes clicks.
class ModRangeReadout : public juce::Component
{
public:
    ModRangeReadout();

    void paint (juce::Graphics& g) override;

    juce::String text;
};

// The knob of every modulatable parameter. Around its value arc it draws the
// target's other assignments and the selected assignment's range, and lets the
// user edit that range on the knob: Ctrl-drag and Ctrl-wheel change the amount,
// Ctrl-double-click resets it, Alt-click switches polarity. Bound, every edit
// goes to the binding's hooks; unbound, the knob keeps a range of its own in two
// hidden sliders. A Centred knob puts `referenceValue` at twelve o'clock.
class ZorelModulationKnob : public ZorelControlKnobBase, public ModulationControlView
{
public:
    enum class ValueMode
    {
        Linear = 0,
        Centred = 1
    };

    // A hidden range slider that owns the drag notification of an open gesture.
    class SecondarySlider : public juce::Slider
    {
    public:
        ~SecondarySlider() override;

        void openGesture();
        void closeGesture();

        std::unique_ptr<juce::Slider::ScopedDragNotification> pendingGesture;
    };

    ZorelModulationKnob (juce::String name, ValueMode mode);
    ~ZorelModulationKnob() override;

    // In slider units: the value that sits at twelve o'clock in Centred mode.
    void setReferenceValue (float value);
    float getReferenceValue() const noexcept { return referenceValue; }
    ValueMode getValueMode() const noexcept { return valueMode; }
    RangeMode getRangeMode() const noexcept { return rangeMode; }

    // The dial angle of a proportion 0..1 of the slider's length.
    float angleOf (float proportion) const;

    juce::Component& modulationComponent() override { return *this; }
    void cancelModulationGesture() override;
    void configureModulationDisplay (float maxRange, float wheelScale) override;
    void modulationDisplayChanged() override;
    void repaintLiveModulationValue() override;

    void drawValueArc (juce::Graphics& g, const KnobGeometry& geometry) override;
    float pointerAngle() const override;
    bool isCenterTick (float angle) const override;
    bool beginSecondaryDrag (const juce::MouseEvent& e) override;
    void dragSecondary (const juce::MouseEvent& e) override;
    void endSecondaryDrag() override;
    void secondaryWheel (float deltaY, bool fine) override;
    void switchPolarity() override;
    void showControlMenu() override;

    void beginModulationGesture();
    void applyModulationRangeMode (float amount);
    void setModulationRangeMode (RangeMode mode);
    void showRangeReadout();

    const ModRangeReadout& readout() const noexcept { return rangeReadout; }
    const SecondarySlider& negativeRange() const noexcept { return negativeRangeSlider; }
    const SecondarySlider& positiveRange() const noexcept { return positiveRangeSlider; }

private:
    struct SecondarySliderListener final : juce::Slider::Listener
    {
        explicit SecondarySliderListener (ZorelModulationKnob& k) : knob (&k) {}
        void sliderValueChanged (juce::Slider*) override { knob->repaint(); }
        ZorelModulationKnob* knob;
    };

    float referenceProportion() const;
    float startAmount() const;
    float rangeLimit() const;
    void endModulationGesture();
    void resetRange();
    // The hidden range sliders for a signed amount and a polarity.
    void setRangeSliders (float amount, RangeMode mode, juce::NotificationType notification);
    void dragAmountTo (int y, bool fine);
    RangeMode shownRangeMode() const;

    InvisibleSliderLookAndFeel secondaryLook;
    ModRangeReadout rangeReadout;
    SecondarySlider negativeRangeSlider;
    SecondarySlider positiveRangeSlider;
    SecondarySliderListener rangeListener { *this };
    ValueMode valueMode;
    float referenceValue = 0.5f;
    float wheelScale = 1.0f;
    RangeMode rangeMode = RangeMode::Bipolar;
    double dragAmount = 0.0;
    int dragLastY = 0;
    bool rangeDragActive = false;
};
} // namespace zorel
