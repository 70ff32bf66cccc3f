#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"
#include "panels/performance/CloudTickSlider.h"

namespace zorel
{
// The scheduler panel: probe, fragment, magnify, density, character, pitch,
// direction, the grain envelope and the scheduler's mode switches.
class ZoruveziEnginePanel : public PanelFrame
{
public:
    ZoruveziEnginePanel();
    ~ZoruveziEnginePanel() override;

    juce::Slider probe { "zoruvezi_probe" };
    juce::Slider fragment { "zoruvezi_fragment" };
    juce::ToggleButton unifiedFragment { "fragment_unified" };
    juce::Slider magnify { "zoruvezi_magnify" };
    juce::Slider density { "zoruvezi_density" };
    juce::Slider character { "scheduler_character" };
    juce::Slider pitch { "zoruvezi_pitch" };
    CloudTickSlider direction { "Direction" };
    juce::Slider fadeIn { "zoruvezi_fade_in" };
    juce::Slider fadeOut { "zoruvezi_fade_out" };
    juce::ComboBox windowShape { "zoruvezi_shape" };
    juce::ToggleButton syncSwitch { "spawn_sync_mode" };
    juce::ComboBox schedulerMode { "scheduler_mode" };
    juce::ToggleButton singleGrain { "scheduler_single" };
    juce::ComboBox quantize { "scheduler_quantize" };
};
} // namespace zorel
