// The Zoruvezi Engine panel inside the running editor on the desktop, driven
// through the window's peer: every attachment moves its own parameter, a
// Ctrl-drag on Probe makes one modulation route as one step, the offset knobs
// point to twelve o'clock at 0, and pictures of the panel and the editor.

#include <cmath>

#include "panels/performance/ZoruveziEditorRig.h"
#include "processor/ProcessorRig.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
// Plays mouse gestures into an editor shown in a desktop window and reads the outcome from the
// parameters, the modulation model, the undo history and rendered pixels. The fixture opens the
// window around the editor it inherits and closes it after each test; without a display the tests
// are skipped. Work posted to the message thread has to run before results are read, so the tests
// pump messages after a gesture. The last test builds its own processor and editor, because it has
// to render audio between display refreshes.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

class ZoruveziInEditor : public ZoruveziEditorTest
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display";
        window = std::make_unique<DesktopWindow> (*editor);
    }

    // The window refers to the inherited editor, so it goes first. After a skipped SetUp the
    // pointer is empty and the reset does nothing.
    void TearDown() override { window.reset(); }

    std::unique_ptr<DesktopWindow> window;
};

TEST_F (ZoruveziInEditor, EveryControlMovesItsOwnParameterAndOnlyIt)
{
    using Gesture = std::function<void (PeerMouse&)>;
    // The returned gesture keeps a reference to the component, not a copy, so it may be used only
    // while the panel lives. The centre is worked out when the gesture runs.
    const auto dragUp = [] (juce::Component& c) {
        return [&c] (PeerMouse& m) {
            const auto centre = c.getLocalBounds().getCentre().toFloat();
            m.drag (centre, centre - juce::Point<float> (0.0f, 20.0f), leftButton, 6);
        };
    };
    auto& env = panel.envelope;
    const auto geo = env.geometry();
    struct Row
    {
        const char* parameter;
        juce::Component* target;
        Gesture gesture;
        std::function<void()> setUp;
    };
    auto& drift = panel.directionControl.directionSlider;
    const Row rows[] = {
        { "zoruvezi_probe", &panel.probeKnob.primarySlider, dragUp (panel.probeKnob.primarySlider), {} },
        { "zoruvezi_fragment", &panel.fragmentKnob.primarySlider, dragUp (panel.fragmentKnob.primarySlider), {} },
        { "fragment_unified", &panel.unifiedButton, [] (PeerMouse& m) { m.click ({ 8.0f, 6.0f }); }, {} },
        { "zoruvezi_magnify", &panel.magKnob.primarySlider, dragUp (panel.magKnob.primarySlider), {} },
        { "zoruvezi_density", &scheduler.densityKnob.primarySlider, dragUp (scheduler.densityKnob.primarySlider), {} },
        { "scheduler_character", &scheduler.characterKnob.primarySlider,
          dragUp (scheduler.characterKnob.primarySlider), {} },
        { "zoruvezi_pitch", &panel.pitchKnob.primarySlider, dragUp (panel.pitchKnob.primarySlider), {} },
        { "zoruvezi_drift", &drift,
          [&drift] (PeerMouse& m) { m.drag ({ 4.0f, 10.0f }, { (float) drift.getWidth() - 6.0f, 10.0f }); }, {} },
        { "zoruvezi_fade_in", &env, [geo] (PeerMouse& m) { m.click ({ geo.handleX (true, 0.6f), 3.0f }); }, {} },
        { "zoruvezi_fade_out", &env, [geo] (PeerMouse& m) { m.click ({ geo.handleX (false, 0.6f), 3.0f }); }, {} },
        { "zoruvezi_shape", &env, [geo] (PeerMouse& m) { m.wheel ({ geo.c, 10.0f }, 0.5f); }, {} },
        // The right arrow of the timing switch: HZ to NOTE.
        { "spawn_sync_mode", &scheduler.timingSwitch, [] (PeerMouse& m) { m.click ({ 58.0f, 6.0f }); }, {} },
        { "scheduler_mode", &scheduler.modeSwitch, [] (PeerMouse& m) { m.click ({ 58.0f, 6.0f }); }, {} },
        // The left arrow of the mode switch wraps from CLOCK to SINGLE.
        { "scheduler_single", &scheduler.modeSwitch, [] (PeerMouse& m) { m.click ({ 5.0f, 6.0f }); }, {} },
        // NOTE to TRIP.
        { "scheduler_quantize", &scheduler.timingSwitch, [] (PeerMouse& m) { m.click ({ 58.0f, 6.0f }); },
          [this] { automate ("spawn_sync_mode", 1.0f); } },
    };
    // This counts the attachments of the whole editor, so it is larger than the table. Adding or
    // removing one anywhere in the editor changes the number.
    EXPECT_EQ (editor->numParameterAttachments(), 27);
    for (const auto& r : rows)
    {
        // Each row starts from the defaults, since the gestures depend on the starting state: the
        // left arrow reaches SINGLE only from CLOCK, and the row before it has just moved that
        // switch. getDefaultValue is normalised, as setValueNotifyingHost expects.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
        // This must follow the resets, which would otherwise put the timing switch back to HZ; the
        // click meant for NOTE to TRIP would then move spawn_sync_mode instead.
        if (r.setUp)
            r.setUp();
        // What the resets set off lands before the probe starts counting.
        ASSERT_TRUE (runPosted());
        GestureProbe gestures (processor);
        PeerMouse mouse (*r.target);
        // Some rows press the same spot on the same control as an earlier one. Time passes in
        // between so that the press does not count as part of a double click.
        mouse.advance (2000);
        r.gesture (mouse);
        pump (10);
        const auto seen = gestures.all();
        EXPECT_GT (gestures.counts (r.parameter).changes, 0) << r.parameter;
        for (const auto& [id, counts] : seen)
        {
            // The row's own parameter was checked above; the rest may appear in the record, but
            // without a value change.
            if (id == r.parameter)
                continue;
            EXPECT_EQ (counts.changes, 0) << r.parameter << " also moved " << id;
        }
    }
}

