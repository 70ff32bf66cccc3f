/*
 * Builds, lays out and draws one row of the assignment list and turns its presses into model
 * edits. The range bar's display state drives the look: its change callback runs refreshDisplay,
 * which sets fades and texts, and paint reads the same state again. Live values arrive separately
 * through applyLiveValue and touch only the bar. Geometry comes from cells, shared by layout, text
 * boxes and painting, so these must change together. Edits are made only while the stored source
 * handle is valid, and selecting may destroy the row, so mouseDown checks that it still exists
 * before going on.
 */
#include "panels/modengine/AssignmentRow.h"

#include <algorithm>
#include <cmath>

#include "domain/MaterialBank.h"
#include "domain/TargetDescriptors.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/CaptionStyle.h"
#include "ui/DecimalsToFit.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;
constexpr float fadedAlpha = 0.35f;
// Live positions are rounded to this many steps, so that movements too small to matter do not
// cause a repaint.
constexpr float liveSteps = 512.0f;

// No item uses 0, so a zero result reaches the default branch of the menu's switch and changes
// nothing. The values are identifiers, not the order in which the items appear.
enum MenuItem
{
    bypassItem = 1,
    switchRangeItem = 2,
    clearItem = 3,
    resetRangeItem = 4,
    selectItem = 5,
    centerRangeItem = 6
};
} // namespace

ModEnginePanel::AssignmentRow::AssignmentRow (ModEnginePanel& panel, juce::AudioProcessorValueTreeState& parameters,
                                              ModulationModel& m, ModulationSelection& s, ModulationAssignment a,
                                              ModulatorHandle h, bool listsSources)
    : owner (&panel),
      model (&m),
      selection (&s),
      target (a.target),
      source (a.source),
      sourceHandle (h),
      showsSource (listsSources),
      rangeControl (parameters, m, a.target)
{
    rangeControl.onDisplayChanged = [this] { refreshDisplay(); };
    rangeControl.showAssignment (source, sourceHandle);

    removeButton.setValueText ("X");
    removeButton.setTooltip ("Remove this assignment");
    removeButton.onClick = [this]
    {
        if (current())
            model->remove (assignment());
    };

    polarityButton.setTooltip ("Unipolar or bipolar modulation.");
    // Evaluated when the accent is asked for, so it follows the display state of that moment;
    // refreshDisplay repaints the button for this reason.
    polarityButton.accentProvider = [this]
    {
        return zorelui::instanceAccent (this, rangeControl.displayState.inverted ? color::accentTertiaryMuted
                                                                                 : color::accentTertiary);
    };
    polarityButton.onClick = [this]
    {
        if (! current())
            return;
        const auto a = assignment();
        model->setPolarity (a, model->polarity (a) == ModulationPolarity::unipolar ? ModulationPolarity::bipolar
                                                                                  : ModulationPolarity::unipolar);
    };

    bypassButton.setTooltip ("Bypass assignment");
    bypassButton.onClick = [this]
    {
        if (current())
            model->setBypassed (assignment(), ! model->bypassed (assignment()));
    };

    for (auto* button : { &removeButton, &polarityButton, &bypassButton })
    {
        button->standalone = true;
        // The row's own menu answers popup presses on its buttons.
        button->onPopupClick = [] {};
        // Presses on the children also reach the row's mouseDown, with eventComponent naming the
        // child. This is how pressing a button or the bar also focuses the row's assignment.
        button->addMouseListener (this, false);
    }
    rangeControl.addMouseListener (this, false);

    addAndMakeVisible (bypassButton);
    addAndMakeVisible (rangeControl);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (polarityButton);
    refreshDisplay();
}

// The children that hear the row as their mouse listener go with it.
ModEnginePanel::AssignmentRow::~AssignmentRow() = default;

