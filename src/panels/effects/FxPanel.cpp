/*
 * Lays out five effect panels in the order of the effect chain and lets the user change that order
 * by dragging a panel's toggle. A drag alters just the preview order, which the layout shows while
 * the drag lasts. A drop writes the encoded order to the parameter, and the attachment's callback
 * is the one place where the committed order changes, so user edits, host automation and undo
 * follow the same path. Arrays of panels, widths and toggles are indexed by effect id, not by
 * position in the row.
 */
#include "panels/effects/FxPanel.h"

#include <cmath>

#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
FxPanel::FxPanel (juce::AudioProcessorValueTreeState& tree, ModulationModel& model, ModulationSelection& selection)
    : PanelFrame ("FxPanel"),
      parameters (tree),
      filterPanel (tree, model, selection),
      eqPanel (tree, &model, &selection),
      delayPanel (tree, &model, &selection),
      spacePanel (tree, model, selection),
      compressorPanel (tree, &model, &selection)
{
    // The sequence defines the effect ids and must match preferredWidths and the ids used in the
    // encoded order.
    juce::Component* panels[params::numEffects] = { &filterPanel, &eqPanel, &delayPanel, &spacePanel, &compressorPanel };
    for (int effect = 0; effect < params::numEffects; ++effect)
        slots[(size_t) effect] = { panels[effect], preferredWidths[(size_t) effect] };

    for (int effect = 0; effect < params::numEffects; ++effect)
    {
        auto& panel = *slots[(size_t) effect].panel;
        addAndMakeVisible (panel);
        for (auto* child : panel.getChildren())
        {
            auto* toggle = dynamic_cast<ZorelEffectGlyphToggleButton*> (child);
            if (toggle == nullptr)
                continue;
            // An effect whose panel has no such child keeps a null entry, which orderChanged
            // checks for.
            toggles[(size_t) effect] = toggle;
            toggle->setTooltip (toggle->getTooltip() + reorderHint);
            toggle->onDragOut = [this, effect] (const juce::MouseEvent& e) { reorderDrag (effect, e); };
            toggle->onDragOutEnd = [this] (const juce::MouseEvent& e) { reorderDrop (e); };
        }
    }

    auto* order = parameters.getParameter ("fx_chain_order");
    jassert (order != nullptr);
    chainOrderAttachment = std::make_unique<juce::ParameterAttachment> (
        *order, [this] (float value) { orderChanged (value); }, parameters.undoManager);
    // Replaces the default order with the parameter's current one by running orderChanged, which
    // also lays the rack out.
    chainOrderAttachment->sendInitialUpdate();
}

FxPanel::~FxPanel()
{
    // Goes first, so no order change can call into a rack that is being taken apart.
    chainOrderAttachment.reset();
}

// Centres a row of at most rowWidth and hands out the width from left to right. The preferred
// widths and four gaps add up to 100 + 114 + 100 + 92 + 96 + 20 = 522, so a rack 622 wide starts
// its row at x 50. At width 300 the default order gets 100, 114 and 76, and the last two panels
// get zero width.
std::array<juce::Rectangle<int>, params::numEffects> FxPanel::layoutFor (int width, int height,
                                                                         const params::EffectOrder& order)
{
    // Limiting the caption to the height keeps the panel height from going negative in a very low
    // rack.
    const int c = juce::jmin (height, captionHeight);
    const int r = juce::jmin (width, rowWidth);
    int x = (width - r) / 2;
    int remaining = r;

    std::array<juce::Rectangle<int>, params::numEffects> bounds {};
    for (size_t i = 0; i < order.size(); ++i)
    {
        const int effect = order[i];
        const int w = juce::jmin (preferredWidths[(size_t) effect], remaining);
        bounds[(size_t) effect] = { x, c, w, height - c };
        x += w;
        remaining -= w;
        if (i + 1 < order.size())
        {
            const int g = juce::jmin (gap, remaining);
            x += g;
            remaining -= g;
        }
    }
    return bounds;
}

void FxPanel::resized()
{
    const auto bounds = layoutFor (getWidth(), getHeight(), draggedEffect >= 0 ? previewOrder : committedOrder);
    for (size_t effect = 0; effect < slots.size(); ++effect)
        slots[effect].panel->setBounds (bounds[effect]);
}

void FxPanel::paint (juce::Graphics& g)
{
    drawZorelLabeledOrnament (this, g, { 0, 0, getWidth(), 24 }, "FX Section", 0.35f);
}

void FxPanel::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children because the panel would cover an outline made in paint.
    if (draggedEffect < 0)
        return;
    const auto b = slots[(size_t) draggedEffect].panel->getBounds();
    g.setColour (zorelui::instanceAccent (this, zorelui::color::accentPrimary).withAlpha ((juce::uint8) 0xa6));
    // As tall as the panel body, whatever the row's height.
    g.drawRoundedRectangle ((float) b.getX() + 1.0f, (float) b.getY() + 1.0f, (float) juce::jmax (b.getWidth() - 2, 0),
                            136.0f, 3.0f, 1.0f);
}

