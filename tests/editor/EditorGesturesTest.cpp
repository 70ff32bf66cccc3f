// Every control of the window held by the pointer through the real window while
// the window closes, or while an undo, a redo, a preset load or a host restore
// lands: the host sees each gesture that began also end, and the rest of the
// press writes nothing over what they set. A rack drag alone outlives a new
// state that leaves the order it drags as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <optional>

#include "editor/PluginEditor.h"
#include "panels/workbench/WaveformGeometry.h"
#include "params/EffectOrder.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/RackToggles.h"

namespace zorel
{
namespace
{
// Where a kind of control is pressed: the component and the point in it, and
// which way a drag moves its value.
struct Grip
{
    juce::Component* component = nullptr;
    juce::Point<float> at;
    juce::Point<float> move { 0.0f, -12.0f };
};

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
}

struct ControlCase
{
    const char* kind;
    std::function<Grip (ZorelAudioProcessorEditor&)> grip;
    bool needsMaterial = false;
    // False where each step of the drag is a whole gesture, or the release writes.
    bool holdsHostGesture = true;
    // Runs after the state a restore brings back was taken.
    std::function<void (ZorelAudioProcessor&)> afterTheStateIsTaken = nullptr;
};

// The toggle of the third panel in the rack: sixty units to the left keep the
// panel third, three times as far put it second.
Grip rackGrip (ZorelAudioProcessorEditor& e)
{
    auto& rack = e.getControlPanel()->fxPanel();
    auto& toggle = test::toggleOf (rack, rack.getCommittedOrder()[2]);
    return Grip { &rack, rack.getLocalPoint (&toggle, centreOf (toggle)), { -60.0f, 0.0f } };
}

int orderCode (ZorelAudioProcessor& processor)
{
    auto* order = processor.getParameterTree().getParameter ("fx_chain_order");
    return juce::roundToInt (order->convertFrom0to1 (order->getValue()));
}

void setOrder (ZorelAudioProcessor& processor, int code)
{
    auto* order = processor.getParameterTree().getParameter ("fx_chain_order");
    order->setValueNotifyingHost (order->convertTo0to1 ((float) code));
    processor.getParameterTree().copyState();
}

const ControlCase controlCases[] = {
    { "knob: filter cutoff",
      [] (ZorelAudioProcessorEditor& e) {
          auto& s = e.getControlPanel()->fxPanel().filterPanel.cutoffKnob.primarySlider;
          return Grip { &s, centreOf (s) };
      } },
    { "knob: space size",
      [] (ZorelAudioProcessorEditor& e) {
          auto& s = e.getControlPanel()->fxPanel().spacePanel.sizeKnob.primarySlider;
          return Grip { &s, centreOf (s) };
      } },
    { "knob: workbench magnify",
      [] (ZorelAudioProcessorEditor& e) {
          auto& s = e.getControlPanel()->workbenchPanel().magnifyKnob.primarySlider;
          return Grip { &s, centreOf (s) };
      } },
    { "setting field: workbench gain",
      [] (ZorelAudioProcessorEditor& e) {
          auto& s = e.getControlPanel()->workbenchPanel().gainField;
          return Grip { &s, centreOf (s) };
      } },
    { "value slider: Macro X",
      [] (ZorelAudioProcessorEditor& e) {
          auto& s = e.getPerformancePanel()->grainCloudPanel.macroXRail;
          return Grip { &s, centreOf (s), { 12.0f, 0.0f } };
      } },
    { "XY pad",
      [] (ZorelAudioProcessorEditor& e) {
          auto& h = e.getPerformancePanel()->grainCloudPanel.cloudView.handle;
          return Grip { &h, centreOf (h), { 10.0f, -10.0f } };
      } },
    { "pan/width bar",
      [] (ZorelAudioProcessorEditor& e) {
          auto& bar = e.getPerformancePanel()->grainCloudPanel.panWidthBar;
          return Grip { &bar, { (float) bar.getWidth() / 2.0f, (float) bar.getHeight() * 0.75f }, { 10.0f, 0.0f } };
      } },
    { "envelope handle",
      [] (ZorelAudioProcessorEditor& e) {
          auto& env = e.getPerformancePanel()->zoruveziPanel.envelope;
          return Grip { &env, env.fadeHandleBounds (true).getCentre(), { 6.0f, 0.0f } };
      } },
    { "EQ handle",
      [] (ZorelAudioProcessorEditor& e) {
          auto& eq = e.getControlPanel()->fxPanel().eqPanel;
          return Grip { &eq.curve, eq.curve.point (eq.getSelectedBand()), { 8.0f, -6.0f } };
      } },
    { "meter",
      [] (ZorelAudioProcessorEditor& e) {
          auto& m = e.getPerformancePanel()->grainCloudPanel.outputMeter;
          return Grip { &m, { ((float) m.getWidth() - 4.0f) / 2.0f + 2.0f, m.yOfPosition (m.gainControlPosition()) } };
      } },
    { "waveform trim",
      [] (ZorelAudioProcessorEditor& e) {
          auto& w = e.getControlPanel()->workbenchPanel().waveform;
          const auto g = WaveformGeometry::of (w.getWidth(), w.getHeight());
          return Grip { &w, { (float) g.handleX (0.0f), (float) (g.stripTop + g.stripBottom) / 2.0f }, { 12.0f, 0.0f } };
      },
      true },
    { "waveform probe",
      [] (ZorelAudioProcessorEditor& e) {
          auto& w = e.getControlPanel()->workbenchPanel().waveform;
          const auto g = WaveformGeometry::of (w.getWidth(), w.getHeight());
          const auto x = (float) g.columnOf (w.markerProbePosition (w.displayedProbeControl()));
          return Grip { &w, { x, (float) (g.waveTop() + g.plotBottom) / 2.0f }, { 12.0f, 0.0f } };
      },
      true },
    { .kind = "filter mode column",
      .grip =
          [] (ZorelAudioProcessorEditor& e) {
              // A mode other than the one in force, so the press writes it; the drag stays on its row.
              auto& column = e.getControlPanel()->fxPanel().filterPanel.modeControl;
              const auto other = (size_t) ((column.modeCombo.getSelectedItemIndex() + 1) % 3);
              return Grip { &column, column.modeLeds[other].getBounds().getCentre().toFloat(), { 1.0f, 0.0f } };
          },
      .holdsHostGesture = false },
    { .kind = "scheduler mode switch",
      .grip =
          [] (ZorelAudioProcessorEditor& e) {
              // Between the arrows; twelve units step once, three times as far three times.
              auto& s = e.getPerformancePanel()->zoruveziPanel.scheduler.modeSwitch;
              return Grip { &s, centreOf (s), { 12.0f, 0.0f } };
          },
      .holdsHostGesture = false },
    { .kind = "rack drag",
      .grip = rackGrip,
      .holdsHostGesture = false,
      // Not the order the restored state and the init preset have.
      .afterTheStateIsTaken = [] (ZorelAudioProcessor& p) { setOrder (p, 119); } },
};

class EditorGestures : public test::GuiTest
{
protected:
    void open()
    {
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
    }

