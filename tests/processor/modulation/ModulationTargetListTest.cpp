/*
 * Pins down the table that describes the modulation targets: which label, host parameter, display
 * scale and display kind belong to a target number. One test samples rows where blocks begin and
 * end, a second walks the effect rows in order, and a third checks across the whole table that
 * number, row and parameter identifier lead back to one another. The last one reads the table from
 * several threads and expects one shared object. Target numbers are positions in the table, so
 * inserting or moving a row shifts the numbers expected here.
 */
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "domain/CatalogParameters.h"
#include "processor/modulation/ModulationTargetList.h"

namespace
{
using namespace zorel;
using Kind = ModulationTargetDescriptor;

TEST (ModulationTargetList, RowsOfEveryBlockCarryTheirLabelIdentifierScaleAndKind)
{
    // The numbers follow from the block layout. Materials 1 to 6 take two rows each from 0, so M06
    // / Magnify is 5 * 2 + 1 = 11. From 16 on they take eight rows each, so M04 / Fade In, fifth
    // in its block, is 16 + 3 * 8 + 4 = 44 and M06 / Gain is 16 + 5 * 8 + 7 = 63.
    const struct
    {
        int target;
        const char* label;
        const char* parameterId;
        // 48 on the pitch rows, 2 on the other Zoruvezi rows of targets 12 to 14, and 1 elsewhere
        // in this table. These values are exact in a float, so they can be compared with plain
        // equality.
        float scale;
        std::int32_t kind;
    } rows[] = {
        { 0, "M01 / Probe", "material_1_probe", 1.0f, Kind::percent },
        { 1, "M01 / Magnify", "material_1_magnify", 1.0f, Kind::percent },
        { 11, "M06 / Magnify", "material_6_magnify", 1.0f, Kind::percent },
        { 12, "Zoruvezi / Probe", "zoruvezi_probe", 2.0f, Kind::parameterText },
        { 13, "Zoruvezi / Mag", "zoruvezi_magnify", 2.0f, Kind::parameterText },
        { 14, "Zoruvezi / Fragment", "zoruvezi_fragment", 2.0f, Kind::parameterText },
        { 15, "Zoruvezi / Pitch", "zoruvezi_pitch", 48.0f, Kind::parameterText },
        { 16, "M01 / Pitch", "material_1_tune", 48.0f, Kind::parameterText },
        { 17, "M01 / Pan", "material_1_pan", 1.0f, Kind::parameterText },
        { 18, "M01 / Direction", "material_1_direction", 1.0f, Kind::parameterText },
        { 19, "M01 / Shape", "material_1_shape", 1.0f, Kind::parameterText },
        { 20, "M01 / Fade In", "material_1_fade_in", 1.0f, Kind::milliseconds },
        { 21, "M01 / Fade Out", "material_1_fade_out", 1.0f, Kind::milliseconds },
        { 22, "M01 / Fragment", "material_1_fragment", 1.0f, Kind::parameterText },
        { 23, "M01 / Gain", "material_1_gain", 1.0f, Kind::parameterText },
        { 44, "M04 / Fade In", "material_4_fade_in", 1.0f, Kind::milliseconds },
        { 56, "M06 / Pitch", "material_6_tune", 48.0f, Kind::parameterText },
        { 63, "M06 / Gain", "material_6_gain", 1.0f, Kind::parameterText },
        { 64, "FX / Filter Cutoff", "fx_ladder_cutoff", 1.0f, Kind::parameterText },
        { 65, "FX / Filter Resonance", "fx_ladder_resonance", 1.0f, Kind::parameterText },
        { 66, "FX / Filter Drive", "fx_ladder_drive", 1.0f, Kind::parameterText },
        { 67, "Conduit / Selection", "material_selector", 1.0f, Kind::percent },
        { 68, "Rhythm / Density", "zoruvezi_density", 1.0f, Kind::percent },
        { 69, "Rhythm / Character", "scheduler_character", 1.0f, Kind::percent },
        { 70, "Output / Pan", "zoruvezi_pan", 1.0f, Kind::parameterText },
        { 71, "Output / Width", "zoruvezi_width", 1.0f, Kind::parameterText },
        { 72, "FX / Filter Enabled", "fx_ladder_enabled", 1.0f, Kind::parameterText },
        { 103, "FX / Compressor Enabled", "fx_limiter_enabled", 1.0f, Kind::parameterText },
        { 110, "FX / Chain Order", "fx_chain_order", 1.0f, Kind::parameterText },
        { 113, "FX / Space Duck", "fx_space_duck", 1.0f, Kind::parameterText },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.target);
        const auto& d = describeTarget (ModulationTarget { r.target });
        EXPECT_EQ (d.target, r.target);
        EXPECT_EQ (d.label, r.label);
        EXPECT_EQ (d.parameterId, r.parameterId);
        EXPECT_EQ (d.displayScale, r.scale);
        EXPECT_EQ (d.displayKind, r.kind);
    }
}

