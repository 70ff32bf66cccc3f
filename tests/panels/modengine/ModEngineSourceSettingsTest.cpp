// The settings strip of the Mod Engine panel on a real processor's model, in a
// window of its own and driven by real mouse events: which fields each kind of
// module shows and enables with their texts, the undo step each click or drag
// leaves, the rate's two ranges, and a drag that a model change must not move.

#include <algorithm>
#include <cmath>

#include "panels/modengine/ModEnginePanelRig.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelJuceCompat.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorConfig;
using domain::ModulatorId;
using domain::ModulatorType;

// Selects a module, clicks or drags the fields of the strip and reads the outcome from the model,
// the undo history and the field texts. `configure` writes settings through the model as one edit,
// and the delivery carries them to the fields. A gesture goes the other way, from the field to the
// selected module. `selectShape` puts a fresh module into its slot on each call, while
// `selectRandom` goes on with the existing one, so values from earlier steps remain there. Undo
// counts are taken after set-up, because set-up can leave steps too.
class ModEngineSourceSettings : public ModEnginePanelRig
{
protected:
    void addModule (ModulatorId slot, ModulatorType type)
    {
        putModule (slot, type);
        deliver();
    }

    // Writes a source's settings the way an edit elsewhere would, then delivers.
    void configure (ModulatorId slot, const std::function<void (ModulatorConfig&)>& edit)
    {
        // The edit works on a copy; nothing reaches the model until the settings are written back
        // below.
        auto c = model.configuration (slot);
        edit (c);
        model.beginSourceEdit (slot, "Set Up");
        // Just the block that fits the module's type is written, so a caller may set shape and
        // random values alike and let the type decide.
        if (c.type == ModulatorType::shape)
            model.setShapeSettings (slot, c.shape);
        else
            model.setRandomSettings (slot, c.random);
        model.setEvolutionSettings (slot, c.evolution);
        model.endSourceEdit (slot);
        deliver();
    }

    // A shape module in slot 7, selected.
    void selectShape (const std::function<void (ModulatorConfig&)>& edit = [] (ModulatorConfig&) {})
    {
        addModule (ModulatorId::module2, ModulatorType::shape);
        configure (ModulatorId::module2, edit);
        selection.select (ModulatorId::module2);
    }

    // The default random module in slot 6, selected.
    void selectRandom (const std::function<void (ModulatorConfig&)>& edit = [] (ModulatorConfig&) {})
    {
        configure (ModulatorId::module1, edit);
        selection.select (ModulatorId::module1);
    }

    void click (juce::Component& c)
    {
        // The pump lets the click arrive, then the delivery brings the model's answer back to the
        // fields, so callers can check both right away.
        PeerMouse (*panel).click (centreOf (c));
        pump (5);
        deliver();
    }

    static juce::String textOf (ZorelSettingValue& field) { return field.getTextFromValue (field.getValue()); }
};

