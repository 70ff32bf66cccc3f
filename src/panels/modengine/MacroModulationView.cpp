/*
 * Shows four macro knobs with editable names above a strip for key and velocity, and lets a press
 * on any of them choose a modulation source. Indices 0 to 3 serve at once as knob, label and
 * modulator slot, while the strip reports 4 or 5; both paths meet in chooseSource, which then
 * reads the selection back to update the highlights. Names travel from the label editor through
 * commitName to the model, and return through the source subscriptions to refreshName. The strip
 * draws from its own key state and highlighted source.
 */
#include "panels/modengine/MacroModulationView.h"

#include <algorithm>
#include <cmath>

#include "ui/CaptionStyle.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;

struct MacroKnob
{
    const char* caption;
    const char* parameter;
};

// The order is binding: an entry's index is cast to ModulatorId and used as the slot index. The
// second strings are parameter IDs that the slider attachments look up, so they must match the
// parameter tree exactly.
constexpr std::array<MacroKnob, 4> macroKnobs { {
    { "X", "grain_cloud_x" },
    { "Y", "grain_cloud_y" },
    { "M1", "macro_1" },
    { "M2", "macro_2" },
} };

// Running this on its own result changes nothing, which normaliseEditor relies on to detect text
// that needs no correction.
juce::String normalisedName (const juce::String& text)
{
    return text.toUpperCase().substring (0, MacroModulationView::nameLength);
}

bool isBlackKey (int note)
{
    // Counts semitones from C: note 61 gives 1 and is black, note 60 gives 0 and is white.
    switch (note % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}
} // namespace

MacroModulationView::MacroModulationView (juce::AudioProcessorValueTreeState& parameters, ModulationModel& m,
                                          ModulationSelection& s)
    : model (m), selection (s)
{
    setName ("Macro controls");

    for (int i = 0; i < 4; ++i)
    {
        const auto& entry = macroKnobs[(size_t) i];
        auto& knob = knobs[(size_t) i];
        knob = std::make_unique<ZorelControlKnobContinuous> (entry.caption);
        knob->setName ("Macro " + juce::String (entry.caption));
        knob->setLabelText (entry.caption);
        knob->setKnobSize (1);
        knob->primarySlider.setTooltip ("Click to select this macro's targets. Drag to change its value; Shift or "
                                        "Command fine-tunes. Double-click resets.");
        // Nested children are included, because a press on a knob normally lands on the slider
        // inside it rather than on the knob component.
        knob->addMouseListener (this, true);
        addAndMakeVisible (*knob);

        attachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            parameters, entry.parameter, knob->primarySlider);

        auto& label = nameLabels[(size_t) i];
        label.setName ("Macro " + juce::String (entry.caption) + " name");
        // A double-click edits; leaving the editor keeps what was typed.
        label.setEditable (false, true, false);
        label.setFont (compat::FontOptions (10.0f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centred);
        label.setBorderSize ({});
        label.setColour (juce::Label::textColourId, color::textPrimary.withAlpha ((juce::uint8) 0xad));
        label.setTooltip ("Double-click to name this macro. Names are shared with the grain display and saved with "
                          "presets.");
        // A label creates a new text editor for each edit, so the length limit and the change
        // callback have to be installed every time one is shown.
        label.onEditorShow = [this, &label]
        {
            if (auto* editor = label.getCurrentTextEditor())
            {
                editor->setInputRestrictions (nameLength);
                editor->onTextChange = [this, editor] { normaliseEditor (*editor); };
            }
        };
        label.onTextChange = [this, i] { commitName (i); };
        label.addMouseListener (this, true);
        addAndMakeVisible (label);

        subscriptions[(size_t) i] = model.notifications.subscribeSource (static_cast<domain::ModulatorId> (i),
                                                                         [this, i] (const auto&) { refreshName (i); });
        // Fills in the first text directly, without waiting for a notification from the model.
        refreshName (i);
    }

    addAndMakeVisible (midiInputs);
    midiInputs.onChoose = [this] (int id) { chooseSource (id); };
}

MacroModulationView::~MacroModulationView()
{
    for (auto& knob : knobs)
        knob->removeMouseListener (this);
    for (auto& label : nameLabels)
        label.removeMouseListener (this);
}

void MacroModulationView::normaliseEditor (juce::TextEditor& editor)
{
    // Runs after every change while typing. The text is replaced without notification, so the
    // editor's change callback is not triggered again, and the caret is read beforehand and
    // limited to the new length so that typing goes on in the same place.
    const auto text = editor.getText();
    const auto wanted = normalisedName (text);
    if (wanted == text)
        return;
    const auto caret = editor.getCaretPosition();
    editor.setText (wanted, false);
    editor.setCaretPosition (std::min (caret, wanted.length()));
}

