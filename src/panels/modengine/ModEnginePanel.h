#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/PanelFrame.h"
#include "panels/modengine/MacroModulationView.h"
#include "panels/modengine/RandomModulationView.h"
#include "panels/modengine/ShapeModulationView.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationSelection.h"
#include "ui/ZorelScrollBarLookAndFeel.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
// The modulation editor: a tab per source group and module, the left view that
// fits the selected source's kind (macros and MIDI inputs, the random history or
// the shape editor) and the assignment list column on the right. It follows the
// shared selection and the model's notifications; every edit goes through the
// model as a named undo step. Message thread only.
class ModEnginePanel : public PanelFrame, private ModulationSelection::Listener
{
public:
    enum class AssignmentView
    {
        targets = 0, // the selected source's targets
        sources = 1  // the focused target's sources
    };

    // Draws the source tabs, the list's two tabs and the panel's other text buttons.
    class PanelLookAndFeel : public ZorelScrollBarLookAndFeel
    {
    public:
        ~PanelLookAndFeel() override;
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    };

    // One source tab: the group of the six fixed sources (id 0) or one module.
    // Shift toggles bypass, a popup press asks for the module menu, a plain
    // click selects.
    class ModuleTab : public juce::TextButton
    {
    public:
        explicit ModuleTab (ModulatorHandle h) : handle (h) {}
        ~ModuleTab() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        ModulatorHandle handle; // as it was when the tab was made
        std::function<void()> onContextMenu;
        std::function<void()> onBypassToggle;
        ModulationNotifications::Subscription subscription;

    private:
        bool pressTaken = false;
    };

    // One assignment of the list (AssignmentRow.h).
    class AssignmentRow;

    ModEnginePanel (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                    ModulationSelection& selection);
    ~ModEnginePanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void setAssignmentView (AssignmentView view);
    AssignmentView shownAssignmentView() const noexcept { return assignmentView; }

    // Brings the tabs in line with the model's active sources, then refreshes
    // the settings, the list, the layout and the captions.
    void reconcileTabs();
    void refreshTabLabels();
    // Shows the left view and the tab states that fit the selected source.
    void updateSourceSettings();
    // The menu of one source: bypass, and for modules rename, automatic name, remove.
    void moduleMenu (ModulatorHandle handle);
    // The "+" menu: six kinds of module, each added to the first free module slot and selected.
    void showAddModuleMenu();

    const std::vector<std::unique_ptr<ModuleTab>>& sourceTabs() const noexcept { return tabs; }
    domain::ModulatorId shownMacroSource() const noexcept { return lastMacroSource; }
    juce::Rectangle<int> listBounds() const noexcept { return listArea; }
    juce::Rectangle<int> settingsBounds() const noexcept { return settingsArea; }

    std::function<void (LayerId)> onSelectionRequest;

    // The assignment list: its rows in display order, the rows that show inside
    // the viewport (the ones the display frames feed), and the menu of the action
    // under the list that adds a target to the selected source or a source to the
    // focused target.
    const std::vector<std::unique_ptr<AssignmentRow>>& assignmentRows() const noexcept { return rows; }
    std::vector<AssignmentRow*> visibleAssignmentRows() const;
    void addAssignment();
    const juce::Viewport& assignmentViewport() const noexcept { return rowsViewport; }

private:
    void selectedSourceChanged() override;
    void focusedTargetChanged() override;
    void focusedAssignmentRequested() override;
    void subscribeSource();
    void subscribeTarget();
    void reconcileRows();
    void layOutRows();
    void updateFocusedRow (bool reveal);
    void updateAddAssignmentField();
    void addTargetMenu();
    void addSourceMenu();
    void renameModule (ModulatorHandle handle);
    // The id a tab acts on: its own, or for the fixed-source tab the fixed source shown last.
    domain::ModulatorId actingId (const ModuleTab& tab) const noexcept;
    bool isCurrent (ModulatorHandle handle) const { return model.handle (handle.id) == handle; }

    PanelLookAndFeel panelLookAndFeel;
    ModulationNotifications::Subscription sourceSubscription;
    ModulationNotifications::Subscription targetSubscription;
    ModulationNotifications::Subscription globalSubscription;
    ModulationModel& model;
    juce::AudioProcessorValueTreeState& parameters;
    ModulationSelection& selection;
    std::vector<std::unique_ptr<ModuleTab>> tabs;

public:
    juce::TextButton addModuleButton { "+" };
    juce::TextButton targetsTab { "TARGETS" };
    juce::TextButton sourcesTab { "SOURCES" };

private:
    AssignmentView assignmentView = AssignmentView::targets;
    bool keepAssignmentView = false;

public:
    // Under the assignment list: "+  ADD TARGET" or "+  ADD SOURCE".
    ZorelSettingAction addAssignmentField { "Add Target" };

    // The settings strip of a module source: actions that cycle or toggle one
    // setting per click, values that are dragged as one step per drag.
    ZorelSettingAction modeField { "Mode" };
    ZorelSettingAction linkField { "Link" };
    ZorelSettingAction unitsField { "Units" };
    ZorelSettingAction loopField { "Loop" };
    ZorelSettingAction advanceField { "Advance" };
    ZorelSettingAction lengthField { "Length" };
    ZorelSettingValue wrapsField { "Wraps" };
    ZorelSettingValue rateField { "Rate" };
    ZorelSettingValue phaseField { "Phase" };
    ZorelSettingValue smoothField { "Smooth" };
    bool rateShowsTempoDivisions() const noexcept { return rateShowsTempo; }

private:
    void setUpSourceSettingFields();
    // One undo step `name` that applies `edit` to a copy of the selected source's settings.
    void editSourceSettings (const juce::String& name, std::function<void (domain::ModulatorConfig&)> edit);
    // Drag start, value change and drag end of one value field; `edit` holds the
    // source while a drag on the field is open.
    void configureSourceValue (ZorelSettingValue& field, std::optional<ModulatorHandle>& edit, const juce::String& name,
                               std::function<void (domain::ModulatorConfig&, double)> setter);
    // Shows, enables and fills the strip for `config`; true when a field's visibility changed.
    bool showSourceSettingFields (const domain::ModulatorConfig& config, bool fixedKind);
    void layOutSourceSettingFields();

    std::optional<ModulatorHandle> rateEdit, phaseEdit, smoothEdit, wrapsEdit;
    bool rateShowsTempo = false;

public:
    MacroModulationView macroView;

private:
    domain::ModulatorId lastMacroSource = domain::ModulatorId::macroX;

public:
    RandomModulationView randomView;
    ShapeModulationView shapeView;

private:
    juce::Viewport rowsViewport;
    juce::Component rowsContainer;
    std::vector<std::unique_ptr<AssignmentRow>> rows;
    juce::Rectangle<int> viewArea, listArea, settingsArea, bodyArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModEnginePanel)
};
} // namespace zorel