void ModEnginePanel::AssignmentRow::refreshDisplay()
{
    setName (showsSource ? model->sourceName (source) : describeTarget (target).label);

    const auto& state = rangeControl.displayState;
    bypassButton.setValueText ("B");
    // The bypass button fades the opposite way to the others: it is at full strength when the
    // assignment is disabled and dim while it is active.
    bypassButton.setAlpha (state.disabled ? 1.0f : fadedAlpha);
    polarityButton.setAlpha (state.disabled ? fadedAlpha : 1.0f);
    rangeControl.setAlpha (state.disabled ? fadedAlpha : 1.0f);
    polarityButton.setValueText (state.bipolar ? "<>" : ">");
    // An inversion can change the button's accent while its text stays the same, so the repaint
    // does not rely on the text changing.
    polarityButton.repaint();

    lowText = model->displayValue (target, state.startPosition);
    // A range over a whole cycle of a wrapping target ends where it starts; its
    // upper text names the top of the cycle, so a full bar never reads as none.
    const bool wholeCycle = state.mapping.wrap && state.range.max - state.range.min >= state.scale;
    highText = model->displayValue (target, wholeCycle ? 1.0f : state.endPosition);
    repaint();
}

void ModEnginePanel::AssignmentRow::applyLiveValue (const domain::ModulationTargetValue& value)
{
    const auto config = model->configuration (source);
    const bool handleValid = config.active && model->valid (sourceHandle);
    const auto& state = rangeControl.displayState;
    const bool shown = state.exists && ! state.disabled;

    // A frame without a fresh value leaves the bar as it is, but only while the source is active,
    // current and not bypassed and the assignment is shown. In the other cases the code goes on
    // with an empty live value, which clears the marker.
    if (! value.valid && handleValid && ! config.bypassed && shown)
        return;

    std::optional<float> live;
    const auto slot = (size_t) domain::slotIndex (source);
    // The value counts for this row only if the source's bit is set, slot 2 being tested with mask
    // 4, and if the slot's generation matches the configuration. Without the generation test, a
    // value made by an earlier occupant of the slot could be shown here.
    if (value.valid && value.position >= 0.0f && (value.sources & (1u << slot)) != 0 && handleValid
        && value.generations[slot] == config.generation && shown)
    {
        const auto& mapping = domain::targetDescriptors[(size_t) targetIndex (target)].mapping;
        // Only this source's contribution is added to the base, not the sum of all sources. A
        // resolved position of 0.3 becomes 154 / 512, about 0.3008.
        const auto p = mapping.resolveNormalised (value.contributions[slot] / mapping.depthScale + state.base);
        live = std::round (p * liveSteps) / liveSteps;
    }

    // Two empty values also compare equal, so a row with nothing to show is not repainted at every
    // frame.
    if (rangeControl.livePosition == live)
        return;
    rangeControl.livePosition = live;
    rangeControl.repaint();
}

//==============================================================================
ModEnginePanel::AssignmentRow::Cells ModEnginePanel::AssignmentRow::cells() const noexcept
{
    const int w = getWidth();
    // Two pixels of height stay free below the row's body. Each cell then takes its share of the
    // width left by the ones before it, so the sum never exceeds w: 200 by 32 gives a = 30, b =
    // 18, c = 22, m = 15 and s = 30, while a width of 40 leaves b = 10 and c = 0.
    const int s = std::max (getHeight(), 2) - 2;
    const int a = std::min (w, s);
    const int b = std::min (w - a, 18);
    const int c = std::min (w - a - b, 22);
    return { a, b, c, s / 2, s };
}

ModEnginePanel::AssignmentRow::TextBoxes ModEnginePanel::AssignmentRow::textBoxes() const noexcept
{
    const int w = getWidth();
    const auto [a, b, c, m, s] = cells();
    // The end texts get a quarter of the text width each, at most 42, and the name takes the
    // middle with two pixels of air on both sides. At 200 by 32, t is 144: low spans 34 to 70,
    // name 72 to 140 and high 142 to 178.
    const int t = std::max (w - a - b - 8, 0);
    const int q1 = std::min (t, std::min (t / 4, 42));
    const int q2 = std::min (t - q1, std::min (t / 4, 42));
    return { { a + 4, 0, q1, m }, { a + 4 + t - q2, 0, q2, m }, { a + q1 + 6, 0, std::max (t - q1 - q2 - 4, 0), m } };
}