// Works out where the dragged effect would land and previews it. In a 522-wide rack with the
// default order, dragging effect 0 to x 230 passes the centre of effect 1 at 162 but not that of
// effect 2 at 274, so k is 1 and the preview becomes 1, 0, 2, 3, 4.
void FxPanel::reorderDrag (int effect, const juce::MouseEvent& e)
{
    // The event arrives relative to the toggle, while the panel bounds below are in the rack's
    // coordinates.
    const auto p = e.getEventRelativeTo (this).position;
    // A second toggle cannot take over a drag already under way.
    if (draggedEffect >= 0 && draggedEffect != effect)
        return;
    if (draggedEffect < 0)
    {
        draggedEffect = effect;
        previewOrder = committedOrder;
        newOrderEndsTheDrag = false;
        repaint();
    }

    // The others keep their committed order; the dragged one goes in after every
    // panel whose centre, as laid out now, lies strictly left of the pointer.
    std::array<int, params::numEffects - 1> others {};
    size_t n = 0;
    int k = 0;
    for (const int other : committedOrder)
    {
        if (other == effect)
            continue;
        others[n++] = other;
        const auto b = slots[(size_t) other].panel->getBounds();
        if ((float) (b.getX() + b.getWidth() / 2) < p.x)
            ++k;
    }

    params::EffectOrder candidate {};
    // Slot k takes the dragged effect and the other slots consume the rest in turn; k can reach 4,
    // which places it last.
    for (size_t i = 0, from = 0; i < candidate.size(); ++i)
        candidate[i] = (int) i == k ? effect : others[from++];

    if (candidate == previewOrder)
        return;
    // Stored before resized, which reads it to place the panels.
    previewOrder = candidate;
    resized();
    repaint();
}

void FxPanel::reorderDrop (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).position;
    // Reached when the drag was cancelled before the button came up; nothing is written then.
    if (draggedEffect < 0)
        return;

    const auto dropped = previewOrder;
    // Cleared before the write, because the attachment calls orderChanged synchronously and that
    // must not mistake the drop for an interruption of a drag.
    draggedEffect = -1;
    const bool inside = p.x >= 0.0f && p.x < (float) getWidth() && p.y >= 0.0f && p.y < (float) getHeight();
    if (inside && dropped != committedOrder)
    {
        // Flushes pending parameter values into the state tree, so they stay out of the undo step
        // the reorder is about to open.
        parameters.copyState();
        chainOrderAttachment->setValueAsCompleteGesture ((float) params::encodeEffectOrder (dropped));
    }
    // A written order came back through the attachment; anything else is dropped.
    previewOrder = committedOrder;
    resized();
    repaint();
}

void FxPanel::orderChanged (float value)
{
    // A non-finite value counts as order 0. The clamp is done on the double before the cast, since
    // converting an out-of-range value to int is undefined.
    const double rounded = std::isfinite (value) ? std::nearbyint ((double) value) : 0.0;
    const int code = (int) juce::jlimit (0.0, (double) (params::numEffectOrders - 1), rounded);
    const auto order = params::decodeEffectOrder (code);
    // A drag the user has begun survives a notice that leaves the order as it is
    // (a state restored or a preset committed soon after the window opened writes
    // it again); only a new order cancels its preview.
    if (draggedEffect >= 0 && order == committedOrder)
        return;
    // Host automation leaves the press to drag on from the new order; a preset or
    // a restored state ends it, so it cannot write an order over theirs.
    if (draggedEffect >= 0 && newOrderEndsTheDrag)
        if (auto* toggle = toggles[(size_t) draggedEffect])
            toggle->endOpenGestures();
    committedOrder = previewOrder = order;
    // If the press continues, the next drag event finds no drag in progress and starts one from
    // the order just committed.
    draggedEffect = -1;
    resized();
    repaint();
}

// Abandons the preview without touching the parameter; a later drop finds no drag and returns at
// once.
void FxPanel::endOpenGestures()
{
    if (draggedEffect < 0)
        return;
    draggedEffect = -1;
    previewOrder = committedOrder;
    resized();
    repaint();
}

void FxPanel::stateReplacementBegins()
{
    // Remembers whether a drag was running when the replacement began. orderChanged consults it if
    // a new order arrives, and the next drag to start clears it.
    newOrderEndsTheDrag = draggedEffect >= 0;
}

// Goes by effect id, whatever order the chain has, and skips null entries. The delay panel keeps
// its time bindings in a separate container, hence the extra loop.
void FxPanel::forEachBinding (const std::function<void (ModulationTargetBinding&)>& visit)
{
    auto each = [&visit] (effectpanel::Bindings& list) {
        for (auto& binding : list)
            if (binding != nullptr)
                visit (*binding);
    };
    each (filterPanel.bindings);
    each (eqPanel.bandBindings);
    each (delayPanel.bindings);
    for (auto& binding : delayPanel.timeBindings)
        if (binding != nullptr)
            visit (*binding);
    each (spacePanel.bindings);
    each (compressorPanel.bindings);
}
} // namespace zorel
