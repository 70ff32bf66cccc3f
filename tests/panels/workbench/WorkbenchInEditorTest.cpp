// The material workbench inside the running editor on the desktop, with WAV
// files the test writes dropped on layer 3: drags as one undo step and one host
// gesture, the probe-marker lock, the loop menu across a layer switch, Clear
// and its undo, a refused marker commit, a long marker drag on a minute of
// audio, and a picture of the workbench while notes play.

#include <cmath>
#include <set>

#include "editor/PluginEditor.h"
#include "panels/workbench/WaveformGeometry.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorRig.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
// Zero-based index, as the processor and the layer controller take it. Parameter identifiers count
// from one, so the identifiers that belong to this index begin with material_3_, and index 3 in
// the loop menu test is material_4_.
constexpr int layer = 2; // shown as layer 3

// Fixture that builds a real processor, an editor and a desktop window around it, with the
// workbench bound to one layer. Members are destroyed in reverse order, so the processor in the
// rig and the temporary folder outlive the editor and the window that depend on them.
class WorkbenchInEditor : public GuiTest
{
protected:
    void SetUp() override
    {
        // Skipping here returns from SetUp before the editor and the window exist. The test body
        // does not run, but TearDown still does and then resets two null pointers, which has no
        // effect.
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display";
        // The switch is global rather than part of one editor, so it is set before the editor and
        // its knobs are constructed.
        zorelui::visualEffects.knobShadows = false;
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor());
        window = std::make_unique<DesktopWindow> (*editor);
        editor->getLayerController().selectLayer (layer);
        // The tests read parameters of one fixed layer, so the setup stops here if selecting the
        // layer did not bind the panel to it.
        ASSERT_EQ (workbench().boundLayer(), layer);
    }

    void TearDown() override
    {
        // The window was constructed around the editor, so it goes first, and the editor goes
        // before the processor it refers to. Swapping the two resets would leave the window with a
        // reference to a destroyed editor.
        window.reset();
        editor.reset();
    }

    ZorelAudioProcessor& processor() { return *rig; }
    MaterialWorkbenchPanel& workbench() { return editor->getControlPanel()->workbenchPanel(); }

    // Drops the file on the workbench, which fills the layer it shows.
    void dropOnWorkbench (const juce::File& file)
    {
        auto& panel = workbench();
        // filesDropped takes editor coordinates, while the waveform's bounds are relative to the
        // panel, so the centre is converted from one to the other.
        const auto at = editor->getLocalPoint (&panel, panel.waveform.getBounds().getCentre());
        editor->filesDropped ({ file.getFullPathName() }, at.x, at.y);
        ASSERT_TRUE (pumpUntil (
            [&] {
                // Loading ends some time after the drop, so both conditions are needed: an empty
                // slot that is not pending also describes the state before a request starts. A
                // timeout fails the assertion, which leaves only this helper and not the calling
                // test.
                const auto view = processor().materialView (layer);
                return ! view.pending && view.material != nullptr;
            },
            30000));
        pump (50);
        // Filling the slot must not count as a step, because the tests compare the undo
        // descriptions with exact lists that hold only their own edits.
        processor().getUndoManager().clearUndoHistory();
    }

    // Writes a synthetic file into the temporary folder and returns its path. The defaults give
    // two seconds of mono at 48000 frames per second, which is 96000 frames.
    juce::File wav (const juce::String& name, double seconds = 2.0, int channels = 1)
    {
        const int rate = 48000, length = (int) (seconds * rate);
        juce::AudioBuffer<float> audio (channels, length);
        // A 180 Hz sine whose level is 0.6 for the first 3000 frames of each 12000 and 0.15 for
        // the rest. Two seconds therefore hold eight loud bursts, each 62.5 ms long and 250 ms
        // apart. Each channel gets the same signal.
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < length; ++k)
                audio.setSample (ch, k, 0.6f * (float) std::sin (2.0 * M_PI * 180.0 * k / rate)
                                            * (k % 12000 < 3000 ? 1.0f : 0.25f));
        const auto file = folder / name;
        // An ASSERT macro can't be used here because it returns without a value, and this function
        // returns a file.
        EXPECT_TRUE (writeWav (file, audio, rate));
        return file;
    }

    // Returns the plain value, for example 2 for the third choice, rather than the host's 0..1
    // proportion. The identifier must exist, since the looked-up pointer is dereferenced without a
    // check.
    float value (const juce::String& id)
    {
        auto& p = *processor().getParameterTree().getParameter (id);
        return p.convertFrom0to1 (p.getValue());
    }
    // Sets a plain value the way host automation does, with a notification but without opening a
    // gesture. It goes around the controls of the panel.
    void automate (const juce::String& id, float v)
    {
        auto& p = *processor().getParameterTree().getParameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }
    // JUCE's copyState writes pending parameter values into the state tree before it copies, and
    // only that effect is wanted here. Tests call it before they clear or read the undo history,
    // so that a late value does not land in the wrong step.
    void flush() { juce::ignoreUnused (processor().getParameterTree().copyState()); }

    // Commits straight to the processor, together with the material the slot holds now, and
    // returns whether the edit was taken. The panel is not told, so callers refresh the editor's
    // playback state views before they check controls.
    bool commitMarkers (const domain::MaterialMarkerState& state)
    {
        return processor().commitMarkerEdit (layer, state, processor().materialView (layer).material, true);
    }

    // Pixel positions in the waveform window's own coordinates, worked out from its current size.
    // A copy taken before a resize would no longer match the window.
    WaveformGeometry geometry() { return WaveformGeometry::of (workbench().waveform.getWidth(), workbench().waveform.getHeight()); }

    TempFolder folder;
    ProcessorRig rig;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
    std::unique_ptr<DesktopWindow> window;
};