TEST_F (ModEngineSourceSettings, EachKindOfSourceShowsAndEnablesItsFieldsWithTheirTexts)
{
    // This order is the one used by `texts` and by the columns of the table below; it differs from
    // the order of the fields on screen.
    std::vector<juce::Component*> fields { &panel->modeField,  &panel->linkField,  &panel->unitsField, &panel->loopField,
                                           &panel->advanceField, &panel->lengthField, &panel->wrapsField, &panel->rateField,
                                           &panel->phaseField, &panel->smoothField };
    auto texts = [this]
    {
        return juce::StringArray { panel->modeField.getValueText(), panel->linkField.getValueText(),
                                   panel->unitsField.getValueText(), panel->loopField.getValueText(),
                                   panel->advanceField.getValueText(), panel->lengthField.getValueText(),
                                   textOf (panel->wrapsField), textOf (panel->rateField), textOf (panel->phaseField),
                                   textOf (panel->smoothField) };
    };
    addModule (ModulatorId::module2, ModulatorType::shape);

    // Columns: Mode Link Units Loop Advance Length Wraps Rate Phase Smooth;
    // '-' hidden, 'd' shown disabled, 'E' shown enabled. A text "" is not checked.
    struct Row
    {
        const char* what;
        std::optional<ModulatorId> slot;
        int trigger;
        bool evo;
        int advance;
        bool grainLength;
        const char* states;
        std::vector<const char*> texts;
    } rows[] = {
        { "random, grain birth", ModulatorId::module1, 0, false, 0, true, "EEd-d-dd-d",
          { "GRAIN BIRTH", "ON", "HZ", "", "LIFETIME", "", "6", "2.50 Hz", "", "25%" } },
        { "random, note", ModulatorId::module1, 1, false, 0, true, "EEd-d-dd-d", { "NOTE" } },
        { "random, cyclic", ModulatorId::module1, 2, false, 0, true, "EEE-d-dE-E", { "CYCLIC" } },
        { "random, EVO over the lifetime", ModulatorId::module1, 0, true, 0, true, "EEE-E-dE-E",
          { "EVO", "ON", "HZ", "", "LIFETIME" } },
        { "random, EVO wrapping", ModulatorId::module1, 0, true, 1, true, "EEd-E-Ed-E", { "EVO", "", "", "", "WRAP" } },
        { "shape, free", ModulatorId::module2, 0, false, 0, true, "E-EEdddEE-",
          { "FREE", "", "HZ", "PING/PONG", "LIFETIME", "GRAIN", "6", "2.50 Hz", "90\xc2\xb0" } },
        { "shape, note", ModulatorId::module2, 1, false, 0, true, "E-EEdddEE-", { "NOTE" } },
        { "shape, grain birth", ModulatorId::module2, 2, false, 0, true, "E-EEdddEE-", { "GRAIN BIRTH" } },
        { "shape, EVO over the grain", ModulatorId::module2, 2, true, 0, true, "E-dEEEddE-",
          { "EVO", "", "", "", "LIFETIME", "GRAIN" } },
        { "shape, EVO over a time", ModulatorId::module2, 2, true, 0, false, "E-EEEEdEE-",
          { "EVO", "", "", "", "LIFETIME", "TIME" } },
        { "shape, EVO wrapping", ModulatorId::module2, 2, true, 1, false, "E-dEEdEdE-",
          { "EVO", "", "", "", "WRAP", "TIME" } },
        { "an empty slot", ModulatorId::module5, 0, false, 0, true, "ddd-d-dd-d",
          { "-", "-", "HZ", "", "LIFETIME", "", "4", "1.00 Hz", "", "0%" } },
        { "nothing", std::nullopt, 0, false, 0, true, "ddd-d-dd-d",
          { "-", "-", "HZ", "", "LIFETIME", "", "4", "1.00 Hz", "", "0%" } },
        { "a macro", ModulatorId::macro1, 0, false, 0, true, "----------", {} },
        { "velocity", ModulatorId::velocity, 0, false, 0, true, "----------", {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // The macros, the empty slot and the empty selection have no module to configure. The test
        // for a value comes first because the later ones dereference the slot.
        if (r.slot.has_value() && domain::isModuleSlot (*r.slot) && model.configuration (*r.slot).active)
            configure (*r.slot, [&r] (ModulatorConfig& c)
            {
                // Sets the triggers of both kinds. Equal numbers mean different modes: 2 is CYCLIC
                // for a random module and GRAIN BIRTH for a shape.
                c.shape.trigger = c.random.trigger = r.trigger;
                // When enabled, EVO takes the place of the trigger in the mode text, whichever
                // trigger is stored.
                c.evolution.enabled = r.evo;
                c.evolution.advance = r.advance;
                c.evolution.grainLength = r.grainLength;
                // The values set here differ from those an empty slot shows (4, 1.00 Hz, 0%), so
                // the texts prove that they come from the module.
                c.evolution.wraps = 6;
                c.random.linked = true;
                c.random.hz = c.shape.hz = 2.5f;
                c.random.smooth = 0.25f;
                c.shape.phase = 90.0f;
                c.shape.loop = 2;
            });
        selection.select (r.slot);
        pump (5);

        // One letter per field, in column order. For a random module on grain birth this gives
        // "EEd-d-dd-d": Mode and Link enabled, Units disabled, Loop hidden, and so on.
        juce::String states;
        for (auto* field : fields)
            states << (! field->isVisible() ? "-" : field->isEnabled() ? "E" : "d");
        EXPECT_EQ (states, r.states);
        const auto shown = texts();
        for (size_t i = 0; i < r.texts.size(); ++i)
            if (*r.texts[i] != 0)
            {
                EXPECT_EQ (shown[(int) i], juce::String::fromUTF8 (r.texts[i])) << "field " << i;
            }
        // The first two columns show together for random modules and for the fallback without a
        // module, the fourth for shapes; macro rows hide both views.
        EXPECT_EQ (panel->randomView.isVisible(), r.states[0] != '-' && r.states[1] != '-');
        EXPECT_EQ (panel->shapeView.isVisible(), r.states[3] != '-');
        if (r.states[0] != '-')
        {
            EXPECT_EQ (panel->modeField.getTooltip(),
                       "Grain Birth captures a value. EVO continues independently inside each grain.");
        }

        // The shown fields sit side by side from x = 10 in the strip, the hidden ones take no room.
        const auto strip = panel->settingsBounds();
        // The strip starts at x = 7, and the first field 3 units further in.
        int x = 10;
        // Screen order, not column order: Units and Rate come after the EVO fields.
        for (juce::Component* field : std::initializer_list<juce::Component*> {
                 &panel->modeField, &panel->linkField, &panel->advanceField, &panel->lengthField, &panel->wrapsField,
                 &panel->unitsField, &panel->rateField, &panel->phaseField, &panel->loopField, &panel->smoothField })
        {
            if (! field->isVisible())
                continue;
            EXPECT_EQ (field->getX(), x) << field->getName();
            EXPECT_EQ (field->getY(), strip.getY() + 1);
            EXPECT_EQ (field->getHeight(), 28);
            x = field->getRight();
        }
        EXPECT_LE (x, strip.getRight());
    }
}

TEST_F (ModEngineSourceSettings, TheStripShrinksItsFieldsInANarrowPanel)
{
    selectShape();
    // The widths add up to 415 units, the divisor used below, and the wide panel's 668 units leave
    // room for them.
    const std::pair<juce::Component*, int> preferred[] { { &panel->modeField, 70 },  { &panel->advanceField, 60 },
                                                          { &panel->lengthField, 48 }, { &panel->wrapsField, 38 },
                                                          { &panel->unitsField, 34 }, { &panel->rateField, 60 },
                                                          { &panel->phaseField, 45 }, { &panel->loopField, 60 } };
    for (const auto& [field, width] : preferred)
        EXPECT_EQ (field->getWidth(), width) << field->getName() << " at its preferred width";

    panel->setSize (500, 300);
    const int leftW = 500 - 14 - 206 - 12;
    // The left part is 500 - 14 - 206 - 12 = 268 wide, less 6 units of padding: 262 / 415 = 0.631.
    // Mode shrinks from 70 to 44 and Advance starts at x = 54.
    const float k = (float) (leftW - 6) / 415.0f;
    int x = 10;
    for (const auto& [field, width] : preferred)
    {
        EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (x, panel->settingsBounds().getY() + 1, (int) (width * k), 28))
            << field->getName();
        // Advances by the truncated width, since the next field starts at the previous one's right
        // edge; summing unrounded widths would drift by up to a unit per field.
        x += (int) (width * k);
    }
}

TEST_F (ModEngineSourceSettings, EachActionClickIsOneNamedStep)
{
    struct Row
    {
        const char* what;
        bool shape;
        // Brings the module into a state where the field is enabled, since a disabled one takes no
        // click.
        std::function<void (ModulatorConfig&)> setUp;
        ZorelSettingAction& field;
        const char* stepName;
        std::function<bool (const ModulatorConfig&)> applied;
    } rows[] = {
        { "Units on a cyclic random", false, [] (ModulatorConfig& c) { c.random.trigger = 2; }, panel->unitsField,
          "Change Modulator Rate Mode", [] (const ModulatorConfig& c) { return c.random.sync; } },
        { "Units on a shape", true, [] (ModulatorConfig&) {}, panel->unitsField, "Change Modulator Rate Mode",
          [] (const ModulatorConfig& c) { return c.shape.sync; } },
        { "Loop", true, [] (ModulatorConfig&) {}, panel->loopField, "Change Shape Loop",
          [] (const ModulatorConfig& c) { return c.shape.loop == 2; } },
        { "Advance", true, [] (ModulatorConfig& c) { c.evolution.enabled = true; }, panel->advanceField,
          "Change EVO Advance", [] (const ModulatorConfig& c) { return c.evolution.advance == 1; } },
        { "Length", true,
          [] (ModulatorConfig& c)
          {
              c.evolution.enabled = true;
              // The row before left the module wrapping, where Length is disabled, so the advance
              // goes back to the lifetime.
              c.evolution.advance = 0;
          },
          panel->lengthField, "Change EVO Duration", [] (const ModulatorConfig& c) { return ! c.evolution.grainLength; } },
        { "Link", false, [] (ModulatorConfig&) {}, panel->linkField, "Change Random Link",
          [] (const ModulatorConfig& c) { return c.random.linked; } },
    };
    addModule (ModulatorId::module2, ModulatorType::shape);
    UndoProbe undo (processor.getUndoManager());
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto slot = r.shape ? ModulatorId::module2 : ModulatorId::module1;
        configure (slot, r.setUp);
        selection.select (slot);
        pump (5);
        auto& field = r.field;
        // A hidden or disabled field would take no click, so the test stops here instead of
        // failing later on the step count.
        ASSERT_TRUE (field.isShowing() && field.isEnabled());

        const auto steps = undo.steps();
        click (field);
        EXPECT_EQ (undo.steps(), steps + 1);
        EXPECT_EQ (undo.names()[0], r.stepName);
        EXPECT_TRUE (r.applied (model.configuration (slot)));
    }

    // A disabled field takes no click.
    selectRandom ([] (ModulatorConfig& c) { c.evolution.enabled = false; });
    // Advance belongs to EVO, so it is shown but disabled for a plain random module.
    ASSERT_FALSE (panel->advanceField.isEnabled());
    const auto steps = undo.steps();
    click (panel->advanceField);
    EXPECT_EQ (undo.steps(), steps);
    EXPECT_EQ (model.configuration (ModulatorId::module1).evolution.advance, 0);
}

