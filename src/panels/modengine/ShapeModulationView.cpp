/*
 * Connects the curve editor to the selected module, either as a shape editor or, in probability
 * mode, as the overlay for random sources. Selection changes and model notifications both end in
 * refresh, which picks the slot's handle through followSlot and then copies the configuration into
 * the fields. The handle is set only while the slot holds a module of this view's kind. Open edits
 * are closed before the handle changes, so a drag can't carry on into another module. The playhead
 * and evolution setters repaint just the area they affect.
 */
#include "panels/modengine/ShapeModulationView.h"

#include <algorithm>
#include <cmath>

namespace zorel
{
namespace
{
constexpr int selectorHeight = 18;
constexpr int rowHeight = 16;
constexpr int drawFieldWidth = 83;
constexpr int gridFieldWidth = 70;

// A grid that isn't among the choices shows as the last one.
int gridIndexOf (int grid)
{
    const auto& choices = ShapeModulationView::gridChoices;
    const auto it = std::find (choices.begin(), choices.end(), grid);
    return it == choices.end() ? (int) choices.size() - 1 : (int) (it - choices.begin());
}

// Rounds to the nearest index and clamps, so a slider value slightly off a whole number still
// picks a valid choice.
int gridIndexFromValue (double value)
{
    return std::clamp ((int) std::nearbyint (value), 0, (int) ShapeModulationView::gridChoices.size() - 1);
}
} // namespace

ShapeModulationView::ShapeModulationView (ModulationModel& m, ModulationSelection& s, juce::File libraryRoot,
                                          bool probability)
    : probabilityMode (probability), model (m), selection (s), library (std::move (libraryRoot))
{
    library.refresh();
    setName (probabilityMode ? "Random probability editor" : "Shape editor");

    if (probabilityMode)
    {
        addAndMakeVisible (resetAction);
        resetAction.inlineCaption = true;
        resetAction.setValueText ("RESET");
        resetAction.setTooltip ("Restore equal probability for all values.");
    }

    addAndMakeVisible (presetSelector);
    addAndMakeVisible (gridValue);
    addAndMakeVisible (drawAction);
    presetSelector.setTooltip ("Choose or manage shapes.");
    presetSelector.setVisible (! probabilityMode);

    gridValue.inlineCaption = true;
    drawAction.inlineCaption = true;
    // The slider holds an index into gridChoices, not the number of divisions, so the double-click
    // value of 3 is also an index.
    gridValue.setRange (0.0, (double) gridChoices.size() - 1.0, 1.0);
    gridValue.setMouseDragSensitivity (96);
    gridValue.setDoubleClickReturnValue (true, 3.0);
    gridValue.textFromValueFunction = [] (double value)
    {
        const int grid = gridChoices[(size_t) gridIndexFromValue (value)];
        return grid == 0 ? juce::String ("OFF") : "1/" + juce::String (grid);
    };
    gridValue.setValue (gridIndexOf (config.grid), juce::dontSendNotification);
    gridValue.setTooltip (probabilityMode ? "Value bands across the full random range; draws remain continuous."
                                          : "Time subdivisions within one shape cycle.");
    drawAction.setTooltip ("Curve editing or grid-based step editing.");
    drawAction.setValueText ("CURVE");
    installFieldActions();
    installPresetHooks();

    // Later selection changes arrive through the listener; the direct call after it loads the
    // source that is already selected.
    selection.addListener (this);
    selectedSourceChanged();
}

ShapeModulationView::~ShapeModulationView()
{
    // Gesture and grid edits have separate handles, and each one still open has to be ended on the
    // model before the view goes.
    endGestureEdit();
    if (gridEditHandle)
        model.endSourceEdit (gridEditHandle->id);
    gridEditHandle.reset();
    sourceSubscription.clear();
    selection.removeListener (this);
    fileChooser.reset();
}

// Two conditions: the model still accepts the handle, and the module behind it is of the kind this
// view edits.
bool ShapeModulationView::validFor (std::optional<ModulatorHandle> handle) const
{
    if (! handle || ! model.valid (*handle))
        return false;
    const auto wanted = probabilityMode ? domain::ModulatorType::random : domain::ModulatorType::shape;
    return model.configuration (handle->id).type == wanted;
}

bool ShapeModulationView::validSource() const
{
    return validFor (selectedHandle);
}

// Can be called with no edit open: it then only resets the drag state. A preview curve is dropped
// with a repaint, so the plot returns to the stored curve.
void ShapeModulationView::endGestureEdit()
{
    if (editHandle)
        model.endSourceEdit (editHandle->id);
    editHandle.reset();
    dragMode = DragMode::none;
    dragIndex = -1;
    if (previewCurve)
    {
        previewCurve.reset();
        repaint();
    }
}

void ShapeModulationView::selectedSourceChanged()
{
    // Comes before the handle is cleared and the new slot is followed, so the edit is ended on the
    // source it was begun on.
    endGestureEdit();
    sourceSubscription.clear();
    selectedHandle.reset();
    playhead.reset();
    repaint();

    if (const auto slot = selection.selectedSource())
    {
        // Followed whatever it holds: a preset load, a host restore or an undo
        // may put a module of this view's kind into the selected slot, or take it out.
        sourceSubscription = model.notifications.subscribeSource (
            *slot, [this] (const ModulationNotifications::Change& change)
            {
                if ((change.flags & (ModulationNotifications::sourceChanged | ModulationNotifications::reset)) != 0)
                    refresh();
            });
        followSlot (*slot);
    }
    refresh();
}

// Brings the handle in line with what the slot holds now. A module of the other kind clears it, a
// handle that is still valid is kept, and anything else fetches a new one.
void ShapeModulationView::followSlot (domain::ModulatorId slot)
{
    const auto wanted = probabilityMode ? domain::ModulatorType::random : domain::ModulatorType::shape;
    if (model.configuration (slot).type != wanted)
    {
        if (selectedHandle)
        {
            endGestureEdit();
            selectedHandle.reset();
            playhead.reset();
            repaint();
        }
        return;
    }
    // Returning here leaves a running gesture alone; otherwise each change notification during a
    // drag would end it.
    if (selectedHandle && model.valid (*selectedHandle))
        return;
    // A new source of the slot, or the first of this view's kind in it.
    endGestureEdit();
    selectedHandle = model.handle (slot);
}

void ShapeModulationView::refresh()
{
    if (const auto slot = selection.selectedSource())
        followSlot (*slot);

    const bool valid = validSource();
    // With no valid source these defaults are what the view shows, along with an empty name.
    domain::ShapeConfig next;
    juce::String name;
    if (valid)
    {
        next = model.configuration (selectedHandle->id).shape;
        name = model.shapeName (selectedHandle->id);
    }

    // Compared before config is overwritten, and limited to the curve, grid and step, so a change
    // elsewhere in the configuration causes no repaint.
    const bool changed = next.curve != config.curve || next.grid != config.grid || next.step != config.step;
    const bool nameChanged = name != curveName;
    config = next;
    curveName = name;

    // While a grid edit is open the field isn't written to, so a notification can't move the
    // slider under the user's hand. The write sends no notification, which would turn a refresh
    // into an edit.
    if (! gridEditHandle)
        gridValue.setValue (gridIndexOf (config.grid), juce::dontSendNotification);
    drawAction.setValueText (config.step ? "STEP" : "CURVE");

    if (changed)
        repaint();
    if (nameChanged)
    {
        presetSelector.setItem (curveName, false);
        presetSelector.repaint();
    }
    presetSelector.setEnabled (valid);
}

void ShapeModulationView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int innerW = std::max (w - 10, 0), innerH = std::max (h - 6, 0);
    // Both heights are capped by the inner height, so a very low view shrinks its controls instead
    // of giving them negative space.
    const int selH = std::min (innerH, selectorHeight);
    presetSelector.setBounds (5, 3, innerW, selH);

