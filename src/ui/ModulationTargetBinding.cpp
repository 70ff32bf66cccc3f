/*
 * Ties one control to the modulation model in both directions. Model and selection notices lead to
 * a refresh, which rebuilds the display state and the mask of effective sources and then rechecks
 * the last live value against them. User actions come back through callbacks installed on the
 * view, which look up the assignment at the moment of the call. A drag pins its assignment from
 * begin to end, so a change of selection meanwhile cannot redirect it. Menu commands work instead
 * on a snapshot of source handles and recheck those handles before changing an assignment.
 */
#include "ui/ModulationTargetBinding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "domain/TargetDescriptors.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
// Live positions are rounded to multiples of 1/512, so smaller movements cause no repaint: 0.3 and
// 0.3001 both become 154/512.
constexpr float liveSteps = 512.0f;

ModulationControlView::RangeMode rangeModeOf (ModulationPolarity p)
{
    return p == ModulationPolarity::unipolar ? ModulationControlView::RangeMode::Unipolar
                                             : ModulationControlView::RangeMode::Bipolar;
}

ModulationPolarity otherPolarity (ModulationPolarity p)
{
    return p == ModulationPolarity::bipolar ? ModulationPolarity::unipolar : ModulationPolarity::bipolar;
}

void resetRange (ModulationModel& model, ModulationAssignment a)
{
    model.beginEdit (a, "Reset Mod Range");
    model.setRange (a, { 0.0f, 0.0f });
    model.endEdit (a);
}

// One complete host gesture back to the parameter's default, recorded as one undo step.
void resetParameter (juce::AudioProcessorValueTreeState& parameters, ModulationTarget target)
{
    auto* parameter = parameters.getParameter (describeTarget (target).parameterId);
    if (parameter == nullptr)
        return;
    // The returned copy is not needed; copyState() is called because it flushes pending parameter
    // values into the tree. Earlier changes are thus written before the gesture opens its own undo
    // transaction.
    juce::ignoreUnused (parameters.copyState());
    juce::ParameterAttachment attachment (*parameter, [] (float) {}, parameters.undoManager);
    // The attachment takes a value in the parameter's own units, while getDefaultValue() is
    // normalised, hence the conversion. If the parameter already has its default, the attachment
    // performs no gesture.
    attachment.setValueAsCompleteGesture (parameter->convertFrom0to1 (parameter->getDefaultValue()));
    // Flushes the reset itself now, so that it lands in the transaction the gesture has just
    // opened and not in a later one.
    juce::ignoreUnused (parameters.copyState());
}

// Removes every listed source's route to the target as one undo step and one publication.
void clearTarget (ModulationModel& model, ModulationTarget target, const std::vector<ModulatorHandle>& sources)
{
    namespace ids = ModulationDocument::ids;
    const std::scoped_lock lock (model.mutex);
    // Declared after the lock and therefore destroyed before it: whatever the mutation does on
    // leaving the scope still happens with the mutex held.
    const ModulationModel::Mutation mutation (model);
    // Pending parameter values are flushed before the new transaction begins, which keeps them out
    // of the undo step for the clearing.
    juce::ignoreUnused (model.parameters.copyState());
    if (model.undoManager != nullptr)
        model.undoManager->beginNewTransaction ("Clear All Target Modulation");
    const auto& parameterId = describeTarget (target).parameterId;
    for (const auto h : sources)
    {
        // The handles may date from when the menu was built. A source that has gone since, or
        // whose route was already removed, is skipped and the rest are still cleared.
        if (! model.valid (h) || ! model.contains ({ h.id, target }))
            continue;
        auto node = model.sourceNode (h.id);
        node.removeChild (node.getChildWithProperty (ids::target, parameterId), model.undoManager);
    }
    juce::ignoreUnused (model.parameters.copyState());
}
} // namespace

int modulationTargetOf (const juce::Component& component)
{
    const auto& properties = component.getProperties();
    const juce::var* value = properties.getVarPointer (modulationTargetIndexProperty);
    if (value == nullptr)
        value = properties.getVarPointer (modulationDiscoveryTargetIndexProperty);
    // The type is checked strictly: a number stored as a double or as text counts as no target.
    if (value == nullptr || ! (value->isInt() || value->isInt64()))
        return -1;
    // Read as 64 bits and narrowed to int only after the check, so a large value is not cut down
    // to a valid index first.
    const auto index = (juce::int64) *value;
    return toModulationTarget (index) ? (int) index : -1;
}

