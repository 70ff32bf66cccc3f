#include "processor/modulation/ModulationModel.h"

#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"

// The model follows its document whoever changes it: its own edits, undo and redo
// of earlier ones, and the other parts that edit the tree directly. Each callback
// reloads what the changed element stands for; the publication waits for the
// outermost Mutation, so a replayed step of many changes is handed over whole
// when the replay itself runs inside one.
namespace zorel
{
namespace
{
namespace doc = ModulationDocument;
namespace ids = ModulationDocument::ids;
using Hub = ModulationNotifications;

// The slot of a "source" element; none for any other element.
std::optional<domain::ModulatorId> slotOfSource (const juce::ValueTree& element)
{
    return element.hasType (ids::source) ? doc::sourceId (element) : std::nullopt;
}

std::uint32_t routeChangeFlags (const juce::Identifier& property)
{
    if (property == ids::bypassed)
        return Hub::bypassChanged;
    if (property == ids::inverted)
        return Hub::invertedChanged;
    if (property == ids::unipolar)
        return Hub::polarityChanged;
    return Hub::rangeChanged;
}
} // namespace

void ModulationModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);

    const auto reloadCurveOf = [this] (const juce::ValueTree& sourceElement) {
        if (const auto slot = slotOfSource (sourceElement))
            loadSource (*slot, sourceElement, false, true);
    };

    if (const auto slot = slotOfSource (tree))
        loadSource (*slot, tree, false, false);
    else if (tree.hasType (ids::shape))
        reloadCurveOf (tree.getParent());
    else if (tree.hasType (ids::point))
        reloadCurveOf (tree.getParent().getParent());
    else if (const auto a = routeIdentity (tree))
        loadRoute (*a, tree, routeChangeFlags (property));
}

void ModulationModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);

    if (const auto slot = parent == state ? slotOfSource (child) : std::nullopt)
    {
        loadSource (*slot, child, true, false);
        for (const auto& route : child)
            if (const auto a = routeIdentity (route))
                loadRoute (*a, route, Hub::membershipChanged);
        return;
    }

    if (child.hasType (ids::shape))
    {
        if (const auto slot = slotOfSource (parent))
            loadSource (*slot, parent, false, true);
    }
    else if (child.hasType (ids::point) && parent.hasType (ids::shape))
    {
        const auto sourceElement = parent.getParent();
        if (const auto slot = slotOfSource (sourceElement))
            loadSource (*slot, sourceElement, false, true);
    }
    else if (const auto a = routeIdentity (child))
    {
        loadRoute (*a, child, Hub::membershipChanged);
    }
}

void ModulationModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);

    if (const auto slot = parent == state ? slotOfSource (child) : std::nullopt)
    {
        loadSource (*slot, {}, true, false);
        // Besides the published assignments, the routes loaded since the last
        // publication go too: none may outlive the source element that held them.
        const auto s = (size_t) domain::slotIndex (*slot);
        for (int t = 0; t < domain::kNumModulationTargets; ++t)
            if (const auto& c = cache.cachedAssignments[s][(size_t) t]; c.published || c.route.isValid())
                loadRoute ({ *slot, static_cast<ModulationTarget> (t) }, {}, Hub::membershipChanged);
        return;
    }

    if (child.hasType (ids::shape))
    {
        if (const auto slot = slotOfSource (parent))
            loadSource (*slot, parent, false, true);
    }
    else if (child.hasType (ids::point) && parent.hasType (ids::shape))
    {
        const auto sourceElement = parent.getParent();
        if (const auto slot = slotOfSource (sourceElement))
            loadSource (*slot, sourceElement, false, true);
    }
    else if (child.hasType (ids::route))
    {
        const auto slot = doc::sourceId (parent);
        const auto target = findModulationTarget (child[ids::target].toString());
        if (slot && target)
            loadRoute ({ *slot, *target }, {}, Hub::membershipChanged);
    }
}
} // namespace zorel
