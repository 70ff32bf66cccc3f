#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DeviceScaleArt.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelBeveledShape.h"

namespace zorel
{
// The global grain envelope under the scheduler: a funnel-shaped plate whose
// upper corners are the fade-in and fade-out (a handle slides inward as a fade
// grows) and whose centre previews the window shape. Drags and the wheel edit
// the fades and step the shape; a context menu resets all three. The values
// live in hidden carriers the editor attaches; each fade drag is one host
// gesture. Message thread only.
class ZoruveziEnvelopeControl : public juce::Component,
                                public juce::SettableTooltipClient,
                                public OpenGestureHolder,
                                private juce::Slider::Listener,
                                private juce::ComboBox::Listener
{
public:
    enum Target
    {
        none = 0,
        fadeInTarget = 1,
        fadeOutTarget = 2,
        shapeTarget = 3
    };

    // The plate in component coordinates, from the size alone.
    struct Geometry
    {
        float cw = 0, ch = 0; // content width and height
        float px = 0, pw = 0; // top edge: x and width, at y = 1
        float czx = 0, cz = 0; // bottom edge: x and width, at y = 1 + ch
        float c = 0; // centre line
        float f0 = 0, m = 0, s = 0; // fade origin, longest offset, span

        // Offset of a fade's handle from its edge for a value 0..1.
        float handleOffset (float v) const { return f0 + v * s; }
        float handleX (bool fadeIn, float v) const { return fadeIn ? px + handleOffset (v) : px + pw - handleOffset (v); }
        juce::Rectangle<float> centreBox() const { return { px + m, 1.0f, std::max (pw - 2.0f * m, 0.0f), ch }; }
        juce::Path outline() const;
    };

    static Geometry geometryFor (int width, int height);

    ZoruveziEnvelopeControl();
    ~ZoruveziEnvelopeControl() override;

    Geometry geometry() const { return geometryFor (getWidth(), getHeight()); }
    juce::Rectangle<float> fadeHandleBounds (bool fadeIn) const;
    int findInteractionTarget (juce::Point<float> p) const;
    // Ends the open fade gesture, if any, as a release would.
    void endGesture();
    void endOpenGestures() override { endGesture(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    static constexpr int resetItemId = 1;

    juce::Slider fadeInSlider { "Global Fade In" };
    juce::Slider fadeOutSlider { "Global Fade Out" };
    juce::ComboBox shapeCombo { "Global Shape" };
    ZorelBeveledShape::Cache frameCache;

    // Everything the plate's static art shows besides its size.
    struct PlateKey
    {
        std::array<juce::Colour, 7> colours {};
        juce::Colour caption;
        bool metalFrames = false;
        bool operator== (const PlateKey&) const = default;
    };
    // The frame, the plate, the centre box and the caption; the shape preview,
    // the fades and their handles are drawn over it.
    DeviceScaleArt<PlateKey> plate;

    std::unique_ptr<juce::Slider::ScopedDragNotification> activeGesture;
    int shapeDragStartIndex = 0;
    int shapeDragIndex = 0;
    juce::Point<float> lastDragPosition;
    juce::Point<float> virtualDragPosition;
    int interactionTarget = none;

private:
    void sliderValueChanged (juce::Slider*) override { repaint(); }
    void comboBoxChanged (juce::ComboBox*) override { repaint(); }
    juce::Slider& fadeSlider (bool fadeIn) { return fadeIn ? fadeInSlider : fadeOutSlider; }
    void setFadeValueFromMouse (float x);
    void showResetMenu();
    void drawPlate (juce::Graphics& g, const Geometry& geo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoruveziEnvelopeControl)
};
} // namespace zorel
