/*
 * Paints a linear slider as a row of ticks whose opacity peaks at the thumb, and ties that look to
 * a value slider. getSliderLayout sets the rail rectangle, and drawLinearSlider places ticks and
 * thumb along it. One lambda paints the cut-out and ticks, either into the cached art or straight
 * to the screen, and the thumb bar goes on top in both cases. The slider holds its press event
 * until the release so that the destructor can close a drag still open.
 */
#include "panels/performance/CloudTickSlider.h"

#include <cmath>

#include "ui/CloudRail.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
bool isVerticalStyle (juce::Slider::SliderStyle style)
{
    using S = juce::Slider;
    return style == S::LinearVertical || style == S::LinearBarVertical || style == S::TwoValueVertical
           || style == S::ThreeValueVertical;
}

bool enabledWithAncestors (const juce::Component& c)
{
    // isEnabled() already answers false when any parent is disabled.
    return c.isEnabled();
}

void strokeAcross (juce::Graphics& g, bool vertical, float along, float crossCentre, float halfLength,
                   float thickness)
{
    if (vertical)
        g.drawLine (crossCentre - halfLength, along, crossCentre + halfLength, along, thickness);
    else
        g.drawLine (along, crossCentre - halfLength, along, crossCentre + halfLength, thickness);
}
} // namespace

CloudTickSlider::Style::~Style() = default;

// One interval per 4 px, so 100 px gives 25. The minimum of 1 matters because the tick loop and
// tickAlpha divide by the result.
int CloudTickSlider::Style::tickIntervals (float length)
{
    // Halves go to even, as everywhere in the drawing.
    return std::max ((int) std::nearbyint (length / 4.0f), 1);
}

float CloudTickSlider::Style::tickAlpha (int i, int n, float t, bool enabled)
{
    const float p = (float) i / (float) n;
    // The fifth power keeps the glow close to the thumb. With the thumb at 0.5, the middle tick
    // gets 0.8 + 0.05 + 0.1 = 0.95, and the first tick 0.8 * 0.03125 + 0.05 = 0.075.
    const float proximity = std::pow (juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (p - t)), 5.0f);
    float alpha = 0.8f * proximity + 0.05f + 0.1f * (1.0f - std::abs (2.0f * p - 1.0f));
    if (! enabled)
        alpha *= 0.4f;
    return juce::jlimit (0.0f, 1.0f, alpha);
}

void CloudTickSlider::Style::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float, float, juce::Slider::SliderStyle style,
                                               juce::Slider& slider)
{
    using namespace zorelui;
    const bool vertical = isVerticalStyle (style);
    const float start = (float) (vertical ? y : x);
    const float length = (float) (vertical ? height : width);
    const float crossStart = (float) (vertical ? x : y);
    const float crossSize = (float) (vertical ? width : height);
    const float crossCentre = crossStart + crossSize / 2.0f;
    // Measured from the top in a vertical slider, as the ticks are, so both run the same way
    // although the value grows upwards.
    const float t = length > 0.0f ? (sliderPos - start) / length : 0.0f;
    const bool enabled = enabledWithAncestors (slider);

    const auto drawRail = [&] (juce::Graphics& rg) {
        const int n = tickIntervals (length);
        if (railCutout)
            cloudRail::cutout (&slider, rg, slider.getLocalBounds().toFloat(), vertical);

        const auto accent = instanceAccent (&slider, color::accentPrimary);
        for (int i = 0; i <= n; ++i)
        {
            const float along = start + (float) i / (float) n * length;
            rg.setColour (accent.withAlpha (tickAlpha (i, n, t, enabled)));
            // Every fifth tick, counted from the first, is 9 px long and the others 6 px.
            strokeAcross (rg, vertical, along, crossCentre, i % 5 == 0 ? 4.5f : 3.0f, 0.8f);
        }
    };
    if (cachedArt)
    {
        // The key has to cover whatever drawRail reads, or a changed input would still match the
        // old picture. The thumb position is part of it because it sets the tick alphas; hover and
        // focus are not, as they affect just the thumb bar drawn below.
        ArtKey key;
        key.bounds = slider.getLocalBounds();
        key.rail = { x, y, width, height };
        key.thumb = sliderPos;
        key.vertical = vertical;
        key.enabled = enabled;
        key.cutout = railCutout;
        key.cutoutFrames = visualEffects.cutoutFrames;
        key.colours = { instanceAccent (&slider, color::accentPrimary), instanceAccent (&slider, color::accentSecondary),
                        color::panelBottom, color::black };
        art.draw (g, slider.getLocalBounds(), key, drawRail);
    }
    else
    {
        drawRail (g);
    }

    // A 3.5 px bar in the panel colour lies under the 1.5 px thumb, leaving a 1 px gap on each
    // side between it and the ticks.
    g.setColour (color::panelBottom.withAlpha (1.0f));
    strokeAcross (g, vertical, sliderPos, crossCentre, 6.0f, 3.5f);
    const bool lit = slider.isMouseOverOrDragging (true) || slider.hasKeyboardFocus (true);
    g.setColour (instanceAccent (&slider, lit ? color::accentHighlight : color::accentPrimary)
                     .withAlpha ((juce::uint8) (enabled ? 0xeb : 0x66)));
    strokeAcross (g, vertical, sliderPos, crossCentre, 6.0f, 1.5f);
}

juce::Slider::SliderLayout CloudTickSlider::Style::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    auto area = slider.getLocalBounds();
    if (isVerticalStyle (slider.getSliderStyle()))
        area = area.withTrimmedTop (2).withTrimmedBottom (2);
    else if (slider.isHorizontal())
        area = area.withTrimmedLeft (2).withTrimmedRight (2);
    // Trimming can take a tiny slider below zero: 3 px less 2 at each end is -1, which becomes 0
    // here.
    layout.sliderBounds = area.withWidth (std::max (area.getWidth(), 0)).withHeight (std::max (area.getHeight(), 0));
    return layout;
}

CloudTickSlider::CloudTickSlider (const juce::String& name, bool vertical) : ValueSlider (name)
{
    setComponentID (name);
    setSliderStyle (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    setWantsKeyboardFocus (true);
    // style is a member and is destroyed before the base slider, so the destructor has to detach
    // it again.
    setLookAndFeel (&style);
}

CloudTickSlider::~CloudTickSlider()
{
    // Without this a host would be left with a gesture that never ends.
    if (lastPress.has_value() && getThumbBeingDragged() >= 0 && fineDragActive)
        ValueSlider::mouseUp (*lastPress);
    setLookAndFeel (nullptr);
}

void CloudTickSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    // Runs before the base class sees the press, so the callback still finds the old value. An Alt
    // press counts as well; Ctrl presses skip the callback but still reach ValueSlider.
    if (mods.left && ! mods.ctrl && ! mods.right && onPress)
        onPress();
    // emplace builds a new copy because a juce::MouseEvent can't be assigned.
    lastPress.emplace (e);
    ValueSlider::mouseDown (e);
}

void CloudTickSlider::mouseUp (const juce::MouseEvent& e)
{
    ValueSlider::mouseUp (e);
    // Cleared after the base class has ended the drag, so the destructor won't end it a second
    // time.
    lastPress.reset();
}
} // namespace zorel
