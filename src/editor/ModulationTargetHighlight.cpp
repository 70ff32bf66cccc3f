/*
 * While Ctrl is held over the editor, greys out what the selected modulation source cannot reach.
 * Repeated detectHold calls time the hold and switch the highlight on and off; applyStyles then
 * walks the component tree from the root and records each property and label colour it replaces.
 * restoreStyles plays those records back, and it has to run before every new walk, on hiding and
 * on destruction. Changes to the model, the source or the root's children lead to a fresh walk
 * through an asynchronous update.
 */
#include "editor/ModulationTargetHighlight.h"

#include "domain/TargetDescriptors.h"
#include "panels/modengine/ModEnginePanel.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/PointerModifiers.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
const juce::Identifier& mutedProperty = zorelui::modulationDiscoveryMutedProperty;

// True if the keyboard focus lies in the editor, wherever the mouse is, or if the mouse is within
// its bounds.
bool isInsideOrFocused (const juce::Component& editor)
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && (focused == &editor || editor.isParentOf (focused)))
        return true;
    const auto mouse = editor.getLocalPoint (nullptr, juce::Desktop::getMousePosition().toFloat()).roundToInt();
    return mouse.x >= 0 && mouse.y >= 0 && mouse.x < editor.getWidth() && mouse.y < editor.getHeight();
}
} // namespace

ModulationTargetHighlight::ModulationTargetHighlight (ModulationModel& m, ModulationSelection& s)
    : juce::Component ("ModulationTargetHighlight"), model (m), selection (s)
{
    // The highlight lies over other components, so clicks have to pass through to them.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    selection.addListener (this);
    changeSubscription = model.notifications.subscribe ([this] (const ModulationNotifications::Change&) {
        restyleWhileShown();
    });
    subscribeSource();
}

ModulationTargetHighlight::~ModulationTargetHighlight()
{
    // Callbacks hold a pointer to this object, so the pending update and the subscriptions go
    // first. Styles are restored last but one, while the root is still attached.
    cancelPendingUpdate();
    changeSubscription.clear();
    sourceSubscription.clear();
    selection.removeListener (this);
    restoreStyles();
    detachRoot();
}

void ModulationTargetHighlight::attachRoot (juce::Component& newRoot)
{
    // Hiding first restores and repaints the old root before it is let go.
    if (shown)
        hide();
    detachRoot();
    root = &newRoot;
    // Passing true also delivers clicks on nested children, which mouseDown needs to notice a
    // gesture anywhere in the editor.
    newRoot.addMouseListener (this, true);
    newRoot.addComponentListener (this);
}

void ModulationTargetHighlight::detachRoot()
{
    if (auto* r = root.get())
    {
        r->removeMouseListener (this);
        r->removeComponentListener (this);
    }
    root = nullptr;
}

//==============================================================================
void ModulationTargetHighlight::detectHold (juce::Component& editor)
{
    const bool held = zorelui::environment::isForegroundProcess()
                      && zorelui::readModifiers (zorelui::environment::currentModifiers()).ctrl;
    if (! held)
    {
        // A negative holdStart means that no hold is being timed. Letting go of the key is also
        // the only thing that lifts the suppression set by a Ctrl-click.
        holdStart = -1.0;
        suppressed = false;
        if (shown)
            hide();
        return;
    }
    // Once shown, the highlight stays until the key goes up, wherever the mouse goes.
    if (shown || suppressed)
        return;

    if (! isInsideOrFocused (editor))
    {
        // Leaving the editor before the highlight appears starts the delay over.
        holdStart = -1.0;
        return;
    }
    const auto now = zorelui::environment::nowSeconds() * 1000.0;
    if (holdStart < 0.0)
        holdStart = now;
    // Without a selected source the start time is kept, so choosing one while the key is still
    // down can show the highlight at once.
    if (now - holdStart >= holdDelayMs && root != nullptr && selection.selectedSource().has_value())
    {
        shown = true;
        applyStyles();
        setVisible (true);
    }
}

void ModulationTargetHighlight::mouseDown (const juce::MouseEvent& event)
{
    // A Ctrl-click is the start of a modulation gesture: the highlight gives way
    // and stays away until the key is released and held anew.
    if (zorelui::readModifiers (event).ctrl)
        suppressed = true;
    if (shown)
        hide();
}

void ModulationTargetHighlight::hide()
{
    shown = false;
    // A restyle still waiting must not run once the styles are back.
    cancelPendingUpdate();
    restoreStyles();
    setVisible (false);
    if (auto* r = root.get())
        r->repaint();
}

