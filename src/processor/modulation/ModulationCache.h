#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "domain/ModulationSnapshot.h"
#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationNotifications.h"

namespace zorel
{
// The decoded view of the "modulation" document that the model builds snapshots
// from without touching the tree: one record per slot and one per slot and target,
// with the lists of published assignments and the queue of assignments waiting
// for the next publication. Loading only updates these records and marks what
// changed; publishing is the model's. Callers hold the model's lock.
class ModulationCache
{
public:
    enum SourceDirtyFlags : std::uint32_t
    {
        configurationChanged = 8,
        structureChanged = 0x20
    };

    struct Source
    {
        juce::ValueTree node; // invalid while the slot is empty
        domain::ModulatorConfig config;
        std::uint32_t generation = 0; // what ModulatorHandles compare
        std::uint32_t dirty = 0;
    };

    struct CachedAssignment
    {
        juce::ValueTree route; // the assignment exists exactly while this is valid
        domain::ModulationRange range;
        std::uint32_t pendingChanges = 0;
        bool bypassed = false;
        bool inverted = false;
        bool unipolar = true;
        bool published = false;
        bool queued = false;
    };

    static constexpr int assignmentCount = domain::kNumModulators * domain::kNumModulationTargets;

    explicit ModulationCache (ModulationNotifications& hub);

    // Decodes a "source" element into the slot's record; an invalid tree empties
    // the slot. `membershipChanged`: the element was added, removed or replaced as
    // a whole. `curveChanged`: its "shape" child or one of its points changed.
    void loadSource (domain::ModulatorId slot, const juce::ValueTree& element, bool membershipChanged, bool curveChanged);

    // Decodes a "route" element (invalid once removed) into its cached record and
    // queues it once for the next publication, remembering `changes` for it.
    void loadRoute (ModulationAssignment assignment, const juce::ValueTree& route, std::uint32_t changes);

    // The assignment a "route" element stands for: its parent's slot and its target.
    static std::optional<ModulationAssignment> routeIdentity (const juce::ValueTree& element);

    // Makes the cache the image of a whole (canonical) document, as if every slot
    // had been emptied and filled again: every slot's generation moves on, and all
    // assignments are queued in ascending slot and target order, so the next
    // publication rebuilds the lists and the snapshot from this document alone.
    void installDocument (const juce::ValueTree& document);

    // The cumulative distribution a random source draws from, sampled at the
    // centres of 512 cells of its probability curve.
    static domain::RandomDistribution buildDistribution (const domain::ShapeCurve& curve);

    CachedAssignment& cached (ModulationAssignment a)
    {
        return cachedAssignments[(size_t) domain::slotIndex (a.source)][(size_t) targetIndex (a.target)];
    }

    const CachedAssignment& cached (ModulationAssignment a) const
    {
        return cachedAssignments[(size_t) domain::slotIndex (a.source)][(size_t) targetIndex (a.target)];
    }

    std::array<Source, domain::kNumModulators> sources;
    std::array<std::array<CachedAssignment, domain::kNumModulationTargets>, domain::kNumModulators> cachedAssignments;
    // Per slot in ascending target order; per target in publication order.
    std::array<std::vector<ModulationAssignment>, domain::kNumModulators> sourceAssignments;
    std::array<std::vector<ModulationAssignment>, domain::kNumModulationTargets> targetAssignments;
    // Each assignment at most once, so the reserved room is never outgrown.
    std::vector<ModulationAssignment> pendingAssignments;

private:
    ModulationNotifications& notifications;
};
} // namespace zorel
