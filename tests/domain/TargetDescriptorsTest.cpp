/*
 * Pins down the table of modulation targets: which index belongs to which layer and parameter, how
 * each value range is mapped, and which global slot a target uses. Some tests walk the whole table
 * and check rules that tie its columns together. Others compare rows with numbers written out
 * here, so a changed index or range shows up even if the table still agrees with itself. The last
 * test ties the effect rows to extraFxTargets, which must hold the same ids and mappings.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "domain/ExtraFxTargets.h"
#include "domain/TargetDescriptors.h"

namespace
{
using namespace zorel::domain;

TEST (TargetDescriptors, LayerTargetsFollowTheIndexRule)
{
    int layerTargets = 0;
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        const auto& row = targetDescriptors[(size_t) t];
        if (row.layer < 0)
            continue;
        ++layerTargets;
        SCOPED_TRACE (t);
        // Layer targets sit in two blocks: 0 to 11 hold two parameters for each of six layers, 16
        // to 63 hold eight. Targets 12 to 15 between them belong to no layer. That makes 12 + 48 =
        // 60.
        EXPECT_TRUE (t < 12 || (t >= 16 && t < 64));
        EXPECT_EQ (layerTarget (row.layer, layerParameterOf (t)), t);
        EXPECT_EQ (row.scope, TargetScope::grain);
        EXPECT_EQ (row.globalSlot, -1);
    }
    EXPECT_EQ (layerTargets, 60);

    struct Case
    {
        int target, layer;
        LayerParameter parameter;
    };
    // In the first block the index is 2 x layer + parameter, in the second 16 + 8 x layer +
    // parameter - 2. Gain is parameter 9, so for layer 5 it lands on 16 + 40 + 7 = 63.
    const Case cases[] = {
        { 0, 0, LayerParameter::probe },   { 1, 0, LayerParameter::magnify }, { 10, 5, LayerParameter::probe },
        { 11, 5, LayerParameter::magnify }, { 16, 0, LayerParameter::tune },   { 19, 0, LayerParameter::shape },
        { 22, 0, LayerParameter::fragment }, { 23, 0, LayerParameter::gain },  { 24, 1, LayerParameter::tune },
        { 56, 5, LayerParameter::tune },    { 63, 5, LayerParameter::gain },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        EXPECT_EQ (targetDescriptors[(size_t) c.target].layer, c.layer);
        EXPECT_EQ (layerParameterOf (c.target), c.parameter);
        EXPECT_EQ (layerTarget (c.layer, c.parameter), c.target);
    }
}

TEST (TargetDescriptors, LayerRowsAreTheSameForEveryLayer)
{
    struct Row
    {
        const char* suffix;
        MappingType type;
        float min, max, depth;
        bool wrap, evolution;
    };
    // The order must be that of LayerParameter, because the loop below casts the row index to it.
    // Depth is the offset that spans the full range: 48 for tune means that an offset of 12 moves
    // by 12 / 48, a quarter of the range.
    const Row rows[kNumLayerParameters] = {
        { "probe", MappingType::linear, 0, 1, 1, true, false },
        { "magnify", MappingType::linear, 0, 1, 1, false, false },
        { "tune", MappingType::linear, -24, 24, 48, false, true },
        { "pan", MappingType::linear, -1, 1, 1, false, true },
        { "direction", MappingType::integer, 0, 1, 1, false, false },
        { "shape", MappingType::integer, 0, 5, 1, false, false },
        { "fade_in", MappingType::linear, 0, 1, 1, false, false },
        { "fade_out", MappingType::linear, 0, 1, 1, false, false },
        { "fragment", MappingType::fragmentTime, 5, 5000, 1, false, false },
        { "gain", MappingType::gain, 0, 1.99526203f, 1, false, true },
    };
    for (int layer = 0; layer < 6; ++layer)
        for (int p = 0; p < kNumLayerParameters; ++p)
        {
            const auto& e = rows[p];
            const int t = layerTarget (layer, static_cast<LayerParameter> (p));
            SCOPED_TRACE (t);
            const auto& row = targetDescriptors[(size_t) t];
            EXPECT_EQ (row.parameterId, e.suffix);
            EXPECT_EQ (row.mapping, (TargetMapping { e.min, e.max, e.depth, e.type, 1.0f, e.wrap }));
            EXPECT_EQ (row.evolutionCapable, e.evolution);
            EXPECT_EQ (row.layer, layer);
        }
}

TEST (TargetDescriptors, EngineWideRowsMatchTheirParameters)
{
    struct Row
    {
        int target;
        const char* id;
        TargetMapping mapping;
        TargetScope scope;
        int slot;
        bool evolution;
    };
    using enum MappingType;
    // A mapping lists min, max, depth scale, type, power and wrap. Equal ranges can differ in
    // depth: over -1 to 1 an offset of 0.5 moves zoruvezi_probe by 0.5 with depth 2, but
    // zoruvezi_pan by 1 with depth 1.
    const Row rows[] = {
        { 12, "zoruvezi_probe", { -1, 1, 2, linear, 1, false }, TargetScope::grain, -1, false },
        { 13, "zoruvezi_magnify", { -1, 1, 2, linear, 1, false }, TargetScope::grain, -1, false },
        { 14, "zoruvezi_fragment", { -1, 1, 2, linear, 1, false }, TargetScope::grain, -1, false },
        { 15, "zoruvezi_pitch", { -24, 24, 48, linear, 1, false }, TargetScope::grain, -1, true },
        { 64, "fx_ladder_cutoff", { 20, 18000, 1, exponential, 1, false }, TargetScope::global, 0, false },
        { 65, "fx_ladder_resonance", { 0, 1, 1, linear, 1, false }, TargetScope::global, 1, false },
        { 66, "fx_ladder_drive", { 1, 8, 1, power, 0.55f, false }, TargetScope::global, 2, false },
        { 67, "material_selector", { 0, 1, 1, linear, 1, false }, TargetScope::selection, -1, false },
        { 68, "zoruvezi_density", { 0, 1, 1, linear, 1, false }, TargetScope::voice, -1, false },
        { 69, "scheduler_character", { 0, 1, 1, linear, 1, false }, TargetScope::voice, -1, false },
        { 70, "zoruvezi_pan", { -1, 1, 1, linear, 1, false }, TargetScope::global, 3, false },
        { 71, "zoruvezi_width", { 0, 2, 1, linear, 1, false }, TargetScope::global, 4, false },
        { 72, "fx_ladder_enabled", { 0, 1, 1, toggle, 1, false }, TargetScope::global, 5, false },
        { 77, "fx_eq_1_frequency", { 20, 20000, 1, exponential, 1, false }, TargetScope::global, 10, false },
        { 79, "fx_eq_1_q", { 0.25f, 12, 1, exponential, 1, false }, TargetScope::global, 12, false },
        { 92, "fx_delay_time_left", { 0, 20, 1, integer, 1, false }, TargetScope::global, 25, false },
        { 103, "fx_limiter_enabled", { 0, 1, 1, toggle, 1, false }, TargetScope::global, 36, false },
        { 107, "fx_limiter_attack", { 0.001f, 100, 1, power, 0.3f, false }, TargetScope::global, 40, false },
        { 108, "fx_limiter_release", { 1, 1000, 1, power, 0.4f, false }, TargetScope::global, 41, false },
        { 110, "fx_chain_order", { 0, 119, 1, integer, 1, false }, TargetScope::global, 43, false },
        { 112, "fx_delay_time_right_ms", { 5, 5000, 1, exponential, 1, false }, TargetScope::global, 45, false },
        { 113, "fx_space_duck", { 0, 1, 1, linear, 1, false }, TargetScope::global, 46, false },
    };
    for (const auto& e : rows)
    {
        SCOPED_TRACE (e.target);
        const auto& row = targetDescriptors[(size_t) e.target];
        EXPECT_EQ (row.parameterId, e.id);
        EXPECT_EQ (row.mapping, e.mapping);
        EXPECT_EQ (row.scope, e.scope);
        EXPECT_EQ (row.layer, -1);
        EXPECT_EQ (row.globalSlot, e.slot);
        EXPECT_EQ (row.evolutionCapable, e.evolution);
    }
}

TEST (TargetDescriptors, GlobalSlotsNameEachEngineWideSumOnce)
{
    int targetOfSlot[kNumGlobalModulationSlots];
    // -1 marks a free slot, since 0 is a valid target index.
    std::fill (std::begin (targetOfSlot), std::end (targetOfSlot), -1);

    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        const auto& row = targetDescriptors[(size_t) t];
        SCOPED_TRACE (t);
        // A target has a slot exactly when its scope is global.
        EXPECT_EQ (row.scope == TargetScope::global, row.globalSlot >= 0);
        if (row.globalSlot < 0)
            continue;
        // Asserted because the slot indexes the local array in the next lines.
        ASSERT_LT (row.globalSlot, kNumGlobalModulationSlots);
        EXPECT_EQ (targetOfSlot[row.globalSlot], -1) << "slot used twice";
        targetOfSlot[row.globalSlot] = t;
    }

    EXPECT_EQ (targetOfSlot[0], 64);
    EXPECT_EQ (targetOfSlot[1], 65);
    EXPECT_EQ (targetOfSlot[2], 66);
    EXPECT_EQ (targetOfSlot[3], 70);
    EXPECT_EQ (targetOfSlot[4], 71);
    // From here the distance is constant: slot 5 is target 72 and slot 46 is target 113. The
    // earlier slots are written out because targets 67 to 69 have other scopes and take no slot. A
    // slot still at -1 would fail here too.
    for (int slot = 5; slot < kNumGlobalModulationSlots; ++slot)
        EXPECT_EQ (targetOfSlot[slot], slot + 67);
}

TEST (TargetDescriptors, ExactlyNineteenTargetsCanEvolve)
{
    std::set<int> expected { 15 };
    // In each layer these are tune, pan and gain, which is 16, 17 and 23 for layer 0. With target
    // 15 that makes 1 + 6 x 3 = 19.
    for (int layer = 0; layer < 6; ++layer)
        expected.insert ({ 16 + 8 * layer, 17 + 8 * layer, 23 + 8 * layer });

    std::set<int> actual;
    for (int t = 0; t < kNumModulationTargets; ++t)
        if (targetDescriptors[(size_t) t].evolutionCapable)
            actual.insert (t);

    EXPECT_EQ (actual.size(), 19u);
    EXPECT_EQ (actual, expected);
}

TEST (TargetDescriptors, OnlyProbesWrapAndPowerIsOneOffThePowerCurve)
{
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        const auto& m = targetDescriptors[(size_t) t].mapping;
        SCOPED_TRACE (t);
        // Probes are the even targets below 12; the odd ones are magnify, which does not wrap.
        EXPECT_EQ (m.wrap, t < 12 && t % 2 == 0);
        if (m.type != MappingType::power)
        {
            EXPECT_EQ (m.power, 1.0f);
        }
        // An empty range or a zero depth scale would lead to a division by zero when a value or an
        // offset is normalised.
        EXPECT_LT (m.min, m.max);
        EXPECT_GT (m.depthScale, 0.0f);
    }
}

TEST (TargetDescriptors, EffectRowsAreTheEffectTable)
{
    std::set<std::string> ids;
    for (int k = 0; k < kNumExtraFxTargets; ++k)
    {
        const auto& fx = extraFxTargets[(size_t) k];
        const auto& row = targetDescriptors[(size_t) (kFirstExtraFxTarget + k)];
        SCOPED_TRACE (k);
        EXPECT_EQ (row.parameterId, fx.parameterId);
        EXPECT_EQ (row.mapping, fx.mapping);
        EXPECT_EQ (row.scope, TargetScope::global);
        EXPECT_FALSE (row.evolutionCapable);
        // With depth 1 an offset counts directly in normalised units, so 0.25 moves an effect by a
        // quarter of its range.
        EXPECT_EQ (fx.mapping.depthScale, 1.0f);
        EXPECT_FALSE (fx.mapping.wrap);
        EXPECT_FALSE (fx.label.empty());
        ids.insert (std::string (fx.parameterId));
    }
    EXPECT_EQ (ids.size(), (size_t) kNumExtraFxTargets);

    // Entry k is target 72 + k, so entry 31 is target 103 with the id fx_limiter_enabled. Label
    // and id may use different words, so one cannot be derived from the other.
    EXPECT_EQ (extraFxTargets[0].label, "Filter Enabled");
    EXPECT_EQ (extraFxTargets[31].label, "Compressor Enabled");
    EXPECT_EQ (extraFxTargets[38].label, "Chain Order");
    EXPECT_EQ (extraFxTargets[39].label, "Delay Time L (ms)");
    EXPECT_EQ (extraFxTargets[41].parameterId, "fx_space_duck");
}
} // namespace
