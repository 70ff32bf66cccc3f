/*
 * Lays out a tick slider between two direction marks and paints the marks and a caption; resized()
 * and paint() both take the mark widths from marksFor(), which keeps slider and marks aligned.
 */
#include "panels/performance/ZoruveziDirectionControl.h"

#include <cmath>

#include "ui/CaptionStyle.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
struct Marks
{
    int a, lw, rw;
};

// Width 110 gives 104, 12 and 12; width 20 gives 14, 12 and 2, because the left mark is served
// first.
Marks marksFor (int width)
{
    const int a = std::max (width - 6, 0);
    const int lw = std::min (a, 12);
    return { a, lw, std::min (a - lw, 12) };
}
} // namespace

ZoruveziDirectionControl::ZoruveziDirectionControl() = default;
ZoruveziDirectionControl::~ZoruveziDirectionControl() = default;

void ZoruveziDirectionControl::resized()
{
    const auto m = marksFor (getWidth());
    // At width 110 the slider spans 17 to 93, which leaves 2 to the marks at 3 to 15 and 95 to
    // 107. The 11 below is for the caption.
    directionSlider.setBounds (m.lw + 5, 0, std::max (m.a - m.lw - m.rw - 4, 0), std::max (getHeight() - 11, 0));
}

void ZoruveziDirectionControl::paint (juce::Graphics& g)
{
    const auto m = marksFor (getWidth());
    const int markHeight = std::max (getHeight() - 11, 0);

    zorelui::drawing::settingsCaptionStyle (g, this, true);
    g.setColour (zorelui::instanceAccent (this, zorelui::color::accentPrimary).withAlpha ((juce::uint8) 0xdb));
    g.drawFittedText (">", { 3, 0, m.lw, markHeight }, juce::Justification::centred, 1);
    g.drawFittedText ("<", { m.a - m.rw + 3, 0, m.rw, markHeight }, juce::Justification::centred, 1);

    zorelui::drawing::settingsCaptionStyle (g, this, true);
    const auto slider = directionSlider.getBounds().toFloat();
    const int captionY = (int) std::nearbyint (slider.getY() + slider.getHeight() / 2.0f + 9.0f);
    g.drawFittedText ("DRIFT", { 0, captionY, getWidth(), 10 }, juce::Justification::centred, 1);
}
} // namespace zorel