    void loadMaterial()
    {
        const auto file = test::writeSineWav (sandbox / "sine.wav", 220.0, 0.5);
        editor->loadFilesStartingAtMaterial (juce::Array<juce::File> { file }, 0);
        ASSERT_TRUE (pumpUntil ([this] {
            const auto view = processor.materialView (0);
            return ! view.pending && view.material != nullptr
                   && editor->getControlPanel()->workbenchPanel().waveform.showsMaterial();
        }));
    }

    // Presses the control and drags it once; returns whether a host gesture opened.
    bool hold (const ControlCase& c, test::PeerMouse*& mouse)
    {
        grip = c.grip (*editor);
        EXPECT_TRUE (grip.component->isShowing()) << c.kind;
        mouse = &mice.emplace_back (*grip.component);
        mouse->press (grip.at);
        mouse->dragTo (grip.at + grip.move);
        for (const auto& [id, counts] : gestures->all())
            if (counts.begins > counts.ends)
                return true;
        return false;
    }

    void expectBalanced (const char* kind)
    {
        for (const auto& [id, counts] : gestures->all())
            EXPECT_EQ (counts.begins, counts.ends) << kind << ": " << id;
    }

    std::map<juce::String, float> values() const
    {
        std::map<juce::String, float> v;
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                v[withId->paramID] = p->getValue();
        return v;
    }

