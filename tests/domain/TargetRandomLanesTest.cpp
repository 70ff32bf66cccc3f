/*
 * Checks the 64-bit FNV-1a hash against known values, then uses that hash as the yardstick for the
 * table of random lanes. Each modulation target's table entry must hold the right lane number and
 * the hash of its full parameter identifier. The hash tests come first in reading order because a
 * wrong hash would make the identifier comparisons meaningless.
 */
#include <set>

#include <gtest/gtest.h>

#include "CatalogParameters.h"
#include "domain/Fnv1a.h"
#include "domain/TargetRandomLanes.h"

namespace
{
using zorel::domain::fnv1a64;
using zorel::domain::kNumModulationTargets;
using zorel::engine::targetRandomLanes;

TEST (Fnv1a, MatchesThePublishedTestVectors)
{
    struct Vector
    {
        const char* text;
        std::uint64_t hash;
    };
    // From the reference test suite of the FNV hash.
    const Vector vectors[] = {
        { "", 0xcbf29ce484222325ull },
        { "a", 0xaf63dc4c8601ec8cull },
        { "b", 0xaf63df4c8601f1a5ull },
        { "foobar", 0x85944171f73967e8ull },
        { "chongo was here!\n", 0x46810940eff5f915ull },
    };
    for (const auto& v : vectors)
        EXPECT_EQ (fnv1a64 (v.text), v.hash) << '"' << v.text << '"';

    // Forces evaluation at compile time, so the build fails if the function stops being constexpr.
    static_assert (fnv1a64 ("foobar") == 0x85944171f73967e8ull);
}

TEST (Fnv1a, ContinuingAHashEqualsHashingTheJoinedText)
{
    // The second argument is the hash so far, so text can be hashed in pieces.
    EXPECT_EQ (fnv1a64 ("bar", fnv1a64 ("foo")), fnv1a64 ("foobar"));
    EXPECT_EQ (fnv1a64 ("", fnv1a64 ("foobar")), fnv1a64 ("foobar"));
}

TEST (TargetRandomLanes, LayerAndEngineTargetsDrawFromTheirOwnLane)
{
    // Target 71 is the last with a lane, equal to its own index; from 72 on the lane is -1.
    for (int t = 0; t < kNumModulationTargets; ++t)
        EXPECT_EQ (targetRandomLanes[(size_t) t].lane, t < 72 ? t : -1) << "target " << t;
}

TEST (TargetRandomLanes, IdHashIsTheHashOfTheFullParameterIdentifier)
{
    std::set<std::uint64_t> hashes;
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        const auto id = zorel::test::fullParameterId (t).toStdString();
        EXPECT_EQ (targetRandomLanes[(size_t) t].idHash, fnv1a64 (id)) << id;
        hashes.insert (targetRandomLanes[(size_t) t].idHash);
    }
    // The set drops duplicates, so this size is reached only if no two targets share a hash.
    EXPECT_EQ (hashes.size(), (size_t) kNumModulationTargets);

    // Spelled-out identifiers catch a rename that changes the table and the catalog together,
    // which the loop would accept.
    EXPECT_EQ (targetRandomLanes[0].idHash, fnv1a64 ("material_1_probe"));
    EXPECT_EQ (targetRandomLanes[63].idHash, fnv1a64 ("material_6_gain"));
    EXPECT_EQ (targetRandomLanes[72].idHash, fnv1a64 ("fx_ladder_enabled"));
}
} // namespace