ModulationTargetBinding::ModulationTargetBinding (juce::AudioProcessorValueTreeState& tree, ModulationModel& m,
                                                  ModulationSelection& s, ModulationControlView& v,
                                                  ModulationTarget t)
    : parameters (tree), model (m), selection (s), view (v), boundTarget (t)
{
    // The second argument includes nested children, so a press or wheel turn on an inner part of
    // the control also reveals the target.
    view.modulationComponent().addMouseListener (this, true);
    targetSubscription = model.notifications.subscribeTarget (
        boundTarget, [this] (const ModulationNotifications::Change& change) { onTargetChange (change); });
    globalSubscription = model.notifications.subscribe ([this] (const ModulationNotifications::Change&) {
        onGlobalChange();
    });
    selection.addListener (this);
    view.configureModulationDisplay (describeTarget (boundTarget).displayScale,
                                     domain::targetDescriptors[(size_t) targetIndex (boundTarget)].mapping.depthScale);
    view.modulationComponent().getProperties().set (modulationTargetIndexProperty, targetIndex (boundTarget));
    installHooks();
    // Comes last because it needs the display configuration set above. The last live value is
    // still empty here, so no live position is shown yet.
    refresh();
}

ModulationTargetBinding::~ModulationTargetBinding()
{
    // Cancelled while the hooks are still installed, so that a gesture end reported by the view
    // can still close the edit in the model.
    view.cancelModulationGesture();
    view.modulationComponent().removeMouseListener (this);
    // Closes an edit that the cancel left open. This is done by hand because endGesture() would
    // also refresh a view that is being detached.
    if (activeEdit)
    {
        model.endEdit (*activeEdit);
        activeEdit.reset();
        editSource.reset();
    }
    if (view.liveValue)
    {
        view.liveValue.reset();
        view.repaintLiveModulationValue();
    }
    targetSubscription.clear();
    globalSubscription.clear();
    selection.removeListener (this);
    // The view outlives the binding and these callbacks capture `this`, so each one has to be
    // emptied before the binding is gone.
    view.onAmountChanged = nullptr;
    view.onRangeModeChanged = nullptr;
    view.onRangeReset = nullptr;
    view.onGestureBegin = nullptr;
    view.onGestureEnd = nullptr;
    view.amountProvider = nullptr;
    view.menuItemsProvider = nullptr;
    view.modulationComponent().getProperties().remove (modulationTargetIndexProperty);
    view.rangeModeProvider = nullptr;
    view.menuCommandProvider = nullptr;
    view.displayState.reset();
    view.modulationComponent().repaint();
}

//==============================================================================
std::optional<ModulationAssignment> ModulationTargetBinding::selectedAssignment() const
{
    const auto s = selection.selectedSource();
    if (! s || ! model.handle (*s))
        return std::nullopt;
    const ModulationAssignment a { *s, boundTarget };
    // Requires that the pair is permitted, not that a route exists, so callers may receive an
    // assignment the model does not contain yet.
    return model.allows (a) ? std::optional (a) : std::nullopt;
}

std::optional<ModulationAssignment> ModulationTargetBinding::currentAssignment() const
{
    if (activeEdit)
    {
        // A slot can be taken over by another source during a drag. The result is then empty,
        // without falling back to the selection, so the rest of the drag cannot write to a
        // different assignment.
        if (editSource && editSource->id == activeEdit->source && model.valid (*editSource))
            return activeEdit;
        return std::nullopt;
    }
    return selectedAssignment();
}

void ModulationTargetBinding::storeDisplayState (ModulationDisplayState state)
{
    view.displayState = std::move (state);
    // State and revision are both updated before the view is notified, so its handler sees the new
    // pair.
    ++view.displayRevision;
    view.modulationDisplayChanged();
    view.modulationComponent().repaint();
}

