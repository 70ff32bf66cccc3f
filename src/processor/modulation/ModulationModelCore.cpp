/*
 * Carries the edited document over to the audio thread and replaces that document as a whole.
 * Changes wait in the cache as queued assignments and dirty sources until `publishChanges` drains
 * both into a working snapshot that persists between publications. A copy of it goes into the
 * three-slot buffer that `latestSnapshot` reads without `mutex`. Base values take a separate path,
 * from a parameter's observer straight to the hub.
 */
#include "processor/modulation/ModulationModel.h"

#include <algorithm>
#include <utility>

#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"

namespace zorel
{
namespace
{
using domain::ModulatorId;

// The targets an evolution source may drive, as routed-mask words.
constexpr std::array<std::uint64_t, 2> evolutionCapableMask = [] {
    std::array<std::uint64_t, 2> mask {};
    // Target t is bit t % 64 of word t / 64, so target 70 would be bit 6 of word 1.
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
        if (domain::targetDescriptors[(size_t) t].evolutionCapable)
            mask[(size_t) (t / 64)] |= std::uint64_t { 1 } << (t % 64);
    return mask;
}();
} // namespace

// Feeds base-value changes of one target into the hub from whatever thread
// changes the parameter, the audio thread included: atomic marks only.
class ModulationModel::ParameterObserver final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ParameterObserver (juce::AudioProcessorValueTreeState& tree, ModulationNotifications& hub, juce::String id, int t)
        : parameters (&tree), notifications (&hub), parameterId (std::move (id)), target (t)
    {
    }

    // Needs the parameter tree still alive, and the same id the model registered this observer
    // under.
    ~ParameterObserver() override { parameters->removeParameterListener (parameterId, this); }

    void parameterChanged (const juce::String&, float) override
    {
        notifications->markBaseValue (static_cast<ModulationTarget> (target));
    }

private:
    juce::AudioProcessorValueTreeState* parameters;
    ModulationNotifications* notifications;
    juce::String parameterId;
    int target;
};

ModulationModel::ModulationModel (juce::AudioProcessorValueTreeState& parameterTree, juce::UndoManager* undo)
    : parameters (parameterTree), undoManager (undo), state (ModulationDocument::ids::modulation)
{
    observers.reserve ((size_t) domain::kNumModulationTargets);
    for (const auto& row : modulationTargets())
    {
        // Indexed by the row's own target number, so the lookup does not depend on the order of
        // the table.
        targetParameters[(size_t) row.target] = parameters.getParameter (row.parameterId);
        auto observer = std::make_unique<ParameterObserver> (parameters, notifications, row.parameterId, row.target);
        // The tree keeps a bare pointer; moving the unique_ptr into `observers` leaves the
        // object's address unchanged.
        parameters.addParameterListener (row.parameterId, observer.get());
        observers.push_back (std::move (observer));
    }

    // Until this call `state` is an empty tree without a listener; the reset installs the default
    // document and starts listening.
    reset();
}

ModulationModel::~ModulationModel()
{
    state.removeListener (this);
    // Each observer unregisters as it is destroyed, so parameter callbacks end while the hub they
    // mark still exists.
    while (! observers.empty())
        observers.pop_back();
}

juce::ValueTree ModulationModel::getState() const
{
    const Lock lock (mutex);
    // A juce::ValueTree is a reference to shared data, so edits through the result change the live
    // document. After a restore, a tree taken earlier still refers to the replaced one.
    return state;
}

juce::ValueTree ModulationModel::sourceNode (ModulatorId slot) const
{
    const Lock lock (mutex);
    return source (slot).node;
}

const domain::ModulationSnapshot& ModulationModel::latestSnapshot() noexcept
{
    publishedSnapshots.take();
    return publishedSnapshots.readSlot();
}

void ModulationModel::flushParameters()
{
    // Writing every changed parameter value into the parameter tree is what the
    // copy does first; the copy itself is not needed.
    juce::ignoreUnused (parameters.copyState());
}

void ModulationModel::openStep (const juce::String& name)
{
    // Must precede the new transaction: values flushed after it would be undone together with this
    // edit.
    flushParameters();
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);
}

