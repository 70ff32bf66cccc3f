#pragma once

#include <memory>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/ModulatorConfig.h"
#include "ui/GrainDisplayTable.h"
#include "ui/LibraryItemSelector.h"
#include "panels/modengine/ShapePlotGeometry.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationSelection.h"
#include "processor/presets/ShapePresetLibrary.h"
#include "ui/FileDialogHost.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
// The curve editor of the Mod Engine. In shape mode it edits the cycle a shape
// source plays; in probability mode, laid transparently over the random view,
// the weight a random source gives each value, on the left half of the plot
// only. It follows the shared selection (sources of its own kind only), keeps a
// copy of the shown source's shape settings and writes every edit back through
// the model as a named undo step. Message thread only.
class ShapeModulationView : public juce::Component, public OpenGestureHolder, private ModulationSelection::Listener
{
public:
    ShapeModulationView (ModulationModel& model, ModulationSelection& selection, juce::File libraryRoot,
                         bool probabilityMode);
    ~ShapeModulationView() override;

    // The editor's refresh, each frame, on the shape-mode view: the phase the shown
    // source plays at, or none; and the grain table with whether any of its
    // records shows for the shown source.
    void setPlayhead (std::optional<float> phase);
    void setEvolutionDisplay (const GrainDisplayTable* table, bool anyVisible);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    // A point drag's preview is dropped; what bends and steps stored stays.
    void endOpenGestures() override { endGestureEdit(); }
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    // What the view shows: the source's shape settings, or the defaults.
    const domain::ShapeConfig& shownConfig() const noexcept { return config; }
    std::optional<ModulatorHandle> shownSource() const noexcept { return selectedHandle; }

    // The grid field's choices; 0 shows as "OFF".
    static constexpr std::array<int, 5> gridChoices { 0, 4, 8, 16, 32 };

private:
    enum class DragMode
    {
        none = 0,
        point = 1,
        bend = 2,
        steps = 3
    };

    void selectedSourceChanged() override;
    // Shows the slot's source while it is of this view's kind, and nothing otherwise.
    void followSlot (domain::ModulatorId slot);
    void refresh();
    bool validSource() const;
    void endGestureEdit();
    ShapePlotGeometry geometry() const noexcept { return { plotArea, probabilityMode, config.grid }; }
    float timePosition (float coordinate, bool free) const noexcept { return geometry().timePosition (coordinate, free); }
    float levelPosition (float coordinate) const noexcept { return geometry().levelPosition (coordinate); }
    const domain::ShapeCurve& displayedCurve() const noexcept { return previewCurve ? *previewCurve : config.curve; }
    juce::Rectangle<int> playheadStrip (float phase) const;

    // Gestures and field actions.
    void installFieldActions();
    bool startsGesture (const juce::MouseEvent& e) const;
    void publish (domain::ShapeCurve curve);
    int hitPoint (juce::Point<float> position) const;
    int hitHandle (juce::Point<float> position) const;
    int hitSegment (juce::Point<float> position) const;
    bool insertPoint (domain::ShapeCurve& curve, float time, float level) const;
    bool flattenStep (domain::ShapeCurve& curve, float time, float level) const;
    void paintSteps (juce::Point<float> position);
    void dragBend (juce::Point<float> position);
    void dragPoint (juce::Point<float> position, bool free);
    void storeSettings (std::optional<ModulatorHandle> handle, int grid);
    bool validFor (std::optional<ModulatorHandle> handle) const;
    juce::String gestureStepName() const { return probabilityMode ? "Edit Probability" : "Edit Shape"; }

    // Shape presets.
    void installPresetHooks();
    void showPresetMenu();
    void stepPreset (int delta);
    void recall (const ShapePresetLibrary::Preset& preset);
    juce::File selectedFile() const;
    const ShapePresetLibrary::Preset* presetWithFile (const juce::File& file) const;
    void savePreset();
    void importPreset();
    // Whether a dialog's answer may still act on the source it was opened for.
    bool stillShowing (const ModulatorHandle& handle) const;
    void showError (const juce::String& title, const juce::String& message);

    void paintGrid (juce::Graphics& g) const;
    void rebuildPathIfNeeded();
    void paintHandlesAndPoints (juce::Graphics& g) const;
    void paintPlayheads (juce::Graphics& g) const;
    juce::Colour accent (juce::Colour paletteColour, juce::uint8 alpha) const;

    LibraryItemSelector presetSelector { "Shape preset name" };
    const bool probabilityMode;
    ZorelSettingAction resetAction { "Probability" };
    ModulationModel& model;
    ModulationSelection& selection;
    ShapePresetLibrary library;
    ModulationNotifications::Subscription sourceSubscription;
    std::optional<ModulatorHandle> selectedHandle;
    std::optional<ModulatorHandle> editHandle;
    domain::ShapeConfig config;
    domain::ShapeCurve gestureStartCurve;
    std::optional<domain::ShapeCurve> previewCurve;
    std::optional<ModulatorHandle> gridEditHandle;
    DragMode dragMode = DragMode::none;
    int dragIndex = -1;
    juce::Point<float> mouseDownPosition, lastDragPosition;
    juce::Rectangle<float> plotArea;
    juce::Path curvePath;
    domain::ShapeCurve pathCurve;
    juce::Rectangle<float> pathArea;
    juce::String curveName;
    std::optional<float> playhead;
    const GrainDisplayTable* evolutionRecords = nullptr;
    bool evolutionVisible = false;
    ZorelSettingAction drawAction { "Draw" };
    ZorelSettingValue gridValue { "Grid" };
    // The open save or import dialog; a new one replaces it.
    std::unique_ptr<FileDialogHost> fileChooser = FileDialogHost::create();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeModulationView)
};
} // namespace zorel
