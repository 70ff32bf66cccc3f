// What a control draws of a target's modulation: positions and segments of the
// edited range and of the other assignments, wrapped or clamped by the target.

#include <cmath>

#include "support/ui/GuiTest.h"
#include "ui/ModulationDisplayState.h"
#include "ui/ModulationUiRig.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;
using Segments = std::vector<ModulationDisplayState::Segment>;

// Positions come from float sums that may also be wrapped, so they are compared with a small
// margin and not exactly.
constexpr float tolerance = 1.0e-5f;

void expectSegments (const Segments& actual, const Segments& expected)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. It has to stand
    // before the loop, which would otherwise read past the end of a shorter expected list.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].first, expected[i].first, tolerance) << "segment " << i;
        EXPECT_NEAR (actual[i].second, expected[i].second, tolerance) << "segment " << i;
    }
}

// Every test gets a fresh rig, so routes and bypasses never carry over from one test to another.
// Within a test they stay in place.
class ModulationDisplay : public GuiTest
{
protected:
    ModulationUiRig rig;
};

TEST_F (ModulationDisplay, SegmentsWrapOrClampByTarget)
{
    struct Case
    {
        const char* name;
        ModulationTarget target;
        float base, lo, hi; // lo and hi in multiples of the scale
        Segments segments;
        float start, end;
    };
    // With wrapping, 0.9 + 0.2 = 1.1 becomes 0.1, so the range splits into 0.9 to 1 and 0 to 0.1.
    // A span of a whole scale has equal ends, 0.3 - 0.5 and 0.3 + 0.5 both landing on 0.8, and
    // must still give one full segment, not an empty one. Without wrapping, 0.9 + 0.4 = 1.3 stops
    // at 1.
    const Case cases[] = {
        { "wrap across the end", wrappingTarget, 0.9f, 0.0f, 0.2f, { { 0.9f, 1.0f }, { 0.0f, 0.1f } }, 0.9f, 0.1f },
        { "wrap within one turn", wrappingTarget, 0.2f, -0.1f, 0.1f, { { 0.1f, 0.3f } }, 0.1f, 0.3f },
        { "wrap below zero", wrappingTarget, 0.1f, -0.3f, 0.0f, { { 0.8f, 1.0f }, { 0.0f, 0.1f } }, 0.8f, 0.1f },
        { "span of a whole scale", wrappingTarget, 0.3f, -0.5f, 0.5f, { { 0.0f, 1.0f } }, 0.8f, 0.8f },
        { "clamped at the top", plainTarget, 0.9f, -0.2f, 0.4f, { { 0.7f, 1.0f } }, 0.7f, 1.0f },
        { "clamped at the bottom", plainTarget, 0.1f, -0.3f, 0.1f, { { 0.0f, 0.2f } }, 0.0f, 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.setBase (c.target, c.base);
        // The rig lives through the whole loop, so routing the same source to the same target
        // again has to replace the range of the previous case.
        rig.route (ModulatorId::macroX, c.target, c.lo, c.hi, ModulationPolarity::bipolar);
        const auto state = prepareModulationDisplay (rig.model, c.target, ModulationAssignment { ModulatorId::macroX, c.target }, false);
        EXPECT_NEAR (state.base, c.base, 1.0e-6f);
        expectSegments (state.rangeSegments, c.segments);
        EXPECT_NEAR (state.startPosition, c.start, tolerance);
        EXPECT_NEAR (state.endPosition, c.end, tolerance);
        EXPECT_TRUE (state.exists);
    }
}

TEST_F (ModulationDisplay, WithoutAnAssignmentEverythingSitsAtTheBase)
{
    rig.setBase (plainTarget, 0.25f);
    rig.route (ModulatorId::macroY, plainTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    {
        // A route from macroY exists, but no assignment is named, so the state must not pick that
        // one up as the edited range.
        const auto state = prepareModulationDisplay (rig.model, plainTarget, std::nullopt, false);
        EXPECT_TRUE (state.bipolar);
        EXPECT_FALSE (state.exists);
        EXPECT_EQ (state.range, (domain::ModulationRange { 0.0f, 0.0f }));
        EXPECT_NEAR (state.startPosition, 0.25f, 1.0e-6f);
        EXPECT_NEAR (state.endPosition, 0.25f, 1.0e-6f);
        // The size is tested first, so an empty list fails the check without being indexed. One
        // segment starting at the base is expected, not an empty list.
        EXPECT_TRUE (state.rangeSegments.size() == 1 && state.rangeSegments[0].first == state.base);
    }
}

TEST_F (ModulationDisplay, OtherRangesLeaveOutTheEditedSourceAndWhatIsBypassed)
{
    rig.setBase (plainTarget, 0.5f);
    rig.route (ModulatorId::macroX, plainTarget, 0.0f, 0.1f, ModulationPolarity::unipolar);
    rig.route (ModulatorId::macroY, plainTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    rig.route (ModulatorId::macro1, plainTarget, 0.0f, 0.3f, ModulationPolarity::unipolar);
    rig.route (ModulatorId::macro2, plainTarget, -0.4f, 0.0f, ModulationPolarity::unipolar);
    // Two ways of switching off are covered: macro1 loses only this assignment, macro2 is bypassed
    // as a source. With macroX being the edited one, macroY alone remains among the others.
    rig.model.setBypassed ({ ModulatorId::macro1, plainTarget }, true);
    rig.model.setSourceBypassed (ModulatorId::macro2, true);

    const auto state = prepareModulationDisplay (rig.model, plainTarget, ModulationAssignment { ModulatorId::macroX, plainTarget }, true);
    ASSERT_EQ (state.otherRanges.size(), 1u);
    // The ranges are in the target's own units, hence the factor, while the segments are
    // positions: 0.5 + 0.2 = 0.7.
    EXPECT_NEAR (state.otherRanges[0].second, 0.2f * rig.scaleOf (plainTarget), 1.0e-5f);
    expectSegments (state.otherSegments, { { 0.5f, 0.7f } });

    // A bypassed assignment can still be the edited one; it is then reported as disabled,
    // whichever of the two bypasses applies.
    const auto bypassed = prepareModulationDisplay (rig.model, plainTarget, ModulationAssignment { ModulatorId::macro1, plainTarget }, false);
    EXPECT_TRUE (bypassed.disabled);
    const auto sourceOff = prepareModulationDisplay (rig.model, plainTarget, ModulationAssignment { ModulatorId::macro2, plainTarget }, false);
    EXPECT_TRUE (sourceOff.disabled);
}

TEST_F (ModulationDisplay, EqualityIsNumericAndUpdateBaseMovesEverything)
{
    rig.setBase (wrappingTarget, 0.4f);
    rig.route (ModulatorId::macroX, wrappingTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    rig.route (ModulatorId::macroY, wrappingTarget, 0.0f, 0.1f, ModulationPolarity::unipolar);
    const auto state = prepareModulationDisplay (rig.model, wrappingTarget, ModulationAssignment { ModulatorId::macroX, wrappingTarget }, true);
    // The two states are built separately, so they can only be equal by their contents.
    EXPECT_EQ (state, prepareModulationDisplay (rig.model, wrappingTarget, ModulationAssignment { ModulatorId::macroX, wrappingTarget }, true));

    auto moved = state;
    // Both kinds of segment must follow the new base and wrap again: 0.95 + 0.2 = 1.15 becomes
    // 0.15, and 0.95 + 0.1 = 1.05 becomes 0.05.
    moved.updateBase (0.95f);
    EXPECT_NE (moved, state);
    expectSegments (moved.rangeSegments, { { 0.95f, 1.0f }, { 0.0f, 0.15f } });
    expectSegments (moved.otherSegments, { { 0.95f, 1.0f }, { 0.0f, 0.05f } });
    // Returning to the old base must give an equal state, so nothing of the detour may remain,
    // such as the extra segment from wrapping.
    moved.updateBase (state.base);
    EXPECT_EQ (moved, state);

    auto withNan = state;
    // A NaN is unequal even to itself. A comparison of raw bytes would call this state equal to
    // itself and fail here.
    withNan.scale = std::nanf ("");
    EXPECT_NE (withNan, withNan);
    auto otherMapping = state;
    // The flag alone is changed and the segments stay as they were, so equality has to look at the
    // mapping too.
    otherMapping.mapping.wrap = false;
    EXPECT_NE (otherMapping, state);
}

} // namespace
} // namespace zorel::test
