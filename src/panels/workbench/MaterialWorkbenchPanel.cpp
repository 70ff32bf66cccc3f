/*
 * Lays out and paints the material editor for one layer at a time and keeps its controls, the
 * waveform and the processor in step. Edits leave through sliders with parameter attachments or
 * through the owner's callbacks; refreshLabel then reads the processor's material view back and
 * pushes it to the children. bindLayer switches layers: it ends a running drag, rebinds the
 * controls and refreshes. Parameter changes take a lighter path through followParameterChange,
 * which updates the trim overlay at once and the marker lock in a later message.
 */
#include "panels/workbench/MaterialWorkbenchPanel.h"

#include <algorithm>
#include <cmath>

#include "domain/MarkerMap.h"
#include "params/ParameterFormatting.h"
#include "processor/PluginProcessor.h"
#include "processor/material/PreparedMaterial.h"
#include "ui/MenuHost.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Fragment's percent scale is logarithmic: 5000 / 5 is 1000, so 100% lies ln 1000 above 0%.
constexpr float ln1000 = 6.90775537f;
constexpr double minimumFragmentMs = 5.0, maximumFragmentMs = 5000.0;

const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const char* const loopTexts[] = { "OFF", "WRAP", "PING" };

// The fraction of a slider's range at its value, 0 for an empty range.
float proportionOf (const juce::Slider& slider)
{
    const double span = slider.getMaximum() - slider.getMinimum();
    if (! (span > 0.0))
        return 0.0f;
    return (float) std::clamp ((slider.getValue() - slider.getMinimum()) / span, 0.0, 1.0);
}

// With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven (float value) { return (int) std::nearbyint (value); }
} // namespace

