/*
 * Rebuilds a stored modulation tree of a supported version into one fixed form: known properties
 * only, values within their limits, at most one source per slot and one route per target, sorted
 * by id. The result starts with a default source in each fixed slot; sources that can be placed
 * are then copied over, each built on a fresh default element, and a final sort puts them in
 * order. The input is only read, and what no copy function asks for is left behind. Values pass
 * through the same readers the loader uses, so both agree on defaults and limits.
 */
#include <algorithm>
#include <array>
#include <bitset>

#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationModel.h"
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
using domain::ModulatorId;
using domain::ModulatorType;

// The version of a readable document, or none: the root must be "modulation"
// with the exact format word and a version of 1 to 3.
std::optional<int> readableVersion (const juce::ValueTree& input)
{
    if (! input.hasType (ids::modulation) || input.getProperty (ids::format).toString() != doc::formatWord)
        return std::nullopt;
    // A missing version reads as 0 and is rejected by the next check.
    const auto version = read::integer (input.getProperty (ids::version), 0);
    if (version < 1 || version > doc::currentVersion)
        return std::nullopt;
    return version;
}

// Where a source of an older document lives today; none when it is dropped.
std::optional<ModulatorId> slotFor (int version, ModulatorType type, ModulatorId id)
{
    // The type alone settles the slot of a fixed source in version 1, whatever its id. Later
    // versions must also store the matching id, or the source is dropped.
    if (const auto fixed = domain::fixedSlotOf (type))
        return (version == 1 || id == *fixed) ? fixed : std::nullopt;

    // The remaining types move by an offset that depends on the version: ids 0 to 7 of version 1
    // and ids 2 to 9 of version 2 both land on 6 to 13. Ids outside those ranges are dropped, not
    // clamped, since clamping would make several sources compete for one slot.
    const int n = domain::slotIndex (id);
    switch (version)
    {
        case 1: return n <= 7 ? domain::toModulatorId (n + 6) : std::nullopt;
        case 2: return (n >= 2 && n <= 9) ? domain::toModulatorId (n + 4) : std::nullopt;
        // A source of a type that is not fixed cannot occupy a fixed slot.
        default: return domain::isModuleSlot (id) ? std::optional (id) : std::nullopt;
    }
}

// Overwrites the defaults that makeSource has put into the element. The properties exist already,
// so they keep their position and the canonical order holds.
void copyCommonProperties (const juce::ValueTree& in, juce::ValueTree& out, ModulatorType type)
{
    const bool fixed = domain::isFixedType (type);
    out.setProperty (ids::name, read::name (in[ids::name]), nullptr)
        .setProperty (ids::bypassed, read::boolean (in[ids::bypassed], false), nullptr)
        .setProperty (ids::evolution, ! fixed && read::boolean (in[ids::evolution], false), nullptr)
        .setProperty (ids::advance, words::advanceWord (words::advanceCode (in[ids::advance])), nullptr)
        .setProperty (ids::grainLength, read::boolean (in[ids::grainLength], true), nullptr)
        .setProperty (ids::wraps, read::wraps (in[ids::wraps]), nullptr);
}

// Numbers are narrowed to single precision by the reader and stored as the double of that result,
// so reading them again gives the same value. A rate of 100 is stored as 40.
void copyRandomOrFixedProperties (const juce::ValueTree& in, juce::ValueTree& out, ModulatorType type)
{
    out.setProperty (ids::trigger, words::randomTriggerWord (words::randomTriggerCode (in[ids::trigger])), nullptr)
        .setProperty (ids::linked, read::boolean (in[ids::linked], false), nullptr)
        .setProperty (ids::sync, read::boolean (in[ids::sync], false), nullptr)
        .setProperty (ids::hz, (double) read::rate (in[ids::hz]), nullptr)
        .setProperty (ids::division, read::division (in[ids::division]), nullptr)
        .setProperty (ids::smooth, (double) read::smoothing (in[ids::smooth]), nullptr);

    // Fixed types have no grid, step or probability curve; such data in the input is dropped.
    if (type != ModulatorType::random)
        return;

    // Unlike the properties above, these are written only when present, because makeSource gives a
    // random source no defaults for them.
    if (in.hasProperty (ids::grid))
        out.setProperty (ids::grid, read::grid (in[ids::grid], 0), nullptr);
    if (in.hasProperty (ids::step))
        out.setProperty (ids::step, read::boolean (in[ids::step], false), nullptr);
    // A missing curve must stay missing, since the loader takes its absence to mean a uniform
    // draw. The stored name gives way to the common one.
    if (const auto shape = in.getChildWithName (ids::shape); shape.isValid())
        out.appendChild (shapeCurveTree (readShapeCurve (shape), doc::probabilityShapeName), nullptr);
}

