#pragma once

#include <array>
#include <functional>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DeviceScaleArt.h"
#include "ui/ValueSlider.h"

namespace zorel
{
// The performance column's linear slider: a rail of short ticks that brighten
// around the value, with a thin bar as the thumb. Drags, the wheel, double-click
// and "Reset value" follow the kit's value slider. Message thread only.
class CloudTickSlider : public ValueSlider
{
public:
    // The slider's own look: ticks, thumb, and a layout that keeps 2 px free at
    // both ends of the rail.
    class Style : public juce::LookAndFeel_V4
    {
    public:
        ~Style() override;

        void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minPos,
                               float maxPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

        // Draw the recessed rail cut-out behind the ticks.
        bool railCutout = true;
        // Copy the cut-out and the ticks from an image made at the device's
        // scale; off, every paint draws them directly.
        bool cachedArt = true;

        // Everything the cut-out and the ticks show.
        struct ArtKey
        {
            juce::Rectangle<int> bounds, rail;
            float thumb = 0.0f;
            bool vertical = false, enabled = false, cutout = false, cutoutFrames = false;
            std::array<juce::Colour, 4> colours {};

            bool operator== (const ArtKey&) const = default;
        };
        DeviceScaleArt<ArtKey> art;

        // The number of tick intervals along a rail of this length (ticks: one more).
        static int tickIntervals (float length);
        // The alpha of tick i of n + 1 with the thumb at t (0..1 along the rail).
        static float tickAlpha (int i, int n, float t, bool enabled);
    };

    CloudTickSlider (const juce::String& name, bool vertical);
    ~CloudTickSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Runs when a plain left press lands on the slider, before the slider reacts.
    std::function<void()> onPress;
    Style style;
    std::optional<juce::MouseEvent> lastPress;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudTickSlider)
};
} // namespace zorel
