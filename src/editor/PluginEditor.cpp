/*
 * Builds the plugin's window and keeps it in step with the processor, the settings and the other
 * windows open in the process. The constructor settles the shared look and the images, makes the
 * two panels, binds their controls to parameters, then starts the processor feeds and timers that
 * drive later updates; the destructor stops these while panels and attachments still exist. Layout
 * is worked out in design units: controlPanelOpen chooses the frame, scaleInForce gives the
 * factor, and resized places the panels by both. The constructor and childrenChanged size the
 * window through resizeForWings, which pins the scale while the bounds change.
 */
#include "editor/PluginEditor.h"

#include "editor/CustomFrontPlate.h"
#include "editor/EditorScale.h"
#include "processor/PluginProcessor.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/OpaqueDescendants.h"
#include "ui/OpenGestures.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelFullWidthOverlay.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The list does not own its entries. An editor joins near the end of its constructor and leaves
// first thing in its destructor, so walking the list meets windows whose panels exist. Nothing
// locks it: message thread only.
juce::Array<ZorelAudioProcessorEditor*>& openEditors()
{
    static juce::Array<ZorelAudioProcessorEditor*> editors;
    return editors;
}

// Ids that timerCallback switches on. The constructor starts the first two, at 33 ms (about 30
// ticks a second) and 100 ms.
constexpr int maintenanceTimer = 0;
constexpr int noticeTimer = 1;
constexpr int wingTimer = 2;
constexpr int tooltipDelayMs = 650;

