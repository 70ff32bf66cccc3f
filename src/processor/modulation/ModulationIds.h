#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "domain/ModulationSnapshot.h"

// The small value types that name things in the modulation system. They are
// copied by value everywhere (model, notifications, selection, editor), so none
// of them owns or allocates anything.
namespace zorel::domain
{
// A source slot. Slots 0-5 always exist; 6-13 hold the eight modules. Built from
// an integer only through `toModulatorId`, so code holding one never re-checks it.
enum class ModulatorId : std::int32_t
{
    macroX = 0,
    macroY = 1,
    macro1 = 2,
    macro2 = 3,
    key = 4,
    velocity = 5,
    module1 = 6,
    module2 = 7,
    module3 = 8,
    module4 = 9,
    module5 = 10,
    module6 = 11,
    module7 = 12,
    module8 = 13
};

inline constexpr int kNumFixedModulators = 6;
inline constexpr int kFirstModuleSlot = 6;

constexpr int slotIndex (ModulatorId id) noexcept { return static_cast<int> (id); }

constexpr std::optional<ModulatorId> toModulatorId (std::int64_t value) noexcept
{
    if (value < 0 || value >= kNumModulators)
        return std::nullopt;
    return static_cast<ModulatorId> (value);
}

constexpr bool isModuleSlot (ModulatorId id) noexcept { return slotIndex (id) >= kFirstModuleSlot; }

// 1-8 for the module slots.
constexpr int moduleNumber (ModulatorId id) noexcept { return slotIndex (id) - kFirstModuleSlot + 1; }

constexpr bool isFixedType (ModulatorType type) noexcept
{
    return type >= ModulatorType::macroX && type <= ModulatorType::velocity;
}

// The one slot a fixed type lives in; modules and unknown types have none.
constexpr std::optional<ModulatorId> fixedSlotOf (ModulatorType type) noexcept
{
    if (! isFixedType (type))
        return std::nullopt;
    return static_cast<ModulatorId> (static_cast<int> (type) - static_cast<int> (ModulatorType::macroX));
}

// The type a fixed slot always holds; only meaningful for slots 0-5.
constexpr ModulatorType fixedTypeOf (ModulatorId id) noexcept
{
    return static_cast<ModulatorType> (slotIndex (id) + static_cast<int> (ModulatorType::macroX));
}

// The stored "type" word, matched exactly and case-sensitively.
constexpr ModulatorType modulatorTypeFromName (std::string_view word) noexcept
{
    for (int i = 0; i < static_cast<int> (ModulatorType::unknown); ++i)
        if (modulatorTypeNames[(size_t) i] == word)
            return static_cast<ModulatorType> (i);
    return ModulatorType::unknown;
}

// The stored word of a known type; empty for unknown.
constexpr std::string_view modulatorTypeWord (ModulatorType type) noexcept
{
    const auto i = static_cast<int> (type);
    return (i >= 0 && i < static_cast<int> (ModulatorType::unknown)) ? modulatorTypeNames[(size_t) i] : std::string_view {};
}
} // namespace zorel::domain

namespace zorel
{
// One of the six layers, 0-5; the user sees 1-6.
using LayerId = std::int32_t;

// A slot as it was when the handle was taken: the generation moves on whenever
// the slot's source is added, removed or swapped in as a whole, so a panel that
// keeps a handle notices a module that was deleted and re-created meanwhile.
struct ModulatorHandle
{
    domain::ModulatorId id = domain::ModulatorId::macroX;
    std::uint32_t generation = 0;

    constexpr bool operator== (const ModulatorHandle&) const = default;
};

// A row of the modulation target table, 0-113.
enum class ModulationTarget : std::int32_t
{
};

constexpr int targetIndex (ModulationTarget target) noexcept { return static_cast<int> (target); }

constexpr std::optional<ModulationTarget> toModulationTarget (std::int64_t value) noexcept
{
    if (value < 0 || value >= domain::kNumModulationTargets)
        return std::nullopt;
    return static_cast<ModulationTarget> (value);
}

// For an index that was looked up rather than checked: outside 0-113 it names target 0.
constexpr ModulationTarget modulationTargetOrFirst (std::int64_t value) noexcept
{
    return toModulationTarget (value).value_or (ModulationTarget {});
}

// One slot assigned to one target. A slot has at most one assignment per target,
// so the pair is also the key of its route and of its cached record. It travels
// as one 64-bit value: source in the low 32 bits, target in the high 32 bits.
struct ModulationAssignment
{
    domain::ModulatorId source = domain::ModulatorId::macroX;
    ModulationTarget target {};

    constexpr std::uint64_t packed() const noexcept
    {
        return (std::uint64_t (std::uint32_t (target)) << 32) | std::uint64_t (std::uint32_t (source));
    }

    // Expects a value that `packed` produced.
    static constexpr ModulationAssignment fromPacked (std::uint64_t value) noexcept
    {
        return { static_cast<domain::ModulatorId> (std::int32_t (std::uint32_t (value & 0xffffffffu))),
                 static_cast<ModulationTarget> (std::int32_t (std::uint32_t (value >> 32))) };
    }

    constexpr bool operator== (const ModulationAssignment&) const = default;
};

static_assert (sizeof (ModulationAssignment) == sizeof (std::uint64_t));

// How an assignment's range is read; the route stores it as "unipolar".
enum class ModulationPolarity : std::uint8_t
{
    bipolar = 0,
    unipolar = 1
};
} // namespace zorel

template <>
struct std::hash<zorel::ModulationAssignment>
{
    std::size_t operator() (const zorel::ModulationAssignment& a) const noexcept
    {
        return std::hash<std::uint64_t> {}(a.packed());
    }
};
