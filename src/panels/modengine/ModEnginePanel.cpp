/*
 * Wires the modulation editor's controls together, divides the panel into a tab row, a left view
 * and a list column, and paints the frame, caption and hints around them. The chosen source and
 * focused target live in the shared selection: a choice is written there, and the listener
 * callbacks then resubscribe to the model and refresh the list. The list shows either the source's
 * targets or the target's sources, and the handlers check which one is up before they act. Layout
 * stores the areas that painting reads, so a change of list view lays out again before it
 * repaints.
 */
#include "panels/modengine/ModEnginePanel.h"
#include "panels/modengine/AssignmentRow.h"

#include <algorithm>

#include "processor/modulation/ModulationTargetList.h"
#include "processor/presets/ContentLibrary.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;
// Preferred sizes in pixels. The layout takes the smaller of these and the space left, so a small
// panel shrinks its parts instead of giving them negative sizes.
constexpr int headerHeight = 24;
constexpr int tabRowHeight = 21;
constexpr int maxTabWidth = 84;
constexpr int addButtonWidth = 24;
constexpr int listWidth = 206;
constexpr int rowHeight = 30;
} // namespace

ModEnginePanel::ModEnginePanel (juce::AudioProcessorValueTreeState& p, ModulationModel& m, ModulationSelection& s)
    : PanelFrame ("ModEnginePanel"),
      model (m),
      parameters (p),
      selection (s),
      macroView (p, m, s),
      randomView (m, s),
      shapeView (m, s, ContentLibrary::defaultRoot(), false)
{
    setName ("Modulation");

    addAndMakeVisible (randomView);
    addChildComponent (shapeView);
    // Child components inherit this look. It is a member of the panel, so the destructor has to
    // detach it before the member is destroyed.
    setLookAndFeel (&panelLookAndFeel);
    setUpSourceSettingFields();

    addModuleButton.setName ("Add modulator");
    addModuleButton.setTooltip ("Add modulator");
    addModuleButton.onClick = [this] { showAddModuleMenu(); };
    // Added hidden, like the shape view; updateSourceSettings at the end of construction picks the
    // view to show.
    addChildComponent (macroView);
    macroView.onSourceChosen = [this] (domain::ModulatorId id)
    {
        // An inactive source is ignored, so neither the selection nor the list view changes.
        if (! model.configuration (id).active)
            return;
        selection.select (id);
        // Called outright, so the targets list comes up whether or not the selection reports a
        // change.
        setAssignmentView (AssignmentView::targets);
    };
    addAndMakeVisible (addModuleButton);
    addAssignmentField.standalone = true;
    addAssignmentField.setName ("Add Target");
    addAssignmentField.setValueText ("+  ADD TARGET");
    addAndMakeVisible (addAssignmentField);

    targetsTab.setName ("Targets");
    sourcesTab.setName ("Sources");
    for (auto* tab : { &targetsTab, &sourcesTab })
    {
        tab->getProperties().set ("modulationTab", true);
        addAndMakeVisible (*tab);
    }
    targetsTab.setToggleState (true, juce::dontSendNotification);
    targetsTab.onClick = [this] { setAssignmentView (AssignmentView::targets); };
    sourcesTab.onClick = [this] { setAssignmentView (AssignmentView::sources); };
    addAssignmentField.onClick = [this] { addAssignment(); };

    // The false keeps ownership with the panel, as the container is a member and the viewport must
    // not delete it.
    rowsViewport.setViewedComponent (&rowsContainer, false);
    rowsViewport.setScrollBarsShown (true, false, false, false);
    rowsViewport.setScrollBarThickness (8);
    addAndMakeVisible (rowsViewport);

    selection.addListener (this);
    globalSubscription = model.notifications.subscribe ([this] (const auto&) { reconcileTabs(); });

    reconcileTabs();
    subscribeSource();
    subscribeTarget();
    updateSourceSettings();
    reconcileRows();
}