TEST_F (ModEngineSourceSettings, ModeCyclesThroughTheTriggersAndEvoOfEachKind)
{
    UndoProbe undo (processor.getUndoManager());
    struct Row
    {
        const char* what;
        bool shape;
        // Holds the starting text plus the text after each of four clicks: three triggers and EVO,
        // then back to the first.
        std::vector<juce::String> cycle;
    } rows[] = {
        { "random", false, { "GRAIN BIRTH", "NOTE", "CYCLIC", "EVO", "GRAIN BIRTH" } },
        { "shape", true, { "FREE", "NOTE", "GRAIN BIRTH", "EVO", "FREE" } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        if (r.shape)
            selectShape();
        else
            selectRandom();
        const auto slot = *selection.selectedSource();
        std::vector<juce::String> seen { panel->modeField.getValueText() };
        for (int i = 0; i < 4; ++i)
        {
            const auto steps = undo.steps();
            click (panel->modeField);
            EXPECT_EQ (undo.steps(), steps + 1);
            EXPECT_EQ (undo.names()[0], "Change Modulator Mode");
            seen.push_back (panel->modeField.getValueText());
        }
        EXPECT_EQ (seen, r.cycle);
        const auto c = model.configuration (slot);
        // A full round must clear EVO as well as bring back trigger 0, since the mode text depends
        // on both.
        EXPECT_FALSE (c.evolution.enabled);
        EXPECT_EQ (r.shape ? c.shape.trigger : c.random.trigger, 0);
    }
}

TEST_F (ModEngineSourceSettings, ARateDragIsOneStepAndAWrapsDoubleClickAnother)
{
    // Of the random triggers, the cyclic one enables Rate.
    selectRandom ([] (ModulatorConfig& c) { c.random.trigger = 2; });
    auto& rate = panel->rateField;
    ASSERT_TRUE (rate.isEnabled());
    EXPECT_EQ (textOf (rate), "1.00 Hz");
    UndoProbe undo (processor.getUndoManager());
    const auto steps = undo.steps();

    const auto from = centreOf (rate);
    // A drag over 180 units covers the field's whole range, so the distance is the difference of
    // the two proportions times 180. With a skew of 0.2310, 1 Hz lies at 0.426 and 5 Hz at 0.618,
    // which makes about 35 units. Rounding to whole units accounts for the tolerance of 0.1.
    const auto dy = std::round ((rate.valueToProportionOfLength (5.0) - rate.valueToProportionOfLength (1.0)) * 180.0);
    PeerMouse (*panel).drag (from, from - juce::Point<float> (0.0f, (float) dy), leftButton, 10);
    deliver();
    EXPECT_NEAR (model.configuration (ModulatorId::module1).random.hz, 5.0, 0.1);
    EXPECT_NEAR (rate.getValue(), model.configuration (ModulatorId::module1).random.hz, 1.0e-4);
    EXPECT_EQ (undo.steps(), steps + 1) << "however many values the drag passed";
    EXPECT_EQ (undo.names()[0], "Change Modulator Rate");
    processor.getUndoManager().undo();
    deliver();
    EXPECT_FLOAT_EQ (model.configuration (ModulatorId::module1).random.hz, 1.0f);
    EXPECT_EQ (textOf (rate), "1.00 Hz");

    configure (ModulatorId::module1, [] (ModulatorConfig& c)
    {
        // EVO with a wrapping advance is what enables Wraps; the count of 9 differs from the 4
        // that the double click restores.
        c.evolution.enabled = true;
        c.evolution.advance = 1;
        c.evolution.wraps = 9;
    });
    ASSERT_TRUE (panel->wrapsField.isEnabled());
    EXPECT_EQ (textOf (panel->wrapsField), "9");
    const auto before = undo.steps();
    PeerMouse (*panel).doubleClick (centreOf (panel->wrapsField));
    deliver();
    EXPECT_EQ (model.configuration (ModulatorId::module1).evolution.wraps, 4);
    EXPECT_EQ (textOf (panel->wrapsField), "4");
    EXPECT_EQ (undo.steps(), before + 1);
    EXPECT_EQ (undo.names()[0], "Change EVO Wrap Count");
}

TEST_F (ModEngineSourceSettings, UnitsSwitchesRateBetweenTempoDivisionsAndHertz)
{
    selectShape();
    auto& rate = panel->rateField;
    // This skew puts 2 Hz at the middle of the 0.01-40 Hz range: ((2 - 0.01) / (40 - 0.01)) to the
    // power of 0.2310 is 0.5.
    EXPECT_NEAR (rate.getSkewFactor(), std::log (0.5) / std::log ((2.0 - 0.01) / (40.0 - 0.01)), 1.0e-6);
    EXPECT_NEAR (rate.getSkewFactor(), 0.2310, 1.0e-4);

    click (panel->unitsField);
    EXPECT_TRUE (model.configuration (ModulatorId::module2).shape.sync);
    EXPECT_TRUE (panel->rateShowsTempoDivisions());
    EXPECT_EQ (panel->unitsField.getValueText(), "BPM");
    EXPECT_EQ (textOf (rate), "1/4") << "the default division 6";
    EXPECT_EQ (rate.getMinimum(), 0.0);
    EXPECT_EQ (rate.getMaximum(), 18.0);
    EXPECT_EQ (rate.getInterval(), 1.0);
    EXPECT_EQ (rate.getSkewFactor(), 1.0);
    // Values between or beyond the divisions still get a label: 8.4 rounds to 8, 25 stops at 18
    // and -3 at 0.
    const std::pair<double, const char*> labels[] { { 0.0, "4 BARS" }, { 8.4, "1/4T" }, { 18.0, "1/64T" },
                                                    { 25.0, "1/64T" }, { -3.0, "4 BARS" } };
    for (const auto& [value, label] : labels)
        EXPECT_EQ (rate.getTextFromValue (value), label) << value;

    // A drag in tempo mode writes the division, not the rate.
    const auto from = centreOf (rate);
    // 30 of 180 units over a range of 18 is 3 divisions, so the default 6 becomes 9.
    PeerMouse (*panel).drag (from, from - juce::Point<float> (0.0f, 30.0f), leftButton, 6);
    deliver();
    const auto synced = model.configuration (ModulatorId::module2).shape;
    EXPECT_EQ (synced.division, 9);
    EXPECT_FLOAT_EQ (synced.hz, 1.0f);
    EXPECT_EQ (textOf (rate), "1/8");

    click (panel->unitsField);
    EXPECT_FALSE (panel->rateShowsTempoDivisions());
    EXPECT_EQ (panel->unitsField.getValueText(), "HZ");
    EXPECT_EQ (textOf (rate), "1.00 Hz");
    EXPECT_NEAR (rate.getMinimum(), 0.01, 1.0e-9);
    EXPECT_EQ (rate.getMaximum(), 40.0);
    // The field began with a skew of 0.2310 and has 0.45 after a round through tempo mode, so a
    // drag distance has to be worked out from the field's current proportions and not from a fixed
    // factor.
    EXPECT_NEAR (rate.getSkewFactor(), 0.45, 1.0e-9);
}

TEST_F (ModEngineSourceSettings, AModelChangeMidDragLeavesTheDraggedFieldAlone)
{
    selectRandom ([] (ModulatorConfig& c) { c.random.trigger = 2; });
    auto& rate = panel->rateField;
    const auto from = centreOf (rate);
    PeerMouse mouse (*panel);
    mouse.press (from);
    // 20 units up from 1 Hz gives about 2.7 Hz at a skew of 0.2310, clear of the 1 Hz that the
    // outside edit writes.
    mouse.dragTo (from - juce::Point<float> (0.0f, 20.0f));
    const auto dragged = rate.getValue();
    ASSERT_GT (dragged, 1.5);

    // An edit from elsewhere (the host's undo, another view) arrives mid-drag.
    auto other = model.configuration (ModulatorId::module1);
    other.random.hz = 1.0f;
    // Smooth changes in the same edit, so the test can tell a delivery that passed over the
    // dragged field from one that did not arrive.
    other.random.smooth = 0.5f;
    model.setRandomSettings (ModulatorId::module1, other.random);
    deliver();
    EXPECT_EQ (rate.getValue(), dragged) << "the field under the pointer stays";
    EXPECT_EQ (textOf (panel->smoothField), "50%") << "the others follow";

    mouse.release();
    deliver();
    // The release must not write the dragged value again, or it would undo the outside edit.
    EXPECT_FLOAT_EQ (model.configuration (ModulatorId::module1).random.hz, 1.0f);
    EXPECT_EQ (textOf (rate), "1.00 Hz") << "the released field shows the model again";
}

TEST_F (ModEngineSourceSettings, ADragWhoseSourceWasMadeAgainEditsNothing)
{
    selectShape();
    auto& phase = panel->phaseField;
    const auto from = centreOf (phase);
    PeerMouse mouse (*panel);
    mouse.press (from);
    mouse.dragTo (from - juce::Point<float> (0.0f, 10.0f));
    // The drag writes while the button is still down, so an edit on this module is under way when
    // the module is replaced.
    ASSERT_GT (model.configuration (ModulatorId::module2).shape.phase, 0.0f);

    // Replaces the module in the same slot; id and type are equal, so a drag that went by slot
    // would go on editing the new one.
    addModule (ModulatorId::module2, ModulatorType::shape);
    mouse.dragTo (from - juce::Point<float> (0.0f, 40.0f));
    mouse.release();
    deliver();
    EXPECT_FLOAT_EQ (model.configuration (ModulatorId::module2).shape.phase, 0.0f) << "the new source is untouched";
    EXPECT_EQ (textOf (phase), juce::String::fromUTF8 ("0\xc2\xb0"));

    // The next drag edits the new source.
    UndoProbe undo (processor.getUndoManager());
    PeerMouse (*panel).drag (from, from - juce::Point<float> (0.0f, 10.0f), leftButton, 4);
    deliver();
    EXPECT_GT (model.configuration (ModulatorId::module2).shape.phase, 0.0f);
    EXPECT_EQ (undo.names()[0], "Change Shape Phase");
}

TEST_F (ModEngineSourceSettings, Snapshots)
{
    selectShape ([] (ModulatorConfig& c)
    {
        c.evolution.enabled = true;
        c.evolution.grainLength = false;
        c.shape.loop = 2;
        c.shape.phase = 270.0f;
    });
    writeSnapshot (renderComponent (*panel, 1.0f), "ModEngineSourceSettings-shape@1x");
    writeSnapshot (renderComponent (*panel, 1.5f), "ModEngineSourceSettings-shape@1.5x");
    selectRandom ([] (ModulatorConfig& c)
    {
        c.random.trigger = 2;
        c.random.sync = true;
        c.random.division = 12;
        c.random.smooth = 0.4f;
    });
    const auto image = renderComponent (*panel, 1.5f);
    writeSnapshot (renderComponent (*panel, 1.0f), "ModEngineSourceSettings-random@1x");
    writeSnapshot (image, "ModEngineSourceSettings-random@1.5x");

    // The mode's value is drawn in its field's value row.
    const PixelProbe probe (image, 1.5f);
    const auto mode = panel->modeField.getBounds().toFloat();
    int ink = 0;
    // Walks the value row in half units, which is 0.75 pixels at this scale, so no pixel column or
    // row in between is skipped; a pixel may be counted twice.
    for (float y = mode.getY() + 11.0f; y < mode.getY() + 21.0f; y += 0.5f)
        for (float x = mode.getX() + 2.0f; x < mode.getRight() - 2.0f; x += 0.5f)
            ink += probe.at (x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (ink, 20);

    // And it reads "CYCLIC": the ink of the value row against the word set in
    // the row's bold 10-unit face, centred in the row, at the same scale; any
    // other mode's word leaves a different ink.
    const auto row = juce::Rectangle<float> (mode.getX() + 2.0f, mode.getY() + 10.0f, mode.getWidth() - 4.0f, 12.0f);
    // Converted to pixels and clipped to the image, so that the loops below read inside it.
    const auto pixels = (row * 1.5f).getSmallestIntegerContainer().getIntersection (image.getBounds());
    // The panel's text need not be pure white, so the ink threshold is half of the brightest pixel
    // found rather than a fixed level.
    float brightest = 0.0f;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());
    ASSERT_GT (brightest, 0.3f);
    const auto mismatches = [&] (const juce::String& word)
    {
        juce::Image reference (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            // Drawing ends with this block, before the pixels are read. The transform lets the
            // word be set in panel units and land on the same pixels as in the image.
            juce::Graphics g (reference);
            g.addTransform (juce::AffineTransform::scale (1.5f));
            g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
            g.setColour (juce::Colours::white);
            g.drawFittedText (word, row.toNearestInt(), juce::Justification::centred, 1);
        }
        int count = 0;
        // The reference is white on a transparent image, so its alpha is the coverage of the
        // glyphs; a pixel counts when just one of the two sides has ink.
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                count += (image.getPixelAt (x, y).getBrightness() > 0.5f * brightest)
                         != (reference.getPixelAt (x, y).getAlpha() > 127);
        return count;
    };
    // Up to 11 differing pixels pass for the shown word while the others must differ by more than
    // 40, so small rendering differences cannot turn one word into another.
    EXPECT_LT (mismatches ("CYCLIC"), 12);
    for (const auto* other : { "NOTE", "GRAIN BIRTH", "FREE", "EVO" })
        EXPECT_GT (mismatches (other), 40) << other;
}
} // namespace
} // namespace zorel::test