// Handlers and the combo box's items are set up before bindLayer at the end, because binding
// pushes current values into the controls and their handlers can run at once.
MaterialWorkbenchPanel::MaterialWorkbenchPanel (juce::AudioProcessorValueTreeState& parameters,
                                                const ZorelAudioProcessor& owner, ModulationModel& model,
                                                ModulationSelection& selection, Callbacks callbacks)
    : PanelFrame ("MaterialWorkbenchPanel"),
      processor (owner),
      bindings (parameters, model, selection),
      workbenchCallbacks (std::move (callbacks))
{
    ornament.setName ("Material layer");
    ornament.setTooltip ("Material layer selection and playback state.");
    ornament.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    for (auto* lock : { &probeMarkerLock, &fragmentLengthLock })
        lock->setClickingTogglesState (true);
    shapeField.setTooltip ("Grain lifetime amplitude window. OFF leaves gain unchanged; fades still apply.");

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &ornament, &waveform, &probeMarkerLock, &fragmentLengthLock, &probeKnob, &magnifyKnob, &loopAction,
             &clearAction, &gainField, &rootField, &fragmentField, &pitchField, &shapeField, &fadeInField,
             &fadeOutField, &panField, &directionField })
        addAndMakeVisible (child);

    waveform.setTooltip (
        "Top lane: double-click to add or confirm a marker; double-click a manual marker to remove. Drag to move. "
        "Right-click for marker actions. Threshold handle: top is 100%, centre is 0%. Dragging below centre stays at "
        "0%; the guides remain mirrored. Lower handle: minimum spacing for automatic markers; confirmed and manual "
        "markers stay in place.");
    probeKnob.primarySlider.setTooltip ("Position of the magnified region within the trimmed sample.");
    magnifyKnob.primarySlider.setTooltip ("Zoom into a smaller sample region for grain playback.");
    probeMarkerLock.setTooltip ("Toggle discrete marker sections / continuous Probe. Requires markers inside the "
                                "trim; bypass keeps marker edits.");
    fragmentLengthLock.setTooltip (
        "Lock Fragment to a percentage of the current source section, compensated for pitch.");
    librarySelector.setTooltip ("Choose or manage materials.");
    gainField.setTooltip ("Material grain gain, before its lifetime window and fades.");
    rootField.setTooltip ("Reference note for sample pitch.");
    loopAction.setTooltip ("Choose one-shot, wrap loop, or ping-pong playback.");
    fragmentField.setTooltip ("Grain duration: Fragment Lock uses a percentage of the source section instead.");
    pitchField.setTooltip ("Material pitch offset in semitones.");
    fadeInField.setTooltip (juce::CharPointer_UTF8 (
        "Grain fade-in time (0\xe2\x80\x93" "500 ms). Drag vertically; double-click resets."));
    fadeOutField.setTooltip (juce::CharPointer_UTF8 (
        "Grain fade-out time (0\xe2\x80\x93" "500 ms). Drag vertically; double-click resets."));
    panField.setTooltip ("Stereo position of grains from this material.");
    directionField.setTooltip ("Grain playback direction.");
    clearAction.setTooltip ("Unload this material (can be undone).");
    addAndMakeVisible (librarySelector);

    // These carry parameter values and stay hidden: the waveform's handles write the two range
    // sliders, and the loop menu is built from the box.
    for (juce::Component* carrier : std::initializer_list<juce::Component*> { &rangeStartSlider, &rangeEndSlider,
                                                                               &playStyleBox })
        addChildComponent (carrier);

    ornament.onLayerSelected = [this] (int layer) {
        if (onLayerSelected)
            onLayerSelected (layer);
    };
    for (auto* field : { &gainField, &rootField, &fragmentField, &pitchField, static_cast<ZorelSettingValue*> (&shapeField),
                         &fadeInField, &fadeOutField, &panField, &directionField })
    {
        // Before the attachment opens its step, so that what an earlier drag left
        // unflushed goes to that drag's step; and after it, to name this one.
        field->onBeforeDragStart = field->onDragStart = [this] {
            if (workbenchCallbacks.beginMaterialAdjust)
                workbenchCallbacks.beginMaterialAdjust (layerForCallbacks());
        };
    }

    waveform.onMarkersChanged = [this] (const domain::MaterialMarkerState& state, bool startsNewEdit) {
        // The edit is committed together with the material from the last refresh, the one the
        // shown markers belong to.
        if (workbenchCallbacks.commitMarkerEdit)
            workbenchCallbacks.commitMarkerEdit (layerForCallbacks(), state, material, startsNewEdit);
        refreshLabel();
    };
    waveform.onTrimChanged = [this] (float start, float end) {
        // Overlay pushes from refreshLabel and resized must not come back as user edits.
        if (refreshing)
            return;
        const bool endDragged = waveform.getDragMode() == MaterialWaveformWindow::DragMode::trimEnd;
        auto& other = endDragged ? rangeStartSlider : rangeEndSlider;
        // The other handle is written too, and moves when a host or a preset left
        // the start above the end: then its gesture opens with the drag's.
        if (other.getValue() != (double) (endDragged ? start : end))
            holdDragOn ({ endDragged ? &rangeEndSlider : &rangeStartSlider, &other });
        else
            holdDragOn ({ endDragged ? &rangeEndSlider : &rangeStartSlider });
        rangeStartSlider.setValue (start, juce::sendNotificationSync);
        rangeEndSlider.setValue (end, juce::sendNotificationSync);
        pushOverlayToWaveform();
    };
    waveform.onProbeChanged = [this] (float value) {
        holdDragOn ({ &probeKnob.primarySlider });
        probeKnob.primarySlider.setValue (value, juce::sendNotificationSync);
        pushOverlayToWaveform();
    };
    waveform.onEmptyClicked = [this] {
        if (workbenchCallbacks.chooseMaterialFile)
            workbenchCallbacks.chooseMaterialFile (layerForCallbacks());
    };
    waveform.onAdjustBegin = [this] {
        if (workbenchCallbacks.beginMaterialAdjust)
            workbenchCallbacks.beginMaterialAdjust (layerForCallbacks());
    };
    waveform.onAdjustEnd = [this] { releaseHeldDrag(); };

    probeMarkerLock.onClick = [this] { commitLock (false); };
    fragmentLengthLock.onClick = [this] { commitLock (true); };
    loopAction.onClick = [this] { showLoopMenu(); };
    loopAction.onPopupClick = [this] { showLoopMenu(); };
    clearAction.onClick = [this] {
        if (workbenchCallbacks.requestLayerAction)
            workbenchCallbacks.requestLayerAction (layerForCallbacks(), LayerAction::clearMaterial);
    };
    clearAction.onPopupClick = [this] {
        // The menu outlives this call, so callback and layer are copied now; the choice then
        // clears the layer it was opened for, even after a rebind.
        auto request = workbenchCallbacks.requestLayerAction;
        const auto layer = layerForCallbacks();
        showActionMenu (clearAction, [request, layer] {
            if (request)
                request (layer, LayerAction::clearMaterial);
        });
    };
    librarySelector.onMenuRequest = [this] {
        if (workbenchCallbacks.openLibraryMenu)
            workbenchCallbacks.openLibraryMenu (layerForCallbacks(), librarySelector);
    };
    librarySelector.onStep = [this] (int delta) {
        if (workbenchCallbacks.stepLibraryMaterial)
            workbenchCallbacks.stepLibraryMaterial (layerForCallbacks(), delta);
    };

    rangeStartSlider.onValueChange = [this] { followParameterChange(); };
    rangeEndSlider.onValueChange = [this] { followParameterChange(); };
    bindings.onChanged = [this] { followParameterChange(); };
    playStyleBox.onChange = [this] { refreshLabel(); };

    for (auto* knob : { &probeKnob, &magnifyKnob })
    {
        knob->setKnobSize (1);
        knob->setAnchor (4);
    }
    gainField.setDoubleClickReturnValue (true, 1.0);
    // Drag sensitivity is the pixel distance that covers the full range, so a larger number makes
    // a finer drag.
    rootField.setMouseDragSensitivity (508);
    rootField.setDoubleClickReturnValue (true, 60.0);
    fragmentField.setDoubleClickReturnValue (true, fragmentCentreMs);
    fragmentField.captionReserve = 10;
    for (auto* field : { &pitchField, &fadeInField, &fadeOutField, &panField })
        field->setDoubleClickReturnValue (true, 0.0);
    directionField.setMouseDragSensitivity (24);
    directionField.setDoubleClickReturnValue (true, 0.0);
    shapeField.setMouseDragSensitivity (96);
    shapeField.setDoubleClickReturnValue (true, 3.0);
    clearAction.setValueText ("X");
    clearAction.standalone = true;
    // The attachment picks an item by its index, so all three must exist before bindLayer. Each id
    // is the play style plus one.
    playStyleBox.addItem ("One Shot", 1);
    playStyleBox.addItem ("Wrap Loop", 2);
    playStyleBox.addItem ("Ping Pong Loop", 3);

    bindLayer (0);
    // Both locks were added before the controls they overlap and would otherwise lie beneath them.
    probeMarkerLock.toFront (false);
    fragmentLengthLock.toFront (false);
}