TEST_F (ZoruveziInEditor, ACtrlDragOnProbeWithMacroXSelectedMakesOneRouteInOneStep)
{
    auto& model = processor.getModulationModel();
    const auto target = static_cast<ModulationTarget> (12);
    const ModulationAssignment route { domain::ModulatorId::macroX, target };
    editor->selection().select (domain::ModulatorId::macroX);
    // With the history emptied before the probe is made, the names read later belong to the drag
    // alone.
    processor.getUndoManager().clearUndoHistory();
    UndoProbe undo (processor.getUndoManager());
    ASSERT_FALSE (model.contains (route));

    auto& slider = panel.probeKnob.primarySlider;
    PeerMouse mouse (slider);
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    // The drag arrives as 12 moves, so the single undo name expected below also shows that the
    // moves were gathered into one step.
    mouse.drag (centre, centre - juce::Point<float> (0.0f, 30.0f), leftButton | ctrl, 12);
    pump (20);

    EXPECT_TRUE (model.contains (route));
    EXPECT_GT (std::abs (model.amount (route)), 0.0f);
    EXPECT_EQ (undo.names(), juce::StringArray ("Edit Modulation"));
    EXPECT_FLOAT_EQ (value ("zoruvezi_probe"), 0.0f) << "a Ctrl-drag leaves the base value alone";
}

