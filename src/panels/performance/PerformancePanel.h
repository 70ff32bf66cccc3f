#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/performance/HeaderPanel.h"
#include "panels/performance/SetupPanel.h"
#include "panels/PanelFrame.h"
#include "panels/performance/GrainCloudPanel.h"
#include "panels/performance/SelectorPanel.h"
#include "panels/performance/ZoruveziEnginePanel.h"

namespace zorel
{
class ModulationControlView;

// The right-hand performance column: setup bar, header, material selector,
// scheduler panel and grain cloud.
class PerformancePanel : public PanelFrame
{
public:
    PerformancePanel();
    ~PerformancePanel() override;

    void resized() override;

    // The view of the control that shows the modulation of a target, when the
    // column has one for it.
    ModulationControlView* modulationViewFor (int target);

    SetupPanel setupPanel;
    HeaderPanel headerPanel;
    SelectorPanel selectorPanel;
    ZoruveziEnginePanel zoruveziPanel;
    GrainCloudPanel grainCloudPanel;
};
} // namespace zorel
