#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/workbench/MaterialWaveformWindow.h"
#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationNotifications.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;
class ModulationTargetBinding;
class ZorelModulationKnob;
class ZorelSettingValue;

// Ties the workbench's controls to one layer at a time: the parameter
// attachments, the modulation bindings and the modulation subscriptions of that
// layer, the play style as one undo step, and the probe and magnify overlay the
// waveform draws. Each bind replaces everything of the previous layer before the
// new layer's objects exist, so two layers are never bound at once.
// Message thread only.
class MaterialWorkbenchBindings
{
public:
    using WaveformOverlay = MaterialWaveformWindow::WaveformOverlay;

    // The controls of one panel, in the order bind attaches them.
    struct Controls
    {
        juce::Slider& rangeStart;
        juce::Slider& rangeEnd;
        ZorelModulationKnob& probe;
        ZorelModulationKnob& magnify;
        ZorelSettingValue& gain;
        ZorelSettingValue& fragment;
        ZorelSettingValue& pitch;
        ZorelSettingValue& root;
        ZorelSettingValue& shape;
        ZorelSettingValue& fadeIn;
        ZorelSettingValue& fadeOut;
        ZorelSettingValue& pan;
        ZorelSettingValue& direction;
        juce::ComboBox& playStyle;
    };

    MaterialWorkbenchBindings (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                               ModulationSelection& selection);
    ~MaterialWorkbenchBindings();

    void bind (LayerId layer, const Controls& controls);
    // The layer's play style (0 one shot, 1 wrap loop, 2 ping-pong) as one undo step.
    void setLoopMode (LayerId layer, int mode);
    // All 0.5 until the first bind.
    WaveformOverlay waveformOverlay() const;

    std::optional<LayerId> boundLayer() const noexcept { return layer; }

    // The layer's probe, magnify and field targets, in the order bind makes them.
    static constexpr int probeTarget (LayerId layer) noexcept { return 2 * layer; }
    static constexpr int magnifyTarget (LayerId layer) noexcept { return 2 * layer + 1; }
    static constexpr int fieldTarget (LayerId layer, int layerParameter) noexcept
    {
        return 14 + 8 * layer + layerParameter;
    }
    static constexpr int zoruveziProbeTarget = 12;

    std::function<void()> onChanged;

private:
    std::optional<LayerId> layer;
    std::vector<ModulationNotifications::Subscription> subscriptions;
    ModulationNotifications::Subscription globalSubscription;
    ModulationModel& model;
    ModulationSelection& selection;

public:
    // The editor hands each binding its target's live value every frame.
    std::vector<std::unique_ptr<ModulationTargetBinding>> modulationBindings;

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> playStyleAttachment;

    JUCE_DECLARE_NON_COPYABLE (MaterialWorkbenchBindings)
};
} // namespace zorel