MaterialWorkbenchPanel::~MaterialWorkbenchPanel()
{
    // The held gesture ends while its attachment still exists.
    releaseHeldDrag();
    // Keeps the waveform from calling into this panel while its members are being destroyed.
    waveform.onAdjustEnd = nullptr;
}

// Entries are matched to the fields of Controls by position. Many neighbours share a type, so two
// swapped entries would still compile and bind each other's parameters.
MaterialWorkbenchBindings::Controls MaterialWorkbenchPanel::controls()
{
    return { rangeStartSlider, rangeEndSlider, probeKnob,   magnifyKnob,   gainField, fragmentField,  pitchField,
             rootField,        shapeField,     fadeInField, fadeOutField, panField,  directionField, playStyleBox };
}

//==============================================================================
juce::String MaterialWorkbenchPanel::rootText (double value)
{
    // 60 becomes C3: remainder 0 picks C, and 60 / 12 - 2 gives octave 3. The names run from C-2
    // at 0 to G8 at 127.
    const int note = std::clamp ((int) std::nearbyint (value), 0, 127);
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 2);
}

juce::String MaterialWorkbenchPanel::pitchText (double value)
{
    // Zeros go first and the point second, so 10.00 becomes 10 rather than 1, and 1.50 becomes
    // 1.5.
    auto text = juce::String (value, 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + " st";
}

juce::String MaterialWorkbenchPanel::fadeText (double value) { return juce::String (value * 500.0, 1) + " ms"; }

// The value is in milliseconds in both modes; percent just changes how it reads. 50 ms is ten
// times the minimum, so it shows 100 * ln 10 / ln 1000 = 33.3%. Values at or beyond the limits
// give exactly 0 or 100.
juce::String MaterialWorkbenchPanel::fragmentText (double value, bool percent)
{
    if (! percent)
        return juce::String ((int) std::nearbyint (value)) + " ms";
    const double v = std::clamp (value, minimumFragmentMs, maximumFragmentMs);
    double position = 0.0;
    if (v >= maximumFragmentMs)
        position = 100.0;
    else if (v > minimumFragmentMs)
        position = 100.0 * std::log (v / minimumFragmentMs) / std::log (1000.0);
    return juce::String (position, 1) + "%";
}

// The inverse of fragmentText: 50% gives 5 * exp (0.5 * 6.9078), about 158.1 ms. Text without a
// leading number parses as 0, which percent mode turns into the minimum.
double MaterialWorkbenchPanel::fragmentFromText (const juce::String& text, bool percent)
{
    const double x = text.trim().getDoubleValue();
    if (percent)
    {
        const double a = std::clamp (x / 100.0, 0.0, 1.0);
        if (a <= 0.0)
            return minimumFragmentMs;
        if (a >= 1.0)
            return maximumFragmentMs;
        return minimumFragmentMs * std::exp (a * (double) ln1000);
    }
    // Checked before the plain s, which ms also contains: 250 ms stays 250, while 2 s becomes
    // 2000.
    if (text.containsIgnoreCase ("ms"))
        return x;
    if (text.containsIgnoreCase ("s"))
        return x * 1000.0;
    return x;
}

// Must run after each bindings.bind, because a new slider attachment installs the parameter's own
// text functions and would replace these.
void MaterialWorkbenchPanel::installValueTexts()
{
    gainField.textFromValueFunction = [] (double v) { return params::formatGainAmplitude ((float) v); };
    rootField.textFromValueFunction = [] (double v) { return rootText (v); };
    fragmentField.textFromValueFunction = [this] (double v) { return fragmentText (v, fragmentShowsPercent); };
    fragmentField.valueFromTextFunction = [this] (const juce::String& t) {
        return fragmentFromText (t, fragmentShowsPercent);
    };
    pitchField.textFromValueFunction = [] (double v) { return pitchText (v); };
    fadeInField.textFromValueFunction = [] (double v) { return fadeText (v); };
    fadeOutField.textFromValueFunction = [] (double v) { return fadeText (v); };
}

//==============================================================================
void MaterialWorkbenchPanel::bindLayer (LayerId layer)
{
    // The old layer's drag ends first, while currentLayer and the old attachments are still in
    // place; otherwise the end of the gesture would miss the parameter it was opened on.
    waveform.cancelDrag();
    releaseHeldDrag();
    // Set before bind, because a play style change during binding runs refreshLabel, which reads
    // it.
    currentLayer = layer;
    if (ornament.layer != layer)
    {
        ornament.layer = layer;
        ornament.repaint();
    }

    bindings.bind (layer, controls());
    installValueTexts();

    // Forgets the last revision, so refreshLabel loads the new layer's overview even if both
    // layers' revision numbers match.
    overviewRevision = -1;
    // Flashes and live probe belong to the old layer, so they are blanked until new values are
    // pushed.
    waveform.setGrainFlashes (nullptr, -1);
    waveform.flashesShown = false;
    waveform.setLiveProbe ({});
    waveform.repaint();

    refreshLabel();
}

// Counts the markers from the start up to, but not including, the end by two binary searches, so
// the positions must be sorted. Markers at 0.25, 0.5 and 0.75 with a trim of 0.25 to 0.75 count as
// 2: the one on the start is in, the one on the end is out.
int MaterialWorkbenchPanel::markersInsideTrim (const domain::MaterialMarkerState& markers) const
{
    const auto map = domain::markerMap (markers);
    const double* begin = map.positions.data();
    const double* end = begin + std::clamp (map.count, 0, domain::MaterialMarkerMap::capacity);
    const double s = (double) (float) rangeStartSlider.getValue();
    const double e = (double) (float) rangeEndSlider.getValue();
    // Crossed or equal handles hold no markers; without this exit, crossed ones could give a
    // negative count.
    if (! (e > s))
        return 0;
    return (int) (std::lower_bound (begin, end, e) - std::lower_bound (begin, end, s));
}

// With 3 markers inside the trim and the lock on, the knob gets 3 steps; with none it gets 0 and
// the button shows off. The stored flag isn't touched, so sections return once the trim includes a
// marker again.
void MaterialWorkbenchPanel::applyMarkerLock (int count, bool hasMaterial, bool pending, bool enabled)
{
    probeMarkerLock.setEnabled (hasMaterial && ! pending && count >= 1);
    // Sent without notification, as this mirrors stored state and must not act like a user's
    // click.
    probeMarkerLock.setToggleState (hasMaterial && enabled && count >= 1, juce::dontSendNotification);
    probeKnob.setDiscreteSteps (probeMarkerLock.getToggleState() ? count : 0);
    probeKnob.setLabelText ("Probe");
}

void MaterialWorkbenchPanel::refreshLabel()
{
    const auto slot = processor.captureMaterialSlotState (currentLayer);
    // An empty slot is drawn as active, whatever playback state it carries.
    const auto shownState = slot.isOccupied() ? slot.playbackState : domain::MaterialPlaybackState::active;
    ornament.playbackState = static_cast<domain::MaterialPlaybackState> (shownState);
    ornament.hasMaterial = slot.material != nullptr;
    ornament.repaint();

    const auto view = processor.materialView (currentLayer);
    // Kept for later marker and lock commits, which hand it to the owner along with the edited
    // state.
    material = view.material;
    const bool hasMaterial = view.material != nullptr;

    waveform.setMarkerState (view.markers, view.material);

    const int count = markersInsideTrim (view.markers);
    applyMarkerLock (count, hasMaterial, view.pending, view.markers.enabled);
    fragmentLengthLock.setEnabled (hasMaterial && ! view.pending);
    fragmentLengthLock.setToggleState (view.markers.fragmentLocked, juce::dontSendNotification);
    if (view.markers.fragmentLocked != fragmentShowsPercent)
    {
        fragmentShowsPercent = view.markers.fragmentLocked;
        fragmentField.repaint();
    }

    // A layer whose media is unavailable keeps its name; the prompt is for one that has neither
    // material nor missing media.
    auto text = ! hasMaterial && ! view.unavailable ? juce::String ("Drop material") : view.displayName;
    if (view.playbackState == domain::MaterialPlaybackState::bypassed)
        text << " (Bypassed)";
    else if (view.playbackState == domain::MaterialPlaybackState::silencedBySolo)
        text << " (Muted)";
    else if (view.playbackState == domain::MaterialPlaybackState::solo)
        text << " (Solo)";
    if (view.pending)
        text << " (Preparing...)";
    librarySelector.setItem (text, false);

    waveform.setHasMaterial (hasMaterial);
    waveform.setMediaMissing (view.unavailable);
    // Silenced by solo looks the same as bypassed in the waveform; the suffix in the text above
    // tells them apart.
    waveform.setBypassed (view.playbackState == domain::MaterialPlaybackState::bypassed
                          || view.playbackState == domain::MaterialPlaybackState::silencedBySolo);
    const int frames = hasMaterial && view.material->asset != nullptr ? view.material->asset->buffer.getNumSamples() : 0;
    waveform.setMaterialLength (std::max (frames, 0));

    // A box with no selection reports -1, which the clamp turns into OFF.
    loopAction.setValueText (loopTexts[std::clamp (playStyleBox.getSelectedItemIndex(), 0, 2)]);
    // Clearing stays possible for missing or still preparing material, so such a layer can be
    // emptied.
    clearAction.setEnabled (hasMaterial || view.unavailable || view.pending);

    // The overview vectors are copied on each push, so they are sent only when the revision
    // changes.
    if (view.revision != overviewRevision)
    {
        overviewRevision = view.revision;
        if (hasMaterial)
            waveform.setOverview (view.material->overviewMin, view.material->overviewMax);
        else
            waveform.setOverview ({}, {});
    }

    refreshing = true;
    pushOverlayToWaveform();
    refreshing = false;
    repaint();
}

// Reads the material through refreshMarkerLock, so it is not for use inside a parameter's
// listener; followParameterChange serves that case.
void MaterialWorkbenchPanel::pushOverlayToWaveform()
{
    pushTrimOverlay();
    refreshMarkerLock();
}

void MaterialWorkbenchPanel::pushTrimOverlay()
{
    const float start = std::max (0.0f, proportionOf (rangeStartSlider));
    // Keeps at least 0.001 between the handles: with both at 0.5 the window gets 0.5 and 0.501.
    // Crossed handles are opened up from the start in the same way.
    const float end = std::max (start + 0.001f, proportionOf (rangeEndSlider));
    waveform.setOverlay (start, end, bindings.waveformOverlay());
}

void MaterialWorkbenchPanel::refreshMarkerLock()
{
    const auto view = processor.materialView (currentLayer);
    applyMarkerLock (markersInsideTrim (view.markers), view.material != nullptr, view.pending, view.markers.enabled);
}

void MaterialWorkbenchPanel::followParameterChange()
{
    // A parameter calls its listeners under its own lock, and a preset commit sets
    // parameters while it holds the processor's material lock; the marker lock,
    // which reads the material, therefore waits for the next message, so the two
    // locks are never taken in the other order.
    pushTrimOverlay();
    // A burst of changes shares one posted refresh.
    if (markerLockRefreshPosted)
        return;
    markerLockRefreshPosted = true;
    // The panel may be gone when the message arrives; the safe pointer is null then.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MaterialWorkbenchPanel> (this)]
    {
        if (safe == nullptr)
            return;
        safe->markerLockRefreshPosted = false;
        safe->refreshMarkerLock();
    });
}

