#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A hairline accent track with a narrow thumb and no arrow buttons; the base of
// the looks that want the kit's scroll bars.
class ZorelScrollBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    bool areScrollbarButtonsVisible() override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
};
} // namespace zorel
