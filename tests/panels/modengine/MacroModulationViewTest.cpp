// The macro and key/velocity view in a window of its own, driven by real mouse
// events: which source a press chooses, and how the macro names are edited.

#include "panels/modengine/MacroModulationView.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationNotificationsProbe.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;

// Puts the macro view in a desktop window over a real processor's model, sends it mouse presses
// and typed text, and reads the results from the selection, the model and the labels. A press
// travels from the view to the selection or to an installed chooser. Name edits go into the model
// and come back to the labels through the notification hub, so the tests call `deliver` before
// reading a label that a model change should have altered.
class MacroViewTest : public GuiTest
{
protected:
    MacroViewTest()
    {
        view.setSize (width, 160);
        window = std::make_unique<DesktopWindow> (view);
        pump (20);
    }

    ~MacroViewTest() override { window.reset(); }

    void deliver() { hub.tick(); }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return view.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    juce::TextEditor& openEditor (int index)
    {
        // The label creates its editor on the double click and deletes it when editing ends, so
        // the returned reference must not be used after `hideEditor`.
        auto& label = view.nameLabel (index);
        PeerMouse (view).doubleClick (centreOf (label));
        pump (20);
        auto* editor = label.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    static constexpr int width = 400;
    // Declaration order matters here: the model reference, the hub and the view are built from the
    // members above them, and destruction runs the other way round.
    ZorelAudioProcessor processor;
    ModulationModel& model = processor.getModulationModel();
    ModulationSelection selection;
    ModulationNotificationsProbe hub { model.notifications };
    MacroModulationView view { processor.getParameterTree(), model, selection };
    std::unique_ptr<DesktopWindow> window;
};

TEST_F (MacroViewTest, APressChoosesTheSourceUnderIt)
{
    // Presses on the strip use the view's x with a y 10 units below the strip's top. The velocity
    // box takes the last 46 units: x = 353 still belongs to the keyboard and x = 354 to velocity.
    const auto strip = (float) view.midiInputs.getY() + 10.0f;
    struct Row
    {
        const char* what;
        std::function<juce::Point<float>()> where;
        int mods;
        std::optional<int> chosen; // none: the selection stays where it was
    } rows[] = {
        { "knob X", [&] { return centreOf (view.knob (0)); }, leftButton, 0 },
        { "knob Y with the right button", [&] { return centreOf (view.knob (1)); }, rightButton, 1 },
        { "label M1", [&] { return centreOf (view.nameLabel (2)); }, leftButton, 2 },
        { "label M2 with the middle button", [&] { return centreOf (view.nameLabel (3)); }, middleButton, 3 },
        { "the keyboard's last unit", [&] { return juce::Point<float> (width - 47.0f, strip); }, leftButton, 4 },
        { "the velocity box's first unit", [&] { return juce::Point<float> (width - 46.0f, strip); }, leftButton, 5 },
        { "the keyboard with the right button", [&] { return juce::Point<float> (20.0f, strip); }, rightButton, std::nullopt },
        { "the velocity box with the right button", [&] { return juce::Point<float> (width - 10.0f, strip); }, rightButton, std::nullopt },
        { "the empty space between the knobs", [&] { return juce::Point<float> (2.0f, 2.0f); }, leftButton, std::nullopt },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Starting from a module, which no row can choose, makes an unchanged selection
        // distinguishable from a choice of id 0.
        selection.select (ModulatorId::module1);
        PeerMouse mouse (view);
        mouse.click (r.where(), r.mods);
        pump (10);
        const auto expected = r.chosen.has_value() ? domain::toModulatorId (*r.chosen) : ModulatorId::module1;
        EXPECT_EQ (selection.selectedSource(), expected);
        if (r.chosen.has_value())
        {
            EXPECT_EQ (view.midiInputs.highlightedSource, *r.chosen);
        }
    }

    // A chooser installed by the panel replaces the plain selection.
    std::vector<ModulatorId> chosen;
    view.onSourceChosen = [&] (ModulatorId id) { chosen.push_back (id); };
    // Knob indices run X, Y, M1, M2, so index 3 must reach the chooser as macro2.
    PeerMouse (view).click (centreOf (view.knob (3)));
    EXPECT_EQ (chosen, std::vector<ModulatorId> { ModulatorId::macro2 });
    view.chooseSource (99);
    EXPECT_EQ (chosen.back(), ModulatorId::macroX) << "ids outside 0-13 become 0";
}

TEST_F (MacroViewTest, AStripNarrowerThanTheVelocityBoxSendsEveryClickToVelocity)
{
    // The 46-unit box is wider than this 40-unit strip, so its left edge would lie at 40 - 46 = -6
    // and even x = 1 counts as velocity, id 5.
    MacroModulationView::MidiInputs strip;
    strip.setSize (40, 30);
    DesktopWindow own (strip, { 600, 40 });
    pump (20);
    std::vector<int> chosen;
    strip.onChoose = [&] (int id) { chosen.push_back (id); };
    PeerMouse mouse (strip);
    mouse.click ({ 1.0f, 10.0f });
    mouse.advance (1000);
    mouse.click ({ 39.0f, 10.0f });
    EXPECT_EQ (chosen, (std::vector<int> { 5, 5 }));
}

TEST_F (MacroViewTest, EditsNamesInUpperCaseWithinTenCharacters)
{
    EXPECT_EQ (view.nameLabel (0).getText(), "") << "a macro without a name of its own";

    auto& editor = openEditor (0);
    // Six characters here plus five in the next insertion make eleven, one over the limit. The
    // upper-casing happens with the editor's posted change notice, so the text is read after
    // `runPosted`.
    editor.insertTextAtCaret ("bright");
    ASSERT_TRUE (runPosted()) << "the editor's change notice";
    EXPECT_EQ (editor.getText(), "BRIGHT") << "upper case at once";
    editor.insertTextAtCaret (" pads");
    ASSERT_TRUE (runPosted());
    EXPECT_EQ (editor.getText(), "BRIGHT PAD") << "the eleventh character is refused";

    model.setSourceName (ModulatorId::macroX, "ELSEWHERE");
    deliver();
    EXPECT_EQ (editor.getText(), "BRIGHT PAD") << "a model change leaves the open editor alone";

    // `false` means the typed text is kept, so closing the editor overwrites the name set in the
    // model while it was open.
    view.nameLabel (0).hideEditor (false);
    deliver();
    EXPECT_EQ (model.sourceName (ModulatorId::macroX), "BRIGHT PAD");
    EXPECT_EQ (view.nameLabel (0).getText(), "BRIGHT PAD");
    EXPECT_EQ (processor.getUndoManager().getUndoDescription(), "Rename Modulator");

    auto& again = openEditor (0);
    again.setText ("   ", true);
    view.nameLabel (0).hideEditor (false);
    deliver();
    EXPECT_EQ (model.sourceName (ModulatorId::macroX), "X") << "spaces only restore the automatic name";
    EXPECT_EQ (view.nameLabel (0).getText(), "");

    model.setSourceName (ModulatorId::macro1, "a long evening name");
    deliver();
    EXPECT_EQ (view.nameLabel (2).getText(), "A LONG EVE") << "a longer model name shows its first ten";
}

TEST_F (MacroViewTest, TheStripDrawsHeldKeysAndTheLastVelocity)
{
    auto& strip = view.midiInputs;
    strip.keyState.held.fill (true);
    strip.keyState.lastVelocity = 1.0f;
    strip.highlightedSource = 5;
    const PixelProbe p (renderComponent (strip));
    const auto accent = zorelui::instanceAccent (&strip, zorelui::color::accentPrimary);
    // 75 is the number of white keys in the 128 MIDI notes. The velocity box takes 46 units and
    // another 2 are left out, so a 400-unit strip gives keys of (400 - 46 - 2) / 75 = 4.69 units.
    const auto keyW = ((float) strip.getWidth() - 46.0f - 2.0f) / 75.0f;
    int lit = 0;
    for (int white = 0; white < 75; ++white)
        lit += p.near (((float) white + 0.5f) * keyW + 1.0f, 26.0f, accent, 40) ? 1 : 0;
    EXPECT_EQ (lit, 75) << "every key held";
    writeSnapshot (renderComponent (view), "macro-view");
}
} // namespace
} // namespace zorel::test
