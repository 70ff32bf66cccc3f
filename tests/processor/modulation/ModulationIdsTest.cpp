/*
 * Pins the numeric and textual forms of the modulation identifiers, so that values read from
 * outside map to one exact slot, type or target or are refused. Slots run from 0 to 13: the first
 * six belong to fixed sources and the other eight to modules. The tests are independent of each
 * other and share no state; most go both ways through a pair of conversions, so a change to one
 * direction alone fails here.
 */
#include <unordered_set>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationIds.h"

namespace
{
using namespace zorel;
using domain::ModulatorId;
using domain::ModulatorType;

TEST (ModulationIds, SlotConversionAcceptsExactlyZeroToThirteen)
{
    // The two 64-bit cases have zero in their low 32 bits. A conversion that narrowed to int
    // before checking the range would take both for slot 0.
    const struct
    {
        std::int64_t value;
        std::optional<int> slot;
    } cases[] = { { -1, std::nullopt }, { 0, 0 }, { 5, 5 }, { 6, 6 }, { 13, 13 }, { 14, std::nullopt },
                  { std::int64_t { 1 } << 32, std::nullopt }, { -(std::int64_t { 1 } << 40), std::nullopt } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto id = domain::toModulatorId (c.value);
        // Stops this case on a mismatch, because the next step dereferences both optionals.
        ASSERT_EQ (id.has_value(), c.slot.has_value());
        if (id)
        {
            EXPECT_EQ (domain::slotIndex (*id), *c.slot);
        }
    }
}

TEST (ModulationIds, FixedSlotsHoldTheirTypesAndModulesAreNumberedFromOne)
{
    // The position in this array is the slot number, so macroX is slot 0 and velocity slot 5.
    const ModulatorType fixedTypes[] = { ModulatorType::macroX, ModulatorType::macroY, ModulatorType::macro1,
                                         ModulatorType::macro2, ModulatorType::key, ModulatorType::velocity };
    for (int slot = 0; slot < 6; ++slot)
    {
        const auto id = static_cast<ModulatorId> (slot);
        EXPECT_FALSE (domain::isModuleSlot (id));
        EXPECT_EQ (domain::fixedTypeOf (id), fixedTypes[slot]);
        EXPECT_EQ (domain::fixedSlotOf (fixedTypes[slot]), id);
    }
    // These types have no slot of their own: a module of type random or shape may sit in any
    // module slot.
    EXPECT_EQ (domain::fixedSlotOf (ModulatorType::random), std::nullopt);
    EXPECT_EQ (domain::fixedSlotOf (ModulatorType::shape), std::nullopt);
    EXPECT_EQ (domain::fixedSlotOf (ModulatorType::unknown), std::nullopt);

    EXPECT_TRUE (domain::isModuleSlot (ModulatorId::module1));
    EXPECT_EQ (domain::moduleNumber (ModulatorId::module1), 1);
    EXPECT_EQ (domain::moduleNumber (ModulatorId::module8), 8);
    // Module numbers start at 1 after six fixed slots, so module8 is slot 6 + 8 - 1 = 13.
    EXPECT_EQ (domain::slotIndex (ModulatorId::module8), 13);
}

TEST (ModulationIds, TypeWordsMatchExactlyAndCaseSensitively)
{
    const struct
    {
        const char* word;
        ModulatorType type;
    } cases[] = { { "random", ModulatorType::random }, { "shape", ModulatorType::shape },
                  { "macroX", ModulatorType::macroX }, { "macroY", ModulatorType::macroY },
                  { "macro1", ModulatorType::macro1 }, { "macro2", ModulatorType::macro2 },
                  { "key", ModulatorType::key },       { "velocity", ModulatorType::velocity },
                  { "", ModulatorType::unknown },      { "Random", ModulatorType::unknown },
                  { "macrox", ModulatorType::unknown }, { " key", ModulatorType::unknown },
                  { "X", ModulatorType::unknown },     { "VEL", ModulatorType::unknown } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        EXPECT_EQ (domain::modulatorTypeFromName (c.word), c.type);
        if (c.type != ModulatorType::unknown)
        {
            EXPECT_EQ (domain::modulatorTypeWord (c.type), c.word);
        }
    }
    // Fixes the number of unknown just behind the eight named types, so inserting a type before it
    // shows up here.
    EXPECT_EQ (static_cast<int> (ModulatorType::unknown), 8);
    EXPECT_TRUE (domain::modulatorTypeWord (ModulatorType::unknown).empty());
}

TEST (ModulationIds, AssignmentsTravelAsOneSixtyFourBitValue)
{
    const ModulationAssignment a { ModulatorId::macro2, ModulationTarget { 7 } };
    // The target fills the upper 32 bits and the slot the lower ones: 7 * 2^32 + 3 =
    // 30,064,771,075, with macro2 in slot 3.
    EXPECT_EQ (a.packed(), 30'064'771'075u);
    EXPECT_EQ (ModulationAssignment::fromPacked (30'064'771'075u), a);

    const ModulationAssignment last { ModulatorId::module8, ModulationTarget { 113 } };
    EXPECT_EQ (last.packed(), (113ull << 32) | 13u);
    EXPECT_EQ (ModulationAssignment::fromPacked (last.packed()), last);

    // Equal pairs are equal values and equal keys; swapping the roles is not.
    const ModulationAssignment swapped { static_cast<ModulatorId> (7), ModulationTarget { 3 } };
    EXPECT_NE (a, swapped);
    EXPECT_NE (a.packed(), swapped.packed());
    // The third element repeats a, so the set must drop it through the hash and equality of the
    // assignment.
    std::unordered_set<ModulationAssignment> keys { a, last, ModulationAssignment { ModulatorId::macro2, ModulationTarget { 7 } } };
    EXPECT_EQ (keys.size(), 2u);
}

TEST (ModulationIds, HandlesTargetsAndPolarities)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro arguments.
    EXPECT_EQ ((ModulatorHandle { ModulatorId::module4, 2 }), (ModulatorHandle { ModulatorId::module4, 2 }));
    EXPECT_NE ((ModulatorHandle { ModulatorId::module4, 2 }), (ModulatorHandle { ModulatorId::module4, 3 }));
    EXPECT_NE ((ModulatorHandle { ModulatorId::module4, 2 }), (ModulatorHandle { ModulatorId::module5, 2 }));

    EXPECT_EQ (toModulationTarget (113), ModulationTarget { 113 });
    EXPECT_EQ (toModulationTarget (114), std::nullopt);
    EXPECT_EQ (toModulationTarget (-1), std::nullopt);
    EXPECT_EQ (modulationTargetOrFirst (57), ModulationTarget { 57 });
    // A bad number falls back to target 0 and is not clamped: 114 gives 0, not 113.
    EXPECT_EQ (modulationTargetOrFirst (114), ModulationTarget { 0 });
    EXPECT_EQ (modulationTargetOrFirst (-5), ModulationTarget { 0 });

    EXPECT_EQ (static_cast<int> (ModulationPolarity::bipolar), 0);
    EXPECT_EQ (static_cast<int> (ModulationPolarity::unipolar), 1);
    EXPECT_EQ (sizeof (ModulationPolarity), 1u);
}
} // namespace