//==============================================================================
void ModulationModel::publishChanges()
{
    const Lock lock (mutex);

    // Last queued, first applied: that order is what the per-target lists keep.
    auto& pending = cache.pendingAssignments;
    const bool assignmentsChanged = ! pending.empty();
    // If A and then B were queued as new routes of one target, B is applied first and the target's
    // list gains B, then A.
    while (! pending.empty())
    {
        const auto a = pending.back();
        pending.pop_back();
        publishAssignment (a);
    }

    bool sourcesChanged = false;
    for (int s = 0; s < domain::kNumModulators; ++s)
    {
        auto& slot = cache.sources[(size_t) s];
        if (slot.dirty == 0)
            continue;
        sourcesChanged = true;
        workingSnapshot.modulators[(size_t) s].config = slot.config;
        if ((slot.dirty & ModulationCache::structureChanged) != 0)
            notifications.markGlobal();
        notifications.markSource (static_cast<ModulatorId> (s));
        slot.dirty = 0;
    }

    // A queued assignment counts as a change even if its values turn out equal to the published
    // ones.
    if (! assignmentsChanged && ! sourcesChanged)
        return;

    ++workingSnapshot.revision;

    // The writer owns its slot until `publish`, so the copy is built in place.
    // An evolution source never drives a target the engine cannot evolve, whatever
    // routes the document holds; the working copy keeps them for when evolution ends.
    auto& out = publishedSnapshots.writeSlot();
    out = workingSnapshot;
    // Only the routed bits are masked; ranges and inverted flags stay in the copy.
    for (auto& m : out.modulators)
        if (m.config.evolution.enabled)
            for (size_t w = 0; w < m.routed.size(); ++w)
                m.routed[w] &= evolutionCapableMask[w];

    publishedSnapshots.publish();
    // Raised after the hand-over, so a thread that sees the new count does not run ahead of the
    // snapshot.
    publications.fetch_add (1);
}

void ModulationModel::publishAssignment (ModulationAssignment a)
{
    auto& c = cache.cached (a);
    c.queued = false;
    const auto changes = std::exchange (c.pendingChanges, 0u);

    const bool exists = c.route.isValid();
    // Compares with the last publication, not the last edit: a route added and removed in between
    // gives false on both sides and leaves the lists alone.
    const bool membership = exists != c.published;
    if (membership)
    {
        c.published = exists;
        auto& bySource = cache.sourceAssignments[(size_t) domain::slotIndex (a.source)];
        auto& byTarget = cache.targetAssignments[(size_t) targetIndex (a.target)];
        if (exists)
        {
            const auto byTargetIndex = [] (ModulationAssignment x, ModulationAssignment y) {
                return targetIndex (x.target) < targetIndex (y.target);
            };
            // Keeps the source's list sorted by target: with 3 and 9 present, 5 goes in before 9.
            bySource.insert (std::upper_bound (bySource.begin(), bySource.end(), a, byTargetIndex), a);
            byTarget.push_back (a);
        }
        else
        {
            std::erase (bySource, a);
            std::erase (byTarget, a);
        }
    }

    auto& m = workingSnapshot.modulators[(size_t) domain::slotIndex (a.source)];
    const auto t = targetIndex (a.target);
    // A bypassed route stays in both lists, but the engine gets a default range and a cleared
    // routed bit for it.
    const bool live = exists && ! c.bypassed;
    m.ranges[(size_t) t] = live ? c.range : domain::ModulationRange {};
    m.setRouted (t, live);
    m.setInverted (t, c.inverted);

    notifications.markAssignment (a.target, a.source, membership, changes);
}

//==============================================================================
void ModulationModel::restoreHistoryState (const juce::ValueTree& canonical)
{
    const Lock lock (mutex);

    // Not listening while the document is swapped, so the swap raises no callbacks.
    state.removeListener (this);
    state = canonical;
    cache.installDocument (state);
    state.addListener (this);

    // Called directly rather than through a `Mutation`, so it publishes at once even inside an
    // outer edit.
    publishChanges();
    notifications.markReset();
}

void ModulationModel::reset()
{
    // The calls below lock `mutex` again on this thread, so it has to be re-entrant.
    const Lock lock (mutex);
    restoreHistoryState (canonicalState ({}));
}

// Publishes nothing itself; the tree callbacks hold a `Mutation` around it, and the end of the
// outermost one does.
void ModulationModel::loadSource (ModulatorId slot, const juce::ValueTree& element, bool membershipChanged,
                                  bool curveChanged)
{
    cache.loadSource (slot, element, membershipChanged, curveChanged);
}

void ModulationModel::loadRoute (ModulationAssignment assignment, const juce::ValueTree& route, std::uint32_t changes)
{
    cache.loadRoute (assignment, route, changes);
}

std::optional<ModulationAssignment> ModulationModel::routeIdentity (const juce::ValueTree& element) const
{
    return ModulationCache::routeIdentity (element);
}
} // namespace zorel