    bool settled() const
    {
        for (int i = 0; i < 6; ++i)
            if (processor.materialView (i).pending)
                return false;
        return true;
    }

    void close()
    {
        window.reset();
        editor.reset();
        gestures.reset();
        mice.clear();
    }

    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
    std::optional<test::GestureProbe> gestures;
    std::list<test::PeerMouse> mice;
    Grip grip;
};

TEST_F (EditorGestures, ClosingTheWindowWhileAControlIsHeldEndsEveryGesture)
{
    for (const auto& c : controlCases)
    {
        SCOPED_TRACE (c.kind);
        open();
        if (c.needsMaterial)
            loadMaterial();
        gestures.emplace (processor);
        test::PeerMouse* mouse = nullptr;
        ASSERT_EQ (hold (c, mouse), c.holdsHostGesture) << "the press holds a host gesture open";
        window.reset();
        editor.reset();
        expectBalanced (c.kind);
        close();
    }
}

TEST_F (EditorGestures, AnUndoARedoALoadOrARestoreEndsTheDragAndTheRestOfThePressWritesNothing)
{
    enum class Step { undo, redo, presetLoad, hostRestore };
    for (const auto step : { Step::undo, Step::redo, Step::presetLoad, Step::hostRestore })
        for (const auto& c : controlCases)
        {
            const char* stepNames[] = { "undo", "redo", "preset load", "host restore" };
            SCOPED_TRACE (juce::String (c.kind) + ", " + stepNames[(int) step]);
            open();
            if (c.needsMaterial)
                loadMaterial();
            setOrder (processor, 0); // the init preset's
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            const auto before = values();
            if (c.afterTheStateIsTaken)
                c.afterTheStateIsTaken (processor);
            auto& history = processor.getUndoManager();
            history.clearUndoHistory();
            if (step == Step::redo)
            {
                // A step taken back before the press, for the redo to bring again.
                auto* feedback = processor.getParameterTree().getParameter ("fx_delay_feedback");
                history.beginNewTransaction();
                feedback->beginChangeGesture();
                feedback->setValueNotifyingHost (feedback->getValue() > 0.5f ? 0.1f : 0.9f);
                feedback->endChangeGesture();
                processor.getParameterTree().copyState();
                ASSERT_TRUE (history.undo());
            }

            gestures.emplace (processor);
            test::PeerMouse* mouse = nullptr;
            ASSERT_EQ (hold (c, mouse), c.holdsHostGesture);
            switch (step)
            {
                case Step::undo: editor->performUndo(); break;
                case Step::redo: editor->performRedo(); break;
                case Step::presetLoad:
                    editor->loadInitPreset();
                    ASSERT_TRUE (pumpUntil ([&] { return settled() && history.getUndoDescription().startsWith ("Load Preset"); }));
                    break;
                case Step::hostRestore:
                    processor.setStateInformation (state.getData(), (int) state.getSize());
                    ASSERT_TRUE (pumpUntil ([this] { return settled(); }));
                    break;
            }
            runPosted();
            expectBalanced (c.kind);
            const auto set = values();
            const auto steps = history.getUndoDescriptions();
            if (step == Step::undo || step == Step::hostRestore)
            {
                for (const auto& [id, counts] : gestures->all())
                {
                    if (counts.changes > 0 && before.count (id) != 0)
                    {
                        EXPECT_NEAR (set.at (id), before.at (id), 1.0e-6f) << id << " is back where the step put it";
                    }
                }
            }

            mouse->dragTo (grip.at + grip.move * 3.0f);
            mouse->release();
            runPosted();
            EXPECT_EQ (values(), set) << "the rest of the press wrote nothing";
            EXPECT_EQ (history.getUndoDescriptions(), steps) << "and left no step";
            expectBalanced (c.kind);
            close();
        }
}

// A preset or a restored state that leaves the order as it was leaves a rack
// drag going, and its drop is written (an undo or a redo ends it all the same).
TEST_F (EditorGestures, ALoadOrARestoreThatKeepsTheOrderLeavesTheRackDragToItsDrop)
{
    for (const bool load : { true, false })
    {
        SCOPED_TRACE (load ? "preset load" : "host restore");
        open();
        setOrder (processor, 0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto& history = processor.getUndoManager();
        history.clearUndoHistory();

        test::PeerMouse* mouse = nullptr;
        gestures.emplace (processor);
        hold ({ "rack drag", rackGrip }, mouse);
        if (load)
        {
            editor->loadInitPreset();
            ASSERT_TRUE (pumpUntil ([&] { return settled() && history.getUndoDescription().startsWith ("Load Preset"); }));
        }
        else
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ASSERT_TRUE (pumpUntil ([this] { return settled(); }));
        }
        runPosted();
        ASSERT_EQ (orderCode (processor), 0);

        mouse->dragTo (grip.at + grip.move * 3.0f);
        mouse->release();
        EXPECT_EQ (orderCode (processor), params::encodeEffectOrder ({ 0, 2, 1, 3, 4 })) << "the drop is written";
        expectBalanced ("rack drag");
        close();
    }
}

// Sync flipped under a held delay-time knob, both ways: the drag ends on the
// parameter it began on, and the next move sets neither time.
TEST_F (EditorGestures, ADelayTimeHeldWhileSyncFlipsStopsWritingEitherTime)
{
    auto& tree = processor.getParameterTree();
    auto* sync = tree.getParameter ("fx_delay_sync");
    for (const bool syncAtPress : { false, true })
    {
        SCOPED_TRACE (syncAtPress ? "sync on at the press" : "sync off at the press");
        sync->setValueNotifyingHost (syncAtPress ? 1.0f : 0.0f);
        open();
        gestures.emplace (processor);
        auto& knob = editor->getControlPanel()->fxPanel().delayPanel.leftTimeKnob.primarySlider;
        ASSERT_TRUE (knob.isShowing());
        test::PeerMouse mouse (knob);
        const auto centre = centreOf (knob);
        mouse.press (centre);
        mouse.dragTo (centre - juce::Point<float> (0.0f, 6.0f));
        const auto pressedId = syncAtPress ? "fx_delay_time_left" : "fx_delay_time_left_ms";
        EXPECT_EQ (gestures->counts (pressedId).begins, 1);

        sync->setValueNotifyingHost (syncAtPress ? 0.0f : 1.0f);
        const auto ms = tree.getRawParameterValue ("fx_delay_time_left_ms")->load();
        const auto division = tree.getRawParameterValue ("fx_delay_time_left")->load();
        mouse.dragTo (centre - juce::Point<float> (0.0f, 7.0f));
        mouse.dragTo (centre - juce::Point<float> (0.0f, 20.0f));
        mouse.release();
        EXPECT_EQ (tree.getRawParameterValue ("fx_delay_time_left_ms")->load(), ms);
        EXPECT_EQ (tree.getRawParameterValue ("fx_delay_time_left")->load(), division);
        expectBalanced ("delay time");
        close();
    }
}

// The host reorders the rack under a held EQ handle: the panel moves under the
// still pointer, and only the pointer's own moves drag the band.
TEST_F (EditorGestures, AnEqHandleHeldWhileTheRackMovesFollowsOnlyThePointer)
{
    open();
    gestures.emplace (processor);
    auto& eq = editor->getControlPanel()->fxPanel().eqPanel;
    auto& frequency = eq.frequencyKnob.primarySlider;
    const auto handle = eq.curve.point (eq.getSelectedBand());
    test::PeerMouse mouse (eq.curve);
    mouse.press (handle);
    mouse.dragTo (handle + juce::Point<float> (1.0f, 0.0f));
    const auto held = frequency.getValue();

    auto* order = processor.getParameterTree().getParameter ("fx_chain_order");
    auto effects = params::decodeEffectOrder (juce::roundToInt (order->convertFrom0to1 (order->getValue())));
    std::rotate (effects.begin(), effects.begin() + 1, effects.end());
    const auto before = eq.curve.getScreenBounds();
    order->setValueNotifyingHost (order->convertTo0to1 ((float) params::encodeEffectOrder (effects)));
    ASSERT_TRUE (pumpUntil ([&] { return eq.curve.getScreenBounds() != before; })) << "the rack moved the panel";

    // The pointer has not moved in the window: one unit to the right from where it is.
    const auto pointer = eq.curve.getLocalPoint (nullptr, before.getPosition().toFloat() + handle + juce::Point<float> (2.0f, 0.0f));
    mouse.dragTo (pointer);
    EXPECT_GT (frequency.getValue(), held);
    EXPECT_LT (frequency.getValue(), held * 1.25) << "one unit of drag moves the band a little";
    mouse.release();
    int begins = 0;
    for (const auto& [id, counts] : gestures->all())
        begins += counts.begins;
    EXPECT_GT (begins, 0) << "the handle's drag was a host gesture";
    expectBalanced ("EQ handle");
    close();
}

// A host or a preset left the start above the end: dragging the start handle
// writes both, and both are written inside a host gesture.
TEST_F (EditorGestures, AStartHandleDragThatMovesTheEndHoldsAGestureOnBoth)
{
    open();
    loadMaterial();
    auto& tree = processor.getParameterTree();
    tree.getParameter ("material_1_start")->setValueNotifyingHost (0.8f);
    tree.getParameter ("material_1_end")->setValueNotifyingHost (0.2f);
    auto& w = editor->getControlPanel()->workbenchPanel().waveform;
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (w.getTrimStart() - 0.8f) < 0.01f; }));

    gestures.emplace (processor);
    const auto g = WaveformGeometry::of (w.getWidth(), w.getHeight());
    const juce::Point<float> handle ((float) g.handleX (w.getTrimStart()), (float) (g.stripTop + g.stripBottom) / 2.0f);
    test::PeerMouse mouse (w);
    mouse.drag (handle, handle + juce::Point<float> (4.0f, 0.0f), test::leftButton, 2);
    runPosted();
    EXPECT_GT (gestures->counts ("material_1_end").changes, 0) << "the end moved with the start";
    for (const auto& [id, counts] : gestures->all())
    {
        if (counts.changes > 0)
        {
            EXPECT_EQ (counts.begins, 1) << id;
        }
    }
    expectBalanced ("start handle");
    close();
}

