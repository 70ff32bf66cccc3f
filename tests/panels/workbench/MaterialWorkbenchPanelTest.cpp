// The material workbench panel on the real processor with callbacks of the
// test's own: layout, the value texts and typed fragments, the refresh over the
// slot's situations, the hooks, the lock commits and menus, and the window's
// trim and probe drags as one host gesture each.

#include "panels/workbench/MaterialWorkbenchPanel.h"
#include "panels/workbench/WaveformGeometry.h"
#include "params/ParameterFormatting.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationSelection.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"

namespace zorel::test
{
namespace
{
using playback = domain::MaterialPlaybackState;

// The second field of each marker is left false. The result serves both to fill a slot and as the
// expected state in comparisons.
domain::MaterialMarkerState markersAt (std::initializer_list<double> positions, bool enabled = true,
                                       bool fragmentLocked = false)
{
    domain::MaterialMarkerState state;
    for (const double p : positions)
        state.markers.push_back ({ p, false });
    state.enabled = enabled;
    state.fragmentLocked = fragmentLocked;
    return state;
}

// Runs the panel on a real processor while the test plays the editor's part: the callbacks write
// short strings to a log, and put changes the slots. The panel is the last member and so is
// destroyed first, while the log, the commits and the processor its callbacks use still exist.
class WorkbenchPanelTest : public GuiTest
{
protected:
    static constexpr int width = 640, height = 202;

    WorkbenchPanelTest()
    {
        juce::String error;
        // Decoded once and shared, so a test can compare pointers to see that a commit carried
        // this very material.
        kick = PreparedMaterial::decode (writeSineWav (folder / "Kick.wav", 110.0, 0.5), error, neverCancel);
        panel = std::make_unique<MaterialWorkbenchPanel> (tree, processor, model, selection, recordingCallbacks());
        panel->setBounds (0, 0, width, height);
    }

    MaterialWorkbenchPanel::Callbacks recordingCallbacks()
    {
        MaterialWorkbenchPanel::Callbacks c;
        c.chooseMaterialFile = [this] (LayerId layer) { log.add ("choose " + juce::String (layer)); };
        // The log keeps the layer counted from 0 and the action as its number, so "action 3 2" is
        // action 2 on the fourth layer.
        c.requestLayerAction = [this] (LayerId layer, LayerAction action) {
            log.add ("action " + juce::String (layer) + " " + juce::String ((int) action));
        };
        // Opens the undo transaction that the drag's parameter changes then fall into. Its name
        // counts from 1: layer 2 gives "Adjust Material 3".
        c.beginMaterialAdjust = [this] (LayerId layer) {
            log.add ("adjust " + juce::String (layer));
            processor.getUndoManager().beginNewTransaction ("Adjust Material " + juce::String (layer + 1));
        };
        c.openLibraryMenu = [this] (LayerId layer, LibraryItemSelector& selector) {
            log.add ("library " + juce::String (layer) + " " + selector.getName());
        };
        c.stepLibraryMaterial = [this] (LayerId layer, int delta) {
            log.add ("step " + juce::String (layer) + " " + juce::String (delta));
        };
        // Records the request before deciding, so refused commits are counted too. An accepted one
        // is in the slot before the call returns; the returned flag tells the panel whether to
        // keep or take back what it shows.
        c.commitMarkerEdit = [this] (LayerId layer, const domain::MaterialMarkerState& state,
                                     const std::shared_ptr<const PreparedMaterial>& material, bool starts) {
            log.add ("commit " + juce::String (layer) + (starts ? " new" : ""));
            commits.push_back (state);
            committedMaterial = material;
            if (acceptCommits)
                put (layer, kick, playback::active, state);
            return acceptCommits;
        };
        return c;
    }

