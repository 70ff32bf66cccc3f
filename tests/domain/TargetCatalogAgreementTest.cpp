/*
 * Holds the table of modulation targets against the parameters of the catalog, so that the two
 * descriptions of one control cannot drift apart. Each test looks up a target's parameter by its
 * full id and compares existence, range ends, or the conversion between value and normalised
 * position in one direction or the other.
 */
#include <set>

#include <gtest/gtest.h>

#include "CatalogParameters.h"
#include "domain/TargetDescriptors.h"

namespace
{
using namespace zorel::domain;
using zorel::test::CatalogParameters;
using zorel::test::fullParameterId;

TEST (TargetCatalogAgreement, EveryTargetNamesADistinctCatalogParameter)
{
    CatalogParameters catalog;
    std::set<juce::String> ids;
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        const auto id = fullParameterId (t);
        SCOPED_TRACE (id.toStdString());
        EXPECT_NE (catalog.find (id), nullptr) << "target " << t;
        ids.insert (id);
    }
    // A repeated id would leave the set smaller than the number of targets.
    EXPECT_EQ (ids.size(), (size_t) kNumModulationTargets);

    // Layers count from 0 in the table but from 1 in the ids: target 56 is tune of layer 5, and so
    // material_6_tune.
    EXPECT_EQ (fullParameterId (0), "material_1_probe");
    EXPECT_EQ (fullParameterId (56), "material_6_tune");
    EXPECT_EQ (fullParameterId (63), "material_6_gain");
}

TEST (TargetCatalogAgreement, MappingRangesAreTheParameterRanges)
{
    CatalogParameters catalog;
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        auto* parameter = catalog.find (fullParameterId (t));
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();
        const auto& m = targetDescriptors[(size_t) t].mapping;
        SCOPED_TRACE (fullParameterId (t).toStdString());
        EXPECT_EQ (range.start, m.min);
        EXPECT_EQ (range.end, m.max);
    }
}

// The model stores a target's base as the parameter's normalised value and the
// engine modulates it through the mapping; both must mean the same position.
TEST (TargetCatalogAgreement, NormalisedPositionsAgreeWithTheParameterAcrossItsRange)
{
    CatalogParameters catalog;
    constexpr int steps = 64;
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        auto* parameter = catalog.find (fullParameterId (t));
        ASSERT_NE (parameter, nullptr);
        const auto& m = targetDescriptors[(size_t) t].mapping;
        SCOPED_TRACE (fullParameterId (t).toStdString());

        // A parameter only ever holds legal values of its range.
        const auto& range = parameter->getNormalisableRange();
        for (int i = 0; i <= steps; ++i)
        {
            // The value is snapped first and then converted by both sides, so a step size in the
            // parameter cannot show up as a difference between the curves.
            const float value = range.snapToLegalValue (m.fromNormalised ((float) i / (float) steps));
            ASSERT_NEAR (m.toNormalised (value), parameter->convertTo0to1 (value), 2e-5f) << "value " << value;
        }
    }
}

// Position to value is the inverse of the parameter's value to position, before
// the parameter snaps the value to its interval.
TEST (TargetCatalogAgreement, PositionsMapBackThroughTheParameterRange)
{
    CatalogParameters catalog;
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        const auto& m = targetDescriptors[(size_t) t].mapping;
        // These types round to whole steps, so the position is lost on the way: a toggle turns
        // 0.25 into its minimum, which maps back to 0.
        if (m.type == MappingType::integer || m.type == MappingType::toggle)
            continue;
        auto* parameter = catalog.find (fullParameterId (t));
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (fullParameterId (t).toStdString());

        for (float n : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
        {
            const float value = m.fromNormalised (n);
            EXPECT_NEAR (parameter->getNormalisableRange().convertTo0to1 (value), n, 2e-5f) << "position " << n;
        }
    }
}
} // namespace