// The targets of the performance column's own bindings, in the order they are made
// (the selector's, 67, comes after its attachment).
constexpr int columnTargets[] = { 68, 69, 70, 71, 12, 13, 14, 15 };
constexpr int selectorTarget = 67;
} // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// targetHighlight is handed modulationSelection and tooltipWindow is handed tooltipLayer, so the
// class must declare those two before their users.
ZorelAudioProcessorEditor::ZorelAudioProcessorEditor (ZorelAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      layerController (owner),
      targetHighlight (owner.getModulationModel(), modulationSelection),
      presetManager (owner),
      presetLibrary (ContentLibrary::defaultRoot()),
      materialLibrary (ContentLibrary::defaultRoot()),
      tooltipWindow (&tooltipLayer, tooltipDelayMs),
      currentPresetName ("INIT MATERIAL STUDY")
{
    tooltipLayer.setName ("tooltip layer");
    // The layer spans the whole frame, so it must let clicks fall through to the panels; its
    // children may still take them.
    tooltipLayer.setInterceptsMouseClicks (false, true);
    // The panels are added later and would otherwise be stacked above the layer and hide the
    // tooltips.
    tooltipLayer.setAlwaysOnTop (true);
    addAndMakeVisible (tooltipLayer);
    tooltipWindow.setName ("tooltip");
    tooltipWindow.setLookAndFeel (&StylizedMenu::look());

    programSettings = ZorelSettings::load (ZorelSettings::settingsFile());
    // This window is not in the list yet, so the first entry is another one. Settings not copied
    // here, such as the scale and the tooltip switch, stay as the file gave them.
    if (! openEditors().isEmpty())
    {
        // The look is shared by every open window, whatever the file says.
        const auto& first = openEditors().getFirst()->programSettings;
        programSettings.theme = first.theme;
        programSettings.metalFramesEnabled = first.metalFramesEnabled;
        programSettings.cutoutFramesEnabled = first.cutoutFramesEnabled;
        programSettings.knobShadowsEnabled = first.knobShadowsEnabled;
        programSettings.checkForUpdatesOnStartup = first.checkForUpdatesOnStartup;
    }
    zorelui::visualEffects = { programSettings.metalFramesEnabled, programSettings.cutoutFramesEnabled,
                               programSettings.knobShadowsEnabled };

    loadImages();
    zorelui::applyTheme (static_cast<zorelui::ThemeId> (programSettings.theme));
    refreshSharedAppearance();

    juce::Logger::writeToLog ("Editor constructed");

    // The panels have to exist before the steps that follow, which dereference performancePanel to
    // bind its controls.
    buildPerformancePanel();
    buildControlPanel();
    connectMacroSelection();
    performancePanel->grainCloudPanel.bindMacroNames (processor.getModulationModel(), modulationSelection);
    bindPerformanceControls();
    connectLayerRequests();

    addChildComponent (targetHighlight);
    targetHighlight.attachRoot (*this);
    getProperties().set (zorelui::modulationDiscoveryMutedProperty, false);

    setOpaque (true);
    setResizable (true, false);
    // These limits are provisional: resizeForWings below replaces them, and the aspect ratio, with
    // values worked out for the display and the open frame.
    setResizeLimits (686, 514, 1828, 1370);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (static_cast<double> (zorelui::designWidth) / zorelui::designHeight);
    // The saved percentage is clamped before it becomes a factor, so a value out of range in the
    // file cannot give an absurd window; 125, if within the limits, becomes 1.25. The right edge
    // is not kept, as there is no earlier size to keep it from.
    resizeForWings (static_cast<float> (juce::jlimit (ZorelSettings::minimumScalePercent,
                                                      ZorelSettings::maximumScalePercent,
                                                      programSettings.editorScalePercent))
                        / 100.0f,
                    false);

    tickPresetDirtyState();
    refreshMaterialPlaybackStateViews();
    performancePanel->setupPanel.setPresetDisplayName (currentPresetName, presetDirty);

    processor.getUndoManager().addChangeListener (this);
    processor.stateReplacementNotice().addChangeListener (this);
    updateHistoryControls();
    setWantsKeyboardFocus (true);

    startProcessorFeeds();
    applyAnimationRefreshSetting (programSettings.playheadRefreshHz);
    openEditors().add (this);

    getProperties().set (zorelui::instanceColourProperty, processor.getInstanceColourId());
    // refreshSharedAppearance ran before this window was listed and before it had panels, so the
    // look change is sent down its own tree here, once the children are there.
    sendLookAndFeelChange();
    repaint();

    startTimer (maintenanceTimer, 33);
    startTimer (noticeTimer, 100);

    // Runs after the constructor has returned, from the message loop. The window may be closed
    // before then, in which case the SafePointer is null and nothing happens.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZorelAudioProcessorEditor> (this)]
                                     {
                                         if (auto* editor = safe.getComponent())
                                             if (editor->runStartupCheck())
                                                 editor->showPendingPresetLoadWarning();
                                     });
}

// Members are destroyed after this body, so whatever needs the panels, the attachments or the
// processor's broadcasters has to be done here.
ZorelAudioProcessorEditor::~ZorelAudioProcessorEditor()
{
    openEditors().removeFirstMatchingValue (this);
    // Children leaving from here on must not restart a layout.
    controlPanelOpen = true;
    // Both values matter: childrenChanged returns early when the panel is open and no transition
    // is running.
    wingTransitionActive = false;

    stopTimer (maintenanceTimer);
    refreshAttachment.reset();
    stopTimer (noticeTimer);
    stopTimer (wingTimer);

    // A control still held would otherwise leave its host gesture open for good:
    // this runs while every attachment still exists.
    endOpenGesturesIn (*this, GestureEnd::closeOrHistoryStep);

    stopProcessorFeeds();
    processor.getUndoManager().removeChangeListener (this);
    processor.stateReplacementNotice().removeChangeListener (this);
    juce::Logger::writeToLog ("Editor destroyed");

    // Undoes the constructor's setLookAndFeel, so that the tooltip window no longer points at that
    // look while the members are being destroyed.
    tooltipWindow.setLookAndFeel (nullptr);
}

// A reference to the live list, not a copy: it changes under a caller that opens or closes a
// window while looping over it.
const juce::Array<ZorelAudioProcessorEditor*>& ZorelAudioProcessorEditor::openEditorList()
{
    return openEditors();
}