void MacroModulationView::commitName (int index)
{
    auto& label = nameLabels[(size_t) index];
    const auto text = normalisedName (label.getText().trim());
    // The label is set silently, otherwise its change callback would lead back here. An empty text
    // is passed on to the model like any other name.
    label.setText (text, juce::dontSendNotification);
    model.setSourceName (static_cast<domain::ModulatorId> (index), text);
}

void MacroModulationView::refreshName (int index)
{
    auto& label = nameLabels[(size_t) index];
    // A notification that arrives during editing must not overwrite what is being typed.
    if (label.isBeingEdited())
        return;
    const auto name = model.sourceName (static_cast<domain::ModulatorId> (index));
    // A name equal to the knob's caption is shown as blank, so a macro named M1 does not repeat
    // the caption above it.
    label.setText (name == macroKnobs[(size_t) index].caption ? juce::String() : normalisedName (name),
                   juce::dontSendNotification);
}

void MacroModulationView::chooseSource (int id)
{
    // Takes 0 to 3 from the knobs and labels and 4 or 5 from the strip; an id that does not
    // convert falls back to macroX.
    const auto source = domain::toModulatorId (id).value_or (domain::ModulatorId::macroX);
    if (onSourceChosen)
        onSourceChosen (source);
    else
        selection.select (source);
    // The selection is read back instead of assuming the requested source, since a handler set in
    // onSourceChosen decides for itself what gets selected. With no selection, -1 matches neither
    // highlight.
    const auto selected = selection.selectedSource();
    midiInputs.highlightedSource = selected.has_value() ? domain::slotIndex (*selected) : -1;
    midiInputs.repaint();
    repaint();
}

void MacroModulationView::mouseDown (const juce::MouseEvent& e)
{
    // Any button counts: pressing a knob to drag it also chooses its macro.
    for (int i = 0; i < 4; ++i)
    {
        // The walk up the parents finds the knob or label that contains the pressed component,
        // such as the slider inside a knob. A press elsewhere reaches the end of the chain and
        // chooses nothing.
        const juce::Component* targets[] { knobs[(size_t) i].get(), &nameLabels[(size_t) i] };
        for (const auto* target : targets)
            for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
                if (c == target)
                {
                    chooseSource (i);
                    return;
                }
    }
}

void MacroModulationView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int sh = std::min (h, 30), rest = h - sh;
    midiInputs.setBounds (0, rest, w, sh);

    const auto colW = (float) w / 4.0f;
    // The knob height never drops below 20 nor exceeds 68. At 240 by 120, the strip takes 30 and
    // leaves rest = 90, so knobH is 58 and knobY is 6; the names then start at 69 and end at 83,
    // above the strip.
    const int knobH = rest < 53 ? 20 : std::min (rest, 100) - 32;
    const int knobY = (std::max (rest, 20) - 20) / 2 - knobH / 2;
    for (int i = 0; i < 4; ++i)
    {
        // Each centre is rounded from the exact fraction, so rounding errors do not add up across
        // the columns.
        const auto centre = (int) std::lround (colW * ((float) i + 0.5f));
        knobs[(size_t) i]->setBounds (centre - 30, knobY, 60, knobH);
        const auto columnWidth = (int) std::lround (colW);
        nameLabels[(size_t) i].setBounds ((int) std::lround (colW * (float) i) + 4, knobs[(size_t) i]->getBottom() + 5,
                                          std::max (columnWidth, 9) - 8, 14);
    }
}

void MacroModulationView::paint (juce::Graphics& g)
{
    for (const auto& label : nameLabels)
    {
        // The name boxes are drawn here, behind the labels, because a component paints before its
        // children.
        const auto b = label.getBounds().toFloat();
        g.setColour (color::panelBottom.withAlpha (1.0f));
        g.fillRoundedRectangle (b, 2.0f);
        g.setColour (color::border);
        g.drawRoundedRectangle (b.getX() + 0.25f, b.getY() + 0.25f, std::max (b.getWidth() - 0.5f, 0.0f),
                                std::max (b.getHeight() - 0.5f, 0.0f), 2.0f, 0.5f);
    }

    const auto selected = selection.selectedSource();
    // Slots above 3 have no knob here; going on would index past the end of the array.
    if (! selected.has_value() || domain::slotIndex (*selected) > 3)
        return;
    const auto& knob = *knobs[(size_t) domain::slotIndex (*selected)];
    // The label area is relative to the knob, so the knob's position is added to get this view's
    // coordinates. A caption 60 wide gets a bar of 36.
    const auto caption = knob.labelArea() + knob.getPosition();
    g.setColour (zorelui::instanceAccent (this, color::accentPrimary));
    g.fillRect (juce::Rectangle<int> (caption.getX() + 12, caption.getBottom() + 1, caption.getWidth() - 24, 2));
}

