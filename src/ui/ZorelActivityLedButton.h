#pragma once

#include <array>

#include "ui/ContextButton.h"
#include "ui/DeviceScaleArt.h"

namespace zorel
{
// The editor's on/off switch: a toggle button drawn as a small glowing LED with
// an optional upper-case caption above it (layout 0) or to its right (layout 1).
// Owners attach boolean parameters to it as to any toggle button.
class ZorelActivityLedButton : public ContextButton<juce::ToggleButton>
{
public:
    // The caption is also the component's name; an empty one draws the LED alone.
    explicit ZorelActivityLedButton (juce::String caption);

    // 0: caption above the LED; 1: LED at the left, caption to its right.
    void setCaptionLayout (int layout);
    // A row of zorelui::typography::fontRoles (0..18); out-of-range rows are ignored.
    void setCaptionRole (int role);
    // Layout 1: the LED centre sits at x = inset + 1, the caption starts by inset + 7.
    void setLedInset (float inset);

    const juce::String& getCaption() const noexcept { return caption; }
    int getCaptionLayout() const noexcept { return captionLayout; }
    int getCaptionRole() const noexcept { return captionRole; }
    float getLedInset() const noexcept { return ledInset; }

    // Where paintButton puts things, for a button of the given size.
    struct Layout
    {
        juce::Rectangle<int> captionArea; // empty: no caption drawn
        juce::Point<float> ledCentre;
    };
    Layout layoutFor (int width, int height) const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static constexpr float ledSize = 2.0f;

    // The caption and the LED come from an image made at the device's scale for
    // each look the switch takes; off, every paint draws them directly.
    void setArtCached (bool shouldCache);
    int artCompositionCount() const noexcept { return art.compositionCount(); }

private:
    struct ArtKey
    {
        int width = 0, height = 0, layout = 0, role = 0;
        float inset = 0.0f;
        juce::String caption;
        bool lit = false;
        float glow = 0.0f;
        std::array<juce::Colour, 5> colours {};

        bool operator== (const ArtKey&) const = default;
    };

    juce::Colour captionColour() const;
    void drawArt (juce::Graphics& g, bool lit, float glow);

    DeviceScaleArt<ArtKey> art;
    bool cachedArt = true;
    juce::String caption;
    int captionLayout = 0;
    int captionRole = 5; // "microLabel"
    float ledInset = 4.0f;
};
} // namespace zorel
