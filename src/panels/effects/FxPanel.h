#pragma once

#include <array>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/PanelFrame.h"
#include "panels/effects/FX_Delay.h"
#include "panels/effects/FX_Eq.h"
#include "panels/effects/FX_Filter.h"
#include "panels/effects/FX_Limiter.h"
#include "panels/effects/FX_Space.h"
#include "params/EffectOrder.h"
#include "ui/OpenGestures.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The effects rack: the five effect panels, left to right in the order the chain
// runs them ("fx_chain_order"). Dragging an effect's toggle sideways previews a
// new order; dropping it inside the rack writes the order as one host gesture
// and one undo step. The rack follows every change of the order, whatever made it.
// An undo or a redo ends a drag unwritten, and so does a preset or a restored
// state that brings another order.
class FxPanel : public PanelFrame, public OpenGestureHolder
{
public:
    FxPanel (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model, ModulationSelection& selection);
    ~FxPanel() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    // Drops the preview of a drag; its toggle ends the rest of the press.
    void endOpenGestures() override;
    // A drag goes on through a new state that leaves the order as it is, and ends
    // with its press when the new state brings another order.
    void stateReplacementBegins() override;

    // The panels' bounds, indexed by effect id, for a rack of this size showing this order.
    static std::array<juce::Rectangle<int>, params::numEffects> layoutFor (int width, int height,
                                                                           const params::EffectOrder& order);

    const params::EffectOrder& getCommittedOrder() const noexcept { return committedOrder; }
    const params::EffectOrder& getPreviewOrder() const noexcept { return previewOrder; }
    // The effect whose toggle is being dragged, -1 when none.
    int getDraggedEffect() const noexcept { return draggedEffect; }

    juce::Component& panelOf (int effect) const { return *slots[(size_t) effect].panel; }

    // Visits every modulation binding of the panels, in rack-table order.
    void forEachBinding (const std::function<void (ModulationTargetBinding&)>& visit);

    static constexpr int rowWidth = 522;
    static constexpr int captionHeight = 26;
    static constexpr int gap = 5;
    static constexpr std::array<int, params::numEffects> preferredWidths { 100, 114, 100, 92, 96 };
    static constexpr const char* reorderHint = " Drag to reorder FX; click to enable/bypass.";

private:
    struct Slot
    {
        juce::Component* panel = nullptr;
        int preferredWidth = 0;
    };

    void reorderDrag (int effect, const juce::MouseEvent& e);
    void reorderDrop (const juce::MouseEvent& e);
    void orderChanged (float value);

    juce::AudioProcessorValueTreeState& parameters;
    params::EffectOrder committedOrder { 0, 1, 2, 3, 4 };
    params::EffectOrder previewOrder { 0, 1, 2, 3, 4 };
    int draggedEffect = -1;
    // Set by a state replacement during the drag: a new order ends the press.
    bool newOrderEndsTheDrag = false;

public:
    FX_Filter filterPanel;
    FX_Eq eqPanel;
    FX_Delay delayPanel;
    FX_Space spacePanel;
    FX_Limiter compressorPanel;

private:
    std::array<Slot, params::numEffects> slots;
    std::array<ZorelEffectGlyphToggleButton*, params::numEffects> toggles {};
    std::unique_ptr<juce::ParameterAttachment> chainOrderAttachment;
};
} // namespace zorel
