#pragma once

#include <array>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DeviceScaleArt.h"
#include "ui/OpenGestures.h"
#include "ui/PaintCounter.h"

namespace zorel
{
// The grain-cloud XY pad: a dot that moves Macro X and Macro Y together, the
// tinted reticle, edge glows that follow the dot, and a ring of short-lived
// grain flashes that the editor's display frames write. The view only draws the
// flashes; it never reads the engine. Message thread only.
class GrainCloudView : public juce::Component,
                       public juce::SettableTooltipClient,
                       public OpenGestureHolder,
                       private juce::Slider::Listener
{
public:
    // One flash: a grain that a layer launched, as the pad shows it for a moment.
    struct GrainFlash
    {
        int slot = 0;
        int ordinal = 0;     // layers holding material below `slot`
        int loadedCount = 1; // layers holding material, at least 1
        float position = 0.5f;
        float pan = 0.0f;
        float rate = 1.0f;
        float lengthMs = 600.0f;
        float amplitude = 0.8f;
        int direction = 1;
        double startMs = 0.0;
        float lifetimeMs = 900.0f;
        float seed = 0.0f;
        bool active = false;
    };

    // The dot: pressing it opens one gesture on each rail, dragging moves both.
    class XYHandle : public juce::Component
    {
    public:
        explicit XYHandle (GrainCloudView& owner);
        ~XYHandle() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

    private:
        GrainCloudView& owner;
        juce::Point<float> grabOffset, lastPos, accPos;
    };

    static constexpr int flashCapacity = 384;

    GrainCloudView (juce::Slider& x, juce::Slider& y);
    ~GrainCloudView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void endOpenGestures() override;

    // The margin round the dot's travel and the travel's size, for the view's size.
    struct Inner
    {
        float margin = 0.0f, width = 0.0f, height = 0.0f;
    };
    Inner inner() const noexcept;
    // The dot's centre as painted and grabbed: the handle's integer centre.
    juce::Point<float> dotCentre() const noexcept;

    // Where a flash's streak lies at `ageMs`: from tail to head, the head's radius
    // and its brightness. Empty for a record not shown at that age.
    struct Streak
    {
        juce::Point<float> rim, tail, head;
        float radius = 0.0f, intensity = 0.0f;
    };
    std::optional<Streak> streakFor (const GrainFlash& flash, float ageMs) const;
    // The angle (radians, clockwise from the top) of a flash's rim point.
    static float flashAngle (const GrainFlash& flash);

    // How often the static art (fill, reticle, edge glows) was composed, for tests and diagnostics.
    int backgroundRenderCount() const noexcept { return background.compositionCount(); }
    // Draws the static art at every paint instead of copying it: the reference
    // the cached drawing is compared with.
    void setDrawnDirectly (bool direct);

    juce::Slider& xSlider;
    juce::Slider& ySlider;
    juce::Image reticle;
    PaintCounter paints;
    XYHandle handle { *this };
    std::optional<juce::Slider::ScopedDragNotification> xDrag, yDrag;
    std::array<GrainFlash, flashCapacity> flashes {};
    int writeIndex = 0;

private:
    // What the static art shows: it is drawn again only when this changes.
    struct BackgroundKey
    {
        juce::Point<float> dot;
        juce::Colour fill, tint;
        juce::Image reticle;

        bool operator== (const BackgroundKey&) const = default;
    };

    void sliderValueChanged (juce::Slider*) override;
    void paintBackground (juce::Graphics& g);
    void drawStaticArt (juce::Graphics& g);
    void paintEdgeGlows (juce::Graphics& g, juce::Point<float> dot);
    void paintFlashes (juce::Graphics& g);

    DeviceScaleArt<BackgroundKey> background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainCloudView)
};
} // namespace zorel