//==============================================================================
void ZorelAudioProcessorEditor::loadImages()
{
    underlayImage = art->underlay();
    overlayImage = art->overlay();

    // The switch comes from the settings file as the window opens and stays as
    // it is, so a plate switched off is never shown by this window: its file is
    // not even opened, and its path is kept.
    if (programSettings.pngFrontplateEnabled)
    {
        // Copies of a juce::Image share their pixels, so frontPlateImage is a second handle on the
        // shared plate and not a second decode.
        customPlate = CustomFrontPlate::share (programSettings.frontplatePngPath);
        frontPlateImage = *customPlate;
    }
    // Two cases arrive here: the plate is switched off, or its file gave no usable image. Both
    // fall back to the built-in plate, but the path is cleared in the second case alone.
    if (! frontPlateImage.isValid())
    {
        frontPlateImage = art->frontPlate();
        // The next settings save forgets a path that cannot be used.
        if (programSettings.pngFrontplateEnabled)
            programSettings.frontplatePngPath = {};
    }
}

void ZorelAudioProcessorEditor::buildPerformancePanel()
{
    performancePanel = std::make_unique<PerformancePanel>();
    addAndMakeVisible (*performancePanel);
    performancePanel->headerPanel.onControlPanelToggle = [this] { toggleControlPanel(); };

    presetLibrary.refresh (LibraryContent::presets);
    materialLibrary.refresh (LibraryContent::materials);

    auto& setup = performancePanel->setupPanel;
    // The menu holds its own copies of these settings, taken now. Code that changes
    // programSettings later has to update the menu's fields as well.
    setup.menuScalePercent = programSettings.editorScalePercent;
    setup.menuTooltips = programSettings.tooltipsEnabled;
    setup.menuTutorialOnStartup = programSettings.tutorialOnStartup;
    setup.menuCheckForUpdates = programSettings.checkForUpdatesOnStartup;
    tooltipWindow.tooltipsActive = programSettings.tooltipsEnabled;
    connectSetupPanel();
    connectPresetSelector();
}

// The panel is given the same modulationSelection as the target bindings and the highlight, so
// they agree on which source is selected.
void ZorelAudioProcessorEditor::buildControlPanel()
{
    controlPanel = std::make_unique<ControlPanel> (processor.getParameterTree(), processor, modulationSelection,
                                                   makeWorkbenchCallbacks());
    addAndMakeVisible (*controlPanel);
}

// Does nothing for an index with no view in the panel or with no modulation target. The binding
// keeps a place of its own on the heap, so it does not move when targetBindings grows.
void ZorelAudioProcessorEditor::bindTarget (int target)
{
    auto* view = performancePanel->modulationViewFor (target);
    const auto boundTarget = toModulationTarget (target);
    if (view == nullptr || ! boundTarget.has_value())
        return;
    targetBindings.push_back (std::make_unique<ModulationTargetBinding> (
        processor.getParameterTree(), processor.getModulationModel(), modulationSelection, *view, *boundTarget));
}

// Fills the next slot of a fixed array: the first call takes slot 0 and leaves attachmentCount at
// 1. The array does not grow, so a new attach call in bindPerformanceControls needs the array's
// size raised with it.
void ZorelAudioProcessorEditor::attach (juce::Slider& slider, const juce::String& parameterId)
{
    parameterAttachments[static_cast<std::size_t> (attachmentCount++)] =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.getParameterTree(),
                                                                                parameterId, slider);
}

void ZorelAudioProcessorEditor::attach (juce::Button& button, const juce::String& parameterId)
{
    parameterAttachments[static_cast<std::size_t> (attachmentCount++)] =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.getParameterTree(),
                                                                                parameterId, button);
}

