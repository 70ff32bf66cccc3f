#pragma once

#include <array>
#include <optional>

#include "processor/modulation/ModulationIds.h"

namespace zorel
{
class ModulationModel;

// The kinds of module the "+" menu offers, by menu item id 1-6: a new source of the
// preset's kind in the first free module slot, with the preset's settings written
// over its defaults.
struct ModuleAddPreset
{
    int itemId;
    const char* text;
    domain::ModulatorType kind;
    const char* stepName;
};

inline constexpr std::array<ModuleAddPreset, 6> moduleAddPresets { {
    { 1, "LFO", domain::ModulatorType::shape, "Add Shape Module" },
    { 2, "Envelope", domain::ModulatorType::shape, "Add Shape Module" },
    { 3, "Random", domain::ModulatorType::random, "Add Random Module" },
    { 4, "S&H", domain::ModulatorType::random, "Add Random Module" },
    { 5, "EVO Shape", domain::ModulatorType::shape, "Add Shape Module" },
    { 6, "EVO Random", domain::ModulatorType::random, "Add Random Module" },
} };

// Whether a module slot is free: fewer than 14 active sources.
bool canAddModule (const ModulationModel& model);

// Creates and configures the module of item `itemId` as one undo step that reaches
// the engine in one publication; returns its slot. Nothing happens for an id
// outside 1-6 or when every module slot is taken.
std::optional<domain::ModulatorId> addModulePreset (ModulationModel& model, int itemId);
} // namespace zorel
