#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"
#include "panels/effects/OutputLevelMeter.h"
#include "panels/performance/CloudTickSlider.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// One grain as the cloud view flashes it.
struct GrainFlash
{
    int slot = 0;
    int ordinal = 0;
    int loadedLayers = 0;
    float position = 0.0f;
    float pan = 0.0f;
    float rate = 1.0f;
    float lengthMs = 0.0f;
    float gain = 0.0f;
    int direction = 1;
    double startMs = 0.0;
    float lifetimeMs = 0.0f;
    float seed = 0.0f;
    bool alive = false;
};

// The grain cloud: macro X and Y, width and pan, macros 1 and 2, the output meter.
class GrainCloudPanel : public PanelFrame
{
public:
    enum class MacroAxis : int
    {
        x = 0,
        y = 1,
        macro1 = 2,
        macro2 = 3
    };

    static constexpr int flashCapacity = 384;

    GrainCloudPanel();
    ~GrainCloudPanel() override;

    void resized() override;

    // Keeps the four macro names in step with the model's sources 0 to 3.
    void bindMacroNames (ModulationModel& model, ModulationSelection& selection);

    std::function<void (MacroAxis)> onMacroMarkerClicked;

    juce::Slider width { "zoruvezi_width" };
    juce::Slider pan { "zoruvezi_pan" };
    CloudTickSlider macroX { "Macro X", false };
    CloudTickSlider macroY { "Macro Y", true };
    juce::Slider macro1 { "macro_1" };
    juce::Slider macro2 { "macro_2" };
    OutputLevelMeter outputMeter { OutputLevelMeter::Role::output };

    std::array<GrainFlash, flashCapacity> flashes {};
    int flashWriteIndex = 0;
};
} // namespace zorel