TEST_F (ZoruveziInEditor, OffsetKnobsAtZeroPointToTwelveOClockAndPicturesShowThePanel)
{
    for (const auto* id : { "zoruvezi_probe", "zoruvezi_magnify", "zoruvezi_fragment", "zoruvezi_pitch" })
        automate (id, 0.0f);
    constexpr float scale = 4.0f;
    for (auto* knob : { &panel.probeKnob, &panel.pitchKnob })
    {
        const auto picture = renderComponent (*knob, scale);
        // Rotary angles run clockwise from twelve o'clock, and a full turn points the same way as
        // zero. The remainder folds both to about 0, so 2 pi passes as well.
        EXPECT_NEAR (std::remainder (knob->pointerAngle(), juce::MathConstants<float>::twoPi), 0.0f, 1.0e-5f)
            << knob->getLabelText();
        const PixelProbe probe (picture, scale);
        const auto g = knob->geometry();
        const float r = 0.6f * g.radius;
        const auto up = probe.at (g.centre.x, g.centre.y - r);
        // The second sample lies on the same circle but 0.6 radians, about 34 degrees, clockwise.
        // Comparing the two shows that the brightness above the centre is the pointer and not a
        // bright ring or face.
        const auto tilted = probe.at (g.centre.x + r * std::sin (0.6f), g.centre.y - r * std::cos (0.6f));
        EXPECT_GT (up.getRed(), 0xb0) << knob->getLabelText() << " " << up.toString();
        EXPECT_GT ((int) up.getRed() - (int) tilted.getRed(), 0x40) << knob->getLabelText() << " " << tilted.toString();
    }

    // The panel as the column holds it: the column's full width, cut below the lower captions.
    panel.setBounds (panel.getBounds().withSize (296, 171));
    // labelArea is relative to the knob, so it is shifted by the knob's position to give a height
    // within the panel.
    const auto captionBottom = [this] (const ZorelModulationKnob& k) {
        return k.labelArea().translated (k.getX(), k.getY()).getBottom();
    };
    // The captions are measured after the layout at 171 high; the panel is then cut one pixel
    // below the lower of the two.
    panel.setSize (296, std::max (captionBottom (panel.magKnob), captionBottom (panel.pitchKnob)) + 1);
    // automate takes values in the parameter's own units, as the shape index 3 and the pitch of -7
    // semitones show, not normalised ones.
    automate ("zoruvezi_fade_in", 0.3f);
    automate ("zoruvezi_fade_out", 0.6f);
    automate ("zoruvezi_shape", 3.0f);
    automate ("zoruvezi_drift", 0.35f);
    automate ("zoruvezi_probe", 0.4f);
    automate ("zoruvezi_pitch", -7.0f);
    // The panel has no background of its own: it shows over the editor's plate.
    const auto whole = renderComponent (*editor, 1.0f);
    writeSnapshot (whole, "zoruvezi-editor");
    juce::Image column (juce::Image::ARGB, 296 * 3, panel.getHeight() * 3, true);
    {
        // The block ends the Graphics object before the image is written, so that all drawing has
        // reached the pixels.
        juce::Graphics g (column);
        g.addTransform (juce::AffineTransform::scale (3.0f));
        g.fillAll (zorelui::color::panelBottom);
        panel.paintEntireComponent (g, true);
    }
    writeSnapshot (column, "zoruvezi-panel@3x");
    EXPECT_GT (panel.getHeight(), 120);
}
// While notes play, the editor's display refresh hands the live value of
// target 12 to the Probe knob, and it follows macro X.
TEST_F (GuiTest, WhileNotesPlayTheLiveValueOfTheProbeOffsetMovesWithTheMacro)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    // Declaration order matters: the window is destroyed first, then the editor it shows, and the
    // processor they work on last.
    ProcessorRig rig;
    rig.loadSine (0, 220.0);
    auto editor = std::make_unique<ZorelAudioProcessorEditor> (*rig);
    const DesktopWindow window (*editor);
    auto& probe = editor->getPerformancePanel()->zoruveziPanel.probeKnob;
    auto& model = rig->getModulationModel();
    const auto target = static_cast<ModulationTarget> (12);
    const ModulationAssignment route { domain::ModulatorId::macroX, target };
    model.add (route);
    model.setRange (route, { 0.0f, 0.5f * describeTarget (target).displayScale });

    // No note-off follows, so the note is still held during the renders in the loop.
    rig.render (512, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    // Later than any time stamp the window's own frame clock has given.
    double frameTime = 1.0e7;
    std::vector<float> live;
    for (const float macro : { 0.0f, 0.5f, 1.0f })
    {
        rig.set ("grain_cloud_x", macro);
        rig.render (4096);
        // The route reaches the binding through the model's change notices, on
        // the message thread's timer, however slowly that runs.
        ASSERT_TRUE (pumpUntil (
            [&] {
                // Refreshing comes before the check: from the second macro value on, a live value
                // is already there, and checking first would accept the old one. The time grows by
                // 0.5 on each try and carries on across macro values, so it never runs backwards.
                editor->refreshLiveDisplay (frameTime += 0.5);
                return probe.liveValue.has_value();
            },
            20000))
            << macro;
        live.push_back (*probe.liveValue);
    }
    // The route spans 0 to half the display scale, so half a turn of the macro adds a quarter of
    // it; dividing by depthScale gives the knob's units. Taking a difference cancels the base
    // value. The index 12 here must stay the same as the target's above.
    EXPECT_NEAR (live[1] - live[0], 0.25f * describeTarget (target).displayScale
                                        / domain::targetDescriptors[12].mapping.depthScale, 0.01f);
    EXPECT_NEAR (live[2] - live[1], live[1] - live[0], 0.01f);
    // The comparison of the two steps would also hold for a value that stands still, so the whole
    // travel must exceed 0.1.
    EXPECT_GT (live[2], live[0] + 0.1f);
}
} // namespace
} // namespace zorel::test
