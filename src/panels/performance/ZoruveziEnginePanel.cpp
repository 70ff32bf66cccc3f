#include "panels/performance/ZoruveziEnginePanel.h"

namespace zorel
{
ZoruveziEnginePanel::ZoruveziEnginePanel() : PanelFrame ("ZoruveziEnginePanel")
{
    for (auto* control : std::initializer_list<juce::Component*> { &probe, &fragment, &unifiedFragment, &magnify,
                                                                    &density, &character, &pitch, &direction, &fadeIn,
                                                                    &fadeOut, &windowShape, &syncSwitch, &schedulerMode,
                                                                    &singleGrain, &quantize })
        addChildComponent (control);
}

ZoruveziEnginePanel::~ZoruveziEnginePanel() = default;
} // namespace zorel