void ModulationTargetBinding::refresh()
{
    auto state = prepareModulationDisplay (model, boundTarget, currentAssignment(), true);
    // An equal state is not stored again, which spares the view a revision change and a repaint
    // when a notice did not affect it.
    if (! view.displayState || ! (*view.displayState == state))
        storeDisplayState (std::move (state));

    // Must be rebuilt before the live value is applied, since that step compares against it.
    // Effective routes from slots 0 and 3 give 1 + 8 = 9.
    activeSourceMask = 0;
    for (const auto a : model.assignmentsForTarget (boundTarget))
        if (! model.bypassed (a) && ! model.configuration (a.source).bypassed && model.allows (a))
            activeSourceMask = (std::uint16_t) (activeSourceMask | (1u << domain::slotIndex (a.source)));

    applyLiveValue (lastValue);
}

void ModulationTargetBinding::applyLiveValue (const domain::ModulationTargetValue& value)
{
    // No sources or a negative position marks an empty value. The loop then stops at the first
    // contributing slot that is inactive, bypassed or of another generation.
    bool valid = value.sources != 0 && value.position >= 0.0f;
    for (int j = 0; valid && j < domain::kNumModulators; ++j)
    {
        if ((value.sources & (1u << j)) == 0)
            continue;
        const auto config = model.configuration (static_cast<domain::ModulatorId> (j));
        // A value computed for an older configuration of the slot is not this one's.
        valid = config.active && ! config.bypassed && value.generations[(size_t) j] == config.generation;
    }

    std::optional<float> live;
    // One source without an effective assignment spoils the whole value, because its share is
    // already part of the position. With sources 5 and mask 1 the remainder is 4, so the value is
    // dropped.
    if (! valid || (value.sources & ~activeSourceMask) != 0)
    {
        // Forgotten for good, so a later refresh cannot bring it back. `value` may refer to this
        // same object and must not be read after this point.
        lastValue = {};
    }
    else
    {
        const auto& mapping = domain::targetDescriptors[(size_t) targetIndex (boundTarget)].mapping;
        float p = value.position;
        if (mapping.wrap)
        {
            // For a wrapping target the position is rebuilt from the current base plus each
            // source's contribution, scaled back to normalised units. It can leave 0 to 1 and is
            // folded back below.
            p = targetBaseValue (model, boundTarget);
            for (int j = 0; j < domain::kNumModulators; ++j)
                if ((value.sources & (1u << j)) != 0)
                    p += value.contributions[(size_t) j] / mapping.depthScale;

            const auto* stepped = dynamic_cast<const SteppedControl*> (&view.modulationComponent());
            const int n = stepped != nullptr ? stepped->discreteStepCount() : 0;
            if (n == 1)
            {
                // A single step has one position; the general formula would divide by n - 1 = 0.
                p = 0.0f;
            }
            else if (n > 1)
            {
                // A value within 0 to 1 is kept as it is, so exactly 1 stays on the last step
                // instead of folding to 0. With five steps, 1.3 folds to 0.3, and 0.3 * 4 + 0.5 =
                // 1.7 gives step 1, shown at 0.25.
                const auto x = (p >= 0.0f && p <= 1.0f) ? p : p - std::floor (p);
                const auto last = (float) (n - 1);
                p = std::clamp (std::floor (x * last + 0.5f), 0.0f, last) / last;
            }
            else
            {
                p = mapping.resolveNormalised (p);
            }
        }
        // Clamped to 0 to 1 before rounding; as the number is not negative here, adding a half and
        // truncating rounds to the nearest step.
        live = p < 0.0f ? 0.0f : std::trunc (std::min (p, 1.0f) * liveSteps + 0.5f) / liveSteps;
    }

    if (view.liveValue == live)
        return;
    view.liveValue = live;
    view.repaintLiveModulationValue();
}

void ModulationTargetBinding::revealTarget()
{
    if (const auto s = selection.selectedSource())
        selection.reveal ({ *s, boundTarget });
    else
        selection.touch (boundTarget);
}

void ModulationTargetBinding::selectedSourceChanged()
{
    // During a drag the display stays on the edited source, because currentAssignment() prefers it
    // to the new selection.
    refresh();
}

void ModulationTargetBinding::mouseDown (const juce::MouseEvent&)
{
    revealTarget();
}

void ModulationTargetBinding::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    revealTarget();
}

