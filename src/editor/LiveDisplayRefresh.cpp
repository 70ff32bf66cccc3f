// The editor's display frames: what the audio thread published for display,
// taken through its lock-free channels and handed to the panels, repainting only
// what changed.

#include <algorithm>
#include <cmath>

#include "domain/ShapePlaybackPhase.h"
#include "domain/TargetDescriptors.h"

#include "editor/PluginEditor.h"
#include "panels/modengine/AssignmentRow.h"
#include "panels/workbench/WaveformGeometry.h"
#include "processor/PluginProcessor.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/UiEnvironment.h"

namespace zorel
{
namespace
{
// Flash starts, flash ages and the modulator clock's timeMs are all compared on this clock; the
// frame timestamp serves the pacer alone.
double nowMs()
{
    return zorelui::environment::nowSeconds() * 1000.0;
}

// Reading and clearing in one atomic step loses nothing the audio thread stores in between. It
// also means that each meter can have only one reader, as a second would find 0.
float takeMeter (std::atomic<float>& meter)
{
    return meter.exchange (0.0f);
}
} // namespace

void ZorelAudioProcessorEditor::applyAnimationRefreshSetting (int hz)
{
    // Stored, shown and sent to the engine as the resolved rate, so a request for 144 becomes 60
    // everywhere.
    const auto rate = livedisplay::refreshRateFor (hz);
    programSettings.playheadRefreshHz = rate;
    if (performancePanel != nullptr)
        performancePanel->setupPanel.menuRefreshHz = rate;
    processor.getEngine().setGrainDisplayRate (rate);
    // The pending due time was worked out with the old period, so it is dropped and the next blank
    // renders.
    framePacer.nextRefreshTime = 0.0;
    // The clock is created once and kept; later changes of rate act through the pacer.
    if (refreshAttachment == nullptr)
        refreshAttachment = std::make_unique<compat::FrameClock> (*this, [this] (double t) { refreshLiveDisplay (t); });
}

// Runs one display frame. The order matters: values are read before they are handed out, the grain
// table is updated before the shape view searches it, and old flashes age before new launches are
// added.
void ZorelAudioProcessorEditor::refreshLiveDisplay (double timestampSeconds)
{
    // Nothing is consumed from the engine on a skipped blank, so the next rendered frame still
    // finds it.
    if (! framePacer.shouldRender (timestampSeconds, programSettings.playheadRefreshHz, showsNow()))
        return;

    refreshSchedulerAndOutputMeter();
    // Fills frameValues once, so that all bindings and rows of one target show the same value in
    // this frame.
    readModulatedValues();

    if (controlPanel != nullptr)
    {
        refreshHeldKeys();
        controlPanel->fxPanel().forEachBinding ([this] (ModulationTargetBinding& binding) { applyLiveValues (binding); });
        for (auto& binding : controlPanel->workbenchPanel().bindings.modulationBindings)
            applyLiveValues (*binding);
        refreshAssignmentRows();
        refreshCompressorMeter();
    }
    for (auto& binding : targetBindings)
        applyLiveValues (*binding);

    refreshModulatorHistory();

    if (controlPanel != nullptr)
    {
        refreshSoloedWorkbenchLayer();
        // Must come before refreshShapeView, which looks for visible grains in the table this
        // updates.
        refreshGrainActivity();
        refreshShapeView();
    }
    if (performancePanel != nullptr)
        refreshLayerLeds (nowMs());
    // Called even without a performance panel, because the launch counters have to keep up. Coming
    // after the LED fade, it leaves new LEDs at full brightness for this frame.
    refreshLayerLaunches();
}

void ZorelAudioProcessorEditor::refreshSchedulerAndOutputMeter()
{
    if (performancePanel == nullptr)
        return;
    auto& engine = processor.getEngine();
    // The newest record is taken first; the getter below then reads what was taken.
    engine.takeSchedulerDisplay();
    // The engine publishes no gate length: the arc shows its shortest visible pulse.
    const auto arc = livedisplay::triggerArc (engine.getSchedulerDisplay());
    auto& selector = performancePanel->selectorPanel;
    // The arc usually stays the same between frames, so comparing it with the one on show saves
    // repainting the ring.
    if (livedisplay::differs (arc, selector.triggerArc))
    {
        selector.triggerArc = arc;
        const auto area = livedisplay::triggerArcArea (selector.getWidth(), selector.getHeight(), selector.extraHeight);
        if (! area.isEmpty())
            selector.repaint (area);
    }

    // Meters 0 to 2 are taken here and 3 to 5 in refreshCompressorMeter. The two sets must stay
    // apart, since taking a meter clears it.
    auto& meters = processor.getOutputMeters();
    const auto left = takeMeter (meters[0]);
    const auto right = takeMeter (meters[1]);
    const auto reduction = takeMeter (meters[2]);
    performancePanel->grainCloudPanel.outputMeter.updateLevels (left, right, reduction);
}

// The levels after the compressor's input gain, before compression, and its reduction.
void ZorelAudioProcessorEditor::refreshCompressorMeter()
{
    auto& meters = processor.getOutputMeters();
    const auto left = takeMeter (meters[4]);
    const auto right = takeMeter (meters[5]);
    const auto reduction = takeMeter (meters[3]);
    controlPanel->fxPanel().compressorPanel.levelMeter.updateLevels (left, right, reduction);
}

void ZorelAudioProcessorEditor::readModulatedValues()
{
    const auto& engine = processor.getEngine();
    for (int target = 0; target < static_cast<int> (frameValues.size()); ++target)
    {
        auto& value = frameValues[(size_t) target];
        // A failed read must not leave the previous frame's value in place, as it would pass for a
        // fresh one. Bindings then fall back on their own last value.
        if (! engine.readModulatedValue (target, value))
            value = domain::ModulationTargetValue {};
    }
}

void ZorelAudioProcessorEditor::applyLiveValues (ModulationTargetBinding& binding)
{
    // A negative target turns into a huge size_t here, so the one comparison below rejects it
    // along with targets past the end.
    const auto target = static_cast<size_t> (binding.target());
    if (target < frameValues.size() && frameValues[target].valid)
        binding.lastValue = frameValues[target];
    // A frame without a fresh value shows the last good one again.
    binding.applyLiveValue (binding.lastValue);
}

// Only the rows the list shows get the frame's value; the others wait until scrolled to.
void ZorelAudioProcessorEditor::refreshAssignmentRows()
{
    // Rows get the frame's value as it is, without the last-good fallback that applyLiveValues
    // gives to bindings. The target's index must lie within frameValues, as it is not checked.
    for (auto* row : controlPanel->modEnginePanel().visibleAssignmentRows())
        row->applyLiveValue (frameValues[(size_t) targetIndex (row->assignment().target)]);
}

void ZorelAudioProcessorEditor::refreshHeldKeys()
{
    const auto keys = processor.getEngine().readKeyState();
    auto& strip = controlPanel->modEnginePanel().macroView.midiInputs;
    auto& shown = strip.keyState;
    // Written as a negated equality so that a NaN velocity counts as a change.
    const bool same = keys.held == shown.held && keys.lastNote == shown.lastNote
                      && keys.lastVelocity == shown.lastVelocity;
    if (same)
        return;
    // shown refers to the strip's own state, so this assignment is what the repaint will draw and
    // what the next frame compares with.
    shown = keys;
    strip.repaint();
}

void ZorelAudioProcessorEditor::refreshModulatorHistory()
{
    auto& engine = processor.getEngine();
    // Without a view to draw them, records are still consumed, so the ring never
    // fills with a past that no view will show.
    if (controlPanel == nullptr)
    {
        engine.drainModulatorHistory ([] (const auto&) {});
        return;
    }
    auto& view = controlPanel->modEnginePanel().randomView;
    // The view is given the engine's clock together with the UI time before any record is
    // appended, so new records arrive in a view that is already up to date.
    view.advanceTime (engine.getPublishedClockSeconds(), zorelui::environment::nowSeconds());
    engine.drainModulatorHistory ([&view] (const domain::ModulatorHistoryEntry& entry)
                                  { view.appendHistory (entry.record, zorelui::environment::nowSeconds()); });
}

// Shows either a playhead or the evolution display for the selected shape, never both: a shape
// without evolution has one clock, while an evolving one is followed through the grains that carry
// its phase.
void ZorelAudioProcessorEditor::refreshShapeView()
{
    auto& engine = processor.getEngine();
    auto& model = processor.getModulationModel();
    auto& view = controlPanel->modEnginePanel().shapeView;
    const auto& table = controlPanel->grainDisplayTable;
    engine.takeModulatorClockDisplay();

    // Both results start out empty and are handed over at the end in every case, so a source that
    // is gone, bypassed or not a shape clears what the view showed before.
    std::optional<float> playhead;
    bool evolutionShown = false;
    const auto shown = view.shownSource();
    if (shown.has_value() && model.valid (*shown))
    {
        const auto config = model.configuration (shown->id);
        const auto slot = (size_t) domain::slotIndex (shown->id);
        if (config.type == domain::ModulatorType::shape && ! config.bypassed && ! config.evolution.enabled)
        {
            const auto& clock = engine.getModulatorClockDisplay().slots[slot];
            // The generation must match too, or a clock published for an earlier configuration of
            // the slot would move the playhead of the new one.
            if (clock.displayPhase >= 0.0f && clock.rateHz > 0.0 && clock.timeMs > 0.0
                && clock.generation == config.generation)
            {
                // The shape runs on between the engine's publications, for at most a tenth of a second.
                const auto elapsed = std::clamp ((nowMs() - clock.timeMs) * 0.001, 0.0, 0.1);
                // At 2 Hz, 30 ms after the publication, the phase has moved on by 0.03 * 2 = 0.06.
                // The cap on elapsed time stops the playhead from running on when publications
                // cease.
                const auto phase = domain::shapePlaybackPhase (clock.phase + elapsed * clock.rateHz, config.shape);
                // A phase outside 0 to 1, or a NaN, leaves the playhead hidden.
                if (phase >= 0.0f && phase <= 1.0f)
                    playhead = phase;
            }
        }
        else if (config.type == domain::ModulatorType::shape && ! config.bypassed)
        {
            // Without a focused target the layer stays -1, and a layer outside 0 to 5 puts no
            // limit on the search, so grains of every layer count.
            int layer = -1;
            if (const auto focused = modulationSelection.focusedTarget())
                layer = domain::targetDescriptors[(size_t) targetIndex (*focused)].layer;
            // One visible grain is enough. Its entry must carry the current generation for this
            // slot, since a grain can outlive the configuration it started with, and a negative
            // evolution value does not count.
            evolutionShown = std::any_of (table.entries.begin(), table.entries.end(), [&] (const GrainActivityEntry& e)
            {
                return e.id != 0 && e.alpha > 0.0f && (layer < 0 || layer > 5 || e.layer == layer)
                       && (std::uint32_t) e.generation[slot] == config.generation && e.evolution[slot] >= 0.0f;
            });
        }
    }
    view.setPlayhead (playhead);
    view.setEvolutionDisplay (&table, evolutionShown);
}

void ZorelAudioProcessorEditor::refreshSoloedWorkbenchLayer()
{
    const auto slot = processor.captureMaterialSlotState (controlPanel->workbenchLayer);
    // Only a soloed, occupied slot needs its ornament drawn anew on every frame; otherwise it is
    // left alone.
    if (slot.isOccupied() && slot.playbackState == domain::MaterialPlaybackState::solo)
        controlPanel->workbenchPanel().ornament.repaint();
}

void ZorelAudioProcessorEditor::refreshGrainActivity()
{
    auto& engine = processor.getEngine();
    engine.takeGrainDisplay();
    // The table works in seconds, unlike the LEDs and cloud flashes, which use nowMs.
    livedisplay::updateGrainTable (controlPanel->grainDisplayTable, engine.getGrainDisplay(),
                                   zorelui::environment::nowSeconds());

    // The workbench's window draws the grains and the live probe of the layer it shows.
    auto& window = controlPanel->workbenchPanel().waveform;
    const auto& table = controlPanel->grainDisplayTable;
    const int layer = controlPanel->workbenchLayer;
    window.setGrainFlashes (&table, layer);
    // Stays at its defaults when the layer is out of range, and is still handed over below, so the
    // window does not keep the probe of the layer shown before.
    MaterialWaveformWindow::LiveProbe live;
    if (layer >= 0 && layer < domain::numLayers)
    {
        const auto& record = table.layerDisplayRecords[static_cast<size_t> (layer)];
        live = { record.probe, record.hasMaterial, record.layerProbeContributions, record.zoruveziProbeContributions };
    }
    window.setLiveProbe (live);
    const bool lit = std::any_of (table.entries.begin(), table.entries.end(), [layer] (const GrainActivityEntry& e)
                                  { return e.id != 0 && e.layer == layer && e.alpha > 0.0f; });
    // Once more after the last flash ended, so it disappears.
    if (lit || window.flashesShown)
        window.repaint (WaveformGeometry::of (window.getWidth(), window.getHeight()).waveArea());
    // Remembered for the next frame, which needs it to grant the one extra repaint.
    window.flashesShown = lit;
}

void ZorelAudioProcessorEditor::refreshLayerLeds (double now)
{
    auto& selector = performancePanel->selectorPanel;
    bool soloed = false;
    std::array<bool, domain::numLayers> moved {};
    for (size_t layer = 0; layer < domain::numLayers; ++layer)
    {
        soloed = soloed || selector.playbackState[layer] == domain::MaterialPlaybackState::solo;
        // Dark LEDs are skipped, so an LED that has faded out costs nothing until
        // refreshLayerLaunches lights it again.
        if (! (selector.ledLevel[layer] > 0.0f))
            continue;
        const auto level = livedisplay::ledLevel (now - selector.flashStartMs[layer], selector.flashDurationMs[layer]);
        // Differences of up to 0.001 are stored but not repainted. During the 90 ms hold the level
        // stays at 1, so the LED is not redrawn at all.
        moved[layer] = std::abs (level - selector.ledLevel[layer]) > 0.001f;
        selector.ledLevel[layer] = level;
    }
    // A soloed layer pulses across the ring; a fading LED changes only itself.
    if (soloed)
        selector.repaint();
    else
        for (size_t layer = 0; layer < domain::numLayers; ++layer)
            if (moved[layer])
                selector.repaintLayerLed (static_cast<int> (layer));

    auto& cloud = performancePanel->grainCloudPanel.cloudView;
    bool anyActive = false;
    for (auto& flash : cloud.flashes)
    {
        if (! flash.active)
            continue;
        // Set before the flash can expire, so the frame that ends the last flash still repaints
        // and removes it from the cloud.
        anyActive = true;
        if (now - flash.startMs >= static_cast<double> (flash.lifetimeMs))
            flash.active = false;
    }
    if (anyActive)
        cloud.repaint();
}

void ZorelAudioProcessorEditor::refreshLayerLaunches()
{
    const auto& telemetry = processor.getEngine().getLaunchTelemetry();
    std::array<bool, domain::numLayers> holdsMaterial {};
    bool slotsRead = false;

    for (size_t layer = 0; layer < domain::numLayers; ++layer)
    {
        // The acquire load keeps the telemetry read below from being moved ahead of the counter
        // check.
        const auto counter = telemetry.launchCount[layer].load (std::memory_order_acquire);
        // A count of 0 means no launch yet. Only a change matters, not its size: going from 3 to 5
        // between two frames gives a single flash.
        if (counter == 0 || counter == lastLaunchCounters[layer])
            continue;
        // Stored before the panel check, so launches made without a panel are not flashed late
        // when one appears.
        lastLaunchCounters[layer] = counter;
        if (performancePanel == nullptr)
            continue;

        const auto launch = telemetry.read (static_cast<int> (layer));
        auto& selector = performancePanel->selectorPanel;
        selector.ledLevel[layer] = 1.0f;
        selector.flashStartMs[layer] = nowMs();
        // The same lower limit of 220 ms that ledLevel applies.
        selector.flashDurationMs[layer] = std::max (static_cast<double> (launch.lengthMs), 220.0);
        selector.repaintLayerLed (static_cast<int> (layer));

        // The slots are captured at most once per call, and only if something was launched, so
        // quiet frames skip the work and all flashes of a frame count the same slots.
        if (! slotsRead)
        {
            for (size_t j = 0; j < domain::numLayers; ++j)
                holdsMaterial[j] = processor.captureMaterialSlotState (static_cast<int> (j)).material != nullptr;
            slotsRead = true;
        }
        const auto loaded = static_cast<int> (std::count (holdsMaterial.begin(), holdsMaterial.end(), true));
        // With material in layers 0, 2 and 3, a launch on layer 3 gives loaded = 3 and before = 2,
        // which makes it the third of three.
        const auto before = static_cast<int> (std::count (holdsMaterial.begin(), holdsMaterial.begin() + (long) layer, true));

        auto& cloud = performancePanel->grainCloudPanel.cloudView;
        const auto index = cloud.writeIndex;
        // The index wraps at the ring's capacity, so a burst of launches overwrites the oldest
        // flashes, even those still active.
        cloud.writeIndex = (index + 1) % GrainCloudView::flashCapacity;
        cloud.flashes[(size_t) index] = livedisplay::grainFlash (static_cast<int> (layer), launch, loaded, before,
                                                                 cloud.writeIndex, nowMs());
        cloud.repaint();
    }
}

void ZorelAudioProcessorEditor::refreshMaterialPlaybackStateViews()
{
    if (controlPanel != nullptr)
    {
        controlPanel->workbenchPanel().refreshLabel();
        controlPanel->workbenchPanel().repaint();
        controlPanel->repaint();
    }
    if (performancePanel == nullptr)
        return;

    const auto views = processor.materialViews();
    // All layers are gathered before anything is stored, so the selector compares and takes
    // complete sets.
    std::array<int, domain::numLayers> states {};
    std::array<bool, domain::numLayers> loaded {}, missing {};
    for (size_t layer = 0; layer < domain::numLayers; ++layer)
    {
        states[layer] = views[layer].playbackState;
        loaded[layer] = views[layer].material != nullptr;
        missing[layer] = views[layer].unavailable;
    }

    auto& selector = performancePanel->selectorPanel;
    // Stores a set and asks for a repaint only if it differs from the one kept, so calling this
    // method without a change leaves the selector undrawn.
    const auto store = [&selector] (auto& kept, const auto& fresh)
    {
        if (kept == fresh)
            return;
        kept = fresh;
        selector.repaint();
    };
    // refreshLayerLeds reads this set on each frame to decide whether the whole ring pulses for a
    // solo.
    store (selector.playbackState, states);
    store (selector.loaded, loaded);
    store (selector.mediaMissing, missing);
}
} // namespace zorel
