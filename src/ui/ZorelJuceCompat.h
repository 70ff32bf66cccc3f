#pragma once

// The project builds against JUCE 7.0.5 while its GUI is written in JUCE 8's
// terms. Everything that differs between the two lives here, and only here, so
// moving to JUCE 8 means rewriting this one header.

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::compat
{
// JUCE 8's font description (height and style flags). On 7.0.5 a Font is the
// description itself, and `FontOptions (height, juce::Font::bold)` reads the same
// in both versions.
using FontOptions = juce::Font;

// The width a single line of text takes in the given font, in the font's units.
inline float textWidth (const FontOptions& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// JUCE 8 names the slider listener `juce::SliderListener<juce::Slider>`.
template <typename SliderType = juce::Slider>
using SliderListener = typename SliderType::Listener;

// Calls back once per vertical blank of the display the component is shown on,
// with a time stamp in seconds. JUCE 8 hands the time stamp to the callback;
// 7.0.5 does not, so it is read from the given clock, by default the editor's
// (zorelui::environment::nowSeconds, the high-resolution counter / 1000).
class FrameClock
{
public:
    using Callback = std::function<void (double timestampSeconds)>;

    FrameClock (juce::Component& owner, Callback onFrame, std::function<double()> clock = {});

    FrameClock (const FrameClock&) = delete;
    FrameClock& operator= (const FrameClock&) = delete;

private:
    Callback callback;
    std::function<double()> now;
    juce::VBlankAttachment attachment;
};
} // namespace zorel::compat