//==============================================================================
void MaterialWorkbenchPanel::holdDragOn (std::initializer_list<juce::Slider*> sliders)
{
    // The waveform's handlers call this for each value they write; the first call opens the
    // gesture and later values join it until releaseHeldDrag.
    if (! heldDrags.empty())
        return;
    for (auto* slider : sliders)
        heldDrags.push_back (std::make_unique<juce::Slider::ScopedDragNotification> (*slider));
    // Opening the host gestures starts an unnamed undo step; the adjustment's own
    // name is given again so the drag stays one "Adjust Material" step.
    if (workbenchCallbacks.beginMaterialAdjust)
        workbenchCallbacks.beginMaterialAdjust (layerForCallbacks());
}

// Does nothing when no drag is held, so bindLayer and the destructor can call it without a check.
void MaterialWorkbenchPanel::releaseHeldDrag() { heldDrags.clear(); }

//==============================================================================
void MaterialWorkbenchPanel::commitLock (bool fragmentLock)
{
    const auto layer = layerForCallbacks();
    // Starts from the processor's current markers and changes one flag, so marker positions and
    // the other lock are kept. The button has already toggled when its click arrives.
    auto state = processor.materialView (layer).markers;
    if (fragmentLock)
        state.fragmentLocked = fragmentLengthLock.getToggleState();
    else
        state.enabled = probeMarkerLock.getToggleState();
    if (workbenchCallbacks.commitMarkerEdit)
        workbenchCallbacks.commitMarkerEdit (layer, state, material, true);
    // Shows the stored state again, which also puts the button back if the commit changed nothing.
    refreshLabel();
}