// Works in two passes. The first copies what the input has over the defaults, so absent properties
// keep those of makeSource; the second reads the merged values back from the output and normalises
// them.
void copyShapeProperties (const juce::ValueTree& in, juce::ValueTree& out)
{
    // "sync", "step" and "shapeLibraryKey" are carried over exactly, type included.
    for (const auto* key : { &ids::trigger, &ids::sync, &ids::hz, &ids::phase, &ids::division, &ids::loop, &ids::grid,
                             &ids::step, &ids::shapeLibraryKey })
        if (in.hasProperty (*key))
            out.setProperty (*key, in[*key], nullptr);

    out.setProperty (ids::trigger, words::shapeTriggerWord (words::shapeTriggerCode (out[ids::trigger])), nullptr)
        .setProperty (ids::hz, (double) read::rate (out[ids::hz]), nullptr)
        .setProperty (ids::phase, (double) read::phase (out[ids::phase]), nullptr)
        .setProperty (ids::division, read::division (out[ids::division]), nullptr)
        .setProperty (ids::loop, words::loopWord (words::loopCode (out[ids::loop])), nullptr)
        .setProperty (ids::grid, read::grid (out[ids::grid], 16), nullptr);

    // May be invalid, in which case the default name is used.
    const auto shape = in.getChildWithName (ids::shape);
    const auto name = shape.hasProperty (ids::name) ? shape[ids::name].toString() : juce::String (doc::defaultShapeName);
    // makeSource has already added a default curve. Left in place, it would come first and be the
    // one getChildWithName finds.
    out.removeChild (out.getChildWithName (ids::shape), nullptr);
    out.appendChild (shapeCurveTree (readShapeCurve (shape), name), nullptr);
}

juce::ValueTree canonicalRoute (const juce::ValueTree& in, const ModulationTargetDescriptor& row)
{
    // Kept within the target's amount limit and ordered; a bipolar range always spans 0.
    const auto s = row.displayScale;
    // The clamp requires a displayScale that is not negative. With a limit of 1, stored ends of
    // 1.5 and 0.25 become 1 and 0.25 and are then ordered as 0.25 to 1; a bipolar route widens
    // that to 0 to 1.
    const auto a = std::clamp (read::singleOr (in[ids::min], 0.0f), -s, s);
    const auto b = std::clamp (read::singleOr (in[ids::max], 0.0f), -s, s);
    const bool unipolar = read::boolean (in[ids::unipolar], true);
    auto lo = std::min (a, b), hi = std::max (a, b);
    if (! unipolar)
    {
        lo = std::min (lo, 0.0f);
        hi = std::max (hi, 0.0f);
    }

    juce::ValueTree route (ids::route);
    route.setProperty (ids::target, row.parameterId, nullptr)
        .setProperty (ids::min, (double) lo, nullptr)
        .setProperty (ids::max, (double) hi, nullptr)
        .setProperty (ids::unipolar, unipolar, nullptr)
        .setProperty (ids::inverted, read::boolean (in[ids::inverted], false), nullptr)
        .setProperty (ids::bypassed, read::boolean (in[ids::bypassed], false), nullptr);
    return route;
}