//==============================================================================
void ModulationTargetHighlight::applyStyles()
{
    // Without this, a second walk would record the muted colours as the originals and the labels
    // would stay grey for good.
    restoreStyles();
    auto* r = root.get();
    if (r == nullptr)
        return;

    // A copy taken under the model's lock; the walk runs without it.
    domain::ModulatorConfig config;
    if (const auto slot = selection.selectedSource())
        config = model.configuration (*slot);

    overrideStyle (*r, true);
    styleTree (*r, config, false);
    r->repaint();
}

void ModulationTargetHighlight::overrideStyle (juce::Component& component, bool muted)
{
    // Whether the property existed is kept apart from its value, so that restoring removes it
    // where there was none.
    const auto* previous = component.getProperties().getVarPointer (mutedProperty);
    propertyOverrides.push_back ({ &component, previous != nullptr, previous != nullptr ? *previous : juce::var() });
    component.getProperties().set (mutedProperty, muted);
}

bool ModulationTargetHighlight::reachable (const domain::ModulatorConfig& config, int targetIndex)
{
    if (targetIndex < 0 || targetIndex >= domain::kNumModulationTargets || ! config.active)
        return false;
    const auto type = static_cast<int> (config.type);
    if (type < 0 || type >= static_cast<int> (domain::ModulatorType::unknown))
        return false;
    const auto row = modulationTargets()[(size_t) targetIndex].target;
    // With evolution enabled only targets capable of it are reachable; otherwise every valid
    // target is.
    return ! config.evolution.enabled || domain::targetDescriptors[(size_t) row].evolutionCapable;
}

void ModulationTargetHighlight::styleTree (juce::Component& component, const domain::ModulatorConfig& config,
                                           bool exempt)
{
    if (&component == this)
        return;

    // The exemption passes down: everything inside a reachable target or the modulation panel
    // keeps its label colours, even if it is no target itself.
    bool childrenExempt = exempt;
    if (dynamic_cast<ModEnginePanel*> (&component) != nullptr || reachable (config, modulationTargetOf (component)))
    {
        overrideStyle (component, false);
        childrenExempt = true;
    }
    else if (! exempt)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component))
        {
            const auto colour = label->findColour (juce::Label::textColourId);
            labelOverrides.push_back ({ label, label->isColourSpecified (juce::Label::textColourId), colour });
            // Mixing with the grey would change the alpha too, so the label's own is put back and
            // a faint label stays faint.
            label->setColour (juce::Label::textColourId,
                              colour.interpolatedWith (juce::Colour (zorelui::discoveryMuteGrey),
                                                       zorelui::discoveryMuteProportion)
                                  .withAlpha (colour.getAlpha()));
        }
    }

    for (auto* child : component.getChildren())
        styleTree (*child, config, childrenExempt);
}

void ModulationTargetHighlight::restoreStyles()
{
    // Components deleted since the walk give a null pointer and are skipped. The lists are emptied
    // afterwards, so a second call does nothing.
    for (const auto& o : propertyOverrides)
        if (auto* c = o.component.get())
        {
            if (o.hadValue)
                c->getProperties().set (mutedProperty, o.previous);
            else
                c->getProperties().remove (mutedProperty);
        }
    propertyOverrides.clear();

    for (const auto& o : labelOverrides)
        if (auto* label = dynamic_cast<juce::Label*> (o.label.get()))
        {
            if (o.hadColour)
                label->setColour (juce::Label::textColourId, o.colour);
            else
                label->removeColour (juce::Label::textColourId);
        }
    labelOverrides.clear();
}

//==============================================================================
void ModulationTargetHighlight::restyleWhileShown()
{
    // Several changes in a row lead to one walk, which runs later on the message thread and not
    // inside the notification.
    if (shown)
        triggerAsyncUpdate();
}

void ModulationTargetHighlight::subscribeSource()
{
    // The old subscription goes first, so with no source selected none remains.
    sourceSubscription.clear();
    if (const auto slot = selection.selectedSource())
        sourceSubscription = model.notifications.subscribeSource (*slot, [this] (const ModulationNotifications::Change&) {
            restyleWhileShown();
        });
}

void ModulationTargetHighlight::selectedSourceChanged()
{
    // The subscription has to follow the new source, or later changes to it would not restyle the
    // tree.
    subscribeSource();
    restyleWhileShown();
}

void ModulationTargetHighlight::componentChildrenChanged (juce::Component& component)
{
    // Only children added to or removed from the root itself are noticed, as it is the one
    // component listened to.
    if (&component == root.get())
        restyleWhileShown();
}

void ModulationTargetHighlight::handleAsyncUpdate()
{
    if (shown)
        applyStyles();
}
} // namespace zorel
