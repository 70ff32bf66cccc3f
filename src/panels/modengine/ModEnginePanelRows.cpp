// The assignment list of the Mod Engine panel: rows that follow the model, in
// target order for a source or in slot order for a target, and the focused row.

#include <algorithm>

#include "panels/modengine/AssignmentRow.h"
#include "panels/modengine/ModEnginePanel.h"

namespace zorel
{
namespace
{
constexpr int rowHeight = 30;
} // namespace

// Builds the list of wanted assignments for the current view, drops rows that no longer fit, adds
// the missing ones, and sorts and lays out only if something changed. Rows that still fit keep
// their component, so a refresh does not disturb them.
void ModEnginePanel::reconcileRows()
{
    const bool targets = assignmentView == AssignmentView::targets;
    std::vector<ModulationAssignment> wanted;
    if (targets)
    {
        if (const auto source = selection.selectedSource())
            wanted = model.assignmentsForSource (*source);
    }
    else if (const auto target = selection.focusedTarget())
    {
        wanted = model.assignmentsForTarget (*target);
    }

    const auto isWanted = [&wanted] (ModulationAssignment a)
    { return std::find (wanted.begin(), wanted.end(), a) != wanted.end(); };

    const auto before = rows.size();
    // The handle is tested as well as the assignment: a source removed and made again can have an
    // equal assignment, but its old row holds a stale handle and has to be rebuilt.
    rows.erase (std::remove_if (rows.begin(), rows.end(), [&] (const auto& row)
                                { return ! model.valid (row->handle()) || ! isWanted (row->assignment()); }),
                rows.end());
    bool changed = rows.size() != before;

    for (const auto a : wanted)
    {
        if (std::any_of (rows.begin(), rows.end(), [a] (const auto& row) { return row->assignment() == a; }))
            continue;
        const auto handle = model.handle (a.source);
        if (! handle.has_value())
            continue;
        auto row = std::make_unique<AssignmentRow> (*this, parameters, model, selection, a, *handle, ! targets);
        rowsContainer.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
        changed = true;
    }

    if (changed)
    {
        // New rows were appended at the end, so the order must be restored before layOutRows turns
        // positions in the vector into places on screen.
        std::stable_sort (rows.begin(), rows.end(), [targets] (const auto& x, const auto& y)
        {
            return targets ? targetIndex (x->target) < targetIndex (y->target)
                           : domain::slotIndex (x->source) < domain::slotIndex (y->source);
        });
        layOutRows();
        repaint (rowsViewport.getBounds());
    }
    // Runs even when no row changed, since the selection or focus may have moved. Only the targets
    // view scrolls to the focused row.
    updateFocusedRow (targets);
}

void ModEnginePanel::layOutRows()
{
    // Ten pixels are kept free at the side. The lower bound leaves a width of at least 1: a
    // viewport of 200 gives 190, one of 5 gives 1.
    const int rowWidth = std::max (rowsViewport.getWidth(), 11) - 10;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowHeight * (int) i, rowWidth, rowHeight);
    rowsContainer.setSize (rowWidth, std::max (rowsViewport.getHeight(), rowHeight * (int) rows.size()));
}

void ModEnginePanel::updateFocusedRow (bool reveal)
{
    if (rows.empty())
        return;
    const auto source = selection.selectedSource();
    const auto target = selection.focusedTarget();
    for (auto& row : rows)
    {
        // An empty selection or focus equals no row's value, so all rows lose the focus mark then.
        const bool focused = model.valid (row->handle()) && source == row->source && target == row->target;
        if (focused != row->focused)
        {
            row->focused = focused;
            row->repaint();
        }
        if (reveal && focused)
        {
            const auto visibleHeight = rowsViewport.getViewHeight();
            // Centres the row in the view. A row at y 300 with height 30 in a view 100 high puts
            // the top of the view at 300 + 15 - 50 = 265.
            rowsViewport.setViewPosition (0, row->getY() + row->getHeight() / 2 - visibleHeight / 2);
        }
    }
}

void ModEnginePanel::updateAddAssignmentField()
{
    bool enabled = selection.focusedTarget().has_value();
    if (assignmentView == AssignmentView::targets)
    {
        const auto source = selection.selectedSource();
        // This view adds targets to the selected source, so an active source is needed; the other
        // view needs only a focused target.
        enabled = source.has_value() && model.configuration (*source).active;
    }
    addAssignmentField.setEnabled (enabled);
}

std::vector<ModEnginePanel::AssignmentRow*> ModEnginePanel::visibleAssignmentRows() const
{
    std::vector<AssignmentRow*> shown;
    const auto visible = rowsViewport.getViewArea();
    // A row that is only partly scrolled into view counts as visible.
    for (const auto& row : rows)
        if (! visible.isEmpty() && ! row->getBounds().isEmpty() && row->getBounds().intersects (visible))
            shown.push_back (row.get());
    return shown;
}
} // namespace zorel