// The first child naming a target decides it; only a "route" there makes one,
// and routes come out in target order whatever their order in the input.
void copyRoutes (const juce::ValueTree& in, juce::ValueTree& out)
{
    // An invalid entry means that no child has named the target yet.
    std::array<juce::ValueTree, domain::kNumModulationTargets> deciding;
    for (const auto& child : in)
        if (const auto target = findModulationTarget (child[ids::target].toString()))
            if (auto& first = deciding[(size_t) targetIndex (*target)]; ! first.isValid())
                first = child;

    // If some other element names a target ahead of a real route, that target ends up without a
    // route. The index here must agree with targetIndex above, as both address the same array.
    for (const auto& row : modulationTargets())
        if (const auto& child = deciding[(size_t) row.target]; child.hasType (ids::route))
            out.appendChild (canonicalRoute (child, row), nullptr);
}

// The new element carries the id of the slot it was given, not the one in the input, which is how
// sources of older versions are renumbered. Routes are added last and so follow the "shape" child.
juce::ValueTree canonicalSource (const juce::ValueTree& in, ModulatorId slot, ModulatorType type)
{
    auto out = doc::makeSource (slot, type);
    copyCommonProperties (in, out, type);
    if (type == ModulatorType::shape)
        copyShapeProperties (in, out);
    else
        copyRandomOrFixedProperties (in, out, type);
    copyRoutes (in, out);
    return out;
}

void removeSource (juce::ValueTree& document, ModulatorId slot)
{
    // Backwards, so that a removal does not shift the children still to be visited.
    for (int i = document.getNumChildren(); --i >= 0;)
        if (doc::sourceId (document.getChild (i)) == slot)
            document.removeChild (i, nullptr);
}

void copySources (const juce::ValueTree& input, int version, juce::ValueTree& result)
{
    // The first source to claim a slot keeps it. In version 1, two sources of the same fixed type
    // both map to one slot, and the second is dropped.
    std::bitset<domain::kNumModulators> filled;
    for (const auto& child : input)
    {
        if (! child.hasType (ids::source))
            continue;
        const auto id = doc::sourceId (child);
        const auto type = read::type (child[ids::type]);
        if (! id || type == ModulatorType::unknown)
            continue;

        const auto slot = slotFor (version, type, *id);
        if (! slot || filled.test ((size_t) domain::slotIndex (*slot)))
            continue;
        filled.set ((size_t) domain::slotIndex (*slot));

        // Fixed slots already hold the default source added by canonicalState, which has to go
        // before its replacement is appended. Module slots start out empty.
        if (! domain::isModuleSlot (*slot))
            removeSource (result, *slot);
        result.appendChild (canonicalSource (child, *slot, type), nullptr);
    }
}
} // namespace

bool ModulationModel::SourceOrder::operator() (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    return read::integer (a[ids::id], 0) < read::integer (b[ids::id], 0);
}

// The three-way form that ValueTree::sort calls, derived from the less-than above so the two
// cannot disagree.
int ModulationModel::SourceOrder::compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    return (*this) (a, b) ? -1 : ((*this) (b, a) ? 1 : 0);
}

juce::ValueTree ModulationModel::canonicalState (const juce::ValueTree& input)
{
    juce::ValueTree result (ids::modulation);
    // The current version is written whatever the input had, as the sources are converted to
    // today's slots on the way.
    result.setProperty (ids::format, doc::formatWord, nullptr).setProperty (ids::version, doc::currentVersion, nullptr);

    // Relies on the fixed slots being the lowest ids, counted from 0.
    for (int slot = 0; slot < domain::kNumFixedModulators; ++slot)
    {
        const auto id = static_cast<ModulatorId> (slot);
        result.appendChild (doc::makeSource (id, domain::fixedTypeOf (id)), nullptr);
    }

    // Only an unreadable input gets the default module; a readable one without
    // modules has none.
    if (const auto version = readableVersion (input))
        copySources (input, *version, result);
    else
        result.appendChild (doc::makeSource (ModulatorId::module1, ModulatorType::random), nullptr);

    // A named object, because sort takes its comparator by non-const reference. Sorting is needed
    // since copied sources were appended in input order, with replaced fixed ones behind the
    // remaining defaults.
    SourceOrder order;
    result.sort (order, nullptr, true);
    return result;
}
} // namespace zorel
