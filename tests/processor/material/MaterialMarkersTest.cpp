/*
 * Checks the marker rules from stored state to playback lookup. A marker state is first tested as
 * a plain value, then applyThreshold rewrites its automatic markers from a material's transients
 * while keeping the user's own. markerMap turns such a state into a sorted array of fixed
 * capacity, and resolveMarkerProbe reads that map to find the section to play within a range. The
 * tests share helpers but no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "domain/MarkerMap.h"
#include "processor/material/PreparedMaterialFixtures.h"

namespace zorel
{
namespace
{
using domain::MaterialMarker;
using domain::MaterialMarkerState;

// Gives a state that differs from the defaults in its lists, threshold and minimum length, while
// enabled and fragmentLocked stay at true and false so the table of changes can flip them. Both
// lists hold two entries, which lets a change address index 1 or swap the pair.
MaterialMarkerState sampleState()
{
    MaterialMarkerState state;
    state.markers = { { 0.1, false }, { 0.4, true } };
    state.suppressed = { 0.2, 0.3 };
    state.threshold = 0.5f;
    state.minimumLengthMs = 40.0f;
    return state;
}

TEST (MaterialMarkerState, DefaultsEqualityCopyAndMove)
{
    const MaterialMarkerState fresh;
    EXPECT_TRUE (fresh.markers.empty());
    EXPECT_TRUE (fresh.suppressed.empty());
    EXPECT_EQ (fresh.threshold, 1.0f);
    EXPECT_EQ (fresh.minimumLengthMs, 25.0f);
    EXPECT_TRUE (fresh.enabled);
    EXPECT_FALSE (fresh.fragmentLocked);

    // Each row alters one thing, so a comparison that forgets a field fails under that row's name.
    // The reordered row shows that the order of suppressed positions counts, although the set of
    // values is the same.
    const std::pair<const char*, std::function<void (MaterialMarkerState&)>> changes[] = {
        { "marker moved", [] (auto& s) { s.markers[1].position = 0.41; } },
        { "marker made automatic", [] (auto& s) { s.markers[0].automatic = true; } },
        { "marker added", [] (auto& s) { s.markers.push_back ({ 0.9, false }); } },
        { "suppressed reordered", [] (auto& s) { std::swap (s.suppressed[0], s.suppressed[1]); } },
        { "threshold", [] (auto& s) { s.threshold = 0.6f; } },
        { "threshold not a number", [] (auto& s) { s.threshold = std::numeric_limits<float>::quiet_NaN(); } },
        { "minimum length", [] (auto& s) { s.minimumLengthMs = 41.0f; } },
        { "enabled", [] (auto& s) { s.enabled = false; } },
        { "fragment locked", [] (auto& s) { s.fragmentLocked = true; } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        // Starting from a new sample keeps the changes from piling up; otherwise one detected
        // difference would hide a later one that goes unnoticed.
        auto changed = sampleState();
        change (changed);
        EXPECT_FALSE (changed == sampleState());
    }
    // NaN compares unequal to itself, so a state holding one must not equal even itself. A
    // bytewise comparison or a shortcut on the address would break this.
    auto odd = sampleState();
    odd.minimumLengthMs = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (odd == odd);

    auto source = sampleState();
    // The copy is compared with a new sample, not with the source, because the source is about to
    // be emptied by the move.
    const auto copy = source;
    EXPECT_EQ (copy, sampleState());
    MaterialMarkerState moved;
    moved = std::move (source);
    EXPECT_EQ (moved, sampleState());
    // A moved-from state must have empty lists, which is checked for move assignment here and for
    // move construction below. Its plain number fields are not checked after the move.
    EXPECT_TRUE (source.markers.empty());
    EXPECT_TRUE (source.suppressed.empty());
    const MaterialMarkerState constructed (std::move (moved));
    EXPECT_EQ (constructed, sampleState());
    EXPECT_TRUE (moved.markers.empty() && moved.suppressed.empty());
}

// A material at 44.1 kHz whose transients are given directly; at the default
// length of one second (a span of 44,100 frames) positions read as seconds.
PreparedMaterial materialWith (std::vector<PreparedMaterial::Transient> transients, int length = 44101)
{
    PreparedMaterial material;
    material.asset = new domain::MaterialAsset();
    material.asset->sampleRate = 44100.0;
    // The samples are left unset, since the transients are supplied by hand and the length is what
    // matters here. Positions are fractions of length - 1, so 44101 frames span 44100, which is
    // one second.
    material.asset->buffer.setSize (2, length);
    material.transients = std::move (transients);
    return material;
}

// Makes markers with the automatic flag off, in the order given. Unsorted input is allowed on
// purpose, as in { 0.6, 0.3 }, to show that applyThreshold does the sorting.
std::vector<MaterialMarker> user (std::initializer_list<double> positions)
{
    std::vector<MaterialMarker> markers;
    for (const double p : positions)
        markers.push_back ({ p, false });
    return markers;
}

// On the one-second material a difference of 0.001 is 1 ms, and the minimum distance is the
// default 25 ms. That is why 0.3 and 0.32 (20 ms) clash while 0.1 and 0.125 (25 ms) do not. Beside
// a user marker at 0.5, the transients at 0.49 and 0.51 are 10 ms off and skipped, and 0.53 is 30
// ms off and kept. Threshold 1 is a special case: a strength of 1.0 equals it, yet no marker is
// added.
TEST (MaterialMarkers, ThresholdRebuildsAutomaticMarkersFromTransients)
{
    const struct
    {
        const char* name;
        std::vector<MaterialMarker> markers;
        std::vector<double> suppressed;
        float threshold;
        std::vector<PreparedMaterial::Transient> transients;
        std::vector<MaterialMarker> expected;
    } cases[] = {
        { "threshold 1 removes automatic markers and adds none",
          { { 0.1, false }, { 0.2, true } }, {}, 1.0f, { { 0.5, 1.0f } }, { { 0.1, false } } },
        { "threshold 0 takes every transient",
          {}, {}, 0.0f, { { 0.2, 0.0f }, { 0.5, 0.3f } }, { { 0.2, true }, { 0.5, true } } },
        { "a strength equal to the threshold qualifies, one below does not",
          {}, {}, 0.5f, { { 0.2, 0.5f }, { 0.5, 0.49f } }, { { 0.2, true } } },
        { "the last frame never becomes a marker",
          {}, {}, 0.0f, { { 0.5, 1.0f }, { 1.0, 1.0f } }, { { 0.5, true } } },
        { "a transient at a user marker is skipped, user markers stay sorted with the new ones",
          user ({ 0.6, 0.3 }), {}, 0.5f, { { 0.3 + 0.0004, 1.0f }, { 0.45, 1.0f } },
          { { 0.3, false }, { 0.45, true }, { 0.6, false } } },
        { "within 0.5 ms of a suppressed position is skipped, 0.6 ms away is not",
          {}, { 0.2, 0.5 }, 0.5f, { { 0.2004, 1.0f }, { 0.5006, 1.0f } }, { { 0.5006, true } } },
        { "of two attacks 20 ms apart the earlier wins, even when weaker",
          {}, {}, 0.5f, { { 0.3, 0.6f }, { 0.32, 1.0f } }, { { 0.3, true } } },
        { "exactly the minimum distance apart is far enough, whatever the rounding",
          {}, {}, 0.5f, { { 0.1, 1.0f }, { 0.125, 1.0f } }, { { 0.1, true }, { 0.125, true } } },
        { "automatic markers keep clear of user markers",
          user ({ 0.5 }), {}, 0.5f, { { 0.49, 1.0f }, { 0.51, 1.0f }, { 0.53, 1.0f } },
          { { 0.5, false }, { 0.53, true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // minimumLengthMs is not set here, so the distances in the table depend on its default of
        // 25 ms.
        MaterialMarkerState state;
        state.markers = c.markers;
        state.suppressed = c.suppressed;
        state.threshold = c.threshold;
        materialWith (c.transients).applyThreshold (state);
        EXPECT_EQ (state.markers, c.expected);
    }
}

// 500 user markers and 30 qualifying transients, all far enough apart, on a
// material of two seconds: only 12 automatic markers fit.
TEST (MaterialMarkers, ThresholdStopsAtFiveHundredTwelveMarkers)
{
    // The user markers are 0.0005 apart, or 1 ms on two seconds, far below the 25 ms minimum. They
    // are kept all the same, because the minimum distance thins out automatic markers and not
    // those of the user.
    MaterialMarkerState state;
    for (int i = 0; i < 500; ++i)
        state.markers.push_back ({ i * 0.0005, false });
    std::vector<PreparedMaterial::Transient> transients;
    for (int i = 0; i < 30; ++i)
        transients.push_back ({ 0.3 + i * 0.02, 1.0f });
    state.threshold = 0.5f;
    // 88201 frames span two seconds, so transients 0.02 apart are 40 ms apart and pass the
    // distance rule. At the default length they would be 20 ms apart and be thinned out before the
    // limit of 512 came into play.
    materialWith (transients, 88201).applyThreshold (state);

    ASSERT_EQ (state.markers.size(), 512u);
    EXPECT_EQ (std::count_if (state.markers.begin(), state.markers.end(), [] (auto& m) { return m.automatic; }), 12);
    // The places left go to the earliest transients: 512 - 500 = 12, so the last one taken has
    // index 11 and lies at 0.3 + 0.22 = 0.52.
    EXPECT_EQ (state.markers.back().position, 0.3 + 11 * 0.02);
    EXPECT_TRUE (std::is_sorted (state.markers.begin(), state.markers.end(),
                                 [] (auto& a, auto& b) { return a.position < b.position; }));
}

TEST (MaterialMarkers, ThresholdOnTheThreeClickFile)
{
    test::TempFolder temp;
    ASSERT_TRUE (test::writeWav (temp / "clicks.wav", test::ThreeClicks::audio(), test::ThreeClicks::rate));
    const auto material = test::decodeFile (temp / "clicks.wav");
    ASSERT_NE (material, nullptr);

    // Click strengths are 1, 0.75 and 0.625.
    for (const auto& [threshold, count] : { std::pair { 0.5f, 3 }, std::pair { 0.7f, 2 }, std::pair { 0.9f, 1 } })
    {
        SCOPED_TRACE (threshold);
        MaterialMarkerState state;
        state.threshold = threshold;
        material->applyThreshold (state);
        // This must stop the test on a mismatch, because the loop below indexes the markers up to
        // count.
        ASSERT_EQ ((int) state.markers.size(), count);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE (state.markers[(size_t) i].automatic);
            // Exact equality holds because a position is taken over from its transient without
            // rounding. The same index fits both lists since the clicks that pass are the first
            // ones in the file.
            EXPECT_EQ (state.markers[(size_t) i].position, material->transients[(size_t) i].position);
        }
    }
}

TEST (MaterialMarkers, MapHoldsTheFirstFiveHundredTwelveMarkersSorted)
{
    MaterialMarkerState state;
    // Both flags are set against their defaults, so a map that did not copy them would be noticed.
    state.enabled = false;
    state.fragmentLocked = true;
    state.markers = { { 0.7, false }, { 0.2, true }, { 0.5, false } };
    auto map = domain::markerMap (state);
    EXPECT_FALSE (map.enabled);
    EXPECT_TRUE (map.fragmentLock);
    ASSERT_EQ (map.count, 3);
    // Four entries are read although three are in use, to check that the place after the last
    // marker holds zero.
    EXPECT_EQ ((std::vector<double> (map.positions.begin(), map.positions.begin() + 4)),
               (std::vector<double> { 0.2, 0.5, 0.7, 0.0 }));

    state.markers.clear();
    // The positions descend from 599/600 to 0. Keeping the first 512 in list order leaves 599 down
    // to 88, which are then sorted; sorting before the cut would leave 0 to 511 instead.
    for (int i = 0; i < 600; ++i)
        state.markers.push_back ({ (599 - i) / 600.0, false });
    map = domain::markerMap (state);
    ASSERT_EQ (map.count, 512);
    EXPECT_EQ (map.positions.front(), 88 / 600.0);
    EXPECT_EQ (map.positions.back(), 599 / 600.0);
    EXPECT_TRUE (std::is_sorted (map.positions.begin(), map.positions.end()));
}

// The range includes its start and excludes its end. The section runs from the first marker inside
// to the next one inside, or to the range end: with 0.1, 0.3 and 0.7 in the range 0.2 to 0.6 it is
// 0.3 to 0.6. The segment number counts from the first marker inside the range, so 0.3 is segment
// 0 although 0.1 comes before it. With no usable marker the result is the whole range and segment
// -1.
TEST (MaterialMarkers, ProbeResolvesTheFirstSectionInsideTheRange)
{
    const struct
    {
        const char* name;
        std::vector<double> markers;
        bool enabled;
        double start, end;
        domain::MarkerProbeResult expected;
    } cases[] = {
        { "two markers inside", { 0.1, 0.3, 0.5, 0.7 }, true, 0.2, 0.6, { 0.3, 0.3, 0.5, 0, 2 } },
        { "one marker inside runs to the range end", { 0.1, 0.3, 0.7 }, true, 0.2, 0.6, { 0.3, 0.3, 0.6, 0, 1 } },
        { "a marker at the range start counts", { 0.2, 0.4 }, true, 0.2, 0.6, { 0.2, 0.2, 0.4, 0, 2 } },
        { "a marker at the range end does not", { 0.1, 0.6 }, true, 0.2, 0.6, { 0.2, 0.2, 0.6, -1, 0 } },
        { "disabled markers leave the whole range", { 0.3, 0.5 }, false, 0.2, 0.6, { 0.2, 0.2, 0.6, -1, 0 } },
        { "no markers", {}, true, 0.0, 1.0, { 0.0, 0.0, 1.0, -1, 0 } },
        { "the whole material", { 0.0, 0.999 }, true, 0.0, 1.0, { 0.0, 0.0, 0.999, 0, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MaterialMarkerState state;
        state.enabled = c.enabled;
        for (const double p : c.markers)
            state.markers.push_back ({ p, false });
        // The probe sees the map and not the state, so the enabled flag has to survive markerMap
        // for the disabled row to pass.
        const auto result = domain::resolveMarkerProbe (domain::markerMap (state), c.start, c.end);
        EXPECT_EQ (result.position, c.expected.position);
        EXPECT_EQ (result.sectionStart, c.expected.sectionStart);
        EXPECT_EQ (result.sectionEnd, c.expected.sectionEnd);
        EXPECT_EQ (result.segment, c.expected.segment);
        EXPECT_EQ (result.markersInRange, c.expected.markersInRange);
    }
}
} // namespace
} // namespace zorel
