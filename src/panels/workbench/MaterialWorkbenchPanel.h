#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/MaterialMarkerState.h"
#include "ui/LibraryItemSelector.h"
#include "ui/PaintCounter.h"
#include "panels/PanelFrame.h"
#include "panels/workbench/MaterialLayerOrnament.h"
#include "panels/workbench/MaterialLockButton.h"
#include "panels/workbench/MaterialWaveformWindow.h"
#include "panels/workbench/MaterialWorkbenchBindings.h"
#include "processor/material/LayerEditingController.h"
#include "processor/modulation/ModulationIds.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
class ZorelAudioProcessor;
class ModulationModel;
class ModulationSelection;
class PreparedMaterial;

// The material workbench: the editing desk of one layer at a time, with its
// waveform and marker editor, the Probe and Mag knobs, two lock buttons, the
// library selector and a strip of setting fields. Parameters change only through
// the bindings' attachments; material, marker, library and layer edits go back to
// the editor through the callbacks. Message thread only.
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

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows another layer: everything of the previous layer is unbound first.
    void bindLayer (LayerId layer);
    // Re-reads the layer's slot and material view into every dependent child.
    void refreshLabel();
    // The window's trim and overlay from the hidden sliders and the model.
    void pushOverlayToWaveform();
    void pushTrimOverlay();
    void refreshMarkerLock();
    void followParameterChange();

    LayerId boundLayer() const noexcept { return currentLayer; }
    const Callbacks& callbacks() const noexcept { return workbenchCallbacks; }
    const juce::Rectangle<int>& settingsStripBounds() const noexcept { return settingsStrip; }

    // The text a field shows for a value, and the fragment field's typed-text
    // reading; the fragment forms depend on the Fragment Length Lock.
    static juce::String rootText (double value);
    static juce::String pitchText (double value);
    static juce::String fadeText (double value);
    static juce::String fragmentText (double value, bool percent);
    static double fragmentFromText (const juce::String& text, bool percent);

    static constexpr double fragmentCentreMs = 158.11387634277344;

    std::function<void (int)> onLayerSelected;

    MaterialLayerOrnament ornament;
    PaintCounter paints;

private:
    const ZorelAudioProcessor& processor;
    LayerId currentLayer = 0;

public:
    MaterialWaveformWindow waveform;
    ZorelModulationKnob probeKnob { "Probe", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob magnifyKnob { "Mag", ZorelModulationKnob::ValueMode::Linear };
    MaterialLockButton probeMarkerLock { "Probe Marker Lock" };
    MaterialLockButton fragmentLengthLock { "Fragment Length Lock" };
    LibraryItemSelector librarySelector { "Material selector" };
    ZorelSettingValue gainField { "Gain" };
    ZorelSettingValue rootField { "Root" };
    ZorelSettingAction loopAction { "Loop" };
    ZorelSettingValue fragmentField { "Fragment" };
    ZorelSettingValue pitchField { "Pitch" };
    ZorelSettingShape shapeField { "Shape" };
    ZorelSettingValue fadeInField { "Fade In" };
    ZorelSettingValue fadeOutField { "Fade Out" };
    ZorelSettingValue panField { "Pan" };
    ZorelSettingValue directionField { "Direction" };
    ZorelSettingAction clearAction { "Clear" };

private:
    juce::Rectangle<int> settingsStrip;

public:
    // Hidden carriers of the layer's trim and play style.
    juce::Slider rangeStartSlider, rangeEndSlider;
    juce::ComboBox playStyleBox;
    MaterialWorkbenchBindings bindings;

private:
    LayerId layerForCallbacks() const noexcept { return currentLayer >= 0 && currentLayer <= 5 ? currentLayer : 0; }
    MaterialWorkbenchBindings::Controls controls();
    void installValueTexts();
    int markersInsideTrim (const domain::MaterialMarkerState& markers) const;
    void applyMarkerLock (int count, bool hasMaterial, bool pending, bool enabled);
    void commitLock (bool fragmentLock);
    void showLoopMenu();
    void showActionMenu (ZorelSettingAction& action, std::function<void()> request);

    // A window drag of the trim or the probe is one host gesture: the slider it
    // moves holds its drag notification from the first change to the window's end.
    void holdDragOn (std::initializer_list<juce::Slider*> sliders);
    void releaseHeldDrag();

    bool refreshing = false;
    bool markerLockRefreshPosted = false;
    bool fragmentShowsPercent = false;
    std::shared_ptr<const PreparedMaterial> material;
    int overviewRevision = 0;
    Callbacks workbenchCallbacks;
    std::vector<std::unique_ptr<juce::Slider::ScopedDragNotification>> heldDrags;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaterialWorkbenchPanel)
};
} // namespace zorel
