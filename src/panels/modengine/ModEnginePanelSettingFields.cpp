// The settings strip of a module source in the Mod Engine panel: which fields a
// kind of module shows and enables, their texts and ranges, and the edits they
// make. A click is one undo step, a drag one step from its start to its end.

#include <cmath>

#include "domain/ModulationDivisions.h"
#include "panels/modengine/ModEnginePanel.h"

namespace zorel
{
namespace
{
using domain::ModulatorConfig;
using domain::ModulatorType;

constexpr double minimumHz = 0.01, maximumHz = 40.0, hzStep = 0.01;
// The free range's skew once the field has shown tempo divisions.
constexpr double returningHzSkew = 0.45;

juce::String wholeNumber (double v)
{
    // Halves go to the even neighbour in the default rounding mode: 2.5 reads "2" and 3.5 reads
    // "4". The setters that store whole numbers round the same way, so text and stored value
    // agree.
    return juce::String ((int) std::nearbyint (v));
}

juce::String divisionLabel (double v)
{
    // Clamped because the result indexes the division table, so a value beyond either end shows
    // the nearest division.
    const auto index = std::clamp ((int) std::nearbyint (v), 0, domain::kNumModulationDivisions - 1);
    const auto label = domain::modulationDivisions[(size_t) index].label;
    return juce::String (label.data(), label.size());
}

juce::String hzText (double v)
{
    return juce::String (v, 2) + " Hz";
}

// Returns a reference so that the units click can flip the flag in place. Types other than shape
// use the random settings.
bool& syncOf (ModulatorConfig& c)
{
    return c.type == ModulatorType::shape ? c.shape.sync : c.random.sync;
}

bool syncOf (const ModulatorConfig& c)
{
    return c.type == ModulatorType::shape ? c.shape.sync : c.random.sync;
}

void setIfChanged (juce::Component& c, bool visible, bool& changed)
{
    // Must read the old visibility before setVisible overwrites it. The flag only accumulates, so
    // one call that changes nothing does not clear an earlier change.
    changed = changed || c.isVisible() != visible;
    c.setVisible (visible);
}

// EVO is tested before the trigger because it takes over the mode display, although a trigger
// value stays stored beneath it. A trigger outside the table gives "-" instead of an invalid read.
juce::String modeText (const ModulatorConfig& c)
{
    if (! c.active)
        return "-";
    if (c.evolution.enabled)
        return "EVO";
    if (c.type == ModulatorType::shape)
    {
        static const char* const shapeTriggers[] { "FREE", "NOTE", "GRAIN BIRTH" };
        return c.shape.trigger >= 0 && c.shape.trigger < 3 ? shapeTriggers[c.shape.trigger] : "-";
    }
    static const char* const randomTriggers[] { "GRAIN BIRTH", "NOTE", "CYCLIC" };
    return c.random.trigger >= 0 && c.random.trigger < 3 ? randomTriggers[c.random.trigger] : "-";
}

juce::String loopText (int loop)
{
    static const char* const loops[] { "OFF", "ON", "PING/PONG" };
    return loop >= 0 && loop < 3 ? loops[loop] : "-";
}
} // namespace

void ModEnginePanel::setUpSourceSettingFields()
{
    for (juce::Component* field : std::initializer_list<juce::Component*> {
             &unitsField, &rateField, &loopField, &phaseField, &smoothField, &advanceField, &lengthField, &wrapsField,
             &modeField, &linkField })
        addAndMakeVisible (*field);

    wrapsField.setRange (1.0, 128.0, 1.0);
    wrapsField.setDoubleClickReturnValue (true, 4.0);
    wrapsField.textFromValueFunction = wholeNumber;

    rateField.setNormalisableRange ({ minimumHz, maximumHz, hzStep });
    // Puts 2 Hz at the middle of the travel, so the slow rates from 0.01 to 2 Hz get half of it.
    rateField.setSkewFactorFromMidPoint (2.0);
    rateField.textFromValueFunction = hzText;

    phaseField.setRange (0.0, 360.0, 1.0);
    phaseField.setDoubleClickReturnValue (true, 0.0);
    phaseField.textFromValueFunction = [] (double v) { return wholeNumber (v) + juce::String::fromUTF8 ("\xc2\xb0"); };
    phaseField.setTooltip ("Offset the shape cycle.");

    smoothField.setRange (0.0, 100.0, 1.0);
    smoothField.setDoubleClickReturnValue (true, 0.0);
    smoothField.textFromValueFunction = [] (double v) { return wholeNumber (v) + "%"; };
    smoothField.setTooltip ("Glide between random draws over this fraction of the interval.");

    configureSourceValue (wrapsField, wrapsEdit, "Change EVO Wrap Count",
                          [] (ModulatorConfig& c, double v) { c.evolution.wraps = (int) std::nearbyint (v); });
    // The number means a division index or a rate in Hz, depending on the sync flag of the
    // configuration being edited. The generic lambda serves the shape and the random settings,
    // which share these field names.
    configureSourceValue (rateField, rateEdit, "Change Modulator Rate", [] (ModulatorConfig& c, double v) {
        auto apply = [v] (auto& settings) {
            if (settings.sync)
                settings.division = (int) std::nearbyint (v);
            else
                settings.hz = (float) v;
        };
        if (c.type == ModulatorType::shape)
            apply (c.shape);
        else
            apply (c.random);
    });
    configureSourceValue (phaseField, phaseEdit, "Change Shape Phase",
                          [] (ModulatorConfig& c, double v) { c.shape.phase = (float) v; });
    // The field works in percent and the model in fractions: 25 is stored as 0.25, and
    // showSourceSettingFields multiplies by 100 on the way back.
    configureSourceValue (smoothField, smoothEdit, "Change Random Smoothing",
                          [] (ModulatorConfig& c, double v) { c.random.smooth = (float) (v / 100.0); });

    // Only the flag flips; the stored Hz rate and the stored division are both kept, so switching
    // back finds the earlier value.
    unitsField.onClick = [this] {
        editSourceSettings ("Change Modulator Rate Mode", [] (ModulatorConfig& c) { syncOf (c) = ! syncOf (c); });
    };
    // Steps through 0, 1, 2 and back to 0, the order of the texts in loopText.
    loopField.onClick = [this] {
        editSourceSettings ("Change Shape Loop", [] (ModulatorConfig& c) { c.shape.loop = (c.shape.loop + 1) % 3; });
    };
    advanceField.onClick = [this] {
        editSourceSettings ("Change EVO Advance",
                            [] (ModulatorConfig& c) { c.evolution.advance = c.evolution.advance == 0 ? 1 : 0; });
    };
    lengthField.onClick = [this] {
        editSourceSettings ("Change EVO Duration",
                            [] (ModulatorConfig& c) { c.evolution.grainLength = ! c.evolution.grainLength; });
    };

    modeField.setTooltip ("Generate a new value at grain birth, note-on, or cyclic intervals.");
    modeField.onClick = [this] {
        editSourceSettings ("Change Modulator Mode", [] (ModulatorConfig& c) {
            // Each click goes one step on: triggers 0, 1 and 2, then EVO, then trigger 0 again.
            // Leaving EVO resets both triggers, not just the one in use, because entering it left
            // the trigger at 2 and the next click would otherwise switch EVO straight on again.
            if (c.evolution.enabled)
            {
                c.evolution.enabled = false;
                c.shape.trigger = 0;
                c.random.trigger = 0;
                return;
            }
            auto& trigger = c.type == ModulatorType::shape ? c.shape.trigger : c.random.trigger;
            if (trigger == 2)
                c.evolution.enabled = true;
            else
                ++trigger;
        });
    };
    linkField.setTooltip ("ON: targets share a draw per event. OFF: each target gets an independent draw.");
    // Linking has its own model call, so this click does not go through editSourceSettings or open
    // an edit here.
    linkField.onClick = [this] {
        // The model makes no step when the source cannot be linked or already is.
        if (const auto source = selection.selectedSource())
            model.setRandomLinked (*source, ! model.configuration (*source).random.linked);
    };
}

// Applies the edit to a copy of the current configuration and hands the whole copy to the model
// between begin and end, which makes one named undo step. Without an active selected source
// nothing is opened.
void ModEnginePanel::editSourceSettings (const juce::String& name, std::function<void (ModulatorConfig&)> edit)
{
    const auto source = selection.selectedSource();
    if (! source.has_value())
        return;
    auto config = model.configuration (*source);
    if (! config.active)
        return;
    edit (config);
    model.beginSourceEdit (*source, name);
    model.setModuleSettings (*source, config);
    model.endSourceEdit (*source);
}

// Connects one slider to one setting through three callbacks that share the edit handle. A filled
// handle means that a drag is open, and showSourceSettingFields reads it to leave the slider
// alone. The handle is captured by reference, so it has to live as long as the field's callbacks.
void ModEnginePanel::configureSourceValue (ZorelSettingValue& field, std::optional<ModulatorHandle>& edit,
                                           const juce::String& name,
                                           std::function<void (ModulatorConfig&, double)> setter)
{
    // The source is pinned at the start of the drag, so later values go to it even if the
    // selection moves meanwhile.
    field.onDragStart = [this, &edit, name] {
        if (const auto source = selection.selectedSource())
            if (const auto current = model.handle (*source))
            {
                edit = current;
                model.beginSourceEdit (current->id, name);
            }
    };
    // Serves both kinds of change. During a drag the pinned source is used and its step is already
    // open; a value that comes without one, such as a double-click reset, takes the selected
    // source and opens and closes a step of its own.
    field.onValueChange = [this, &field, &edit, name, setter] {
        auto target = edit;
        if (! target.has_value())
            if (const auto source = selection.selectedSource())
                target = model.handle (*source);
        // A drag whose source went or was made again edits nothing.
        if (! target.has_value() || ! model.valid (*target))
            return;

        const auto id = target->id;
        // Read afresh for each value, so changes made to other settings since the drag began are
        // not written over.
        auto config = model.configuration (id);
        setter (config, field.getValue());
        const bool dragOpen = edit.has_value();
        if (! dragOpen)
            model.beginSourceEdit (id, name);
        model.setModuleSettings (id, config);
        if (! dragOpen)
            model.endSourceEdit (id);
    };
    // The step is closed with the pinned id before the handle is cleared. The refresh comes last
    // because showSourceSettingFields skips a field whose handle is still filled, and only now can
    // the slider take the model's value.
    field.onDragEnd = [this, &edit] {
        if (edit.has_value())
        {
            model.endSourceEdit (edit->id);
            edit.reset();
        }
        updateSourceSettings();
    };
}

// Returns whether a field appeared or vanished, which tells updateSourceSettings to lay the panel
// out again. Changes of text, value or enablement alone return false.
bool ModEnginePanel::showSourceSettingFields (const ModulatorConfig& config, bool fixedKind)
{
    bool changed = false;
    // Fixed sources have no settings in this strip, so all ten fields are hidden and their values
    // are left as they were.
    if (fixedKind)
    {
        for (juce::Component* field : std::initializer_list<juce::Component*> {
                 &modeField, &linkField, &unitsField, &rateField, &loopField, &phaseField, &smoothField, &advanceField,
                 &lengthField, &wrapsField })
            setIfChanged (*field, false, changed);
        return changed;
    }

    const bool active = config.active;
    // An inactive configuration counts as not a shape. The strip then shows the fields of a random
    // module, all of them disabled.
    const bool isShape = active && config.type == ModulatorType::shape;
    const bool evo = active && config.evolution.enabled;
    const bool wrap = active && config.evolution.advance == 1;
    const bool cyclic = active && config.type == ModulatorType::random && config.random.trigger == 2;
    // The rate matters only where something runs at it. Outside EVO that is a shape, or a random
    // source in cyclic mode: a random source on NOTE gives false. In EVO the rate is off when
    // advancing by wraps, or when a shape takes its duration from the grain.
    const bool rateEnabled = evo ? (! wrap && ! (isShape && config.evolution.grainLength)) : (cyclic || isShape);
    // Outside EVO only the cyclic trigger offers smoothing; inside EVO a random source offers it
    // whatever its trigger.
    const bool smoothEnabled = (cyclic || evo) && ! isShape;

    setIfChanged (modeField, true, changed);
    setIfChanged (linkField, ! isShape, changed);
    setIfChanged (unitsField, true, changed);
    setIfChanged (rateField, true, changed);
    setIfChanged (loopField, isShape, changed);
    setIfChanged (phaseField, isShape, changed);
    setIfChanged (smoothField, ! isShape, changed);
    setIfChanged (advanceField, true, changed);
    setIfChanged (lengthField, isShape, changed);
    setIfChanged (wrapsField, true, changed);

    modeField.setEnabled (active);
    linkField.setEnabled (active && ! isShape);
    unitsField.setEnabled (rateEnabled);
    rateField.setEnabled (rateEnabled);
    loopField.setEnabled (isShape);
    phaseField.setEnabled (isShape);
    smoothField.setEnabled (smoothEnabled);
    advanceField.setEnabled (evo);
    lengthField.setEnabled (evo && ! wrap && isShape);
    wrapsField.setEnabled (evo && wrap);
    modeField.setTooltip ("Grain Birth captures a value. EVO continues independently inside each grain.");

    const bool sync = syncOf (config);
    modeField.setValueText (modeText (config));
    linkField.setValueText (! active ? "-" : config.random.linked ? "ON" : "OFF");
    advanceField.setValueText (config.evolution.advance == 1 ? "WRAP" : "LIFETIME");
    lengthField.setValueText (config.evolution.grainLength ? "GRAIN" : "TIME");
    unitsField.setValueText (sync ? "BPM" : "HZ");
    loopField.setValueText (loopText (config.shape.loop));

    // A field under the pointer keeps the value its drag gave it.
    if (! wrapsEdit.has_value())
        wrapsField.setValue (config.evolution.wraps, juce::dontSendNotification);
    if (! phaseEdit.has_value())
        phaseField.setValue (config.shape.phase, juce::dontSendNotification);
    if (! smoothEdit.has_value())
        smoothField.setValue (config.random.smooth * 100.0, juce::dontSendNotification);
    // The whole block waits while the rate is being dragged, as a new range or text would change
    // the meaning of the value under the pointer.
    if (! rateEdit.has_value())
    {
        // The range is replaced only when the unit changes, and before setValue, because a slider
        // limits a value to its current range: a rate of 0.5 Hz would snap to a whole division
        // index in the tempo range.
        if (sync != rateShowsTempo)
        {
            rateShowsTempo = sync;
            if (sync)
                rateField.setNormalisableRange ({ 0.0, (double) (domain::kNumModulationDivisions - 1), 1.0 });
            else
                rateField.setNormalisableRange ({ minimumHz, maximumHz, hzStep, returningHzSkew });
        }
        rateField.textFromValueFunction = sync ? divisionLabel : hzText;
        const bool shape = config.type == ModulatorType::shape;
        const double division = shape ? config.shape.division : config.random.division;
        const double hz = shape ? config.shape.hz : config.random.hz;
        rateField.setValue (sync ? division : hz, juce::dontSendNotification);
    }
    // Setting an equal number redraws nothing, yet its text may differ: 2 can read "2.00 Hz"
    // before a unit change and a division label after it.
    for (auto* field : { &wrapsField, &rateField, &phaseField, &smoothField })
        field->repaint();
    return changed;
}

// Places the visible fields from left to right in the order of the table. It reads their
// visibility, so it has to run after showSourceSettingFields has set it.
void ModEnginePanel::layOutSourceSettingFields()
{
    struct Slot
    {
        juce::Component& field;
        int preferredWidth;
    };
    const Slot slots[] { { modeField, 70 },  { linkField, 42 }, { advanceField, 60 }, { lengthField, 48 },
                         { wrapsField, 38 }, { unitsField, 34 }, { rateField, 60 },   { phaseField, 45 },
                         { loopField, 60 },  { smoothField, 55 } };

    int preferred = 0;
    for (const auto& slot : slots)
        if (slot.field.isVisible())
            preferred += slot.preferredWidth;
    // Avoids a division by zero when no field is visible.
    if (preferred == 0)
        preferred = 1;

    const int leftW = settingsArea.getWidth(), sh = settingsArea.getHeight();
    int available = std::max (leftW, 6) - 6;
    // Fields shrink together when space is short but never grow past their preferred widths. A
    // random source prefers 70 + 42 + 60 + 38 + 34 + 60 + 55 = 359 pixels; an area 186 wide leaves
    // 180, so the factor is about 0.5 and the mode field gets 35.
    const float k = std::min ((float) available / (float) preferred, 1.0f);
    int x = 10;
    for (const auto& slot : slots)
    {
        if (! slot.field.isVisible())
            continue;
        // The cast rounds down, and the limit keeps the last field from running past the space
        // that is left.
        const int width = std::min (available, (int) ((float) slot.preferredWidth * k));
        slot.field.setBounds (x, settingsArea.getY() + 1, width, std::max (sh, 2) - 2);
        x += width;
        available -= width;
    }
}
} // namespace zorel
