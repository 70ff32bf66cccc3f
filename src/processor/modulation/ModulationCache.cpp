/*
 * Decodes "source" and "route" elements into flat records per slot and per assignment, so that
 * later readers need not walk the tree. Loading compares the new values with the record it is
 * about to overwrite, and from the difference decides which counters move, which dirty bits are
 * set and which targets are notified. A whole document goes through the same two loaders as a
 * single edit: the slots are emptied first and then filled from the children. Nothing is published
 * here; changes pile up in the dirty bits and the pending queue.
 */
#include "processor/modulation/ModulationCache.h"

#include <algorithm>
#include <limits>

#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/presets/ShapePresets.h"

namespace zorel
{
namespace
{
namespace doc = ModulationDocument;
namespace ids = ModulationDocument::ids;
namespace read = ModulationDocument::read;
namespace words = ModulationDocument::words;
using domain::ModulatorType;

// The cumulative table holds both ends of the range, so it has one entry more than there are
// cells.
constexpr int distributionCells = domain::kRandomDistributionSize - 1;

// Also used for random sources, which take sync, rate and division from the result. An invalid
// element yields void values, so an empty slot decodes to the defaults.
domain::ShapeConfig readShapeSettings (const juce::ValueTree& element)
{
    domain::ShapeConfig shape;
    shape.trigger = words::shapeTriggerCode (element[ids::trigger]);
    shape.loop = words::loopCode (element[ids::loop]);
    shape.sync = read::boolean (element[ids::sync], false);
    shape.hz = read::rate (element[ids::hz]);
    shape.division = read::division (element[ids::division]);
    shape.phase = read::phase (element[ids::phase]);
    shape.grid = read::grid (element[ids::grid], 16);
    shape.step = read::boolean (element[ids::step], false);
    return shape;
}

domain::EvolutionConfig readEvolution (const juce::ValueTree& element, ModulatorType type)
{
    domain::EvolutionConfig evolution;
    // Fixed types never evolve, even if their element stores true.
    evolution.enabled = (type == ModulatorType::random || type == ModulatorType::shape)
                        && read::boolean (element[ids::evolution], false);
    evolution.advance = words::advanceCode (element[ids::advance]);
    evolution.grainLength = read::boolean (element[ids::grainLength], true);
    evolution.wraps = read::wraps (element[ids::wraps]);
    return evolution;
}
} // namespace

ModulationCache::ModulationCache (ModulationNotifications& hub) : notifications (hub)
{
    pendingAssignments.reserve ((size_t) assignmentCount);
}

void ModulationCache::loadSource (domain::ModulatorId slot, const juce::ValueTree& element, bool membershipChanged,
                                  bool curveChanged)
{
    auto& source = sources[(size_t) domain::slotIndex (slot)];
    // A reference into the record, not a copy: each comparison with the old state must come before
    // the writes to config further down, or it would compare the new values with themselves.
    const auto& old = source.config;

    const auto randomTrigger = words::randomTriggerCode (element[ids::trigger]);
    auto type = read::type (element[ids::type]);
    // An empty slot ends up here too, so its record counts as an inactive random source.
    if (type == ModulatorType::unknown)
        type = ModulatorType::random;

    auto shape = readShapeSettings (element);
    const auto shapeChild = element.getChildWithName (ids::shape);
    // Decoding the curve and summing its distribution are skipped when neither can have changed. A
    // caller that alters a point but passes curveChanged as false therefore keeps the old curve. A
    // new type needs a fresh read because a random source without a "shape" child replaces the
    // curve with a flat one.
    const bool freshCurve = membershipChanged || curveChanged || type != old.type;
    shape.curve = freshCurve ? readShapeCurve (shapeChild) : old.shape.curve;

    // Carried over for other types as well. It cannot go stale, since a switch back to random is a
    // type change and rebuilds it.
    auto distribution = old.random.distribution;
    if (type == ModulatorType::random)
    {
        // Without a probability curve a random source draws uniformly.
        if (! shapeChild.isValid())
            shape.curve.points[0].y = shape.curve.points[1].y = 0.5f;
        if (freshCurve)
            distribution = buildDistribution (shape.curve);
    }

    const auto evolution = readEvolution (element, type);
    const bool bypassed = read::boolean (element[ids::bypassed], false);

    // The engine restarts a slot's runtime state when this counter moves, so only
    // changes that make the running state meaningless move it.
    const bool triggerChanged = type == ModulatorType::shape ? shape.trigger != old.shape.trigger
                                                             : randomTrigger != old.random.trigger;
    // Rate, division, phase and curve edits are left out on purpose: they reach the engine as a
    // changed configuration while the slot keeps running.
    const bool restart = membershipChanged || type != old.type || evolution.enabled != old.evolution.enabled
                         || triggerChanged;
    const bool boundControlsStale = evolution.enabled != old.evolution.enabled || bypassed != old.bypassed;

    auto& config = source.config;
    // The two counters differ. A new trigger word moves only config.generation, so handles that
    // compare source.generation still match; adding, removing or replacing the element moves both.
    if (restart)
        ++config.generation;
    if (membershipChanged)
    {
        ++source.generation;
        source.dirty |= structureChanged;
    }

    source.node = element;
    config.active = element.isValid();
    config.type = type;
    config.random.trigger = randomTrigger;
    config.random.linked = read::boolean (element[ids::linked], false);
    config.random.sync = shape.sync;
    config.random.hz = shape.hz;
    config.random.smooth = read::smoothing (element[ids::smooth]);
    config.random.division = shape.division;
    config.random.distribution = distribution;
    config.shape = shape;
    config.bypassed = bypassed;
    config.evolution = evolution;

    // Walks the published assignments only. During installDocument these lists are already empty,
    // so no notification is sent from here.
    if (boundControlsStale)
        for (const auto& a : sourceAssignments[(size_t) domain::slotIndex (slot)])
            notifications.markAssignment (a.target, slot, false, ModulationNotifications::sourceChanged);

    // Set on each load, even if the decoded values turn out equal.
    source.dirty |= configurationChanged;
}

// An invalid route resets the record to an empty range and default flags, and its invalid node is
// what tells the publication that the assignment is gone. The published flag is left alone, as it
// describes the last publication.
void ModulationCache::loadRoute (ModulationAssignment assignment, const juce::ValueTree& route, std::uint32_t changes)
{
    // The live tree is canonical and edits clamp, so ranges are taken as stored.
    auto& c = cached (assignment);
    c.route = route;
    c.range = { read::singleOr (route[ids::min], 0.0f), read::singleOr (route[ids::max], 0.0f) };
    c.unipolar = read::boolean (route[ids::unipolar], true);
    c.inverted = read::boolean (route[ids::inverted], false);
    c.bypassed = read::boolean (route[ids::bypassed], false);
    // Combined rather than assigned, so several edits before one publication all stay recorded
    // while the queue holds a single entry.
    c.pendingChanges |= changes;

    if (! c.queued)
    {
        c.queued = true;
        pendingAssignments.push_back (assignment);
    }
}

std::optional<ModulationAssignment> ModulationCache::routeIdentity (const juce::ValueTree& element)
{
    if (! element.hasType (ids::route))
        return std::nullopt;
    // The slot comes from the parent, so a route already detached from its source has no identity;
    // a caller handling a removal has to know the assignment by other means.
    const auto slot = doc::sourceId (element.getParent());
    const auto target = findModulationTarget (element[ids::target].toString());
    if (! slot || ! target)
        return std::nullopt;
    return ModulationAssignment { *slot, *target };
}

void ModulationCache::installDocument (const juce::ValueTree& document)
{
    // The lists go first because loadSource notifies through them.
    for (auto& list : sourceAssignments)
        list.clear();
    for (auto& list : targetAssignments)
        list.clear();
    pendingAssignments.clear();

    for (int s = 0; s < domain::kNumModulators; ++s)
    {
        const auto slot = static_cast<domain::ModulatorId> (s);
        // Resets the queued flags too, in step with the queue cleared above.
        for (auto& c : cachedAssignments[(size_t) s])
            c = {};
        // Loading an invalid tree, instead of assigning a blank Source, keeps the generation
        // counters running. Reset to zero, they could match a handle taken before the
        // installation.
        loadSource (slot, {}, true, false);
        // Queues each pair, also those the document lacks, so that assignments which have vanished
        // are published as removed. This fills the queue to exactly assignmentCount; the loadRoute
        // calls below find queued set and add nothing, which preserves the order.
        for (int t = 0; t < domain::kNumModulationTargets; ++t)
        {
            auto& c = cachedAssignments[(size_t) s][(size_t) t];
            c.pendingChanges |= ModulationNotifications::membershipChanged;
            c.queued = true;
            pendingAssignments.push_back ({ slot, static_cast<ModulationTarget> (t) });
        }
    }

    for (const auto& child : document)
    {
        const auto slot = child.hasType (ids::source) ? doc::sourceId (child) : std::nullopt;
        if (! slot)
            continue;
        // A filled slot moves its generations a second time: from 4 to 5 when emptied, then to 6
        // here. A slot missing from the document stops at 5.
        loadSource (*slot, child, true, false);
        // The "shape" child gets no identity and is passed over.
        for (const auto& route : child)
            if (const auto assignment = routeIdentity (route))
                loadRoute (*assignment, route, ModulationNotifications::membershipChanged);
    }
}

// Adds up the curve's height cell by cell, then divides by the total. With four cells of heights
// 1, 1, 2 and 0 the sums 0, 1, 2, 4, 4 would become 0, 0.25, 0.5, 1, 1.
domain::RandomDistribution ModulationCache::buildDistribution (const domain::ShapeCurve& curve)
{
    domain::RandomDistribution d;
    double sum = 0.0;
    float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();

    d.cdf[0] = 0.0f;
    for (int i = 0; i < distributionCells; ++i)
    {
        // The half step samples the middle of the cell: with 512 cells the first sample lies at
        // 0.5 / 512, not at 0.
        const float v = curve.value (((float) i + 0.5f) * (1.0f / (float) distributionCells));
        // Summed in double, so small heights are not lost against a large running total.
        sum += v;
        d.cdf[(size_t) i + 1] = (float) sum;
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    // A flat or empty curve leaves the unscaled sums, which nobody reads.
    d.uniform = sum <= 0.0 || lowest == highest;
    if (! d.uniform)
    {
        for (int i = 0; i < distributionCells; ++i)
            d.cdf[(size_t) i] = (float) ((double) d.cdf[(size_t) i] / sum);
        // Set outright, because the stored sum was rounded to single precision and dividing it
        // could land just beside 1.
        d.cdf[(size_t) distributionCells] = 1.0f;
    }
    return d;
}
} // namespace zorel
