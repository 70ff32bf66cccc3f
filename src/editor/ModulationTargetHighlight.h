#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/ModulatorConfig.h"
#include "processor/modulation/ModulationNotifications.h"
#include "processor/modulation/ModulationSelection.h"

namespace zorel
{
class ModulationModel;

// While Ctrl is held over the editor for half a second, shows which controls the
// selected source can modulate: those controls and the Mod Engine panel keep
// their colours, everything else is muted. It draws nothing itself: it restyles
// the editor's tree through the discovery-muted property and by dimming plain
// labels, records every change it makes and undoes exactly those when Ctrl is
// released or the mouse is pressed. A transparent child over the whole editor
// that lets every click through. Message thread only.
class ModulationTargetHighlight : public juce::Component,
                                  private ModulationSelection::Listener,
                                  private juce::AsyncUpdater,
                                  private juce::ComponentListener
{
public:
    static constexpr double holdDelayMs = 500.0;

    ModulationTargetHighlight (ModulationModel& model, ModulationSelection& selection);
    ~ModulationTargetHighlight() override;

    // Makes `root` the restyled tree and follows the mouse presses in all of it.
    void attachRoot (juce::Component& root);

    // One step of the editor's maintenance tick: starts, shows or ends a hold of
    // Ctrl over `editor` (its own bounds, or the keyboard focus inside it).
    void detectHold (juce::Component& editor);

    bool isShown() const noexcept { return shown; }

    // The restyling from scratch, and its exact undoing.
    void applyStyles();
    void restoreStyles();

    // The steps of a restyle: one component's discovery-muted property, recorded
    // for the restore; the walk that decides it for a whole subtree, leaving the
    // children of a reachable control or of the Mod Engine panel (`exempt`) alone;
    // and the renewal of the subscription to the selected source's changes.
    void styleTree (juce::Component& component, const domain::ModulatorConfig& config, bool exempt);
    void overrideStyle (juce::Component& component, bool muted);
    void subscribeSource();

    // Whether a control standing for `targetIndex` can be driven by a source so configured.
    static bool reachable (const domain::ModulatorConfig& config, int targetIndex);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics&) override {}

private:
    struct PropertyOverride
    {
        juce::WeakReference<juce::Component> component;
        bool hadValue = false;
        juce::var previous;
    };

    struct LabelOverride
    {
        juce::WeakReference<juce::Component> label;
        bool hadColour = false;
        juce::Colour colour;
    };

    void hide();
    void detachRoot();
    void restyleWhileShown();

    void selectedSourceChanged() override;
    void componentChildrenChanged (juce::Component& component) override;
    void handleAsyncUpdate() override;

    ModulationModel& model;
    ModulationSelection& selection;
    juce::WeakReference<juce::Component> root;
    ModulationNotifications::Subscription changeSubscription;
    ModulationNotifications::Subscription sourceSubscription;
    std::vector<PropertyOverride> propertyOverrides;
    std::vector<LabelOverride> labelOverrides;
    double holdStart = -1.0;
    bool shown = false;
    bool suppressed = false;
};
} // namespace zorel
