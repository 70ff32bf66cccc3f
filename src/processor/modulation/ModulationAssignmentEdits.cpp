/*
 * Answers queries about modulation assignments, each a source and a target, and edits the route
 * elements that store them. Queries copy values out of a cache under the mutex. Edits go through
 * the undo manager, mostly by way of ensureRoute and storeRange, and several read the cache again
 * after writing, so it must already show the new values by then. Public methods call one another
 * while holding the lock, so a thread must be able to take it again.
 */
#include "processor/modulation/ModulationModel.h"

#include <algorithm>
#include <cmath>

#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"

// The queries and edits of assignments. Edits change "route" elements only; every
// stored range has its ends finite, ordered and within the target's display scale.
namespace zorel
{
namespace
{
namespace ids = ModulationDocument::ids;
using domain::ModulationRange;

const juce::Identifier layerModulationType { "layerModulation" };
const juce::Identifier sourceProperty { "source" };
const juce::Identifier parameterProperty { "parameter" };

float displayScaleOf (ModulationTarget target) { return describeTarget (target).displayScale; }

// NaN and infinity become 0; with a scale of 1, a value of 3 becomes 1.
float finiteWithin (float value, float scale) { return std::isfinite (value) ? std::clamp (value, -scale, scale) : 0.0f; }

// A negative zero would print as "-0.0" and make equal sounds differ as text.
double stored (float value) { return value == 0.0f ? 0.0 : (double) value; }

float centreOf (ModulationRange r) { return (r.min + r.max) * 0.5f; }
} // namespace

std::vector<ModulationAssignment> ModulationModel::assignmentsForTarget (ModulationTarget target) const
{
    // The list is returned by value, so callers can walk it after the lock is released.
    const Lock lock (mutex);
    return cache.targetAssignments[(size_t) targetIndex (target)];
}

std::vector<ModulationAssignment> ModulationModel::assignmentsForSource (domain::ModulatorId slot) const
{
    const Lock lock (mutex);
    return cache.sourceAssignments[(size_t) domain::slotIndex (slot)];
}

bool ModulationModel::contains (ModulationAssignment a) const
{
    const Lock lock (mutex);
    // A route element is what makes an assignment exist; one whose range is still zero counts.
    return cached (a).route.isValid();
}

ModulationRange ModulationModel::range (ModulationAssignment a) const
{
    const Lock lock (mutex);
    return cached (a).range;
}

ModulationPolarity ModulationModel::polarity (ModulationAssignment a) const
{
    const Lock lock (mutex);
    return cached (a).unipolar ? ModulationPolarity::unipolar : ModulationPolarity::bipolar;
}

bool ModulationModel::inverted (ModulationAssignment a) const
{
    const Lock lock (mutex);
    return cached (a).inverted;
}

bool ModulationModel::bypassed (ModulationAssignment a) const
{
    const Lock lock (mutex);
    return cached (a).bypassed;
}

float ModulationModel::amount (ModulationAssignment a) const
{
    const Lock lock (mutex);
    const auto& c = cached (a);
    // A unipolar amount is the end farther from 0, with its sign: {0, 0.4} gives 0.4 and {-0.3, 0}
    // gives -0.3. The inverted flag is not consulted.
    if (c.unipolar)
        return std::abs (c.range.max) > std::abs (c.range.min) ? c.range.max : c.range.min;
    // A bipolar amount is half the width, whatever the centre: {-0.2, 0.6} gives 0.4, or -0.4 when
    // inverted.
    const float half = (c.range.max - c.range.min) * 0.5f;
    return c.inverted ? -half : half;
}

juce::String ModulationModel::displayValue (ModulationTarget target, float value) const
{
    switch (describeTarget (target).displayKind)
    {
        // A value of 0.25 prints as 25.0% here and as 125.0 ms in the next case.
        case ModulationTargetDescriptor::percent: return juce::String (value * 100.0f, 1) + "%";
        case ModulationTargetDescriptor::milliseconds: return juce::String (value * 500.0f, 1) + " ms";
        default: break;
    }
    const auto* parameter = targetParameters[(size_t) targetIndex (target)];
    return parameter != nullptr ? parameter->getText (value, 32) : juce::String (value);
}

juce::ValueTree ModulationModel::copyLayerState (LayerId layer) const
{
    const Lock lock (mutex);
    juce::ValueTree out (layerModulationType);
    out.setProperty (ids::version, 3, nullptr);

    for (const auto slot : activeSources())
    {
        for (const auto a : cache.sourceAssignments[(size_t) domain::slotIndex (slot)])
        {
            const auto t = targetIndex (a.target);
            const auto& route = cached (a).route;
            if (domain::targetDescriptors[(size_t) t].layer != layer || ! route.isValid())
                continue;

            // createCopy is deep, so these changes leave the document alone. The target id would
            // tie the copy to this layer; the slot index and layer parameter that replace it do
            // not.
            auto copy = route.createCopy();
            copy.removeProperty (ids::target, nullptr);
            copy.setProperty (sourceProperty, domain::slotIndex (slot), nullptr)
                .setProperty (parameterProperty, static_cast<int> (domain::layerParameterOf (t)), nullptr);
            out.appendChild (copy, nullptr);
        }
    }
    return out;
}

//==============================================================================
juce::ValueTree ModulationModel::ensureRoute (ModulationAssignment a)
{
    // Callers hold the mutex and must check for the invalid tree returned here.
    if (! allows (a))
        return {};
    if (const auto& existing = cached (a).route; existing.isValid())
        return existing;

    // Set before the element joins the document, so they are not undo actions.
    juce::ValueTree route (ids::route);
    route.setProperty (ids::target, describeTarget (a.target).parameterId, nullptr)
        .setProperty (ids::min, 0.0, nullptr)
        .setProperty (ids::max, 0.0, nullptr)
        .setProperty (ids::unipolar, true, nullptr)
        .setProperty (ids::inverted, false, nullptr)
        .setProperty (ids::bypassed, false, nullptr);

    // Joining the document is the one undoable action of the creation, so undoing it takes the
    // whole element away.
    if (auto node = source (a.source).node; node.isValid())
        node.appendChild (route, undoManager);
    return route;
}

void ModulationModel::storeRange (ModulationAssignment a, ModulationRange r)
{
    auto route = ensureRoute (a);
    if (! route.isValid())
        return;

    const auto scale = displayScaleOf (a.target);
    auto lo = finiteWithin (r.min, scale), hi = finiteWithin (r.max, scale);
    // Ordered after the clamp because a non-finite end turns into 0: {0.3, NaN} becomes {0.3, 0}
    // and is stored as {0, 0.3}.
    if (lo > hi)
        std::swap (lo, hi);
    route.setProperty (ids::min, stored (lo), undoManager);
    route.setProperty (ids::max, stored (hi), undoManager);
}

void ModulationModel::beginEdit (ModulationAssignment, const juce::String& stepName)
{
    // setAmount, setEndpoint and setRange open no step themselves, so a drag that calls them
    // repeatedly relies on the one opened here.
    const Lock lock (mutex);
    openStep (stepName);
}

void ModulationModel::endEdit (ModulationAssignment)
{
    const Lock lock (mutex);
    flushParameters();
}

void ModulationModel::setAmount (ModulationAssignment a, float newAmount)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! allows (a))
        return;

    // A non-finite amount counts as 0, so it cannot create a route either.
    const auto scale = displayScaleOf (a.target);
    const auto v = finiteWithin (newAmount, scale);
    const auto& c = cached (a);
    if (v == 0.0f && ! c.route.isValid())
        return;

    ModulationRange next;
    if (c.unipolar)
    {
        // The range runs between 0 and the amount: -0.3 gives {-0.3, 0}.
        next = { std::min (v, 0.0f), std::max (v, 0.0f) };
    }
    else
    {
        // The centre stays; the half-width follows the amount within the scale
        // without letting the range lose 0.
        const auto centre = centreOf (c.range);
        // With a scale of 1 and a range of {-0.2, 0.6} the centre is 0.2. An amount of 0.5 gives
        // {-0.3, 0.7}; 0.1 is raised to 0.2 and gives {0, 0.4}; 0.9 is cut to 0.8 and gives {-0.6,
        // 1}.
        const auto half = std::abs (v) < std::abs (centre) ? std::abs (centre)
                                                           : std::min (std::abs (v), scale - std::abs (centre));
        next = { centre - half, centre + half };
    }

    storeRange (a, next);
    // The route is fetched again because storeRange may just have created it. An amount of 0 has
    // no direction, so the flag keeps its last value.
    if (auto route = cached (a).route; v != 0.0f)
        route.setProperty (ids::inverted, v < 0.0f, undoManager);
}