//==============================================================================
void ModulationTargetBinding::onTargetChange (const ModulationNotifications::Change& change)
{
    // The short path is for a notice that carries the base flag and no other. Any further flag may
    // concern ranges or routes and needs the full rebuild.
    if (change.flags != ModulationNotifications::baseValueChanged || ! view.displayState)
    {
        refresh();
        return;
    }
    auto state = *view.displayState;
    state.updateBase (targetBaseValue (model, boundTarget));
    if (! (state == *view.displayState))
        storeDisplayState (std::move (state));
    // A wrapping target derives its live position from the base, so the stored value has to be
    // evaluated again.
    applyLiveValue (lastValue);
}

void ModulationTargetBinding::onGlobalChange()
{
    // The source being edited is gone or its slot was reused. Cancelling may already have ended
    // the edit through the view's hook, hence the second check before ending it here.
    if (editSource && ! model.valid (*editSource))
    {
        view.cancelModulationGesture();
        if (activeEdit)
            endGesture();
    }
    refresh();
}

void ModulationTargetBinding::beginGesture()
{
    // A second begin during an open edit is ignored, so beginEdit() is not called twice for one
    // endEdit().
    if (activeEdit)
        return;
    const auto a = selectedAssignment();
    if (! a)
        return;
    selection.touch (boundTarget);
    activeEdit = a;
    // The assignment holds only the slot's id; the handle is what later shows whether the slot
    // still has the same source.
    editSource = model.handle (a->source);
    model.beginEdit (*a, "Edit Modulation");
}

void ModulationTargetBinding::endGesture()
{
    if (! activeEdit)
        return;
    // Ends the edit on the pair it was begun with, even if the selection has moved or the source
    // is no longer valid.
    model.endEdit (*activeEdit);
    activeEdit.reset();
    editSource.reset();
    // With the edit cleared, this shows the selected source again, including a selection made
    // during the drag.
    refresh();
}

void ModulationTargetBinding::installHooks()
{
    view.menuItemsProvider = [this] (StylizedMenu& menu) { addMenuItems (menu); };
    view.amountProvider = [this] {
        const auto a = currentAssignment();
        return a ? model.amount (*a) : 0.0f;
    };
    view.rangeModeProvider = [this] {
        const auto a = currentAssignment();
        return a ? rangeModeOf (model.polarity (*a)) : ModulationControlView::RangeMode::Unipolar;
    };
    view.onGestureBegin = [this] { beginGesture(); };
    view.onGestureEnd = [this] { endGesture(); };
    view.onAmountChanged = [this] (float amount) {
        const auto a = currentAssignment();
        if (! a)
            return;
        selection.touch (boundTarget);
        // Outside a drag every change is a step of its own.
        const bool ownStep = ! activeEdit;
        if (ownStep)
            model.beginEdit (*a, "Edit Modulation");
        model.setAmount (*a, amount);
        if (ownStep)
            model.endEdit (*a);
    };
    view.onRangeModeChanged = [this] (ModulationControlView::RangeMode mode) {
        if (const auto a = currentAssignment())
            model.setPolarity (*a, mode == ModulationControlView::RangeMode::Unipolar ? ModulationPolarity::unipolar
                                                                                     : ModulationPolarity::bipolar);
    };
    view.onRangeReset = [this] {
        const auto a = currentAssignment();
        if (! a)
            return;
        // During a drag the reset joins the edit already open; otherwise it opens and closes one
        // of its own.
        const bool ownStep = ! activeEdit;
        if (ownStep)
            model.beginEdit (*a, "Reset Mod Range");
        model.setRange (*a, { 0.0f, 0.0f });
        if (ownStep)
            model.endEdit (*a);
    };
    view.menuCommandProvider = [this] { return makeMenuHandler(); };
}