void MaterialWorkbenchPanel::showLoopMenu()
{
    const auto layer = layerForCallbacks();
    showMenu (StylizedMenu::forChoices (playStyleBox), StylizedMenu::atPointer (&loopAction),
              [safe = juce::Component::SafePointer<MaterialWorkbenchPanel> (this), layer] (int result) {
                  // A dismissed menu returns 0 and is ignored. Ids 1 to 3 become modes 0 to 2, so
                  // Ping Pong Loop, id 3, sets mode 2. The layer is the one captured when the menu
                  // opened.
                  if (auto* panel = safe.getComponent(); panel != nullptr && result >= 1 && result <= 3)
                      panel->bindings.setLoopMode (layer, result - 1);
              });
}

void MaterialWorkbenchPanel::showActionMenu (ZorelSettingAction& action, std::function<void()> request)
{
    StylizedMenu menu;
    menu.addItem (1, action.caption, action.isEnabled(), false);
    showMenu (menu, StylizedMenu::atPointer (&action),
              [safe = juce::Component::SafePointer<MaterialWorkbenchPanel> (this), request] (int result) {
                  if (result == 1 && safe != nullptr && request)
                      request();
              });
}

//==============================================================================
void MaterialWorkbenchPanel::resized()
{
    // Sizes are taken in turn and floored at zero, so a small panel gives empty areas rather than
    // negative ones. At a height of 200, 148 pixels are shared out: 30 for the settings strip, a
    // gap of 4 and 114 for the knobs.
    const int W = getWidth(), H = getHeight();
    ornament.setBounds (0, 17 + (std::max (H - 32, 4) - 4) / 2, 34, 34);

    const int B = std::max (H - 52, 0);
    const int s = std::min (B, 30);
    const int b = B - s;
    const int k = b - std::min (b, 4);
    const int I = std::max (W, 33) - 33;
    settingsStrip = { 25, 42 + b, I, s };

    const int a = std::min (I, 18);
    const int pw = std::min (I - a, 68);
    probeKnob.setBounds (25 + a, 42, pw, k);
    const int R = 25 + a + pw;
    // The knob gets its bounds first, since the lock is centred on the caption area it reports.
    const auto caption = probeKnob.labelArea();
    probeMarkerLock.setBounds (probeKnob.getRight() - 12, probeKnob.getY() + caption.getY() + caption.getHeight() / 2 - 6,
                               12, 12);

    // The magnify knob is served before the waveform, which therefore gives way first in a narrow
    // panel. At a width of 600, 481 pixels are left: 68 for the knob, 12 for two gaps and 401 for
    // the waveform and the library row above it.
    const int rest = I - a - pw;
    const int mw = std::min (rest, 68);
    magnifyKnob.setBounds (std::max (W, 33) - mw - 8, 42, mw, k);

    const int r = std::clamp (k, 0, 16);
    const int m = std::max (rest - mw, 12) - 12;
    const int c = std::min (m, 18);
    librarySelector.setBounds (R + 6, 42, m - c, r);
    clearAction.setBounds (R + 6 + m - c, 42, c, r);
    waveform.setBounds (R + 6, 43 + r, m, std::max (k - r - 2, 0));

    const int sw = std::max (settingsStrip.getWidth() - 6, 0);
    const int fy = settingsStrip.getY() + 1, fh = std::max (settingsStrip.getHeight() - 2, 0);
    // Each number below is a column's right edge on a scale of 10.15, not its width, so the table
    // must stay in ascending order. Rounding edges instead of widths makes neighbours meet without
    // gaps. With 561 pixels, gain ends at 61 and root at 102, which makes root 41 wide.
    const auto edge = [sw] (float t) { return roundHalfEven ((float) sw * t / 10.15f); };
    const std::pair<juce::Component*, float> columns[] = {
        { &gainField, 1.1f },      { &rootField, 1.85f },     { &loopAction, 2.65f },    { &fragmentField, 3.95f },
        { &pitchField, 4.85f },    { &panField, 5.7f },       { &directionField, 6.95f }, { &shapeField, 7.75f },
        { &fadeInField, 8.95f },   { &fadeOutField, 10.15f },
    };
    int previous = 0;
    for (const auto& [field, t] : columns)
    {
        const int next = edge (t);
        field->setBounds (settingsStrip.getX() + 3 + previous, fy, next - previous, fh);
        previous = next;
    }

    const auto f = fragmentField.getBounds();
    const int v = std::max (f.getWidth() - 14, 0);
    const int t = (int) std::ceil (compat::textWidth (compat::FontOptions (7.0f, juce::Font::plain), "FRAGMENT"));
    // Places the lock 3 pixels after the caption, taken as centred in the field less 14 pixels.
    // For a field 72 wide and a caption of 36 that is 29 + 18 + 3 = 50 pixels from the field's
    // left edge.
    fragmentLengthLock.setBounds (f.getX() + v / 2 + std::min (v, t) / 2 + 3, f.getY() + 1, 10, 9);

    refreshing = true;
    pushOverlayToWaveform();
    refreshing = false;
}

