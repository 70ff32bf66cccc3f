#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/performance/CloudTickSlider.h"

namespace zorel
{
// The drift control: one horizontal tick slider between a ">" and a "<" mark,
// captioned "DRIFT". The owning panel configures the slider; the editor attaches it.
class ZoruveziDirectionControl : public juce::Component
{
public:
    ZoruveziDirectionControl();
    ~ZoruveziDirectionControl() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    CloudTickSlider directionSlider { "Direction", false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoruveziDirectionControl)
};
} // namespace zorel
