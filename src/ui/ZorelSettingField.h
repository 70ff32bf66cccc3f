#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ContextButton.h"
#include "ui/ModulationControlView.h"
#include "ui/ValueSlider.h"

namespace zorel
{
// The compact caption-and-value cell of numeric settings. Unbound it is a plain
// value slider; bound (a binding installed its hooks), Ctrl-drag and Ctrl-wheel
// change the modulation amount, Alt-click switches polarity, Ctrl-double-click
// resets the range, and a strip along the bottom shows the target's ranges.
class ZorelSettingValue : public ValueSlider, public ModulationControlView
{
public:
    explicit ZorelSettingValue (juce::String caption);
    ~ZorelSettingValue() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    juce::Component& modulationComponent() override { return *this; }
    void cancelModulationGesture() override;
    void configureModulationDisplay (float maxRange, float wheelScale) override;
    void repaintLiveModulationValue() override;

    // The strip along the bottom: track, other assignments, the selected range, base and live dot.
    void paintModulationRange (juce::Graphics& g);

    float getMaxRange() const noexcept { return maxRange; }
    float getWheelScale() const noexcept { return wheelScale; }
    bool isModulationDragActive() const noexcept { return modulationDragActive; }

    // Caption left of the value on one line; set by owners before the first paint.
    bool inlineCaption = false;
    juce::String caption;
    // Pixels kept free at the right of the caption strip.
    int captionReserve = 0;

private:
    bool bound() const { return static_cast<bool> (onAmountChanged); }

    float maxRange = 1.0f;
    float wheelScale = 1.0f;
    float dragAmount = 0.0f;
    float dragLastY = 0.0f;
    bool modulationDragActive = false;
};

// The grain-window shape field (0 off, 1..5 the engine's windows): it draws the
// window curve and a click steps to the next shape.
class ZorelSettingShape : public ZorelSettingValue
{
public:
    using ZorelSettingValue::ZorelSettingValue;

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    static void drawPreview (const juce::Component* component, juce::Graphics& g, juce::Rectangle<float> area,
                             int shape, bool enabled);

    // The shape a value stands for: rounded to the nearest whole number, ties to even.
    static int roundedShape (double value);

    static constexpr int numShapes = 6;
};

// A button drawn as a field, showing a caption and a value text its owner sets.
class ZorelSettingAction : public ContextButton<juce::Button>
{
public:
    explicit ZorelSettingAction (juce::String caption);

    void setValueText (juce::String text);
    const juce::String& getValueText() const noexcept { return valueText; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The component colour id of the field's fixed accent, used when no accentProvider is set.
    static constexpr int accentColourId = 0x2100100;

    std::function<juce::Colour()> accentProvider;
    juce::String caption;
    // No right separator, a wider inset and (without inlineCaption) no caption.
    bool standalone = false;
    bool inlineCaption = false;

private:
    juce::String valueText;
};
} // namespace zorel