void ZorelAudioProcessorEditor::attach (juce::ComboBox& box, const juce::String& parameterId)
{
    // A box that brings no items of its own shows the parameter's choices.
    if (box.getNumItems() == 0)
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (parameterId)))
            box.addItemList (choice->choices, 1);
    // The items must be in place first, because the attachment selects the parameter's current
    // value as it is made. Item ids start at 1, since a juce::ComboBox keeps 0 for nothing
    // selected. If the parameter is not a choice, an empty box stays empty.
    parameterAttachments[static_cast<std::size_t> (attachmentCount++)] =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.getParameterTree(),
                                                                                  parameterId, box);
}

// A slot not yet filled holds the variant's first alternative, index 0. Counting the others tells
// how many attachments are really held, without relying on attachmentCount.
int ZorelAudioProcessorEditor::numParameterAttachments() const noexcept
{
    return static_cast<int> (std::count_if (parameterAttachments.begin(), parameterAttachments.end(),
                                            [] (const Attachment& a) { return a.index() != 0; }));
}

// Opens a named undo step for the edit that follows. copyState is called for its side effect and
// its result dropped: it writes pending parameter values into the tree, so that they land in the
// step before and not in the new one.
void ZorelAudioProcessorEditor::beginNamedAdjustment (const juce::String& name, bool flushParameters)
{
    if (flushParameters)
        processor.getParameterTree().copyState();
    processor.getUndoManager().beginNewTransaction (name);
}

// Picking a macro in the cloud panel makes it the selected modulation source and turns the Mod
// Engine panel to its targets.
void ZorelAudioProcessorEditor::connectMacroSelection()
{
    performancePanel->grainCloudPanel.onMacroSelected = [this] (GrainCloudPanel::MacroAxis axis)
    {
        auto index = static_cast<int> (axis);
        // An axis outside 0 to kNumModulators - 1 is read as the first modulator.
        if (index < 0 || index >= domain::kNumModulators)
            index = 0;
        const auto source = domain::toModulatorId (index);
        // An inactive source is ignored, which leaves both the selection and the panel's view as
        // they were.
        if (! source.has_value() || ! processor.getModulationModel().configuration (*source).active)
            return;
        modulationSelection.select (*source);
        // Tested when the callback runs, not when it is set.
        if (controlPanel != nullptr)
            controlPanel->modEnginePanel().setAssignmentView (ModEnginePanel::AssignmentView::targets);
    };
}

// Ties the performance column to the parameter tree and names the undo steps of some of its drags.
// The order of the attach calls decides which slot each attachment gets.
void ZorelAudioProcessorEditor::bindPerformanceControls()
{
    auto& selector = performancePanel->selectorPanel;
    auto& zoruvezi = performancePanel->zoruveziPanel;
    auto& scheduler = zoruvezi.scheduler;
    auto& drift = zoruvezi.directionControl.directionSlider;
    auto& cloud = performancePanel->grainCloudPanel;
    auto& meter = cloud.outputMeter;

    // Eight bindings are made here and the selector's is the ninth, unless bindTarget finds no
    // view or target for one of them.
    for (const auto target : columnTargets)
        bindTarget (target);
    attach (selector.materialSelector, "material_selector");
    bindTarget (selectorTarget);

    attach (selector.randomnessSlider, "material_randomness");
    attach (selector.droneButton, "drone_mode");
    attach (zoruvezi.probeKnob.primarySlider, "zoruvezi_probe");
    attach (zoruvezi.fragmentKnob.primarySlider, "zoruvezi_fragment");
    attach (zoruvezi.unifiedButton, "fragment_unified");
    attach (zoruvezi.magKnob.primarySlider, "zoruvezi_magnify");
    attach (scheduler.densityKnob.primarySlider, "zoruvezi_density");
    attach (scheduler.characterKnob.primarySlider, "scheduler_character");
    attach (zoruvezi.pitchKnob.primarySlider, "zoruvezi_pitch");
    attach (cloud.widthSlider, "zoruvezi_width");
    attach (cloud.panSlider, "zoruvezi_pan");
    attach (cloud.macroXRail, "grain_cloud_x");
    // The attachment follows the slider as a listener, so onDragStart is free to name the undo
    // step. It runs once as the drag begins, so the changes of that drag gather under one name.
    cloud.macroXRail.onDragStart = [this] { beginNamedAdjustment ("Adjust Macro X", false); };
    attach (cloud.macroYRail, "grain_cloud_y");
    cloud.macroYRail.onDragStart = [this] { beginNamedAdjustment ("Adjust Macro Y", false); };
    attach (cloud.macroKnob1.primarySlider, "macro_1");
    attach (cloud.macroKnob2.primarySlider, "macro_2");
    attach (drift, "zoruvezi_drift");
    drift.onDragStart = [this] { beginNamedAdjustment ("Adjust Direction", false); };
    attach (zoruvezi.envelope.fadeInSlider, "zoruvezi_fade_in");
    attach (zoruvezi.envelope.fadeOutSlider, "zoruvezi_fade_out");
    attach (zoruvezi.envelope.shapeCombo, "zoruvezi_shape");
    attach (scheduler.syncToggle, "spawn_sync_mode");
    attach (scheduler.modeCombo, "scheduler_mode");
    attach (scheduler.singleToggle, "scheduler_single");
    attach (scheduler.quantizeCombo, "scheduler_quantize");
    attach (meter.gain(), "output_gain");
    meter.onGainEditStart = [this] { beginNamedAdjustment ("Adjust Output Gain", false); };
    attach (meter.threshold(), "output_limiter_ceiling");
    // A second call names a step that has already begun: flushing then would
    // split it.
    meter.onThresholdEditStart = [this, &meter]
    { beginNamedAdjustment ("Adjust Output Headroom", ! meter.isNamingAgain()); };
    attach (meter.stageSwitch(), "output_limiter_enabled");
    // The attach calls above come to 27, which must be the array's size. Debug builds stop here if
    // calls and size have drifted apart.
    jassert (attachmentCount == static_cast<int> (parameterAttachments.size()));
}

