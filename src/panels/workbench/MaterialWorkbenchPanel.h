#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/MaterialMarkerState.h"
#include "panels/PanelFrame.h"
#include "panels/workbench/MaterialLayerOrnament.h"
#include "processor/material/LayerEditingController.h"
#include "processor/modulation/ModulationIds.h"

namespace zorel
{
class ZorelAudioProcessor;
class ModulationModel;
class ModulationSelection;
class LibraryItemSelector;
class PreparedMaterial;

// The material workbench of one layer at a time. Everything it does to the
// material goes back to the editor through its callbacks.
class MaterialWorkbenchPanel : public PanelFrame
{
public:
    struct Callbacks
    {
        std::function<void (LayerId)> chooseMaterialFile;
        std::function<void (LayerId, LayerAction)> requestLayerAction;
        std::function<void (LayerId)> beginMaterialAdjust;
        std::function<void (LayerId, LibraryItemSelector&)> openLibraryMenu;
        std::function<void (LayerId, int delta)> stepLibraryMaterial;
        std::function<bool (LayerId, const domain::MaterialMarkerState&, const std::shared_ptr<const PreparedMaterial>&,
                            bool beginTransaction)>
            commitMarkerEdit;
    };

    MaterialWorkbenchPanel (juce::AudioProcessorValueTreeState& parameters, const ZorelAudioProcessor& processor,
                            ModulationModel& model, ModulationSelection& selection, Callbacks callbacks);
    ~MaterialWorkbenchPanel() override;

    void resized() override;

    void bindLayer (LayerId layer);
    void refreshLabel();

    LayerId boundLayer() const noexcept { return layer; }
    const Callbacks& callbacks() const noexcept { return workbenchCallbacks; }

    std::function<void (int)> onLayerSelectionRequest;
    std::function<void (int layer, juce::ModifierKeys mods)> onModifierClick;

    MaterialLayerOrnament ornament;

private:
    Callbacks workbenchCallbacks;
    LayerId layer = 0;
};
} // namespace zorel