TEST_F (WorkbenchInEditor, AFieldDragAndAWindowTrimDragAreOneStepAndOneGestureEach)
{
    dropOnWorkbench (wav ("Kick.wav"));
    auto& panel = workbench();
    const auto g = geometry();
    // Half way between the top and bottom of the strip, so the press lands on the trim handles and
    // not in the marker lane.
    const float stripY = (float) (g.stripTop + g.stripBottom) / 2.0f;

    // One drag and the single parameter it may move. The points are in the coordinates of the
    // target component.
    struct Row
    {
        const char* name;
        juce::Component* target;
        juce::Point<float> from, to;
        const char* parameter;
    };
    const auto fieldCentre = panel.gainField.getLocalBounds().getCentre().toFloat();
    // Both handle positions are worked out once, at trim 0 and trim 1. They stay right for the
    // whole table because the trim start row moves only the start handle, and the end handle is
    // still at 1 when its row comes.
    const float startX = (float) g.handleX (0.0f), endX = (float) g.handleX (1.0f);
    const Row rows[] = {
        { "gain field", &panel.gainField, fieldCentre, fieldCentre - juce::Point<float> (0.0f, 30.0f), "material_3_gain" },
        { "trim start", &panel.waveform, { startX, stripY }, { startX + 90.0f, stripY }, "material_3_start" },
        { "trim end", &panel.waveform, { endX, stripY }, { endX - 90.0f, stripY }, "material_3_end" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // The order matters: values left from the previous row are written first, then the history
        // is cleared, and only then do the probes start to count. Otherwise a late write could
        // show up as a step of this row.
        flush();
        processor().getUndoManager().clearUndoHistory();
        UndoProbe undo (processor().getUndoManager());
        GestureProbe gestures (processor());
        PeerMouse mouse (*r.target);
        mouse.advance (2000);
        mouse.drag (r.from, r.to, leftButton, 12);
        pump (30);
        flush();

        EXPECT_EQ (undo.names(), juce::StringArray ("Adjust Material 3"));
        // The loop goes over each parameter the probe knows, so a drag that also touched a second
        // parameter fails. The moved one needs one begin, one end and more than one change, which
        // shows that the twelve mouse steps were reported inside a single gesture.
        for (const auto& [id, counts] : gestures.all())
        {
            if (id == r.parameter)
            {
                EXPECT_EQ (counts.begins, 1);
                EXPECT_EQ (counts.ends, 1);
                EXPECT_GT (counts.changes, 1);
            }
            else
            {
                EXPECT_EQ (counts, GestureProbe::Counts {}) << id << " moved too";
            }
        }
        // If the probe did not know the identifier, the loop above would never reach the branch
        // that checks the gesture. This line rules that out.
        EXPECT_TRUE (gestures.all().count (r.parameter) == 1);
    }
    // The handles were dragged 90 px inwards, so both values must have left their ends clearly,
    // and the window must show the same start as the parameter.
    EXPECT_GT (value ("material_3_start"), 0.1f);
    EXPECT_LT (value ("material_3_end"), 0.9f);
    EXPECT_FLOAT_EQ (panel.waveform.getTrimStart(), value ("material_3_start"));
}

TEST_F (WorkbenchInEditor, TheProbeMarkerLockStepsTheProbeKnobThroughTheMarkersInsideTheTrim)
{
    dropOnWorkbench (wav ("Kick.wav"));
    auto& panel = workbench();
    automate ("material_3_start", 0.1f);
    automate ("material_3_end", 0.9f);
    auto markers = processor().materialView (layer).markers;
    // With the trim at 0.1..0.9, the markers at 0.05 and 0.95 fall outside and three remain. The
    // enabled flag is the lock itself, so the knob starts without discrete steps.
    markers.markers = { { 0.05, false }, { 0.3, false }, { 0.5, false }, { 0.7, false }, { 0.95, false } };
    markers.enabled = false;
    ASSERT_TRUE (commitMarkers (markers));
    editor->refreshMaterialPlaybackStateViews();
    EXPECT_TRUE (panel.probeMarkerLock.isEnabled());
    EXPECT_FALSE (panel.probeMarkerLock.getToggleState());
    EXPECT_EQ (panel.probeKnob.getDiscreteSteps(), 0);

    PeerMouse lock (panel.probeMarkerLock);
    lock.click (panel.probeMarkerLock.getLocalBounds().getCentre().toFloat());
    pump (30);
    // The click has to reach the slot's marker state, not just the button, since the step count of
    // the knob is derived from it.
    EXPECT_TRUE (processor().materialView (layer).markers.enabled);
    EXPECT_TRUE (panel.probeMarkerLock.getToggleState());
    EXPECT_EQ (panel.probeKnob.getDiscreteSteps(), 3) << "three markers lie inside the trim";

    auto& slider = panel.probeKnob.primarySlider;
    PeerMouse knob (slider);
    knob.advance (2000);
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    std::set<float> seen;
    knob.press (centre);
    // Each target is measured from the centre, not from the previous point, so the pointer climbs
    // 6 px at a time to 120 px. The set keeps one copy of each value the parameter passes through.
    for (int i = 1; i <= 20; ++i)
    {
        knob.dragTo (centre - juce::Point<float> (0.0f, 6.0f * (float) i));
        seen.insert (value ("material_3_probe"));
    }
    knob.release();
    // Three steps are spread evenly over 0..1, which gives 0, 0.5 and 1. These are step values,
    // not the marker positions 0.3, 0.5 and 0.7.
    for (const float v : seen)
        EXPECT_TRUE (v == 0.0f || v == 0.5f || v == 1.0f) << v;
    // A knob that did not move at all would pass the loop above, so at least two different values
    // are required.
    EXPECT_GT (seen.size(), 1u);
}

TEST_F (WorkbenchInEditor, TheLoopMenuAnsweredOnAnotherLayerStillSetsItsOwn)
{
    // The recorder has to exist before the click, so that the menu is caught and can be answered
    // later.
    MenuRecorder menus;
    auto& panel = workbench();
    PeerMouse mouse (panel.loopAction);
    mouse.click (panel.loopAction.getLocalBounds().getCentre().toFloat());
    pump (30);
    ASSERT_EQ (menus.count(), 1);
    // The layer changes while the menu is still open, so the panel is bound to index 3 when the
    // answer arrives.
    editor->getLayerController().selectLayer (3);
    ASSERT_EQ (panel.boundLayer(), 3);
    // Answer 3 selects choice index 2 on the layer that opened the menu. Layer 4 keeps index 1,
    // its default, although it is the one on show.
    menus.answer (3);
    EXPECT_EQ (value ("material_3_play_style"), 2.0f);
    EXPECT_EQ (value ("material_4_play_style"), 1.0f);
    EXPECT_EQ (processor().getUndoManager().getUndoDescriptions()[0], "Change Material Loop");
}

TEST_F (WorkbenchInEditor, ClearEmptiesTheSlotAndUndoBringsItBack)
{
    dropOnWorkbench (wav ("Kick.wav"));
    auto& panel = workbench();
    // Kept so that the check after the undo can compare pointers: the slot must hold the same
    // material object again, not a newly decoded one.
    const auto material = processor().materialView (layer).material;
    ASSERT_TRUE (panel.clearAction.isEnabled());

    PeerMouse mouse (panel.clearAction);
    mouse.click (panel.clearAction.getLocalBounds().getCentre().toFloat());
    pump (30);
    EXPECT_EQ (processor().materialView (layer).material, nullptr);
    EXPECT_EQ (panel.librarySelector.itemText(), "Drop material");
    EXPECT_FALSE (panel.clearAction.isEnabled());

    // Undo has to restore the slot and the panel together, so the file name and the waveform are
    // checked along with the material.
    editor->performUndo();
    pump (30);
    EXPECT_EQ (processor().materialView (layer).material, material);
    EXPECT_EQ (panel.librarySelector.itemText(), "Kick.wav");
    EXPECT_TRUE (panel.waveform.showsMaterial());
}

TEST_F (WorkbenchInEditor, ARefusedMarkerCommitSnapsTheWindowBack)
{
    dropOnWorkbench (wav ("Kick.wav"));
    auto& panel = workbench();
    // Preparation may already have set markers, so both halves of the test compare with this state
    // and not with fixed numbers.
    const auto before = processor().materialView (layer).markers;
    const auto g = geometry();

    // A preparation for the slot in flight: the editor refuses marker edits.
    ZorelAudioProcessor::SlotFlags flags {};
    // Only this slot is reserved. The reservation lasts until abandonMaterialRequest is called
    // with the returned request.
    flags[(size_t) layer] = true;
    const auto request = processor().reserveMaterialRequest (flags);
    editor->refreshMaterialPlaybackStateViews();

    PeerMouse mouse (panel.waveform);
    mouse.advance (2000);
    // A double click in the marker lane at 0.4 of the width asks for a new marker. While the
    // reservation stands, neither the slot nor the window may keep it.
    mouse.doubleClick ({ (float) g.columnOf (0.4), (float) WaveformGeometry::plotY + 4.0f });
    pump (30);
    EXPECT_EQ (processor().materialView (layer).markers, before);
    EXPECT_EQ (panel.waveform.getMarkerState(), before) << "the window shows the slot's markers again";
    processor().abandonMaterialRequest (request);

    // The refresh shows the editor that the slot is free again. The same double click must now add
    // exactly one marker, which proves that the reservation caused the refusal and not a missed
    // click.
    editor->refreshMaterialPlaybackStateViews();
    mouse.advance (2000);
    mouse.doubleClick ({ (float) g.columnOf (0.4), (float) WaveformGeometry::plotY + 4.0f });
    pump (30);
    EXPECT_EQ (processor().materialView (layer).markers.markers.size(), before.markers.size() + 1)
        << "without the preparation the same edit is taken";
}

TEST_F (WorkbenchInEditor, ALongMarkerDragOnAMinuteOfAudioKeepsTheOlderSteps)
{
    dropOnWorkbench (wav ("Long.wav", 60.0, 2));
    auto& panel = workbench();
    const auto g = geometry();

    // Two older steps: a field drag and a modulation edit.
    const auto fieldCentre = panel.gainField.getLocalBounds().getCentre().toFloat();
    // The field drag, the modulation target and the marker commit below each leave one step. They
    // are the history that the long drag must not push out.
    PeerMouse field (panel.gainField);
    field.advance (2000);
    field.drag (fieldCentre, fieldCentre - juce::Point<float> (0.0f, 20.0f), leftButton, 6);
    pump (20);
    flush();
    processor().getModulationModel().add ({ domain::ModulatorId::macroX, modulationTargetOrFirst (4) });
    auto markers = processor().materialView (layer).markers;
    markers.markers = { { 0.2, false }, { 0.8, false } };
    ASSERT_TRUE (commitMarkers (markers));
    editor->refreshMaterialPlaybackStateViews();
    const auto older = processor().getUndoManager().getUndoDescriptions();
    // Descriptions are listed with the newest first, so the marker commit stands at the front.
    ASSERT_EQ (older, (juce::StringArray { "Edit Material Markers", "Add Modulation Target", "Adjust Material 3" }));

    PeerMouse mouse (panel.waveform);
    mouse.advance (2000);
    const float laneY = (float) WaveformGeometry::plotY + 4.0f;
    const float from = (float) g.columnOf (0.2);
    mouse.press ({ from, laneY });
    // The offset climbs from 5.5 px to 152.5 px at i = 99, drops to 4 px at i = 100 and repeats.
    // The last move, i = 200, ends at 4 px, so the marker finishes away from 0.2 after two long
    // sweeps.
    for (int i = 1; i <= 200; ++i)
        mouse.dragTo ({ from + (float) (i % 100) * 1.5f + 4.0f, laneY });
    mouse.release();
    pump (30);

    auto names = processor().getUndoManager().getUndoDescriptions();
    // Two hundred moves may add only one entry in front of the three older ones.
    EXPECT_EQ (names, (juce::StringArray { "Edit Material Markers", "Edit Material Markers", "Add Modulation Target",
                                           "Adjust Material 3" }));
    EXPECT_NE (processor().materialView (layer).markers.markers[0].position, 0.2);
    editor->performUndo();
    // The comparison is exact because undo restores the stored position instead of working it out
    // again from a pixel column.
    EXPECT_EQ (processor().materialView (layer).markers.markers[0].position, 0.2) << "one undo reverts the whole drag";
}

TEST_F (WorkbenchInEditor, APictureOfTheWorkbenchWhileNotesPlay)
{
    dropOnWorkbench (wav ("Kick.wav"));
    auto& panel = workbench();
    automate ("material_3_start", 0.12f);
    automate ("material_3_end", 0.86f);
    automate ("material_3_magnify", 0.35f);
    auto markers = processor().materialView (layer).markers;
    markers.markers = { { 0.25, false }, { 0.5, true }, { 0.7, false } };
    ASSERT_TRUE (commitMarkers (markers));
    editor->refreshMaterialPlaybackStateViews();

    // The layout the panel reports at its height of 202.
    ASSERT_EQ (panel.getHeight(), 202);
    // The right-hand items depend on the width, so the expected rectangles are written in terms of
    // it, while the heights and left edges are fixed.
    const int w = panel.getWidth();
    EXPECT_EQ (panel.settingsStripBounds(), juce::Rectangle<int> (25, 162, w - 33, 30));
    EXPECT_EQ (panel.probeKnob.getBounds(), juce::Rectangle<int> (43, 42, 68, 116));
    EXPECT_EQ (panel.magnifyKnob.getBounds(), juce::Rectangle<int> (w - 76, 42, 68, 116));
    EXPECT_EQ (panel.waveform.getBounds(), juce::Rectangle<int> (117, 59, w - 199, 98));
    EXPECT_EQ (panel.librarySelector.getHeight(), 16);
    EXPECT_EQ (panel.clearAction.getHeight(), 16);

    // Notes play on the message thread, block by block, and the editor's frames
    // feed the window its grain flashes.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Both notes start in the first block, at samples 0 and 5. The buffer is cleared after each
    // block, so they are sent once and then held, as no note-off follows.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 5);
    // A reference, so each call of the lambda counts the table as it stands after the latest
    // frame. An entry counts if its id is not zero, it belongs to this layer and it is brighter
    // than 0.2.
    const auto& table = editor->getControlPanel()->grainDisplayTable;
    const auto flashesOfLayer = [&table] {
        return std::count_if (table.entries.begin(), table.entries.end(),
                              [] (const GrainActivityEntry& e) { return e.id != 0 && e.layer == layer && e.alpha > 0.2f; });
    };
    // Display time in seconds, started 1000 seconds ahead of the real clock and moved on by a
    // sixtieth per frame. The times passed in therefore rise steadily and stay later than the real
    // clock while the test runs.
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
    long most = 0;
    // Flashes fade, so the highest count seen is kept. The loop ends as soon as four are visible
    // at once, or after 400 frames, and each frame renders two blocks of 512 samples.
    for (int frame = 0; frame < 400 && most < 4; ++frame)
    {
        for (int b = 0; b < 2; ++b)
        {
            block.clear();
            processor().processBlock (block, midi);
            midi.clear();
        }
        editor->refreshLiveDisplay (t += 1.0 / 60.0);
        most = std::max (most, (long) flashesOfLayer());
        pump (5);
    }
    EXPECT_GE (most, 4) << "grains of layer 3 flash in the window";
    EXPECT_TRUE (panel.waveform.flashesShown);

    // Rendered at double size. The pixel probe gets the same factor, so the points below stay in
    // panel coordinates.
    const auto picture = renderComponent (panel, 2.0f);
    writeSnapshot (picture, "workbench-playing@2x");
    writeSnapshot (renderComponent (*editor, 1.0f), "workbench-playing-editor");

    // The body is the panel's dark plate, the strip sits on it, and the window
    // draws its wave in the accent.
    const PixelProbe probe (picture, 2.0f);
    EXPECT_TRUE (probe.near (21.0f, 150.0f, zorelui::color::panelBottom, 6));
    const auto wave = panel.waveform.getBounds().toFloat();
    bool accentSeen = false;
    // Looks along one row, 6 px above the centre, every 3 px, and stops at the first pixel whose
    // colour is more than 40 away from the dark plate.
    for (float x = wave.getX() + 10.0f; x < wave.getRight() - 20.0f && ! accentSeen; x += 3.0f)
        accentSeen = channelDistance (probe.at (x, wave.getCentreY() - 6.0f), zorelui::color::panelBottom) > 40;
    EXPECT_TRUE (accentSeen);
}
} // namespace
} // namespace zorel::test