void ModulationModel::setEndpoint (ModulationAssignment a, bool upperEnd, float position, bool invertedAtStart,
                                   bool independentEnds)
{
    // The position is on the same scale as the parameter's own value; depthScale converts the
    // distance between them into range units.
    const Lock lock (mutex);
    const Mutation mutation (*this);

    const auto t = targetIndex (a.target);
    const auto* parameter = targetParameters[(size_t) t];
    const auto base = parameter != nullptr ? parameter->getValue() : 0.0f;
    const auto& mapping = domain::targetDescriptors[(size_t) t].mapping;
    const auto depth = mapping.depthScale;
    const auto current = cached (a).range;
    const bool unipolar = cached (a).unipolar;

    // On a wrapping target the drag may have crossed the seam: take the position
    // in the turn nearest to the end being moved.
    if (mapping.wrap)
    {
        const auto end = upperEnd ? current.max : current.min;
        const auto d = end / depth + base - position;
        // Adding almost a half before truncating rounds to the nearest whole turn. With depth 1,
        // base 0.9 and an end of 0.2, the end sits at 1.1; a position of 0.15 gives d = 0.95, so
        // one turn is added and the position becomes 1.15.
        position += std::trunc (d + std::copysign (0.49999997f, d));
    }

    const auto delta = (position - base) * depth;
    // Each end stops at 0, which keeps the range ordered: on {-0.2, 0.6}, an upper delta of 0.3
    // gives {-0.2, 0.3} and one of -0.1 gives {-0.2, 0}.
    if (independentEnds && ! unipolar)
    {
        auto next = current;
        if (upperEnd)
            next.max = delta > 0.0f ? delta : 0.0f;
        else
            next.min = delta < 0.0f ? delta : 0.0f;
        storeRange (a, next);
        return;
    }

    auto newAmount = delta;
    if (! unipolar)
    {
        // The amount is the distance from the centre. For {-0.2, 0.6}, centre 0.2, the upper end
        // at 0.7 gives 0.5; the lower end at -0.3 gives -0.5, negated to 0.5, so both lead to
        // {-0.3, 0.7}.
        newAmount = delta - centreOf (current);
        if (! upperEnd)
            newAmount = -newAmount;
        // setAmount may flip the stored flag once the end crosses the centre. Using the state from
        // the start of the drag keeps the sign from alternating between calls.
        if (invertedAtStart)
            newAmount = -newAmount;
    }
    setAmount (a, newAmount);
}

