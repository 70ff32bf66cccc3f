// The arithmetic of the display frames, fed from scripted records: pacing, the
// trigger arc, the grain table's fades, the layer LEDs and the grain flashes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/LiveDisplayFrames.h"
#include "panels/performance/GrainCloudPanel.h"

namespace zorel
{
namespace
{
using livedisplay::FramePacer;

TEST (LiveDisplayPacing, RatesBlanksAndVisibility)
{
    // The rates 45 and 0 both fall back to 60. A rate of 0 taken as it stands would leave no
    // finite period to schedule by.
    EXPECT_EQ (livedisplay::refreshRateFor (45), 60);
    EXPECT_EQ (livedisplay::refreshRateFor (30), 30);
    EXPECT_EQ (livedisplay::refreshRateFor (60), 60);
    EXPECT_EQ (livedisplay::refreshRateFor (0), 60);

    // Blanks 20 ms apart are slower than the 16.7 ms period of 60 Hz, so at each blank the
    // deadline has already passed. The first one at 10.0 s sets 10.0167 s, and the next comes at
    // 10.020 s.
    FramePacer every20ms;
    for (int blank = 0; blank < 50; ++blank)
        EXPECT_TRUE (every20ms.shouldRender (10.0 + blank * 0.020, 60, true)) << "blank " << blank;

    FramePacer pacer;
    const double period = 1.0 / 60.0;
    ASSERT_TRUE (pacer.shouldRender (5.0, 60, true));
    EXPECT_DOUBLE_EQ (pacer.nextRefreshTime, 5.0 + period);
    // A frame may come up to a tenth of a period early, about 1.7 ms at 60 Hz. The refused call
    // leaves the deadline alone, so the call after it is judged against the same one.
    EXPECT_FALSE (pacer.shouldRender (5.0 + period - 0.11 * period, 60, true)) << "more than a tenth early";
    EXPECT_TRUE (pacer.shouldRender (5.0 + period - 0.09 * period, 60, true));
    // The new deadline counts from the old one and not from the early call's time. Otherwise each
    // early frame would pull the phase forward.
    EXPECT_DOUBLE_EQ (pacer.nextRefreshTime, 5.0 + 2.0 * period);

    // A late frame moves on to the next multiple of the period, keeping the phase.
    ASSERT_TRUE (pacer.shouldRender (5.0 + 4.5 * period, 60, true));
    // A call at 4.5 periods gives 5, the next whole multiple. Adding one period to the call's time
    // would give 5.5 and lose the phase.
    EXPECT_NEAR (pacer.nextRefreshTime, 5.0 + 5.0 * period, 1e-12);

    // Blanks faster than 30 Hz: every other one of a 60 Hz display renders.
    FramePacer slow;
    // At 30 Hz the deadlines lie two blanks apart. Blank 1 comes half a 30 Hz period early, well
    // beyond the tenth allowed, and is refused; blank 2 is due. That gives 30 of 60.
    int rendered = 0;
    for (int blank = 0; blank < 60; ++blank)
        rendered += slow.shouldRender (1.0 + blank * period, 30, true) ? 1 : 0;
    EXPECT_EQ (rendered, 30);

    EXPECT_FALSE (pacer.shouldRender (5.0 + 5.0 * period, 60, false));
    // The hidden call clears the schedule. A deadline of 0.0 lies before the time of the next
    // visible call, so that call renders without waiting.
    EXPECT_EQ (pacer.nextRefreshTime, 0.0) << "hidden: nothing scheduled";
    EXPECT_TRUE (pacer.shouldRender (5.0 + 5.01 * period, 60, true)) << "the first blank after showing renders";
}

// Sets the fields on which the arc tests depend and leaves the rest of the state at its defaults.
engine::SchedulerDisplayState scheduler (double period, double bar, float character, bool single = false)
{
    engine::SchedulerDisplayState state;
    state.period = period;
    state.bar = bar;
    state.controls.character = character;
    state.single = single;
    return state;
}

TEST (LiveDisplayTriggerArc, PulsesFollowThePeriodAndTheCharacter)
{
    // The arc divides the bar into 91 steps. Writing the periods as multiples of one step puts the
    // pulses exactly on steps, so the brightness of each can be predicted.
    const double span = 1.0, step = span / 91.0;
    // Without the single flag, a character of 0.4 would light every other step, as the 0.3 below
    // does.
    for (const auto value : livedisplay::triggerArc (scheduler (2.0 * step, span, 0.4f, true)))
        EXPECT_EQ (value, 0.0f) << "one grain per note shows no arc";

    // A pulse's brightness E is twice the character, here 2 * 0.3 = 0.6. A period of two steps
    // puts the pulses on the even steps and leaves the odd ones dark.
    const auto everyOther = livedisplay::triggerArc (scheduler (2.0 * step, span, 0.3f));
    for (int k = 0; k < 91; ++k)
        EXPECT_NEAR (everyOther[(size_t) k], k % 2 == 0 ? 0.6f : 0.0f, 1e-5f) << "step " << k;

    // Twice 0.9 is 1.8, which shows the upper limit at work on each step.
    const auto everyStep = livedisplay::triggerArc (scheduler (step, span, 0.9f));
    for (int k = 0; k < 91; ++k)
        EXPECT_NEAR (everyStep[(size_t) k], 1.0f, 1e-5f) << "E is limited to 1; step " << k;

    // Pulses that straddle two steps share their brightness between them.
    float sum = 0.0f;
    // A period of 0.25 is 22.75 steps, so the second launch falls between steps 22 and 23.
    // Splitting a pulse must not change its total, so four launches of 2 * 0.5 = 1 still add up to
    // 4.
    for (const auto value : livedisplay::triggerArc (scheduler (0.25, span, 0.5f)))
        sum += value;
    EXPECT_NEAR (sum, 4.0f, 1e-4f) << "four launches a second, E = 1 each";

    // Comparisons with NaN are false, so this check also fails if the NaN period leaks into a
    // value of the arc.
    for (const auto value : livedisplay::triggerArc (scheduler (std::numeric_limits<double>::quiet_NaN(), span, 0.5f)))
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);