//==============================================================================
MacroModulationView::MidiInputs::MidiInputs()
{
    setName ("Key and velocity inputs");
    setTooltip ("Incoming MIDI notes (0-127). Click the keyboard to select KEY tracking; click VEL to select note-on "
                "velocity.");
}

MacroModulationView::MidiInputs::~MidiInputs() = default;

void MacroModulationView::MidiInputs::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;
    // These ids are the slot numbers that paint compares with highlightedSource, 4 for the
    // keyboard and 5 for velocity.
    const int id = e.x < getWidth() - velocityWidth ? 4 : 5;
    if (onChoose)
        onChoose (id);
}

void MacroModulationView::MidiInputs::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto velW = std::min (w, (float) velocityWidth);
    const auto kbW = std::max (w - velW - 2.0f, 0.0f), kbH = std::max (h - 2.0f, 0.0f);
    // The 128 MIDI notes hold 75 white keys: ten full octaves with 7 each, and 5 more from 120 to
    // 127.
    const auto keyW = kbW / 75.0f;
    const auto accent = zorelui::instanceAccent (this, color::accentPrimary);
    const auto keyOutline = color::black.withAlpha ((juce::uint8) 0x80);

    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (0.25f, 0.25f, std::max (w - 0.5f, 0.0f), std::max (h - 0.5f, 0.0f), 2.0f, 0.5f);

    // White keys are drawn in a first pass and black keys in a second, so that the black ones lie
    // on top of both neighbours.
    int white = 0;
    for (int note = 0; note < 128; ++note)
    {
        if (isBlackKey (note))
            continue;
        const auto x = (float) white * keyW + 1.0f;
        g.setColour (keyState.held[(size_t) note] ? accent : color::textPrimary.withAlpha ((juce::uint8) 0x85));
        g.fillRect (juce::Rectangle<float> (x + 0.3f, 1.0f, std::max (keyW - 0.6f, 0.0f), kbH));
        g.setColour (keyOutline);
        g.drawRect (juce::Rectangle<float> (x, 1.0f, keyW, kbH), 0.4f);
        ++white;
    }
    white = 0;
    for (int note = 0; note < 128; ++note)
    {
        if (! isBlackKey (note))
        {
            ++white;
            continue;
        }
        // Here white counts the white keys to the left, so the black key is centred on the border
        // after them. For note 1 it is 1, and the key spans 0.68 to 1.32 white key widths.
        const auto x = ((float) white - 0.32f) * keyW + 1.0f;
        g.setColour (keyState.held[(size_t) note] ? accent : color::panelBottom);
        g.fillRect (juce::Rectangle<float> (x + 0.3f, 1.0f, std::max (0.64f * keyW - 0.6f, 0.0f), 0.62f * kbH));
        g.setColour (keyOutline);
        g.drawRect (juce::Rectangle<float> (x, 1.0f, 0.64f * keyW, 0.62f * kbH), 0.4f);
    }

    // Drawn after both passes, or the keys would cover the outline.
    if (highlightedSource == 4)
    {
        g.setColour (accent);
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, kbW, kbH), 1.0f);
    }

    const auto velX = w + 1.0f - velW, boxW = std::max (velW - 2.0f, 0.0f);
    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (velX, 1.0f, boxW, kbH, 2.0f);
    g.setColour (highlightedSource == 5 ? accent : color::border);
    g.drawRoundedRectangle (velX + 0.25f, 1.25f, std::max (boxW - 0.5f, 0.0f), std::max (kbH - 0.5f, 0.0f), 2.0f, 0.5f);

    zorelui::drawing::settingsCaptionStyle (g, this, true);
    g.drawText ("VEL", juce::Rectangle<float> (velX, 1.0f, boxW, 10.0f), juce::Justification::centred);
    g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
    g.setColour (color::textPrimary);
    // The stored velocity is scaled by 127 and rounded to the nearest whole number: 0.5 gives 63.5
    // and shows as 64.
    g.drawText (juce::String ((int) std::lround (keyState.lastVelocity * 127.0f)),
                juce::Rectangle<float> (velX, 10.0f, boxW, std::max (h - 11.0f, 0.0f)), juce::Justification::centred);
}
} // namespace zorel