// drawnValueTexts measures with this font and paint draws with it; if the two differed, the chosen
// decimals might not fit their boxes.
juce::Font ModEnginePanel::AssignmentRow::valueFont()
{
    return compat::FontOptions (10.0f, juce::Font::bold);
}

std::pair<juce::String, juce::String> ModEnginePanel::AssignmentRow::drawnValueTexts() const
{
    const auto boxes = textBoxes();
    return { zorelui::withDecimalsThatFit (lowText, valueFont(), (float) boxes.low.getWidth()),
             zorelui::withDecimalsThatFit (highText, valueFont(), (float) boxes.high.getWidth()) };
}

void ModEnginePanel::AssignmentRow::resized()
{
    const int w = getWidth();
    const auto [a, b, c, m, s] = cells();
    removeButton.setBounds (w - b, 0, b, m);
    bypassButton.setBounds (w - b, m, b, s - m);
    polarityButton.setBounds (w - b - c, m, c, s - m);
    // The bar starts one pixel right of the separator that paint draws at a, and ends one pixel
    // before the polarity button. At 200 by 32 it covers 31 to 159.
    rangeControl.setBounds (a + 1, m, std::max (w - a - b - c - 2, 0), s - m);
}

void ModEnginePanel::AssignmentRow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto [a, b, c, m, s] = cells();
    const auto accent = [this] (juce::Colour colour) { return zorelui::instanceAccent (this, colour); };

    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) s, 2.0f);
    g.setColour (focused ? accent (color::accentTertiary).withAlpha ((juce::uint8) 0x80) : color::border);
    g.drawRoundedRectangle (0.25f, 0.25f, std::max ((float) w - 0.5f, 0.0f), std::max ((float) s - 0.5f, 0.0f), 2.0f,
                            0.5f);

    g.setColour (color::border);
    g.fillRect (a, 1, 1, std::max (s - 2, 0));
    g.fillRect (w - b, 1, 1, std::max (s - 2, 0));
    g.fillRect (a, m, std::max (w - 1 - a, 0), 1);
    g.fillRect (w - b - c, m, 1, std::max (s - 1 - m, 0));

    g.setColour (color::textPrimary.withAlpha ((juce::uint8) 0x40));
    // A diagonal across the square cell at the left, inset by 6: with a and s both 30 it runs from
    // (6, 24) to (24, 6).
    g.drawLine (6.0f, (float) (std::max (s - 12, 0) + 6), (float) (std::max (a - 12, 0) + 6), 6.0f, 0.8f);

    const auto& state = rangeControl.displayState;
    const auto boxes = textBoxes();
    const auto [low, high] = drawnValueTexts();
    g.setFont (valueFont());
    // 0x59 is 89 of 255, the same 0.35 as fadedAlpha, so the end texts fade in step with the bar
    // and the polarity button.
    g.setColour (accent (state.inverted ? color::accentTertiaryMuted : color::accentTertiary)
                     .withAlpha ((juce::uint8) (state.disabled ? 0x59 : 0xff)));
    g.drawFittedText (low, boxes.low, juce::Justification::centredLeft, 1);
    g.drawFittedText (high, boxes.high, juce::Justification::centredRight, 1);

    zorelui::drawing::settingsCaptionStyle (g, this, true);
    g.drawFittedText (getName().toUpperCase(), boxes.name, juce::Justification::centred, 1);
}

