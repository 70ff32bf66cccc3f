/*
 * Keeps a ring of recent draws for each module slot and decides when the plot must be redrawn.
 * Source and global notifications lead to syncHistory, which empties a ring once its entries no
 * longer match the source's configuration. On each frame advanceTime moves the clock anchor and
 * ages entries out; appendHistory then places the drained records by that anchor. A record's
 * display time is worked out once, on arrival, so later anchor moves don't shift dots already
 * shown.
 */
#include "panels/modengine/RandomModulationView.h"

#include <algorithm>

#include "processor/presets/ContentLibrary.h"

namespace zorel
{
RandomModulationView::RandomModulationView (ModulationModel& m, ModulationSelection& s)
    : model (m),
      selection (s),
      probabilityEditor (m, s, ContentLibrary::defaultRoot(), true),
      histories (std::make_unique<std::array<History, domain::kNumModulators>>())
{
    setName ("Random modulation history");
    selection.addListener (this);
    addAndMakeVisible (probabilityEditor);

    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        sourceSubscriptions[(size_t) slot] = model.notifications.subscribeSource (
            static_cast<domain::ModulatorId> (slot), [this, slot] (const auto&) { syncHistory (slot); });
        // Sets the ring's generation from the current configuration, so the first records can be
        // matched against it.
        syncHistory (slot);
    }
    globalSubscription = model.notifications.subscribe ([this] (const auto&)
    {
        for (int slot = 0; slot < domain::kNumModulators; ++slot)
            syncHistory (slot);
    });
}

RandomModulationView::~RandomModulationView()
{
    // The callbacks capture this and reach into the rings, so they are dropped before the members
    // go.
    targetSubscription.clear();
    globalSubscription.clear();
    for (auto& subscription : sourceSubscriptions)
        subscription.clear();
    selection.removeListener (this);
}

juce::Rectangle<int> RandomModulationView::plotArea() const noexcept
{
    // Leaves 24 pixels on the left, 9 on the right, 17 above and 28 below: a 200 by 100 view gives
    // a plot of 167 by 55.
    return { 24, 17, std::max (getWidth() - 33, 0), std::max (getHeight() - 45, 0) };
}

juce::Rectangle<int> RandomModulationView::plotRegion() const noexcept
{
    return plotArea().expanded (3).getIntersection (getLocalBounds());
}

void RandomModulationView::resized()
{
    probabilityEditor.setBounds (getLocalBounds());
}

void RandomModulationView::selectedSourceChanged()
{
    followFocus();
}

void RandomModulationView::focusedTargetChanged()
{
    followFocus();
}

void RandomModulationView::followFocus()
{
    // Dropped first, so that with no focused target nothing keeps repainting for the old one.
    targetSubscription.clear();
    // The scale follows polarity edits of the focused assignment.
    if (const auto target = selection.focusedTarget())
        targetSubscription = model.notifications.subscribeTarget (*target, [this] (const auto&) { repaint(); });
    repaint();
}

void RandomModulationView::syncHistory (int slot)
{
    const auto id = static_cast<domain::ModulatorId> (slot);
    const auto config = model.configuration (id);
    auto& h = (*histories)[(size_t) slot];
    // A source that stopped drawing what the entries show keeps none of them.
    if (h.generation == config.generation && config.active && ! config.bypassed)
        return;
    // The entries stay in the array; a count of zero is enough to make them unreachable.
    h.head = h.count = 0;
    h.generation = config.generation;
    if (selection.selectedSource() == id)
        repaint();
}

double RandomModulationView::displayTimeOf (double engineTime) const noexcept
{
    // With an anchor of engine 10.0 at frame 50.0, a draw at 9.99 lands at 49.99. One at 10.01 is
    // held at the latest frame time, if that is 50.0.
    return std::min (lastFrameTime, anchorFrameTime + (engineTime - anchorEngineTime));
}

bool RandomModulationView::selectedHasEntries() const noexcept
{
    const auto selected = selection.selectedSource();
    return selected.has_value() && history (*selected).count > 0;
}

void RandomModulationView::advanceTime (double engineTime, double frameTime)
{
    // Read before ageing, so the frame that drops the last entry still repaints and wipes it.
    const bool hadEntries = selectedHasEntries();
    lastFrameTime = frameTime;
    // An engine clock that stands still (audio stopped) leaves the anchor alone.
    if (! hasAnchor || engineTime > anchorEngineTime)
    {
        anchorEngineTime = engineTime;
        anchorFrameTime = frameTime;
        hasAnchor = true;
    }

    // Lowering count drops the oldest entry, because at() counts back from head, which stays where
    // the next write goes.
    for (auto& h : *histories)
        while (h.count > 0 && h.at (0).displayTime <= frameTime - historySeconds)
            --h.count;

    if (hadEntries)
        repaint (plotRegion());
}

void RandomModulationView::appendHistory (const domain::ModulatorHistoryRecord& record, double frameTime)
{
    const auto id = domain::toModulatorId (record.slot);
    if (! id.has_value())
        return;
    const auto slot = domain::slotIndex (*id);
    // A record may come before the notification of a new generation; syncing here clears the old
    // draws before the record is compared.
    syncHistory (slot);

    const auto config = model.configuration (*id);
    if (! config.active || config.bypassed || record.generation != config.generation)
        return;

    // Without an anchor displayTimeOf has nothing to measure from, so the first record supplies
    // one.
    if (! hasAnchor)
        advanceTime (record.time, frameTime);
    const auto displayTime = displayTimeOf (record.time);
    if (lastFrameTime - historySeconds >= displayTime)
        return;

    auto& h = (*histories)[(size_t) slot];
    h.entries[(size_t) h.head] = { record, displayTime };
    // Once 512 entries are held, head points at the oldest, and the next write replaces it while
    // count stays at 512.
    h.head = (h.head + 1) % historyCapacity;
    h.count = std::min<std::uint64_t> (h.count + 1, historyCapacity);

    if (selection.selectedSource() == id)
        repaint (plotRegion());
}
} // namespace zorel