    auto same = everyOther;
    EXPECT_FALSE (livedisplay::differs (everyOther, same)) << "an unchanged state repaints nothing";
    // NaN is unequal to everything, itself included, which is why even an array compared with
    // itself counts as changed below.
    same[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (livedisplay::differs (everyOther, same));
    EXPECT_TRUE (livedisplay::differs (same, same)) << "a NaN always counts as a change";
}

TEST (LiveDisplayTriggerArc, RepaintsTheSquareAroundTheRing)
{
    // The extension makes the panel taller for the ring and moves its centre down by half: 71 + 40
    // / 2 = 91. The square is rounded outwards to whole pixels. In the first case 148 - 66.79 =
    // 81.21 becomes 81 and 214.79 becomes 215, a width of 134. In the second the top is 16 and the
    // bottom stops at the height of 142, leaving 126.
    struct Case
    {
        int w, h, extension;
        juce::Rectangle<int> expected;
    } cases[] = {
        { 296, 142, 0, { 81, 4, 134, 134 } }, // r = 0.185 * 134 + 42 = 66.79 around (148, 71)
        { 296, 142, 40, { 73, 16, 150, 126 } }, // r = 74.19 around (148, 91), cut at the bottom
        { 0, 0, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (livedisplay::triggerArcArea (c.w, c.h, c.extension), c.expected) << c.w << "x" << c.h;
}

// Builds one publication of the engine, stamped with the engine's own time, which is separate from
// the display time handed to the table. The ids fill the array from its start, so there must be no
// more of them than it holds.
engine::GrainDisplayState grainsAt (double time, std::initializer_list<std::uint64_t> ids, int layer = 2)
{
    engine::GrainDisplayState state;
    state.time = time;
    for (const auto id : ids)
    {
        auto& grain = state.grains[(size_t) state.count++];
        grain.id = id;
        grain.layer = layer;
        grain.position = 0.25f;
    }
    return state;
}

// The pointer leads into the table and is null when no entry has the id, so the tests assert it
// before reading where that matters. An id of 0 marks a free entry and is no use as a search key.
const GrainActivityEntry* entryOf (const GrainDisplayTable& table, std::uint64_t id)
{
    for (const auto& entry : table.entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

TEST (LiveDisplayGrainTable, GrainsFadeInHoldAndFadeOut)
{
    GrainDisplayTable table;
    double now = 100.0;
    // The fade-in lasts 80 ms and is credited with 25 ms at the first report: 25 / 80 = 0.3125 of
    // the full 0.55. After 30 ms it stands at 55 / 80, and after 60 ms it would pass 1 and is held
    // at full.
    livedisplay::updateGrainTable (table, grainsAt (1.0, { 7 }), now);
    ASSERT_NE (entryOf (table, 7), nullptr);
    EXPECT_FLOAT_EQ (entryOf (table, 7)->alpha, 0.171875f) << "0.3125 of 0.55 at its first report";
    EXPECT_EQ (entryOf (table, 7)->layer, 2);

    now += 0.03;
    livedisplay::updateGrainTable (table, grainsAt (1.03, { 7 }), now);
    EXPECT_FLOAT_EQ (entryOf (table, 7)->alpha, static_cast<float> ((0.055 / 0.08) * 0.55));
    now += 0.03;
    livedisplay::updateGrainTable (table, grainsAt (1.06, { 7 }), now);
    EXPECT_FLOAT_EQ (entryOf (table, 7)->alpha, 0.55f) << "full 55 ms after the first report";
    const auto lastSeen = now;

    // Unreported from here on (the same publication again changes nothing).
    now = lastSeen + 0.045;
    livedisplay::updateGrainTable (table, grainsAt (1.06, { 7 }), now);
    EXPECT_FLOAT_EQ (entryOf (table, 7)->alpha, 0.55f);
    now = lastSeen + 0.115;
    // An unreported grain holds for 45 ms and then fades over 140 ms. At 115 ms it is (115 - 45) /
    // 140 = 0.5 of the way, so half of 0.55 is left; at 45 + 140 = 185 ms it is gone.
    livedisplay::updateGrainTable (table, grainsAt (1.06, {}), now);
    EXPECT_NEAR (entryOf (table, 7)->alpha, 0.275f, 1e-5f);
    now = lastSeen + 0.1849;
    livedisplay::updateGrainTable (table, grainsAt (1.06, {}), now);
    ASSERT_NE (entryOf (table, 7), nullptr);
    now = lastSeen + 0.186;
    livedisplay::updateGrainTable (table, grainsAt (1.06, {}), now);
    EXPECT_EQ (entryOf (table, 7), nullptr) << "freed after about 185 ms";
    // A freed entry goes back to layer -1, so that it cannot be taken for a grain of layer 0.
    for (const auto& entry : table.entries)
        EXPECT_EQ (entry.layer, -1);
}

TEST (LiveDisplayGrainTable, AFullTableGivesUpTheEntrySeenLeastRecently)
{
    GrainDisplayTable table;
    std::uint64_t id = 1;
    // Each of the two frames reports 128 new ids, so the entries of the first are 10 ms older than
    // those of the second. Both sets fit, since id 1 is still there afterwards.
    for (int frame = 0; frame < 2; ++frame)
    {
        engine::GrainDisplayState state;
        state.time = frame;
        for (auto& grain : state.grains)
            grain.id = id++, grain.layer = 0;
        state.count = 128;
        livedisplay::updateGrainTable (table, state, 50.0 + frame * 0.01);
    }
    ASSERT_EQ (entryOf (table, 1)->lastSeen, 50.0);

    // The first 128 entries tie for the oldest, and the tie goes to id 1 while id 2 stays. At
    // 50.02 none has been unseen for 185 ms, so the entry is taken over and not freed by age.
    auto fresh = grainsAt (2.0, { 9000 });
    livedisplay::updateGrainTable (table, fresh, 50.02);
    EXPECT_EQ (entryOf (table, 1), nullptr) << "the oldest entry was taken";
    ASSERT_NE (entryOf (table, 9000), nullptr);
    EXPECT_FLOAT_EQ (entryOf (table, 9000)->alpha, 0.171875f);
    EXPECT_NE (entryOf (table, 2), nullptr);

    GrainDisplayTable capped;
    auto many = grainsAt (1.0, {});
    for (auto& grain : many.grains)
        grain.id = id++;
    many.count = 4000;
    livedisplay::updateGrainTable (capped, many, 10.0);
    int used = 0;
    for (const auto& entry : capped.entries)
        used += entry.id != 0 ? 1 : 0;
    EXPECT_EQ (used, 128) << "a count above 128 reads as 128";
    // There is nothing to expect after this call but its return: a negative count must not be used
    // as a size. The new time makes it a fresh publication, so that it is not passed over as one
    // already seen.
    many.count = -3;
    many.time = 2.0;
    livedisplay::updateGrainTable (capped, many, 10.0);
}

TEST (LiveDisplayLaunches, LedsAndFlashesFollowTheReportedLength)
{
    EXPECT_EQ (livedisplay::ledLevel (0.0, 4000.0), 1.0f);
    EXPECT_EQ (livedisplay::ledLevel (90.0, 4000.0), 1.0f) << "full for 90 ms";
    // After 90 ms the level falls in a straight line to the end of the grain: (4000 - 2045) /
    // (4000 - 90) = 1955 / 3910 = 0.5.
    EXPECT_NEAR (livedisplay::ledLevel (2045.0, 4000.0), 0.5f, 1e-6f);
    EXPECT_GT (livedisplay::ledLevel (3990.0, 4000.0), 0.0f) << "still falling until 4000 ms";
    EXPECT_EQ (livedisplay::ledLevel (4000.0, 4000.0), 0.0f);
    EXPECT_EQ (livedisplay::ledLevel (220.0, 10.0), 0.0f) << "a short grain holds 220 ms";
    // A negative age, with the launch later than the moment asked about, reads as just launched
    // and does not exceed 1.
    EXPECT_EQ (livedisplay::ledLevel (-50.0, 10.0), 1.0f);

    // The position, pan, speed and gain lie outside their ranges on purpose, so each expectation
    // below shows the limit that was applied. The length of 10 ms is likewise raised to 20.
    engine::LayerLaunchTelemetry::Launch launch;
    launch.lengthMs = 10.0f;
    launch.positionInBounds = 1.5f;
    launch.pan = -3.0f;
    launch.speed = 100.0f;
    launch.gain = 5.0f;
    launch.direction = -1;
    const auto shortFlash = livedisplay::grainFlash (3, launch, 0, 0, 8, 1234.0);
    EXPECT_EQ (shortFlash.lengthMs, 20.0f);
    EXPECT_EQ (shortFlash.lifetimeMs, 220.0f);
    EXPECT_EQ (shortFlash.position, 1.0f);
    EXPECT_EQ (shortFlash.pan, -1.0f);
    EXPECT_EQ (shortFlash.rate, 64.0f);
    EXPECT_EQ (shortFlash.amplitude, 2.0f);
    EXPECT_EQ (shortFlash.direction, -1);
    EXPECT_EQ (shortFlash.loadedCount, 1) << "no layer loaded counts as one";
    EXPECT_EQ (shortFlash.ordinal, 0);
    EXPECT_EQ (shortFlash.startMs, 1234.0);
    EXPECT_TRUE (shortFlash.active);
    // The seed is plain arithmetic on the arguments, about 1032.32 here, so the same launch gives
    // the same flash again.
    EXPECT_FLOAT_EQ (shortFlash.seed, ((4.0f * 97.17f + 1.0f * 31.91f - 13.11f) + 619.0f) + 8.0f * 0.73f);

    // The long grain meets the upper limit: its flash lives 1600 ms, while an LED follows the full
    // 4000.
    launch.lengthMs = 4000.0f;
    const auto longFlash = livedisplay::grainFlash (5, launch, 3, 2, 0, 0.0);
    EXPECT_EQ (longFlash.lifetimeMs, 1600.0f);
    EXPECT_EQ (longFlash.loadedCount, 3);
    EXPECT_EQ (longFlash.ordinal, 2);
}
} // namespace
} // namespace zorel