//==============================================================================
void ModulationTargetBinding::addMenuItems (StylizedMenu& menu) const
{
    StylizedMenu addMenu;
    const auto selected = selection.selectedSource();
    for (const auto s : model.activeSources())
    {
        const ModulationAssignment a { s, boundTarget };
        // Each slot owns a block of ten ids: slot 2 has base 20, so its Clear item is 102 + 20 =
        // 122.
        const auto base = 10 * domain::slotIndex (s);
        const bool routed = model.contains (a);
        if (routed)
        {
            StylizedMenu sub;
            sub.addItem (bypassId + base, "Bypass", true, model.bypassed (a));
            sub.addItem (selectId + base, "Select", true, selected == s);
            sub.addItem (resetRangeId + base, "Reset Mod Range", true, false);
            sub.addItem (clearId + base, "Clear", true, false);
            sub.addItem (centerRangeId + base, "Center Range", model.polarity (a) == ModulationPolarity::bipolar,
                         false);
            menu.addSubMenu (model.sourceName (s), sub);
        }
        else if (model.allows (a))
        {
            // Unrouted sources are gathered in one submenu if the model permits them; the others
            // do not appear in the menu.
            addMenu.addItem (addId + base, model.sourceName (s), true, false);
        }
    }
    if (addMenu.getNumItems() > 0)
        menu.addSubMenu ("Add Mod", addMenu);
    menu.addItem (clearAllId, "Clear All Mods", ! model.assignmentsForTarget (boundTarget).empty(), false);
}

std::function<void (int)> ModulationTargetBinding::makeMenuHandler() const
{
    // What the menu referred to when the handler was made. Model and selection can change while it
    // is open, so a choice is checked against these handles.
    struct Capture
    {
        std::optional<ModulationAssignment> current;
        std::array<std::optional<ModulatorHandle>, domain::kNumModulators> handles {};
        std::vector<ModulatorHandle> active;
    };

    Capture capture;
    capture.current = currentAssignment();
    for (int s = 0; s < domain::kNumModulators; ++s)
        capture.handles[(size_t) s] = model.handle (static_cast<domain::ModulatorId> (s));
    for (const auto s : model.activeSources())
        if (const auto h = model.handle (s))
            capture.active.push_back (*h);

    // Captures the shared objects by reference and not the binding itself, so the handler stays
    // usable if the binding is destroyed first, as long as the parameters, model and selection
    // live.
    return [&parameters = parameters, &model = model, &selection = selection, target = boundTarget,
            capture = std::move (capture)] (int id) {
        // JUCE menus report 0 when they are dismissed without a choice.
        if (id == 0)
            return;
        selection.touch (target);

        const auto stillValid = [&] (domain::ModulatorId s) {
            const auto& h = capture.handles[(size_t) domain::slotIndex (s)];
            return h && model.valid (*h);
        };

        if (id == clearAllId)
        {
            // Covers the sources active when the handler was made; one activated since then keeps
            // its route.
            clearTarget (model, target, capture.active);
            return;
        }
        if (id >= bypassId && id < bypassId + 10 * domain::kNumModulators)
        {
            // Reverses the id scheme: 122 - 100 = 22 gives slot 2 and item 2, which is Clear.
            // Items 6 to 9 of a block are unused and rejected. The blocks have to end below
            // clearAllId.
            const auto slot = domain::toModulatorId ((id - bypassId) / 10);
            const auto k = (id - bypassId) % 10;
            if (! slot || ! stillValid (*slot) || k > centerRangeId - bypassId)
                return;
            const ModulationAssignment a { *slot, target };
            switch (k + bypassId)
            {
                // Flips the state as it is now, not as the menu displayed it.
                case bypassId: model.setBypassed (a, ! model.bypassed (a)); break;
                case selectId: selection.reveal (a); break;
                case clearId: model.remove (a); break;
                case resetRangeId: resetRange (model, a); break;
                case addId:
                    model.addWithDefaultRange (a);
                    selection.reveal (a);
                    break;
                case centerRangeId: model.centerRange (a); break;
                default: break;
            }
            return;
        }
        // Handled before the check below because resetting the parameter needs no source or
        // assignment.
        if (id == resetValueId)
        {
            resetParameter (parameters, target);
            return;
        }
        // The remaining items act on the assignment that was current when the handler was made,
        // even if another source has been selected since.
        if (! capture.current || ! stillValid (capture.current->source))
            return;
        if (id == controlSwitchPolarityId)
            model.setPolarity (*capture.current, otherPolarity (model.polarity (*capture.current)));
        else if (id == controlResetRangeId)
            resetRange (model, *capture.current);
    };
}
} // namespace zorel