// Two workbench drags in quick succession, before the tree's own flush could
// take the first: two named steps, and one undo takes back only the second.
TEST_F (EditorGestures, TwoQuickWorkbenchDragsAreTwoUndoSteps)
{
    struct Case
    {
        const char* kind;
        const char* parameter;
        std::function<Grip (ZorelAudioProcessorEditor&)> grip;
    };
    const Case cases[] = {
        { "waveform probe", "material_1_probe", controlCases[11].grip },
        { "setting field: gain", "material_1_gain", controlCases[3].grip },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        open();
        loadMaterial();
        auto& history = processor.getUndoManager();
        history.clearUndoHistory();
        const auto value = [&] { return processor.getParameterTree().getRawParameterValue (c.parameter)->load(); };
        const auto dragOnce = [&] {
            const auto g = c.grip (*editor);
            test::PeerMouse& mouse = mice.emplace_back (*g.component);
            mouse.advance (1000);
            mouse.drag (g.at, g.at + g.move, test::leftButton, 2);
        };
        dragOnce();
        const auto afterFirst = value();
        dragOnce();
        ASSERT_NE (value(), afterFirst);
        processor.getParameterTree().copyState();
        EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ({ "Adjust Material 1", "Adjust Material 1" }));
        editor->performUndo();
        EXPECT_FLOAT_EQ (value(), afterFirst);
        close();
    }
}
} // namespace
} // namespace zorel