ModEnginePanel::~ModEnginePanel()
{
    // The callbacks capture this panel, so they are cut off before the rows and tabs they work on
    // are destroyed.
    globalSubscription.clear();
    sourceSubscription.clear();
    targetSubscription.clear();
    selection.removeListener (this);
    while (! rows.empty())
        rows.pop_back();
    while (! tabs.empty())
        tabs.pop_back();
    rowsViewport.setViewedComponent (nullptr, false);
    // JUCE requires that no component still uses a look-and-feel when it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ModEnginePanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int h0 = std::min (h, headerHeight);
    // Stored for paint, which draws the body frame around it.
    bodyArea = { 0, h0, w, h - h0 };

    const int innerW = std::max (w - 14, 0);
    // The 8 pixels are a margin of 4 above the tab row and 4 below the content.
    const int rest = std::max (h - h0 - 8, 0);
    const int tabH = std::min (rest, tabRowHeight);
    const int c0 = rest - tabH;
    const int rowY = h0 + 4;
    // Raising the height to at least 2 before taking off the 1-pixel margins keeps it from going
    // negative.
    const int buttonH = std::max (tabH, 2) - 2;

    int x = 7, remaining = innerW;
    // Tabs share the width left after the add button, and the divisor is at least 1 for an empty
    // list. With an inner width of 586 and ten tabs, each gets 562 / 10 = 56, which leaves 26,
    // enough for the 24-pixel button. With five tabs the share is 112, capped at 84.
    int tabW = (innerW - addButtonWidth) / std::max ((int) tabs.size(), 1);
    if (tabW < 2)
        tabW = 1;
    for (auto& tab : tabs)
    {
        // Limiting the slot to what remains stops the tabs from running past the right edge when
        // there are too many.
        const int slot = std::min ({ tabW, remaining, maxTabWidth });
        tab->setBounds (x + 1, rowY + 1, std::max (slot - 2, 0), buttonH);
        x += slot;
        remaining -= slot;
    }
    const int addSlot = std::min (remaining, addButtonWidth);
    addModuleButton.setBounds (x + 1, rowY + 1, std::max (addSlot - 2, 0), buttonH);

    const int gap = std::min (c0, 3);
    const int yList = h0 + 4 + tabH + gap;
    const int c = c0 - gap;

    // The list column gets its width first and the left view takes the rest. At a panel width of
    // 600 the list is 206 wide from x = 387, and the left view is 380 less a gap of 12, so 368.
    const int listW = std::min (innerW, listWidth);
    const int leftW0 = innerW - listW;
    const int listX = 7 + leftW0;
    listArea = { listX, yList, listW, c };

    const int t2 = std::min (c, 20);
    const int half = listW / 2;
    targetsTab.setBounds (listX + 1, yList + 1, std::max (half, 2) - 2, std::max (t2, 2) - 2);
    // Takes the width less the first half, so an odd pixel goes to this tab and no gap opens at
    // the right.
    sourcesTab.setBounds (listX + half + 1, yList + 1, std::max (listW - half, 2) - 2, std::max (t2, 2) - 2);
    int r = c - t2, top = yList + t2;
    if (assignmentView == AssignmentView::sources)
    {
        // Room for the focused target's caption, which paint draws 20 pixels below the top of the
        // list, so the two places must change together.
        const int hh = std::min (r, 16);
        top += hh;
        r -= hh;
    }
    // The list's action field takes the bottom of the column.
    const int ah = std::min (r, 21);
    r -= ah;
    addAssignmentField.setBounds (listX, top + r, listW, ah);
    rowsViewport.setBounds (listX, top, listW, r);
    layOutRows();

    const int gapL = std::min (leftW0, 12);
    const int leftW = leftW0 - gapL;
    // Spans the full height, since paint draws no settings strip while this view is visible.
    macroView.setBounds (7, yList, leftW, c);
    // The settings strip of a module sits under its view.
    const int sh = std::min (c, 30);
    settingsArea = { 7, yList + c - sh, leftW, sh };
    layOutSourceSettingFields();
    viewArea = { 7, yList + 5, std::max (leftW, 0), std::max (c - sh - 10, 0) };
    randomView.setBounds (viewArea);
    shapeView.setBounds (viewArea);
}

void ModEnginePanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    drawZorelLabeledOrnament (this, g, { 0, 0, w, std::min (h, headerHeight) }, "Mod Engine", 0.35f);

    const auto body = bodyArea.toFloat();
    g.setColour (color::panelBottom.withAlpha (1.0f));
    // The fill is inset by half a pixel. The outline below is 0.5 thick and centred at 0.75, so it
    // covers 0.5 to 1.0 and lies just within the fill's edge.
    g.fillRoundedRectangle (body.getX() + 0.5f, body.getY() + 0.5f, std::max (body.getWidth() - 1.0f, 0.0f),
                            std::max (body.getHeight() - 1.0f, 0.0f), 2.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (body.getX() + 0.75f, body.getY() + 0.75f, std::max (body.getWidth() - 1.5f, 0.0f),
                            std::max (body.getHeight() - 1.5f, 0.0f), 2.0f, 0.5f);

    if (! macroView.isVisible())
    {
        const auto settings = settingsArea.toFloat();
        g.setColour (color::panelBottom.withAlpha (1.0f));
        g.fillRoundedRectangle (settings, 2.0f);
        g.setColour (color::border);
        g.drawRoundedRectangle (settings.getX() + 0.25f, settings.getY() + 0.25f,
                                std::max (settings.getWidth() - 0.5f, 0.0f), std::max (settings.getHeight() - 0.5f, 0.0f),
                                2.0f, 0.5f);
    }

    const auto accent = zorelui::instanceAccent (this, color::accentPrimary);
    // A faint divider, drawn only if it has a positive height. It stands 6 pixels left of the
    // list, in the middle of the full 12-pixel gap.
    if (h - 5 > listArea.getY())
    {
        // The cast picks the overload that takes alpha from 0 to 255; 0x1a is 26, about a tenth
        // opaque.
        g.setColour (accent.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (listArea.getX() - 6, listArea.getY(), 1, h - 5 - listArea.getY());
    }

    const auto focused = selection.focusedTarget();
    if (assignmentView == AssignmentView::sources)
    {
        g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
        g.setColour (accent);
        g.drawText (focused.has_value() ? modulationTargets()[(size_t) targetIndex (*focused)].label.toUpperCase()
                                        : juce::String ("NO PARAMETER SELECTED"),
                    juce::Rectangle<int> (listArea.getX(), listArea.getY() + 20, listArea.getWidth(), 16),
                    juce::Justification::centredLeft, true);
    }

    if (rows.empty())
    {
        // The focused target matters only in the sources view, where an empty list can mean no
        // sources or no target to list them for.
        const char* hint = assignmentView == AssignmentView::targets ? "Ctrl-drag a knob\nor add a target below"
                           : focused.has_value()                     ? "No sources assigned\nAdd a source below"
                                                                     : "Touch a knob to see\nits modulation sources";
        g.setFont (compat::FontOptions (7.0f));
        g.setColour (color::textPrimary.withAlpha ((juce::uint8) 0x73));
        g.drawFittedText (hint, rowsViewport.getBounds().reduced (10), juce::Justification::centred, 3);
    }
}

void ModEnginePanel::mouseDown (const juce::MouseEvent& e)
{
    if (! zorelui::isContextPress (zorelui::readModifiers (e)))
        return;
    // Without a selected source, or a handle for it, the press does nothing. The menu gets the
    // handle and not just the id, so isCurrent can later tell whether it still matches the model.
    if (const auto source = selection.selectedSource())
        if (const auto handle = model.handle (*source))
            moduleMenu (*handle);
}

//==============================================================================
void ModEnginePanel::selectedSourceChanged()
{
    // Moves the subscription first, so later notifications concern the new source.
    subscribeSource();
    if (! keepAssignmentView)
        setAssignmentView (AssignmentView::targets);
    // Repeated here because setAssignmentView returns early when the targets view is already up,
    // and is skipped when keepAssignmentView is set.
    updateSourceSettings();
    reconcileRows();
}

// In the sources view the focus decides which rows exist, so the list is rebuilt. In the targets
// view the rows stay and only the focused one is updated, without asking to reveal it.
void ModEnginePanel::focusedTargetChanged()
{
    subscribeTarget();
    if (assignmentView == AssignmentView::sources)
    {
        updateAddAssignmentField();
        reconcileRows();
    }
    else
    {
        updateFocusedRow (false);
    }
    // The panel itself paints the caption and the empty-list hint, so their area needs a repaint
    // of its own.
    repaint (listArea.getIntersection (getLocalBounds()));
}

void ModEnginePanel::focusedAssignmentRequested()
{
    // In the sources view the focus change before this rebuilt the list already.
    if (assignmentView == AssignmentView::targets)
        updateFocusedRow (true);
}

void ModEnginePanel::subscribeSource()
{
    // Cleared before the check, so with no source selected the old subscription does not linger.
    sourceSubscription.clear();
    if (const auto source = selection.selectedSource())
        sourceSubscription = model.notifications.subscribeSource (*source, [this] (const ModulationNotifications::Change& change)
        {
            // The flags are a bit mask and are tested separately, so one change can refresh both
            // settings and list; a reset does both.
            const auto flags = change.flags;
            if ((flags & (ModulationNotifications::sourceChanged | ModulationNotifications::reset)) != 0)
                updateSourceSettings();
            // A route added or removed changes only the membership, and the list must follow it.
            if ((flags & (ModulationNotifications::membershipChanged | ModulationNotifications::reset)) != 0)
                reconcileRows();
        });
}

void ModEnginePanel::subscribeTarget()
{
    targetSubscription.clear();
    if (const auto target = selection.focusedTarget())
        targetSubscription = model.notifications.subscribeTarget (*target, [this] (const ModulationNotifications::Change& change)
        {
            // The view is tested when the change arrives, so this subscription can stay in place
            // while the list switches views.
            if (assignmentView == AssignmentView::sources
                && (change.flags & (ModulationNotifications::membershipChanged | ModulationNotifications::reset)) != 0)
                reconcileRows();
        });
}

void ModEnginePanel::setAssignmentView (AssignmentView view)
{
    // Besides saving work, this keeps the rows and the scroll position when the current tab is
    // clicked again.
    if (view == assignmentView)
        return;
    // Set before the calls below, because resized and paint read it.
    assignmentView = view;
    while (! rows.empty())
        rows.pop_back();
    rowsViewport.setViewPosition (0, 0);
    // With a notification, switching this tab off would run its onClick, which asks for the
    // targets view again and would undo a switch to sources.
    targetsTab.setToggleState (view == AssignmentView::targets, juce::dontSendNotification);
    sourcesTab.setToggleState (view == AssignmentView::sources, juce::dontSendNotification);
    const bool targets = view == AssignmentView::targets;
    addAssignmentField.setValueText (targets ? "+  ADD TARGET" : "+  ADD SOURCE");
    addAssignmentField.setName (targets ? "Add Target" : "Add Source");
    updateSourceSettings();
    reconcileRows();
    // The caption band exists only in the sources view, so the viewport's top and height differ
    // between the views.
    resized();
    repaint();
}
} // namespace zorel