    const int rowH = std::min (innerH, rowHeight);
    auto row = juce::Rectangle<int> (8, 3 + innerH - rowH, std::max (w - 16, 0), rowH);
    // Filled from the right: at a view width of 200 the row is 184 wide, the draw field takes 83,
    // the grid field 70, and 31 remain for the reset button.
    drawAction.setBounds (row.removeFromRight (std::min (drawFieldWidth, row.getWidth())));
    gridValue.setBounds (row.removeFromRight (std::min (gridFieldWidth, row.getWidth())));
    resetAction.setBounds (row);

    // These are the same margins as in RandomModulationView::plotArea. The two must stay equal, or
    // the curve no longer lines up with the history drawn beneath it.
    if (probabilityMode)
        plotArea = { 24.0f, 17.0f, (float) std::max (w - 33, 0), (float) std::max (h - 45, 0) };
    else
        plotArea = { 13.0f, (float) (selH + 8), (float) std::max (w - 26, 0),
                     (float) std::max (h - 6 - selH - rowH - 10, 0) };
}

// Reaches 4 pixels to each side of the line, rounded outwards: with a plot from 13 and 174 wide,
// phase 0.5 gives x 100 and a strip from 96 to 104.
juce::Rectangle<int> ShapeModulationView::playheadStrip (float phase) const
{
    const float x = plotArea.getX() + phase * plotArea.getWidth();
    const auto left = (int) std::floor (x - 4.0f), right = (int) std::ceil (x + 4.0f);
    const auto top = (int) std::floor (plotArea.getY() - 4.0f), bottom = (int) std::ceil (plotArea.getBottom() + 4.0f);
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (getLocalBounds());
}

void ShapeModulationView::setPlayhead (std::optional<float> phase)
{
    if (phase == playhead)
        return;
    const bool drawable = ! plotArea.isEmpty();
    // The old strip is repainted to erase the line and the new one to draw it. The phase is stored
    // even when the plot is empty, so it is there after the next resize.
    if (drawable && playhead)
        repaint (playheadStrip (*playhead));
    playhead = phase;
    if (drawable && playhead)
        repaint (playheadStrip (*playhead));
}

void ShapeModulationView::setEvolutionDisplay (const GrainDisplayTable* table, bool anyVisible)
{
    evolutionRecords = table;
    // The previous state counts too: when the last visible record goes, one more repaint is needed
    // to wipe it.
    if (anyVisible || evolutionVisible)
        repaint (plotArea.expanded (4.0f).toNearestInt().getIntersection (getLocalBounds()));
    evolutionVisible = anyVisible;
}
} // namespace zorel