void MaterialWorkbenchPanel::paint (juce::Graphics& g)
{
    paints.note (g);
    namespace color = zorelui::color;
    const int W = getWidth(), H = getHeight();
    drawZorelLabeledOrnament (this, g, { 29, 0, std::max (W - 58, 0), 24 }, "Material Workbench", 0.35f);

    const juce::Rectangle<float> body (17.5f, 34.5f, (float) std::max (W - 18, 0), (float) std::max (H - 37, 0));
    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (body, 2.0f);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // Leaves the left border open around the ornament: 58 pixels, which is 12 above and 12
        // below its height of 34. The saved state restores the clip before the settings strip is
        // drawn.
        g.excludeClipRegion ({ 17, (H - 36) / 2 + 5, 3, 58 });
        g.setColour (color::border);
        g.drawRoundedRectangle (body.getX() + 0.25f, body.getY() + 0.25f, std::max (body.getWidth() - 0.5f, 0.0f),
                                std::max (body.getHeight() - 0.5f, 0.0f), 2.0f, 0.5f);
    }

    const auto strip = settingsStrip.toFloat();
    g.setColour (color::panelBottom);
    g.fillRoundedRectangle (strip, 2.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (strip.reduced (0.25f), 2.0f, 0.5f);
}
} // namespace zorel