//==============================================================================
void ZorelAudioProcessorEditor::startProcessorFeeds()
{
    // Records queued before this window opened describe a past it never showed.
    auto& engine = processor.getEngine();
    // Drains at most twice and stops sooner if a pass finds nothing, so records that keep arriving
    // cannot hold the constructor here. This comes before the engine is told that an editor is
    // listening, so records made for this window are not thrown away.
    for (int pass = 0; pass < 2 && engine.drainModulatorHistory ([] (const auto&) {}) > 0; ++pass)
    {
    }
    engine.setEditorListening (true);
    processor.setMetersEnabled (true);
}

void ZorelAudioProcessorEditor::stopProcessorFeeds()
{
    processor.getEngine().setEditorListening (false);
    processor.setMetersEnabled (false);
}

//==============================================================================
void ZorelAudioProcessorEditor::refreshSharedAppearance()
{
    // Pushes this window's look to the listed ones, in memory alone: nothing is saved here. The
    // sender may be on the list itself, where copying its settings onto themselves is harmless;
    // the repaint after the loop covers a sender not listed yet.
    for (auto* editor : openEditors())
    {
        auto& settings = editor->programSettings;
        settings.theme = programSettings.theme;
        settings.metalFramesEnabled = programSettings.metalFramesEnabled;
        settings.cutoutFramesEnabled = programSettings.cutoutFramesEnabled;
        settings.knobShadowsEnabled = programSettings.knobShadowsEnabled;
        editor->sendLookAndFeelChange();
        editor->repaint();
    }
    repaint();
}

void ZorelAudioProcessorEditor::timerCallback (int timerID)
{
    switch (timerID)
    {
        case maintenanceTimer:
            tickEditorMaintenance();
            break;
        case noticeTimer:
        {
            // The constructor's deferred call tries this once. Here it is repeated every 100 ms,
            // so a warning held back because the check returned false gets another chance.
            const bool checked = runStartupCheck();
            tickPresetDirtyState();
            if (checked)
                showPendingPresetLoadWarning();
            break;
        }
        case wingTimer:
            advanceControlPanelTransition();
            break;
        default:
            break;
    }
}

void ZorelAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.getUndoManager())
        updateHistoryControls();
    // A drag still open would write over the preset or the state the host restores.
    if (source == &processor.stateReplacementNotice())
        endOpenGesturesIn (*this, GestureEnd::stateReplacement);
}

// JUCE calls this whenever a child is added or removed. With the panel fully open there is nothing
// to do; otherwise the first full-width overlay found cuts short any running transition.
void ZorelAudioProcessorEditor::childrenChanged()
{
    if (controlPanelOpen && ! wingTransitionActive)
        return;
    for (auto* child : getChildren())
    {
        if (dynamic_cast<ZorelFullWidthOverlay*> (child) == nullptr)
            continue;
        // An overlay needs the whole frame: the panel opens at once.
        const auto scale = scaleInForce();
        // The scale was read before the flags change below: scaleInForce depends on
        // controlPanelOpen and would judge the present window size by the wrong frame afterwards.
        stopTimer (wingTimer);
        clearDropPreview();
        // Set before resizeForWings, which reads controlPanelOpen to choose the frame. With the
        // transition cleared as well, a further childrenChanged returns at once.
        controlPanelOpen = controlPanelWanted = true;
        wingTransitionActive = wingStepPending = false;
        performancePanel->headerPanel.setControlPanelOpen (true);
        // The right edge is kept, so the window grows to the left and the performance panel stays
        // where it is on screen.
        resizeForWings (scale, true);
        controlPanel->setVisible (true);
        return;
    }
}

//==============================================================================
float ZorelAudioProcessorEditor::scaleInForce() const noexcept
{
    return editorscale::scaleInForce (getWidth(), getHeight(), programSettings.editorScalePercent, controlPanelOpen,
                                      scaleOverride);
}

// Places a child given in design units, allowing for fractions that integer bounds cannot hold.
// The bounds take the rounded position, and the transform adds the remainder and then scales about
// the editor's origin. With no frame shift, x = 9.4 at scale 1.5 gives bounds at 9, a translation
// of 0.4 and a left edge at 9.4 * 1.5 = 14.1 pixels.
void ZorelAudioProcessorEditor::applyEditorScale (juce::Component& child, juce::Rectangle<float> design) const
{
    child.setTransform ({});
    const auto x = design.getX() + static_cast<float> (editorscale::frameShift (controlPanelOpen));
    const auto y = design.getY();
    const auto rx = editorscale::roundHalfEven (x), ry = editorscale::roundHalfEven (y);
    child.setBounds (rx, ry, editorscale::roundHalfEven (design.getWidth()),
                     editorscale::roundHalfEven (design.getHeight()));
    child.setTransform (juce::AffineTransform::translation (x - static_cast<float> (rx), y - static_cast<float> (ry))
                            .scaled (scaleInForce()));
}

void ZorelAudioProcessorEditor::resized()
{
    targetHighlight.setBounds (getLocalBounds());
    // applyEditorScale adds the frame shift to x, so the layer passes its negative: the two
    // cancel, and the layer starts at the left edge whichever frame is in use.
    applyEditorScale (tooltipLayer, { static_cast<float> (-editorscale::frameShift (controlPanelOpen)), 0.0f,
                                      static_cast<float> (editorscale::frameWidth (controlPanelOpen)),
                                      static_cast<float> (editorscale::frameHeight) });
    // In design units the control panel ends at 9 + 582 = 591 and the performance panel runs from
    // 609 to 905. The null tests allow for a resize before the panels are built.
    if (controlPanel != nullptr)
        applyEditorScale (*controlPanel, { 9.0f, 9.0f, 582.0f, 667.0f });
    if (performancePanel != nullptr)
        applyEditorScale (*performancePanel, { 609.0f, 9.0f, 296.0f, 667.0f });
    // Overlays take the full design size, which fits because childrenChanged opens the panel's
    // frame as soon as one is added.
    for (auto* child : getChildren())
        if (dynamic_cast<ZorelFullWidthOverlay*> (child) != nullptr)
            applyEditorScale (*child, { 0.0f, 0.0f, static_cast<float> (zorelui::designWidth),
                                        static_cast<float> (zorelui::designHeight) });
}

