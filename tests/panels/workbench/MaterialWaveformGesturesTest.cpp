/*
 * Presses and drags a waveform window through a headless mouse and checks which gesture starts,
 * what it reports and which markers, trim or probe it leaves. The rig's callbacks append words to
 * a shared log and probe values to a list, so rows that compare the log clear it after loading.
 * Coordinates are window pixels: the waveform begins at column 5 and is 397 wide, markers are
 * pressed at y 8, trim handles at y 130, and the threshold and minimum length at column 409.
 * Marker gestures work on a material of three clicks, whose transients a threshold turns into
 * automatic markers.
 */
#include <cmath>

#include "panels/workbench/WaveformWindowRig.h"
#include "support/ui/MenuRecorder.h"

namespace zorel::test
{
namespace
{
using Mode = MaterialWaveformWindow::DragMode;
using Log = std::vector<std::string>;
using Overlay = MaterialWaveformWindow::WaveformOverlay;
constexpr int ctrlLeft = leftButton | juce::ModifierKeys::ctrlModifier;
// Marker positions are fractions of the last frame's index, so a position times this is a frame
// number and 1 / lastFrame is one frame.
constexpr double lastFrame = ThreeClicks::length - 1;

// The markers that the clicks' transients give at a threshold of 0.4: all three.
domain::MaterialMarkerState derivedMarkers()
{
    domain::MaterialMarkerState state;
    state.threshold = 0.4f;
    // Fills state.markers in place from the material's transients, by the threshold set just
    // before.
    clickMaterial()->applyThreshold (state);
    return state;
}

// Probe 0.5, manual markers at 0.27 (column 124 in a trim of 0..0.9) and, past
// that trim's end, 0.95, which takes no part. The probe cases trim both markers
// away, so the probe line stands at column 203.
TEST_F (WaveformWindowTest, PressZonesChooseTheGestureAndItsCallbacks)
{
    // The zones are not symmetric about their lines, so both edges are pinned. The trim start at
    // column 107 takes 104 to 109 and misses 103 and 110; the probe line at 203 takes 199 but not
    // 207. A press on a trim handle already reports a trim, while one on a marker or the probe
    // just begins the adjustment.
    const struct
    {
        const char* name;
        int x, y, mods;
        bool material;
        float trimStart, trimEnd;
        Mode mode;
        Log log;
        int menus;
    } cases[] = {
        { "plain click without material", 200, 60, leftButton, false, 0.0f, 0.9f, Mode::none, { "empty" }, 0 },
        { "right click without material", 200, 8, rightButton, false, 0.0f, 0.9f, Mode::none, {}, 0 },
        { "right click in the lane", 150, 8, rightButton, true, 0.0f, 0.9f, Mode::none, {}, 1 },
        { "ctrl click in the lane", 150, 8, ctrlLeft, true, 0.0f, 0.9f, Mode::none, {}, 1 },
        { "right click on the waveform", 150, 60, rightButton, true, 0.0f, 0.9f, Mode::none, {}, 0 },
        { "right click on the bottom strip", 5, 130, rightButton, true, 0.0f, 0.9f, Mode::none, {}, 0 },
        { "right click on the right column", 409, 60, rightButton, true, 0.0f, 0.9f, Mode::none, {}, 0 },
        { "minimum-length handle", 409, 100, leftButton, true, 0.0f, 0.9f, Mode::minimumLength, { "markers+" }, 0 },
        { "threshold on the centre line", 409, 72, leftButton, true, 0.0f, 0.9f, Mode::threshold, { "markers+" }, 0 },
        { "threshold where it already is", 409, 19, leftButton, true, 0.0f, 0.9f, Mode::threshold, {}, 0 },
        { "marker in the lane", 124, 8, leftButton, true, 0.0f, 0.9f, Mode::marker, { "begin" }, 0 },
        { "five px from the marker", 129, 8, leftButton, true, 0.0f, 0.9f, Mode::marker, { "begin" }, 0 },
        { "six px from the marker", 130, 8, leftButton, true, 0.0f, 0.9f, Mode::none, {}, 0 },
        { "trim start, 3 px left", 104, 130, leftButton, true, 0.25f, 0.9f, Mode::trimStart, { "begin", "trim" }, 0 },
        { "trim start, 2 px right", 109, 130, leftButton, true, 0.25f, 0.9f, Mode::trimStart, { "begin", "trim" }, 0 },
        { "trim start, 4 px left", 103, 130, leftButton, true, 0.25f, 0.9f, Mode::none, {}, 0 },
        { "trim start, 3 px right", 110, 130, leftButton, true, 0.25f, 0.9f, Mode::none, {}, 0 },
        { "trim end", 373, 130, leftButton, true, 0.0f, 0.9f, Mode::trimEnd, { "begin", "trim" }, 0 },
        { "overlapping handles: the start wins", 210, 130, leftButton, true, 0.5f, 0.505f, Mode::trimStart,
          { "begin", "trim" }, 0 },
        { "probe line, 4 px left", 199, 60, leftButton, true, 0.28f, 0.94f, Mode::probe, { "begin" }, 0 },
        { "probe line, 4 px right", 207, 60, leftButton, true, 0.28f, 0.94f, Mode::none, {}, 0 },
        { "probe base handle", 203, 120, leftButton, true, 0.28f, 0.94f, Mode::probe, { "begin" }, 0 },
        { "empty waveform", 300, 60, leftButton, true, 0.28f, 0.94f, Mode::none, {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRecorder menus;
        auto& w = window;
        // Drops the markers and the material of the row before, so that rows without material
        // really start without one.
        w.setMarkerState ({}, nullptr);
        w.setHasMaterial (false);
        log.clear();
        if (c.material)
            load (markersAt ({ 0.27, 0.95 }), c.trimStart, c.trimEnd);
        else
            w.setOverlay (c.trimStart, c.trimEnd, {});
        // Cleared again after loading, so that the comparison covers just what the press reports.
        log.clear();
        HeadlessMouse mouse (w);
        mouse.press ({ (float) c.x, (float) c.y }, c.mods);
        EXPECT_EQ (w.getDragMode(), c.mode);
        EXPECT_EQ (log, c.log);
        EXPECT_EQ (menus.count(), c.menus);
        mouse.release();
        EXPECT_EQ (w.getDragMode(), Mode::none);
        // The end of an adjustment is not among the logged words; EveryBegunAdjustmentEndsOnce
        // counts it through its own callback.
        EXPECT_EQ (log, c.log) << "the release reports nothing";
    }
}

TEST_F (WaveformWindowTest, TrimHandlesFollowThePointerAndKeepTheirDistance)
{
    load ({}, 0.25f, 0.75f);
    HeadlessMouse mouse (window);
    mouse.press ({ 107.0f, 130.0f });
    // Far past the other handle: the start stops 0.01 before the end, at 0.74, instead of crossing
    // it.
    mouse.dragTo ({ 414.0f + 40.0f, 130.0f });
    EXPECT_FLOAT_EQ (window.getTrimStart(), 0.75f - 0.01f);
    mouse.dragTo ({ -20.0f, 130.0f });
    EXPECT_FLOAT_EQ (window.getTrimStart(), 0.0f);
    mouse.release();
    // The press reports one trim and each of the two moves another.
    EXPECT_EQ (log, (Log { "begin", "trim", "trim", "trim" }));
}

// Without markers there are no sections to snap to, so the probe follows the pointer in
// proportion: 397 columns to the right is the whole range, from 0.0 to 1.0.
TEST_F (WaveformWindowTest, ContinuousProbeDragMovesOneRangePerWaveWidth)
{
    load ({}, 0.0f, 1.0f, Overlay { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f });
    HeadlessMouse mouse (window);
    mouse.press ({ 5.0f, 60.0f });
    mouse.dragTo ({ 5.0f, 62.0f }); // no movement along x: no new value
    mouse.dragTo ({ 5.0f + 397.0f, 60.0f });
    mouse.release();
    EXPECT_EQ (log, (Log { "begin", "probe" }));
    EXPECT_EQ (probes, (std::vector<float> { 1.0f }));
}

// Four markers: 0.9 selects section 3; pointed at the first marker, the probe
// wraps to 0.0, the only candidate that keeps the parameter inside 0..1.
TEST_F (WaveformWindowTest, SectionProbeDragMovesByWholeSections)
{
    // The expected probe is target / (markers - 1) in every row: marker 2 of four gives 2 / 3, and
    // marker 1 of three gives 1 / 2.
    const struct
    {
        int markers;
        float start;
        int target;
        float probe;
    } cases[] = {
        { 4, 0.9f, 0, 0.0f },
        { 4, 0.9f, 1, 1.0f / 3.0f },
        { 4, 0.1f, 3, 1.0f },
        { 4, 0.0f, 2, 2.0f / 3.0f },
        { 2, 0.2f, 1, 1.0f },
        { 3, 0.5f, 1, 0.5f }, // the pointer stays nearest the current section: the probe returns
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.markers << " markers from " << c.start << " to marker " << c.target);
        domain::MaterialMarkerState state;
        for (int i = 0; i < c.markers; ++i)
            state.markers.push_back ({ 0.1 + 0.2 * i, false });
        load (state, 0.0f, 1.0f, Overlay { c.start, c.start, c.start, c.start, 0.5f, 0.5f, 0.5f });
        log.clear();
        probes.clear();
        HeadlessMouse mouse (window);
        // With markers the probe line stands at the marker of the section it selects, so the press
        // has to land on that column to grab it.
        const int from = columnOf (window.getMarkerMap().positions[(size_t) window.shownSection().sectionIndex]);
        mouse.press ({ (float) from, 60.0f });
        // The extra pixel makes the last row a real move too, although its target is the section
        // it started from.
        mouse.dragTo ({ (float) columnOf (0.1 + 0.2 * c.target) + 1.0f, 60.0f });
        mouse.release();
        const float expected = c.probe;
        // Returning to the section of the start reports no probe value at all, rather than the old
        // one again. The exact comparison is fine, as both numbers come from the table.
        if (expected == c.start)
        {
            EXPECT_TRUE (probes.empty());
        }
        else
        {
            ASSERT_EQ (probes.size(), 1u);
            EXPECT_NEAR (probes[0], expected, 1.0e-6f);
        }
    }
}

TEST_F (WaveformWindowTest, MarkerDragWaitsForThreePixelsThenSuppressesAndMovesTheMarker)
{
    const auto derived = derivedMarkers();
    ASSERT_EQ (derived.markers.size(), 3u);
    load (derived);
    const double old = derived.markers[0].position;
    const int x = columnOf (old);
    HeadlessMouse mouse (window);

    mouse.press ({ (float) x, 8.0f });
    // Two pixels are still inside the dead zone, so the marker stays automatic and in place. The
    // begin in the log comes from the press.
    mouse.dragTo ({ (float) x + 2.0f, 9.0f });
    mouse.release();
    EXPECT_EQ (window.getMarkerState(), derived) << "the dead zone changes nothing";
    EXPECT_EQ (log, (Log { "begin" }));

    log.clear();
    // Keeps this press apart in time from the one before at the same column; a double-click there
    // would confirm the marker instead of dragging it.
    mouse.advance (1000);
    mouse.press ({ (float) x, 8.0f });
    mouse.dragTo ({ (float) x + 20.0f, 8.0f });
    mouse.dragTo ({ (float) x + 30.0f, 8.0f });
    mouse.release();
    // The first change of the drag is reported with the flag, the following one without it.
    EXPECT_EQ (log, (Log { "begin", "markers+", "markers" }));
    auto state = window.getMarkerState();
    EXPECT_FALSE (state.markers[0].automatic);
    // The marker goes to the pointer's column, counted from the waveform's left edge at 5. Were x
    // 124, this would be (124 + 30 - 5) / 397, about 0.375.
    EXPECT_NEAR (state.markers[0].position, (x + 30 - 5) / 397.0, 1.0e-12);
    // The transient that the marker came from is remembered as suppressed; without that, the next
    // derivation would put an automatic marker there again.
    EXPECT_EQ (state.suppressed, (std::vector<double> { clickMaterial()->transients[0].position }));
    EXPECT_EQ (window.getMarkerMap().positions[0], state.markers[0].position);

    // Re-deriving puts no automatic marker back where the dragged one was.
    clickMaterial()->applyThreshold (state);
    // The difference is turned into frames: no marker may come back within 24 frames of the old
    // place.
    for (const auto& m : state.markers)
        EXPECT_GT (std::abs (m.position - old) * lastFrame, 24.0) << m.position;
}

TEST_F (WaveformWindowTest, DraggedMarkersStopAtTheirNeighboursAndTheTrim)
{
    const double frame = 1.0 / lastFrame;
    // A marker stops one frame short of its neighbour, and the trim end is exclusive while its
    // start is not. The trim is kept in floats, and (double) 0.1f lies about 1.5e-9 above 0.1,
    // more than the tolerance of 1e-12, so the expected limits are widened from float as well.
    const struct
    {
        int marker, toX;
        double expected;
    } cases[] = {
        { 0, 400, 0.5 - frame },
        { 0, -50, (double) 0.1f }, // the trim start
        { 1, 0, 0.3 + frame },
        { 1, 415, std::nextafter ((double) 0.8f, 0.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "marker " << c.marker << " to " << c.toX);
        window.setMarkerState ({}, nullptr);
        load (markersAt ({ 0.3, 0.5 }), 0.1f, 0.8f);
        HeadlessMouse mouse (window);
        const double at = c.marker == 0 ? 0.3 : 0.5;
        // Columns span the trimmed part, not the whole material, so the trim is needed to find the
        // marker: 0.3 in 0.1..0.8 lies 2 / 7 along the waveform.
        mouse.press ({ (float) columnOf (at, 0.1f, 0.8f), 8.0f });
        mouse.dragTo ({ (float) c.toX, 8.0f });
        mouse.release();
        EXPECT_NEAR (window.getMarkerState().markers[(size_t) c.marker].position, c.expected, 1.0e-12);
    }
}

TEST_F (WaveformWindowTest, DoubleClicksConfirmRemoveAndAddMarkers)
{
    const auto derived = derivedMarkers();
    const auto& transients = clickMaterial()->transients;
    const double emptySpot = 0.6;
    domain::MaterialMarkerState full;
    // Fills the list to 512 in ascending order but leaves the middle free: the first half ends at
    // 0.0255 and the second runs from 0.7256 to 0.7511, so the double-click at 0.6 still meets an
    // empty spot.
    for (int i = 0; i < 512; ++i)
        full.markers.push_back ({ (i < 256 ? 0.0 : 0.7) + i * 1.0e-4, false });
    // Placed exactly on a transient, so that removing it has something to suppress.
    const auto manualOnTransient = markersAt ({ transients[1].position });

    // Both presses of a double-click on a marker begin an adjustment, hence two begins before the
    // change. On an empty spot there is nothing to grab and the log holds the change alone.
    const struct
    {
        const char* name;
        domain::MaterialMarkerState start;
        double at;
        size_t markers;
        bool firstAutomatic;
        size_t suppressed;
        Log log;
    } cases[] = {
        { "automatic marker: confirmed", derived, transients[0].position, 3, false, 0,
          { "begin", "begin", "markers+" } },
        { "manual marker: removed and suppressed", manualOnTransient, transients[1].position, 0, false, 1,
          { "begin", "begin", "markers+" } },
        { "empty spot: added", derived, emptySpot, 4, true, 0, { "markers+" } },
        { "empty spot at 512 markers: nothing", full, emptySpot, 512, false, 0, { "markers+" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.setMarkerState ({}, nullptr);
        load (c.start);
        log.clear();
        HeadlessMouse mouse (window);
        mouse.doubleClick ({ (float) columnOf (c.at), 8.0f });
        const auto& state = window.getMarkerState();
        EXPECT_EQ (state.markers.size(), c.markers);
        // The removal row leaves no marker to look at.
        if (! state.markers.empty())
        {
            EXPECT_EQ (state.markers[0].automatic, c.firstAutomatic);
        }
        EXPECT_EQ (state.suppressed.size(), c.suppressed);
        EXPECT_EQ (log, c.log);
        // An added marker has to go in at its sorted place, not at the end: 0.6 may fall between
        // derived ones.
        EXPECT_TRUE (std::is_sorted (state.markers.begin(), state.markers.end(),
                                     [] (const auto& a, const auto& b) { return a.position < b.position; }));
    }
}

TEST_F (WaveformWindowTest, ThresholdAndMinimumLengthFollowTheirTracks)
{
    // The threshold is the height above the centre line at y 70 over 50.6, clamped to 0..1: y 45
    // gives 25 / 50.6, about 0.494, and y 19 gives 51 / 50.6, so 1. The minimum length runs
    // geometrically from 25 at y 120 to 1000 at y 80; halfway, at y 100, it is the square root of
    // 25 * 1000, 158.1, rounded to 158.
    const struct
    {
        int x, y;
        float threshold, minimumLength;
    } cases[] = {
        { 409, 70, 0.0f, 25.0f },  // the centre line
        { 409, 72, 0.0f, 25.0f },  // below it
        { 409, 19, 1.0f, 25.0f },  // full scale: 0.46 of the wave height above
        { 409, 45, 25.0f / 50.6f, 25.0f },
        { 409, 120, 1.0f, 25.0f }, // bottom of the minimum-length track
        { 409, 80, 1.0f, 1000.0f },
        { 409, 100, 1.0f, 158.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "y " << c.y);
        window.setMarkerState ({}, nullptr);
        load (derivedMarkers());
        auto state = window.getMarkerState();
        // Starts at full threshold, where the clicks give no markers. A press on the threshold
        // track then shows as markers appearing, and one on the minimum-length track must leave
        // the list empty.
        state.threshold = 1.0f;
        clickMaterial()->applyThreshold (state);
        window.setMarkerState (state, clickMaterial());
        HeadlessMouse mouse (window);
        mouse.press ({ (float) c.x, (float) c.y });
        mouse.release();
        EXPECT_FLOAT_EQ (window.getMarkerState().threshold, c.threshold);
        EXPECT_FLOAT_EQ (window.getMarkerState().minimumLengthMs, c.minimumLength);
        // The automatic markers follow the threshold: all three clicks reach 0.
        EXPECT_EQ (window.getMarkerState().markers.size(), c.threshold < 0.5f ? 3u : 0u);
    }
}

// Four events give three reports: the press sets 0, the first move about 0.198 (10 / 50.6), the
// repeated position changes nothing, and the last move clamps to 1.
TEST_F (WaveformWindowTest, HandleDragReportsOnceFlaggedThenUnflagged)
{
    load ({});
    HeadlessMouse mouse (window);
    mouse.press ({ 409.0f, 70.0f });
    mouse.dragTo ({ 409.0f, 60.0f });
    mouse.dragTo ({ 409.0f, 60.0f });
    mouse.dragTo ({ 409.0f, -200.0f }); // followed beyond the window, clamped
    mouse.release();
    EXPECT_EQ (log, (Log { "markers+", "markers", "markers" }));
    EXPECT_FLOAT_EQ (window.getMarkerState().threshold, 1.0f);
}

TEST_F (WaveformWindowTest, MarkerMenuConfirmsOrClearsAndIgnoresStaleResults)
{
    MenuRecorder menus;
    HeadlessMouse mouse (window);
    load (derivedMarkers());
    mouse.click ({ 300.0f, 8.0f }, rightButton);
    ASSERT_EQ (menus.count(), 1);
    EXPECT_TRUE (menus.find ("Confirm All Auto Markers")->enabled);
    EXPECT_TRUE (menus.find ("Clear All Markers")->enabled);

    // Answer 2 is Clear All Markers and answer 1, used further down, Confirm All Auto Markers.
    menus.answer (2);
    auto state = window.getMarkerState();
    EXPECT_TRUE (state.markers.empty());
    // Clearing also raises the threshold to 1, at which the clicks give no markers.
    EXPECT_EQ (state.threshold, 1.0f);
    clickMaterial()->applyThreshold (state);
    EXPECT_TRUE (state.markers.empty()) << "cleared markers do not come back";
    EXPECT_EQ (log, (Log { "markers+" }));

    mouse.advance (1000);
    mouse.click ({ 300.0f, 8.0f }, rightButton);
    // With no markers left there is nothing to confirm or clear, so the menu still opens but both
    // items are disabled.
    EXPECT_FALSE (menus.find ("Confirm All Auto Markers")->enabled);
    EXPECT_FALSE (menus.find ("Clear All Markers")->enabled);

    load (derivedMarkers());
    mouse.advance (1000);
    mouse.click ({ 300.0f, 8.0f }, rightButton);
    menus.answer (1);
    for (const auto& m : window.getMarkerState().markers)
        EXPECT_FALSE (m.automatic);

    // A result for a material that was replaced meanwhile changes nothing.
    load (derivedMarkers());
    mouse.advance (1000);
    mouse.click ({ 300.0f, 8.0f }, rightButton);
    // Takes the material away and puts the same one back with equal markers. The state looks as it
    // did when the menu opened, so comparing markers or material could not tell that the answer is
    // stale.
    window.setMarkerState (derivedMarkers(), nullptr);
    window.setMarkerState (derivedMarkers(), clickMaterial());
    log.clear();
    menus.answer (2);
    // JUCE reports 0 for a menu dismissed without a choice, which must change nothing either.
    menus.answer (0);
    EXPECT_EQ (window.getMarkerState(), derivedMarkers());
    EXPECT_TRUE (log.empty());
}
// Every drag that began an adjustment ends it exactly once: at the release, or
// when the drag is given up (a new press, another material, cancelDrag). Drags
// that began none (threshold, empty presses) end none.
TEST_F (WaveformWindowTest, EveryBegunAdjustmentEndsOnce)
{
    int ends = 0;
    window.onAdjustEnd = [&ends] { ++ends; };
    // Puts the probe line at column 5, where the probe row presses.
    const Overlay probeAtZero { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f };
    const juce::Point<float> trimStart { 107.0f, 130.0f };

    struct Row
    {
        const char* name;
        std::function<void (HeadlessMouse&)> gesture;
        int ends;
    };
    // The last two rows end the adjustment before the button is released, so they fail if the
    // later release ends it a second time.
    const Row rows[] = {
        { "released trim drag", [&] (HeadlessMouse& m) { m.drag (trimStart, trimStart + juce::Point<float> (30.0f, 0.0f)); }, 1 },
        { "released probe drag", [] (HeadlessMouse& m) { m.drag ({ 5.0f, 120.0f }, { 60.0f, 120.0f }); }, 1 },
        { "threshold drag", [] (HeadlessMouse& m) { m.drag ({ 409.0f, 40.0f }, { 409.0f, 30.0f }); }, 0 },
        { "cancelled mid-drag",
          [&] (HeadlessMouse& m) {
              m.press (trimStart);
              m.dragTo (trimStart + juce::Point<float> (20.0f, 0.0f));
              window.cancelDrag();
              EXPECT_EQ (window.getDragMode(), MaterialWaveformWindow::DragMode::none);
              // The button is still down after cancelDrag; this move must not take the trim drag
              // up again.
              m.dragTo (trimStart + juce::Point<float> (40.0f, 0.0f));
              m.release();
          },
          1 },
        { "another material mid-drag",
          [&] (HeadlessMouse& m) {
              m.press (trimStart);
              // Replacing the marker state without a material gives up the drag by itself, and
              // this is where the one end is due.
              window.setMarkerState ({}, nullptr);
              m.release();
          },
          1 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        load ({}, 0.25f, 0.9f, probeAtZero);
        // Reset after loading, so that just the gesture's own ends are counted.
        ends = 0;
        HeadlessMouse mouse (window);
        mouse.advance (1000);
        r.gesture (mouse);
        EXPECT_EQ (ends, r.ends);
    }
    // cancelDrag advances the menu generation by one even when no drag is in progress.
    const auto generation = window.getMenuGeneration();
    window.cancelDrag();
    EXPECT_EQ (window.getMenuGeneration(), generation + 1);
}

} // namespace
} // namespace zorel::test