//==============================================================================
void ModEnginePanel::AssignmentRow::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    // Ctrl with the left button is the range bar's own depth drag, not a menu press.
    const bool onRange = e.eventComponent == &rangeControl;
    const bool popup = onRange ? zorelui::isModulationPopupPress (mods) : zorelui::isContextPress (mods);

    // Revealing or focusing may rebuild the list; the row may be gone afterwards.
    const SafePointer<AssignmentRow> self (this);
    if (showsSource)
    {
        if (current())
        {
            auto& panel = *owner;
            const bool kept = panel.keepAssignmentView;
            // The flag is raised only around reveal and then put back to its earlier value, so
            // nested use keeps an outer setting. It goes through a local reference to the panel
            // because reveal may destroy this row and its owner pointer.
            panel.keepAssignmentView = true;
            selection->reveal (assignment());
            panel.keepAssignmentView = kept;
        }
    }
    else if (selection->focusedTarget() != target)
    {
        selection->touch (target);
    }

    // The pointer test must come first, since current and openMenu both read members of the row.
    if (self != nullptr && popup && current())
        openMenu();
}

void ModEnginePanel::AssignmentRow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto mods = zorelui::readModifiers (e);
    if (mods.shift)
    {
        // With Shift the wheel only focuses the target; the event is not passed on, so the list
        // does not scroll.
        if (selection->focusedTarget() != target)
            selection->touch (target);
        return;
    }
    // Otherwise the list scrolls under the pointer, as any list does. The row
    // hears its buttons' wheels twice (as their listener and as the parent they
    // pass them to) and the range bar's once, since the bar keeps its own; Ctrl
    // there is the bar's depth step.
    if (! mods.ctrl && (e.eventComponent == this || e.eventComponent == &rangeControl))
        juce::Component::mouseWheelMove (e.getEventRelativeTo (this), wheel);
}

void ModEnginePanel::AssignmentRow::openMenu()
{
    const auto a = assignment();
    const bool bipolar = model->polarity (a) == ModulationPolarity::bipolar;
    // Not every target belongs to a layer; for a value outside the layer range, the Select item is
    // disabled.
    const int layer = domain::targetDescriptors[(size_t) targetIndex (target)].layer;
    const bool hasLayer = layer >= 0 && layer < domain::numLayers;

    StylizedMenu menu;
    menu.addItem (bypassItem, "Bypass", true, model->bypassed (a));
    menu.addItem (switchRangeItem, "Switch Range");
    menu.addItem (centerRangeItem, "Center Range", bipolar);
    menu.addItem (resetRangeItem, "Reset Range");
    if (! showsSource)
        menu.addItem (selectItem, "Select", hasLayer);
    menu.addSeparator();
    menu.addItem (clearItem, "Clear");

    // The row may be rebuilt while the menu is open; the panel and the model outlive it.
    zorel::showMenu (menu, StylizedMenu::atPointer (this),
                     [panel = SafePointer<ModEnginePanel> (owner), a, handle = sourceHandle, layer] (int result)
    {
        if (panel == nullptr || ! panel->model.valid (handle))
            return;
        auto& m = panel->model;
        switch (result)
        {
            // The state is read again here rather than taken from the tick shown, so the toggle is
            // right even if the bypass changed while the menu was open.
            case bypassItem: m.setBypassed (a, ! m.bypassed (a)); break;
            case switchRangeItem: m.switchRange (a); break;
            case centerRangeItem: m.centerRange (a); break;
            case resetRangeItem:
                // beginEdit and endEdit must stay paired around setRange, on the same assignment,
                // so that the reset forms one named edit.
                m.beginEdit (a, "Reset Mod Range");
                m.setRange (a, { 0.0f, 0.0f });
                m.endEdit (a);
                break;
            case selectItem:
                if (layer >= 0 && layer < domain::numLayers && panel->onSelectionRequest)
                    panel->onSelectionRequest (layer);
                break;
            case clearItem: m.remove (a); break;
            default: break;
        }
    });
}
} // namespace zorel