// The room the editor may fill on its display, in its own coordinates, after taking off the
// window's borders and title bar. Returns an empty rectangle if no display is found.
juce::Rectangle<float> ZorelAudioProcessorEditor::availableEditorArea() const
{
    auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* top = getTopLevelComponent();
    const bool onDesktop = top != nullptr && top->isOnDesktop();

    const juce::Displays::Display* display = nullptr;
    // A window not yet on the desktop has no screen position to go by, so the display under the
    // mouse is taken instead.
    if (onDesktop)
        display = displays.getDisplayForRect (getScreenBounds());
    else
        display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (display == nullptr)
        return {};

    const auto user = display->userArea;
    // Allowance used until a real window can be measured. A user area of 1920 x 1040 then leaves
    // 1904 x 992.
    float chromeWidth = 16.0f, chromeHeight = 48.0f;
    if (onDesktop)
    {
        // What the top-level window has beyond the editor counts as chrome. The native frame lies
        // outside that window's bounds, so it is added separately below.
        const auto inTop = top->getLocalArea (this, getLocalBounds());
        chromeWidth = static_cast<float> (juce::jmax (0, top->getWidth() - inTop.getWidth()));
        chromeHeight = static_cast<float> (juce::jmax (0, top->getHeight() - inTop.getHeight()));
        if (auto* peer = top->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
            {
                const auto factor = static_cast<float> (top->getApproximateScaleFactorForComponent (top));
                chromeWidth += static_cast<float> (frame->getLeftAndRight()) * factor;
                chromeHeight += static_cast<float> (frame->getTopAndBottom()) * factor;
            }
        // In a host's window JUCE may see no frame at all, so the allowance is kept as a minimum.
        if (dynamic_cast<const juce::ResizableWindow*> (top) == nullptr)
        {
            chromeWidth = juce::jmax (chromeWidth, 16.0f);
            chromeHeight = juce::jmax (chromeHeight, 48.0f);
        }
    }

    // At least one unit each way, so that chrome larger than the display cannot give a zero or
    // negative size.
    const juce::Rectangle<float> room (static_cast<float> (user.getX()), static_cast<float> (user.getY()),
                                       juce::jmax (1.0f, static_cast<float> (user.getWidth()) - chromeWidth),
                                       juce::jmax (1.0f, static_cast<float> (user.getHeight()) - chromeHeight));
    if (top == nullptr)
        return room;
    // Goes from screen to top-level window to editor, so that transforms on the way are taken into
    // account.
    return getLocalArea (top, top->getLocalArea (nullptr, room));
}

// Has to run again when controlPanelOpen changes, since the limits and the aspect ratio belong to
// one frame. The largest scale is returned so that the caller can cap its own.
float ZorelAudioProcessorEditor::updateEditorScaleLimits()
{
    const auto limits = editorscale::scaleLimits (availableEditorArea(), controlPanelOpen);
    if (auto* constrainer = getConstrainer())
    {
        constrainer->setSizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
        constrainer->setFixedAspectRatio (limits.aspectRatio);
    }
    return limits.maxScale;
}

// Moves the window without resizing it. Does nothing unless the top-level component is a
// ResizableWindow on the desktop; with no native frame reported, the insets count as zero.
void ZorelAudioProcessorEditor::keepStandaloneWindowOnScreen()
{
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    if (window == nullptr || ! window->isOnDesktop())
        return;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (display == nullptr)
        return;

    juce::BorderSize<int> frame;
    if (auto* peer = window->getPeer())
        if (const auto insets = peer->getFrameSizeIfPresent())
            frame = *insets;
    const auto position = editorscale::positionInsideUserArea (window->getBounds(), frame, display->userArea);
    window->setTopLeftPosition (position);
}

// Sizes the editor for the frame chosen by controlPanelOpen, so callers set that flag first. The
// scale asked for is a wish: it is capped to what the display has room for.
void ZorelAudioProcessorEditor::resizeForWings (float scale, bool keepRightEdge)
{
    const auto capped = juce::jmin (scale, updateEditorScaleLimits());
    const auto previousOverride = scaleOverride;
    // Restores the earlier override on leaving, after the last resize below. Until then the
    // layouts triggered on the way use the capped scale and not one derived from a width in
    // between.
    const juce::ScopeGuard restore { [this, previousOverride] { scaleOverride = previousOverride; } };
    scaleOverride = capped;

    // Called by hand because setSize calls resized only if the size really changes, while the
    // frame or the scale may have changed without it.
    resized();
    const auto w = editorscale::frameWidth (controlPanelOpen);
    const auto newWidth = editorscale::roundHalfEven (static_cast<double> (w) * capped);
    const auto newHeight = editorscale::roundHalfEven (static_cast<double> (editorscale::frameHeight) * capped);

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
        keepRightEdge && window != nullptr && window->isOnDesktop())
    {
        // Moving the left edge by the growth and widening by the same amount leaves the right edge
        // in place. Growing from 400 to 1000 gives 600: a window at x = 1000 moves to 400. A
        // negative growth moves it back to the right.
        const auto growth = newWidth - getWidth();
        auto bounds = window->getBounds();
        window->setBounds (bounds.getX() - growth, bounds.getY(), juce::jmax (0, bounds.getWidth() + growth),
                           bounds.getHeight());
    }

    setSize (newWidth, newHeight);
    // Comes after the final size is set, since the position depends on the window's bounds.
    keepStandaloneWindowOnScreen();
    repaint();
}

