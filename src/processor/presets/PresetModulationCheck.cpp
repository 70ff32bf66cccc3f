/*
 * Checks a stored modulation document without changing it, and returns an empty string when it is
 * acceptable or a sentence about the first problem found. checkStoredModulation walks the sources
 * and their routes; the helpers judge each source's id and type by the document's version, since
 * the permitted ids differ between versions.
 */
#include <cmath>
#include <set>

#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/presets/PresetState.h"
#include "processor/presets/PresetValidation.h"

namespace zorel::presetvalidation
{
namespace
{
using domain::ModulatorType;

// Whether a stored source id may hold a source of this type in a document of
// this version, before the model renumbers older documents onto today's slots.
bool acceptableId (int version, ModulatorType type, int id)
{
    // A fixed type has one id of its own, counted from macroX as 0. Version 1 documents are exempt
    // from this.
    if (domain::isFixedType (type))
        return version == 1 || id == static_cast<int> (type) - static_cast<int> (ModulatorType::macroX);

    switch (version)
    {
        case 1: return true;
        // Version 2 ids from 2 upwards are judged as if they were four higher, so 2 counts as 6,
        // while 0 and 1 stand as they are.
        case 2: return (id < 2 ? id : id + 4) >= domain::kFirstModuleSlot;
        default: return id >= domain::kFirstModuleSlot;
    }
}

bool acceptableSource (const juce::ValueTree& source, int version, ModulatorType type)
{
    // The limit is exclusive, so version 1 allows 0 to 7 and version 2 allows 0 to 9. The
    // comparison with floor below refuses fractions such as 3.5, and NaN as well, which equals
    // nothing.
    const int idLimit = version == 1 ? 8 : (version == 2 ? 10 : domain::kNumModulators);
    double id = 0.0;
    if (! readNumber (source.getProperty ("id"), id) || id < 0.0 || id != std::floor (id) || id >= idLimit)
        return false;
    if (type == ModulatorType::unknown)
        return false;
    // Types that come after macroY in the enumeration are accepted from version 3 on.
    if (version < 3 && static_cast<int> (type) > static_cast<int> (ModulatorType::macroY))
        return false;
    return acceptableId (version, type, static_cast<int> (id));
}
} // namespace

juce::String checkStoredModulation (const juce::ValueTree& modulation)
{
    // A preset without a modulation part is acceptable.
    if (! modulation.isValid())
        return {};

    const int version = readStoredInteger (modulation, "version", 1, 0);
    // A missing format counts as "modulators", so only a different one is refused.
    if (modulation.getProperty ("format", "modulators").toString() != "modulators" || version < 1 || version > 3)
        return "Invalid modulation state.";

    std::set<juce::String> ids;
    std::set<juce::String> fixedTypes;
    for (const auto& source : modulation)
    {
        if (! source.hasType ("source"))
            return "Invalid or duplicate modulator.";
        const auto typeName = source.getProperty ("type").toString();
        const auto type = domain::modulatorTypeFromName (typeName.toStdString());
        if (! acceptableSource (source, version, type))
            return "Invalid or duplicate modulator.";

        // acceptableSource has already read this id as a whole number, so the result needs no
        // second check. Comparing ids as integers makes 1 and 1.0 duplicates.
        double id = 0.0;
        readNumber (source.getProperty ("id"), id);
        if (! ids.insert (juce::String (static_cast<int> (id))).second)
            return "Invalid or duplicate modulator.";

        if (domain::isFixedType (type) && ! fixedTypes.insert (typeName).second)
            return "Duplicate macro axis.";

        // The set is new for each source: several sources may drive the same target, but one
        // source may name it only once.
        std::set<juce::String> targets;
        for (const auto& route : source)
        {
            // Other children of a source are ignored, unlike a child of the document that is not a
            // source, which is refused above.
            if (! route.hasType ("route"))
                continue;
            const auto target = route.getProperty ("target").toString();
            if (! findModulationTarget (target).has_value() || ! targets.insert (target).second)
                return "Invalid or duplicate modulation target: " + target;
        }
    }
    return {};
}
} // namespace zorel::presetvalidation
