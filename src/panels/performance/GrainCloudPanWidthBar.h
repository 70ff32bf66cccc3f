#pragma once

#include <array>
#include <memory>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DeviceScaleArt.h"
#include "ui/ModulationDisplayState.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
// The thin bar over the grain cloud that edits and shows the output width
// (upper lane) and pan (lower lane) as rows of 33 LEDs. The values live in two
// hidden sliders of the owner; each lane is a setting field of its own so that
// a modulation target can be bound to it. Message thread only.
class GrainCloudPanWidthBar : public juce::Component, public OpenGestureHolder, private juce::Slider::Listener
{
public:
    // Lanes: 0 none, 1 pan (lower half), 2 width (upper half).
    static constexpr int noLane = 0, panLane = 1, widthLane = 2;

    // One lane: it takes the binding and the kit's modulation gestures, hands
    // plain gestures to the bar and draws nothing itself.
    class RailControl : public ZorelSettingValue
    {
    public:
        RailControl (GrainCloudPanWidthBar& owner, int lane, const juce::String& caption);
        ~RailControl() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override {}
        void repaintLiveModulationValue() override { owner.repaint(); }
        void modulationDisplayChanged() override { owner.repaint(); }

        GrainCloudPanWidthBar& owner;
        const int lane;
        bool passThrough = false;
    };

    GrainCloudPanWidthBar (juce::Slider& pan, juce::Slider& width);
    ~GrainCloudPanWidthBar() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void endOpenGestures() override;

    // The lane under a point in bar coordinates.
    int laneAt (juce::Point<float> p) const noexcept;
    juce::Slider& sliderOf (int lane) noexcept { return lane == widthLane ? widthSlider : panSlider; }

    // What the LEDs show: the pan (-1..1) and the width as a proportion, live
    // values first.
    double shownPan() const;
    double shownWidthProportion() const;
    // LED brightness of LED i (-16..16) of the width lane for N lit each side
    // (1..15), and of the pan lane for a pan position x in bar coordinates.
    static float widthLedBrightness (int i, int n);
    static float panLedBrightness (int i, float ledX, float panX, float innerWidth);
    // The number of lit LEDs each side of the centre (1..15) and the pan marker (-16..16).
    static int widthMarker (double proportion);
    static int panMarker (double pan);

    // The rails come from an image made at the device's scale, and so do the
    // LED rows while what they show stays; off, every paint draws them directly.
    void setArtCached (bool shouldCache);
    int railCompositionCount() const noexcept { return railArt.compositionCount(); }
    int ledCompositionCount() const noexcept { return ledArt.compositionCount(); }

    juce::Slider& panSlider;
    juce::Slider& widthSlider;
    RailControl widthRail { *this, widthLane, "Cloud Width" };
    RailControl panRail { *this, panLane, "Cloud Pan" };

private:
    // What one lane's LEDs and range segments show.
    struct LaneShown
    {
        std::array<juce::uint8, 33> alphas {};
        int marker = 0;
        std::optional<ModulationDisplayState> range;
        std::array<juce::Colour, 4> colours {};

        bool operator== (const LaneShown&) const = default;
    };
    struct RailKey
    {
        int width = 0, height = 0;
        std::array<juce::Colour, 3> colours {};

        bool operator== (const RailKey&) const = default;
    };
    struct LedKey
    {
        int width = 0, height = 0;
        LaneShown panLeds, widthLeds;

        bool operator== (const LedKey&) const = default;
    };

    void sliderValueChanged (juce::Slider*) override { repaint(); }
    float laneY (int lane) const;
    LaneShown laneShown (int lane) const;
    void paintLane (juce::Graphics& g, int lane, float y);
    void paintRails (juce::Graphics& g, int lane, float y);
    void paintLeds (juce::Graphics& g, int lane, float y, const LaneShown& shown);
    void paintRangeSegments (juce::Graphics& g, int lane, float y, const LaneShown& shown);

    DeviceScaleArt<RailKey> railArt;
    DeviceScaleArt<LedKey> ledArt;
    bool cachedArt = true;

    std::unique_ptr<juce::Slider::ScopedDragNotification> drag;
    int dragLane = noLane;
    double lastValue = 0.0;
    float lastX = 0.0f;
    float dragSide = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainCloudPanWidthBar)
};
} // namespace zorel