    // Puts a slot's record in place, as a committed material edit would.
    void put (int layer, std::shared_ptr<PreparedMaterial> material, int state,
              const domain::MaterialMarkerState& markers = {}, const juce::String& missingName = {})
    {
        // Starts from the processor's present state and marks a single slot as affected, so the
        // other layers keep what they have.
        auto edit = processor.captureMaterialEditState ({});
        edit.affected[(size_t) layer] = true;
        auto& record = edit.slots[(size_t) layer];
        // Cleared first, so nothing of an earlier material, name or marker set remains in the
        // slot.
        record = {};
        record.material = std::move (material);
        // A name without material still counts as loaded, which is how a slot with missing media
        // is made. Neither material nor name gives an empty slot.
        record.loaded = record.material != nullptr || missingName.isNotEmpty();
        if (record.material != nullptr)
            record.source = std::make_shared<juce::File> (folder / "Kick.wav");
        record.displayName = missingName;
        record.playbackState = state;
        record.markers = markers;
        // The playback state is held both in the record and in this list, so the two are set
        // together.
        edit.playbackStates[(size_t) layer] = state;
        processor.restoreMaterialEditState (edit, true);
    }

    // Takes the parameter's own units, and value below gives them back. The id counts layers from
    // 1, so material_3 is layer 2.
    void automate (const juce::String& id, float value)
    {
        auto& p = *tree.getParameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
    float value (const juce::String& id)
    {
        auto& p = *tree.getParameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    // Worked out from the waveform's present size, so mouse positions in the tests follow the
    // layout.
    WaveformGeometry windowGeometry() const
    {
        return WaveformGeometry::of (panel->waveform.getWidth(), panel->waveform.getHeight());
    }

    TempFolder folder;
    ZorelAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    ModulationModel& model = processor.getModulationModel();
    ModulationSelection selection;
    std::shared_ptr<PreparedMaterial> kick;
    juce::StringArray log;
    std::vector<domain::MaterialMarkerState> commits;
    std::shared_ptr<const PreparedMaterial> committedMaterial;
    bool acceptCommits = true;
    std::unique_ptr<MaterialWorkbenchPanel> panel;
};

TEST_F (WorkbenchPanelTest, TheLayoutAtItsFullHeight)
{
    auto& p = *panel;
    // With a width of 640 the strip is 607 wide and ends at x 632.
    EXPECT_EQ (p.settingsStripBounds(), juce::Rectangle<int> (25, 162, width - 33, 30));
    EXPECT_EQ (p.probeKnob.getBounds(), juce::Rectangle<int> (43, 42, 68, 116));
    EXPECT_EQ (p.magnifyKnob.getBounds(), juce::Rectangle<int> (width - 76, 42, 68, 116));
    EXPECT_EQ (p.librarySelector.getBounds(), juce::Rectangle<int> (117, 42, 423, 16));
    EXPECT_EQ (p.clearAction.getBounds(), juce::Rectangle<int> (540, 42, 18, 16));
    EXPECT_EQ (p.waveform.getBounds(), juce::Rectangle<int> (117, 59, 441, 98));
    EXPECT_EQ (p.ornament.getBounds(), juce::Rectangle<int> (0, 100, 34, 34));

    const auto caption = p.probeKnob.labelArea();
    // The lock's right edge is the knob's, 43 + 68 = 111, and its 12 pixels are centred on the
    // height of the caption.
    EXPECT_EQ (p.probeMarkerLock.getBounds(),
               juce::Rectangle<int> (111 - 12, 42 + caption.getY() + caption.getHeight() / 2 - 6, 12, 12));
    const auto f = p.fragmentField.getBounds();
    EXPECT_EQ (p.fragmentLengthLock.getY(), f.getY() + 1);
    EXPECT_GT (p.fragmentLengthLock.getX(), f.getCentreX()) << "just right of the centred caption";
    EXPECT_LT (p.fragmentLengthLock.getRight(), f.getRight());

    // The strip's ten columns run edge to edge, in order.
    const juce::Component* strip[] = { &p.gainField, &p.rootField, &p.loopAction, &p.fragmentField,
                                       &p.pitchField, &p.panField, &p.directionField, &p.shapeField,
                                       &p.fadeInField, &p.fadeOutField };
    // Each column must start where the one before ended, so a gap or an overlap shows at the first
    // field out of place. The strip's inset of 3 on both sides makes the run go from 28 to 28 +
    // 601 = 629.
    int x = 25 + 3;
    for (const auto* c : strip)
    {
        EXPECT_EQ (c->getX(), x) << c->getName();
        EXPECT_EQ (c->getY(), 163);
        EXPECT_EQ (c->getHeight(), 28);
        x = c->getRight();
    }
    EXPECT_EQ (x, 25 + 3 + (width - 33 - 6));

    EXPECT_FALSE (p.rangeStartSlider.isVisible());
    EXPECT_FALSE (p.playStyleBox.isVisible());
    // JUCE draws children in order, so the last one lies in front.
    EXPECT_EQ (p.getIndexOfChildComponent (&p.fragmentLengthLock), p.getNumChildComponents() - 1)
        << "the locks lie on top";
}

TEST_F (WorkbenchPanelTest, ValueTextsAndTypedFragments)
{
    auto& p = *panel;
    struct Text
    {
        ZorelSettingValue* field;
        double value;
        const char* text;
    };
    // Notes count octaves from C-2 at 0: 61 is five octaves and a semitone above, C#3, and 127 is
    // ten octaves and seven semitones above, G8.
    const Text texts[] = {
        { &p.rootField, 0.0, "C-2" },       { &p.rootField, 60.0, "C3" },        { &p.rootField, 61.0, "C#3" },
        { &p.rootField, 127.0, "G8" },      { &p.pitchField, -0.5, "-0.5 st" },  { &p.pitchField, 12.5, "12.5 st" },
        { &p.pitchField, 0.0, "0 st" },     { &p.fadeInField, 0.25, "125.0 ms" }, { &p.fadeOutField, 0.25, "125.0 ms" },
        { &p.gainField, 1.0, "+0.0 dB" },   { &p.fragmentField, 158.11, "158 ms" },
    };
    // Checked on two layers, because a rebind must leave the fields' text functions in place.
    for (int layer : { 0, 4 })
    {
        p.bindLayer (layer);
        for (const auto& t : texts)
            EXPECT_EQ (t.field->getTextFromValue (t.value), t.text) << t.field->getName() << " layer " << layer;
    }
    EXPECT_EQ (p.gainField.getTextFromValue (1.0), params::formatGainAmplitude (1.0f));

    // A bare number is read as milliseconds, a trailing s as seconds, and the unit's case and
    // spacing do not matter.
    const struct
    {
        const char* typed;
        double ms;
    } unlocked[] = { { "2s", 2000.0 }, { "40", 40.0 }, { "40ms", 40.0 }, { "40 MS", 40.0 } };
    for (const auto& u : unlocked)
        EXPECT_NEAR (p.fragmentField.getValueFromText (u.typed), u.ms, 1.0e-9) << u.typed;

    // Layer 4 is the one the loop above left bound, so a refresh is enough for the panel to take
    // up the locked state.
    put (4, kick, playback::active, markersAt ({}, true, true));
    p.refreshLabel();
    EXPECT_TRUE (p.fragmentLengthLock.getToggleState());
    EXPECT_EQ (p.fragmentField.getTextFromValue (MaterialWorkbenchPanel::fragmentCentreMs), "50.0%");
    EXPECT_EQ (p.fragmentField.getTextFromValue (5.0), "0.0%");
    EXPECT_EQ (p.fragmentField.getTextFromValue (9000.0), "100.0%");
    // Locked, the field works in percent on a logarithmic scale from 5 to 5000 ms. 25 gives 5 *
    // 1000^0.25, about 28.1 ms, and 50 gives 158.11 ms. Input beyond the ends is held at them.
    EXPECT_NEAR (p.fragmentField.getValueFromText ("25"), 5.0 * std::pow (1000.0, 0.25), 1.0e-6);
    EXPECT_NEAR (p.fragmentField.getValueFromText ("0"), 5.0, 1.0e-9);
    EXPECT_NEAR (p.fragmentField.getValueFromText ("150"), 5000.0, 1.0e-9);

    automate ("material_5_play_style", 2.0f);
    EXPECT_EQ (p.loopAction.getValueText(), "PING");
    automate ("material_5_play_style", 1.0f);
    EXPECT_EQ (p.loopAction.getValueText(), "WRAP");
}

TEST_F (WorkbenchPanelTest, TheRefreshFollowsTheSlotsSituation)
{
    struct Row
    {
        const char* name;
        // Runs after the slot and trim have been reset and before the panel is bound, so each row
        // starts from an empty layer.
        std::function<void()> setUp;
        juce::String text;
        bool markerLockEnabled, markerLockLit, fragmentLockEnabled, clearEnabled;
        int probeSteps;
        bool windowMaterial, windowMissing, windowBypassed;
    };
    const auto layer = 2;
    // Returns the set-up as a function, so the slot is filled when its row runs and not while the
    // table is being built.
    const auto loaded = [this] (int state, domain::MaterialMarkerState m = {}) {
        return [this, state, m] { put (layer, kick, state, m); };
    };
    // In the usual trim of 0.2..0.95 the markers at 0.4 and 0.9 count and the one at 0.1 does not,
    // hence the two probe steps.
    const auto inTrim = markersAt ({ 0.1, 0.4, 0.9 });
    const Row rows[] = {
        { "empty", [] {}, "Drop material", false, false, false, false, 0, false, false, false },
        { "missing media", [this] { put (layer, nullptr, playback::active, {}, "Kick"); }, "Kick", false, false,
          false, true, 0, false, true, false },
        { "loaded", loaded (playback::active), "Kick.wav", false, false, true, true, 0, true, false, false },
        { "bypassed", loaded (playback::bypassed), "Kick.wav (Bypassed)", false, false, true, true, 0, true, false,
          true },
        { "silenced", loaded (playback::silencedBySolo), "Kick.wav (Muted)", false, false, true, true, 0, true, false,
          true },
        { "solo", loaded (playback::solo), "Kick.wav (Solo)", false, false, true, true, 0, true, false, false },
        { "markers inside the trim", loaded (playback::active, inTrim), "Kick.wav", true, true, true, true, 2, true,
          false, false },
        { "markers outside the trim",
          [&] {
              // The trim is narrowed to 0.5..0.8 after loading, which leaves none of the three
              // markers inside: the marker lock goes dark and disabled and the probe has no steps.
              loaded (playback::active, inTrim)();
              automate ("material_3_start", 0.5f);
              automate ("material_3_end", 0.8f);
          },
          "Kick.wav", false, false, true, true, 0, true, false, false },
        { "sections off", loaded (playback::active, markersAt ({ 0.4, 0.6 }, false)), "Kick.wav", true, false, true,
          true, 0, true, false, false },
        { "pending",
          [&] {
              // A reserved request leaves the old material on show but disables both locks; the
              // marker lock stays lit and Clear stays enabled. The name carries the bypass and the
              // preparing note, in that order.
              loaded (playback::bypassed, inTrim)();
              ZorelAudioProcessor::SlotFlags flags {};
              flags[(size_t) layer] = true;
              juce::ignoreUnused (processor.reserveMaterialRequest (flags));
          },
          "Kick.wav (Bypassed) (Preparing...)", false, true, false, true, 2, true, false, true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // Undoes the row before, including the trim that one of the rows narrows.
        put (layer, nullptr, playback::active);
        automate ("material_3_start", 0.2f);
        automate ("material_3_end", 0.95f);
        r.setUp();
        // Binding after the set-up lets the panel read the finished record and trim in one go.
        panel->bindLayer (layer);

        auto& p = *panel;
        EXPECT_EQ (p.librarySelector.itemText(), r.text);
        EXPECT_EQ (p.probeMarkerLock.isEnabled(), r.markerLockEnabled);
        EXPECT_EQ (p.probeMarkerLock.getToggleState(), r.markerLockLit);
        EXPECT_EQ (p.fragmentLengthLock.isEnabled(), r.fragmentLockEnabled);
        EXPECT_EQ (p.clearAction.isEnabled(), r.clearEnabled);
        EXPECT_EQ (p.probeKnob.getDiscreteSteps(), r.probeSteps);
        EXPECT_EQ (p.waveform.showsMaterial(), r.windowMaterial);
        EXPECT_EQ (p.waveform.showsMediaMissing(), r.windowMissing);
        EXPECT_EQ (p.waveform.showsBypassed(), r.windowBypassed);
        EXPECT_EQ (p.waveform.getMaterialLength(), r.windowMaterial ? kick->asset->buffer.getNumSamples() : 0);
        EXPECT_EQ (p.ornament.hasMaterial, r.windowMaterial);
        // Drops the request reserved by the pending row, so that it cannot outlast the row that
        // made it.
        processor.cancelPendingMaterialEdits();
    }
}

TEST_F (WorkbenchPanelTest, TheOverviewIsCopiedOnlyWhenTheMaterialChanges)
{
    put (1, kick, playback::active);
    panel->bindLayer (1);
    // A peak above 0.4 shows that the window holds the overview of the sine, not an empty one.
    EXPECT_GT (panel->waveform.getOverviewPeak(), 0.4f);

    // The window drops its overview copy only through setOverview: a marker-only
    // commit keeps the slot's revision and so the window's copy.
    const auto revision = processor.materialView (1).revision;
    // The same material pointer with other markers, which is what makes this a marker-only commit.
    put (1, kick, playback::active, markersAt ({ 0.3 }));
    EXPECT_EQ (processor.materialView (1).revision, revision);
    panel->refreshLabel();
    // The markers must arrive although the revision stood still, so the refresh cannot skip
    // everything on an equal revision.
    EXPECT_EQ (panel->waveform.getMarkerState(), markersAt ({ 0.3 }));

    put (1, nullptr, playback::active);
    panel->refreshLabel();
    // Removing the material has to clear the copy; a peak left over would mean the old wave was
    // still held.
    EXPECT_EQ (panel->waveform.getOverviewPeak(), 0.0f);
}

TEST_F (WorkbenchPanelTest, HooksReachTheCallbacksWithTheLayer)
{
    // Created before the first click, so that it is in place to catch the menus the panel opens.
    MenuRecorder menus;
    auto& p = *panel;
    p.bindLayer (3);
    HeadlessMouse onWindow (p.waveform);
    onWindow.click ({ 100.0f, 50.0f });
    EXPECT_EQ (log, juce::StringArray ("choose 3")) << "a click on the empty window asks for a file";

    log.clear();
    EXPECT_FALSE (p.clearAction.isEnabled()) << "an empty layer has nothing to clear";
    // The slot is filled and the panel refreshed first, since Clear is disabled on an empty layer
    // and would not take the click.
    put (3, kick, playback::active);
    p.refreshLabel();
    p.clearAction.triggerClick();
    ASSERT_TRUE (runPosted()); // a triggered click arrives on the next turn
    HeadlessMouse onClear (p.clearAction);
    onClear.click ({ 5.0f, 5.0f }, rightButton);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 1u);
    EXPECT_EQ (menus.items()[0].text, "Clear");
    EXPECT_TRUE (menus.items()[0].enabled);
    // The layer changes while the menu is open. The answer must still act on layer 3, which is why
    // the log shows the same action twice: once from the left click and once from the menu.
    p.bindLayer (1);
    menus.answer (1);
    EXPECT_EQ (log, juce::StringArray ({ "action 3 2", "action 3 2" })) << "the menu keeps the layer it opened on";

    log.clear();
    // The hooks are called directly, without a mouse, and must report layer 1, the one bound
    // since.
    p.librarySelector.onMenuRequest();
    p.librarySelector.onStep (-1);
    p.librarySelector.onStep (1);
    EXPECT_EQ (log, juce::StringArray ({ "library 1 Material selector", "step 1 -1", "step 1 1" }));

    log.clear();
    int changed = 0;
    p.onLayerSelected = [&changed] (int) { ++changed; };
    HeadlessMouse onOrnament (p.ornament);
    // The wheel reports a layer choice through onLayerSelected, and the panel stays on its layer
    // until bindLayer is called from outside.
    onOrnament.wheel ({ 17.0f, 17.0f }, 0.3f);
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (p.boundLayer(), 1) << "only the editor rebinds";
}

TEST_F (WorkbenchPanelTest, LockCommitsCarryTheFlagAndARefusalSnapsBack)
{
    // Both markers lie inside the trim, so the lock can be used and the probe has two steps.
    put (2, kick, playback::active, markersAt ({ 0.3, 0.6 }));
    auto& p = *panel;
    p.bindLayer (2);
    ASSERT_TRUE (p.probeMarkerLock.isEnabled());
    ASSERT_TRUE (p.probeMarkerLock.getToggleState());
    EXPECT_EQ (p.probeKnob.getDiscreteSteps(), 2);

    // Refused first: the slot's record stays as it was, and the button, already flipped by the
    // click, has to return to it.
    acceptCommits = false;
    p.probeMarkerLock.triggerClick();
    ASSERT_TRUE (runPosted());
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_FALSE (commits[0].enabled);
    // A lock commit sends the whole marker state with one flag changed, so the markers must come
    // through untouched.
    EXPECT_EQ (commits[0].markers, markersAt ({ 0.3, 0.6 }).markers);
    EXPECT_EQ (committedMaterial, kick);
    EXPECT_EQ (log, juce::StringArray ("commit 2 new"));
    EXPECT_TRUE (p.probeMarkerLock.getToggleState()) << "refused: back on";
    EXPECT_EQ (p.probeKnob.getDiscreteSteps(), 2);

    acceptCommits = true;
    p.fragmentLengthLock.triggerClick();
    ASSERT_TRUE (runPosted());
    ASSERT_EQ (commits.size(), 2u);
    EXPECT_TRUE (commits[1].fragmentLocked);
    // The marker lock is still on in this commit, so nothing of the refused edit has leaked into
    // the next one.
    EXPECT_TRUE (commits[1].enabled);
    EXPECT_TRUE (p.fragmentLengthLock.getToggleState());
    // The field's unit follows the accepted lock without a refresh from the test.
    EXPECT_TRUE (p.fragmentField.getTextFromValue (p.fragmentField.getValue()).endsWith ("%"));

    p.probeMarkerLock.triggerClick();
    ASSERT_TRUE (runPosted());
    EXPECT_FALSE (p.probeMarkerLock.getToggleState());
    EXPECT_EQ (p.probeKnob.getDiscreteSteps(), 0) << "accepted: the probe is continuous";

    // All markers outside the trim: nothing to lock to, and a click commits nothing.
    automate ("material_3_start", 0.7f);
    ASSERT_TRUE (runPosted()) << "the lock follows a host's trim on the next message";
    EXPECT_FALSE (p.probeMarkerLock.isEnabled());
    // Uses a real mouse click on the button, now disabled. The count stays at 3: the refused
    // commit and the two accepted ones.
    HeadlessMouse mouse (p.probeMarkerLock);
    mouse.click ({ 6.0f, 6.0f });
    EXPECT_EQ (commits.size(), 3u);
}

TEST_F (WorkbenchPanelTest, TheLoopMenuSetsTheLayerItOpenedOn)
{
    MenuRecorder menus;
    // Cleared before the probe is made, so the one step named below can come only from the menu's
    // choice.
    processor.getUndoManager().clearUndoHistory();
    UndoProbe undo (processor.getUndoManager());
    auto& p = *panel;
    p.bindLayer (2);
    p.loopAction.triggerClick();
    ASSERT_TRUE (runPosted());
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[2].text, "Ping Pong Loop");
    EXPECT_TRUE (menus.items()[1].ticked) << "layers start on Wrap Loop";

    p.bindLayer (4);
    // Answers are item ids from 1, one above the play style's value: 3 sets the value 2. It goes
    // to layer 2, where the menu was opened, and leaves the newly bound layer 4 on 1.
    menus.answer (3);
    EXPECT_EQ (value ("material_3_play_style"), 2.0f);
    EXPECT_EQ (value ("material_5_play_style"), 1.0f);
    EXPECT_EQ (undo.names(), juce::StringArray ("Change Material Loop"));

    HeadlessMouse mouse (p.loopAction);
    mouse.click ({ 5.0f, 5.0f }, rightButton);
    ASSERT_EQ (menus.count(), 2) << "a right-click opens the same menu";
    // 0 is a menu closed without a choice and 7 is an id the menu does not have; neither may write
    // a value.
    menus.answer (0);
    menus.answer (7);
    EXPECT_EQ (value ("material_5_play_style"), 1.0f);
    EXPECT_EQ (p.loopAction.getValueText(), "WRAP");
}

// The window reports trim and probe drags through the hidden sliders and the
// probe knob: each drag is one host gesture and one named undo step, closed by
// the release, a rebind or the panel's end.
TEST_F (WorkbenchPanelTest, WindowDragsAreOneHostGestureEach)
{
    put (2, kick, playback::active);
    auto& p = *panel;
    p.bindLayer (2);
    const auto g = windowGeometry();
    // Halfway down the handle strip, so a press there meets a trim handle.
    const float stripY = (float) (g.stripTop + g.stripBottom) / 2.0f;
    const float startX = (float) g.handleX (0.0f), endX = (float) g.handleX (1.0f);
    const float probeY = (float) g.plotBottom - 4.0f;
    const float probeX = (float) g.columnOf (0.0);

    struct Row
    {
        const char* name;
        juce::Point<float> from, to;
        // The parameter the drag must change; the one below must see no gesture at all.
        const char* moved;
        const char* still;
    };
    // The rows run in order on the same slot. The first moves only the start, so the end's handle
    // is still at endX for the second.
    const Row rows[] = {
        { "trim start", { startX, stripY }, { startX + 120.0f, stripY }, "material_3_start", "material_3_end" },
        { "trim end", { endX, stripY }, { endX - 100.0f, stripY }, "material_3_end", "material_3_start" },
        { "probe", { probeX, probeY }, { probeX + 90.0f, probeY }, "material_3_probe", "material_3_start" },
    };
    // Puts the probe at its lower end, which leaves the drag to the right room to raise it.
    automate ("material_3_probe", 0.0f);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // Flushes values still pending into the tree before the history is cleared, so that the
        // row before adds nothing to this one's undo step.
        juce::ignoreUnused (tree.copyState());
        processor.getUndoManager().clearUndoHistory();
        UndoProbe undo (processor.getUndoManager());
        GestureProbe gestures (processor);
        const float before = value (r.moved);
        HeadlessMouse mouse (p.waveform);
        mouse.advance (1000);
        // The drag moves in several steps, so many changes have to fit between a single begin and
        // a single end.
        mouse.drag (r.from, r.to, leftButton, 10);
        // Flushes the drag's last value into the tree, so that it is part of the undo step before
        // the names are read.
        juce::ignoreUnused (tree.copyState());

        const auto moved = gestures.counts (r.moved);
        EXPECT_EQ (moved.begins, 1);
        EXPECT_EQ (moved.ends, 1);
        EXPECT_GT (moved.changes, 1);
        EXPECT_NE (value (r.moved), before);
        EXPECT_EQ (gestures.counts (r.still), GestureProbe::Counts {});
        EXPECT_EQ (undo.names(), juce::StringArray ("Adjust Material 3"));
    }