//==============================================================================
EditorBackdrop::Look ZorelAudioProcessorEditor::backdropLook() const
{
    // Gathers what the backdrop needs into one value, so the passes under and over the children
    // draw from the same state.
    auto look = EditorBackdrop::Look::ofTheme();
    look.width = getWidth();
    look.height = getHeight();
    look.scale = scaleInForce();
    look.frameShift = static_cast<float> (editorscale::frameShift (controlPanelOpen));
    look.plateEnabled = programSettings.pngFrontplateEnabled;
    look.plate = frontPlateImage;
    look.underlay = underlayImage;
    look.overlay = overlayImage;
    // juce::Image compares by shared pixel data, not by content. An image other than the art's own
    // counts as showing; for the art's own, art decides.
    look.underlayShows = underlayImage != art->underlay() || art->underlayShows();
    look.overlayShows = overlayImage != art->overlay() || art->overlayShows();
    return look;
}

void ZorelAudioProcessorEditor::setBackdropDrawnDirectly (bool direct)
{
    backdropDirect = direct;
    repaint();
}

bool ZorelAudioProcessorEditor::showsNow()
{
    return showing.isShowing (*this, zorelui::environment::nowSeconds());
}

void ZorelAudioProcessorEditor::paint (juce::Graphics& g)
{
    paints.note (g);
    // The grain pad and the meters cover their areas whole; beneath a scaled panel
    // the framework would draw the backdrop there all the same, at every frame.
    zorelui::excludeOpaqueDescendants (g, *this);
    // The exclusion above affects what is drawn after it, so it must stay ahead of the backdrop.
    if (backdropDirect)
        EditorBackdrop::drawUnder (g, backdropLook());
    else
        backdrop.paintUnder (g, backdropLook());
}

void ZorelAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (backdropDirect)
        EditorBackdrop::drawOver (g, backdropLook());
    else
        backdrop.paintOver (g, backdropLook());
    // While the panel is opening, its side is covered in black over the children. The strip is 600
    // design units wide, past the control panel's end at 591 and short of the performance panel at
    // 609; at scale 1.5 that is 900 pixels.
    if (wingTransitionActive && controlPanelOpen)
    {
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, editorscale::roundHalfEven (600.0 * scaleInForce()), getHeight());
    }
}
} // namespace zorel
