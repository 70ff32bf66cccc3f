#include "panels/modengine/ModuleAddPresets.h"

#include <mutex>

#include "processor/modulation/ModulationModel.h"

namespace zorel
{
bool canAddModule (const ModulationModel& model)
{
    return model.activeSources().size() < (size_t) domain::kNumModulators;
}

std::optional<domain::ModulatorId> addModulePreset (ModulationModel& model, int itemId)
{
    if (itemId < 1 || itemId > (int) moduleAddPresets.size())
        return std::nullopt;
    const auto& preset = moduleAddPresets[(size_t) (itemId - 1)];

    // The mutex and one Mutation span the creation and the settings, so the
    // engine never sees the bare defaults of the new source.
    const std::scoped_lock lock (model.mutex);
    const ModulationModel::Mutation mutation (model);
    const auto slot = model.addSource (preset.kind, preset.stepName);
    if (! slot)
        return std::nullopt;

    auto config = model.configuration (*slot);
    switch (itemId)
    {
        case 2: config.shape.trigger = 1; config.shape.loop = 0; break;
        case 4: config.random.trigger = 2; break;
        case 5: config.shape.loop = 0; break;
        default: break;
    }
    config.evolution.enabled = itemId == 5 || itemId == 6;

    model.setModuleSettings (*slot, config);
    return slot;
}
} // namespace zorel