    // A rebind in mid-drag ends the gesture at once; the release adds nothing.
    {
        GestureProbe gestures (processor);
        HeadlessMouse mouse (p.waveform);
        mouse.advance (1000);
        // The first row has moved the start, so the handle is looked up where it stands now.
        const float x = (float) g.handleX (p.waveform.getTrimStart());
        mouse.press ({ x, stripY });
        mouse.dragTo ({ x + 40.0f, stripY });
        EXPECT_EQ (gestures.counts ("material_3_start").ends, 0);
        p.bindLayer (4);
        // The end must come from bindLayer itself, while the button is still down.
        EXPECT_EQ (gestures.counts ("material_3_start").ends, 1);
        // The mouse goes on after the rebind. These moves must neither open a new gesture on the
        // old layer nor write to the one now bound.
        mouse.dragTo ({ x + 80.0f, stripY });
        mouse.release();
        EXPECT_EQ (gestures.counts ("material_3_start").begins, 1);
        EXPECT_EQ (gestures.counts ("material_3_start").ends, 1);
        EXPECT_EQ (gestures.counts ("material_5_start").changes, 0);
    }

    // The panel's end closes a drag still held.
    put (4, kick, playback::active);
    // Layer 4 is already bound, and it needs a material before its trim handle can be dragged.
    p.refreshLabel();
    GestureProbe gestures (processor);
    HeadlessMouse mouse (p.waveform);
    mouse.advance (1000);
    const float x = (float) g.handleX (p.waveform.getTrimEnd());
    mouse.press ({ x, stripY });
    mouse.dragTo ({ x - 50.0f, stripY });
    // Destroys the window in mid-drag. The mouse is not used afterwards, because its component is
    // gone; the gesture probe watches the processor and can still be read.
    panel.reset();
    EXPECT_EQ (gestures.counts ("material_5_end").begins, 1);
    EXPECT_EQ (gestures.counts ("material_5_end").ends, 1);
}

// The window fills its bounds opaque, so a frame of grain flashes (the editor
// repaints the wave area) repaints the window alone, also when the panel is
// scaled, as it is in the editor at every size but 100 %.
TEST_F (WorkbenchPanelTest, AFrameOfTheWindowDoesNotRepaintThePanel)
{
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run (ctest label \"gui\")";
    put (0, kick, playback::active);
    panel->bindLayer (0);
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        juce::Component holder;
        // Rounded up so that the scaled panel fits whole: at 1.5 the holder is 960 by 303.
        holder.setSize ((int) std::ceil ((float) width * scale), (int) std::ceil ((float) height * scale));
        holder.addAndMakeVisible (*panel);
        panel->setTransform (juce::AffineTransform::scale (scale));
        DesktopWindow shown (holder);
        ASSERT_TRUE (pumpUntil ([this] { return panel->waveform.paints.count > 0; }));
        // The panel has drawn what it shows at first once a tenth of a second went by without a paint.
        ASSERT_TRUE (pumpUntil ([this, &shown] {
            shown.peer().performAnyPendingRepaintsNow();
            panel->paints.reset();
            panel->waveform.paints.reset();
            pump (100);
            shown.peer().performAnyPendingRepaintsNow();
            return panel->paints.count == 0 && panel->waveform.paints.count == 0;
        }));

        // Asks for the wave area alone, as a frame of flashes does. If the window were not opaque,
        // JUCE would have to paint the panel behind it too.
        panel->waveform.repaint (windowGeometry().waveArea());
        ASSERT_TRUE (pumpUntil ([this] { return panel->waveform.paints.count > 0; }));
        EXPECT_EQ (panel->paints.count, 0) << panel->paints.area.toString();
        // The holder lasts for one pass while the panel belongs to the fixture, so it is taken out
        // and its transform cleared before the next scale.
        holder.removeChildComponent (panel.get());
        panel->setTransform ({});
    }
}
} // namespace
} // namespace zorel::test