void ModulationModel::setRange (ModulationAssignment a, ModulationRange r)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! allows (a))
        return;

    storeRange (a, r);
    const auto& c = cached (a);
    // Polarity follows the range as stored, after clamping and ordering: {-0.2, 0.6} is bipolar,
    // {0, 0.5} unipolar. An all-zero range says nothing about it and leaves it unchanged.
    if (auto route = c.route; route.isValid() && c.range != ModulationRange {})
        route.setProperty (ids::unipolar, ! (c.range.min < 0.0f && c.range.max > 0.0f), undoManager);
}

void ModulationModel::switchRange (ModulationAssignment a)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! contains (a))
        return;

    // Both values are copied before the first write changes them.
    const auto r = cached (a).range;
    const bool wasInverted = cached (a).inverted;
    openStep ("Switch Modulation Range");
    // Mirrored about 0 with the ends exchanged to stay ordered: {-0.2, 0.6} becomes {-0.6, 0.2}.
    storeRange (a, { -r.max, -r.min });
    auto route = cached (a).route;
    route.setProperty (ids::inverted, ! wasInverted, undoManager);
    flushParameters();
}

void ModulationModel::setPolarity (ModulationAssignment a, ModulationPolarity p)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    // Checked before a step is opened, so choosing the current polarity adds nothing to the
    // history.
    if (! allows (a) || polarity (a) == p)
        return;

    // The amount the user sees survives the change.
    const auto shown = amount (a);
    const bool toUnipolar = p == ModulationPolarity::unipolar;
    openStep ("Change Modulation Polarity");
    auto route = ensureRoute (a);
    route.setProperty (ids::unipolar, toUnipolar, undoManager);
    // A bipolar {-0.2, 0.6} shows 0.4 and becomes {0, 0.4}; switching back gives {-0.4, 0.4}, so
    // the old centre is not restored. A unipolar -0.3 becomes {-0.3, 0.3}, and the inverted flag
    // below keeps its sign.
    storeRange (a, toUnipolar ? ModulationRange { std::min (shown, 0.0f), std::max (shown, 0.0f) }
                              : ModulationRange { -std::abs (shown), std::abs (shown) });
    if (shown != 0.0f)
        route.setProperty (ids::inverted, shown < 0.0f, undoManager);
    flushParameters();
}

void ModulationModel::centerRange (ModulationAssignment a)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    const auto& c = cached (a);
    if (! c.route.isValid() || c.unipolar || c.range.min == -c.range.max)
        return;

    // The width, and so the amount, is unchanged: {-0.2, 0.6} becomes {-0.4, 0.4}.
    const auto half = (c.range.max - c.range.min) * 0.5f;
    openStep ("Center Modulation Range");
    storeRange (a, { -half, half });
    flushParameters();
}

void ModulationModel::setBypassed (ModulationAssignment a, bool shouldBypass)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    auto route = cached (a).route;
    if (! route.isValid() || cached (a).bypassed == shouldBypass)
        return;

    openStep ("Bypass Modulation Assignment");
    route.setProperty (ids::bypassed, shouldBypass, undoManager);
    flushParameters();
}

void ModulationModel::add (ModulationAssignment a)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! allows (a) || contains (a))
        return;

    openStep ("Add Modulation Target");
    // A new route starts unipolar with a range of {0, 0}, so the assignment is listed before it
    // has any depth.
    ensureRoute (a);
    flushParameters();
}

void ModulationModel::addWithDefaultRange (ModulationAssignment a)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! allows (a) || contains (a))
        return;

    openStep ("Add Modulation Target");
    // Starting at 0 makes the new assignment unipolar; with a scale of 1 it gets {0, 0.5}.
    setRange (a, { 0.0f, displayScaleOf (a.target) * 0.5f });
    flushParameters();
}

void ModulationModel::remove (ModulationAssignment a)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    // Held by value: the tree handle keeps the element alive even after the cache drops its entry.
    const auto route = cached (a).route;
    if (! route.isValid())
        return;

    openStep ("Remove Modulation Target");
    // Nothing happens when the route no longer sits under the slot's element.
    auto node = source (a.source).node;
    node.removeChild (route, undoManager);
    flushParameters();
}
} // namespace zorel