TEST (ModulationTargetList, EffectRowsAreLabelledInTargetOrder)
{
    const char* labels[] = {
        "FX / Filter Enabled", "FX / Filter Mode", "FX / Filter Slope", "FX / Filter Model", "FX / EQ Enabled",
        "FX / EQ 1 Frequency", "FX / EQ 1 Gain", "FX / EQ 1 Q", "FX / EQ 1 Enabled", "FX / EQ 1 Shelf",
        "FX / EQ 2 Frequency", "FX / EQ 2 Gain", "FX / EQ 2 Q", "FX / EQ 2 Enabled", "FX / EQ 3 Frequency",
        "FX / EQ 3 Gain", "FX / EQ 3 Q", "FX / EQ 3 Enabled", "FX / EQ 3 Shelf", "FX / Delay Enabled",
        "FX / Delay Time L", "FX / Delay Time R", "FX / Delay Link", "FX / Delay Ping Pong", "FX / Delay Feedback",
        "FX / Delay Tone", "FX / Delay Mix", "FX / Space Enabled", "FX / Space Size", "FX / Space Color",
        "FX / Space Mix", "FX / Compressor Enabled", "FX / Compressor Input", "FX / Compressor Threshold",
        "FX / Compressor Ratio", "FX / Compressor Attack", "FX / Compressor Release", "FX / Compressor Auto Gain",
        "FX / Chain Order", "FX / Delay Time L (ms)", "FX / Delay Time R (ms)", "FX / Space Duck",
    };
    // Ties the array to the loop below: 42 labels cover targets 72 to 72 + 41 = 113. A new effect
    // row means changing the array, this count and the loop bound together.
    static_assert (std::size (labels) == 42);

    for (int k = 0; k < 42; ++k)
    {
        const auto& d = describeTarget (ModulationTarget { 72 + k });
        EXPECT_EQ (d.label, labels[k]) << "target " << 72 + k;
        EXPECT_EQ (d.displayScale, 1.0f);
        EXPECT_EQ (d.displayKind, Kind::parameterText);
    }
}

TEST (ModulationTargetList, EveryIdentifierIsADistinctHostParameterAndLooksUpItsOwnRow)
{
    test::CatalogParameters catalog;
    const auto& list = modulationTargets();
    // A set drops duplicates, so its final size equals the number of targets only if no two rows
    // share an identifier.
    std::set<juce::String> ids;

    for (int t = 0; t < domain::kNumModulationTargets; ++t)
    {
        const auto& row = list[(size_t) t];
        SCOPED_TRACE (row.parameterId.toStdString());
        EXPECT_EQ (row.target, t);
        // Compares addresses, not contents: the lookup must hand out the row inside the shared
        // list, not an equal copy of it.
        EXPECT_EQ (&describeTarget (ModulationTarget { t }), &row);
        EXPECT_EQ (row.parameterId, test::fullParameterId (t));
        EXPECT_NE (catalog.find (row.parameterId), nullptr);
        EXPECT_EQ (findModulationTarget (row.parameterId), ModulationTarget { t });
        ids.insert (row.parameterId);
    }
    EXPECT_EQ (ids.size(), (size_t) domain::kNumModulationTargets);

    // Lookups are exact: no trimming, no case folding, no prefixes.
    for (const char* miss : { "", "MATERIAL_1_PROBE", "material_1_probe ", "material_7_probe", "material_1_root", "fx_chain" })
        EXPECT_EQ (findModulationTarget (miss), std::nullopt) << miss;
}

TEST (ModulationTargetList, ConcurrentFirstUsesShareOneList)
{
    // Whichever thread comes first builds it; the others wait and see the same rows.
    std::vector<const ModulationTargetList*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] {
            // Each thread writes only its own slot and the vector keeps its size while they run,
            // so no lock is needed. The index is captured by value because the loop variable moves
            // on while the threads start.
            seen[i] = &modulationTargets();
            (void) findModulationTarget ("fx_space_duck");
        });
    for (auto& t : threads)
        t.join();

    // The slots are read only after the joins, which make the writes of the threads visible here.
    for (const auto* list : seen)
        EXPECT_EQ (list, &modulationTargets());
    EXPECT_EQ (modulationTargets()[113].label, "FX / Space Duck");
}
} // namespace
