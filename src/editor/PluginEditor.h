#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/ControlPanel.h"
#include "editor/ControlTooltips.h"
#include "editor/EditorBackdrop.h"
#include "editor/LiveDisplayFrames.h"
#include "editor/ModulationTargetHighlight.h"
#include "editor/VersionCheck.h"
#include "panels/performance/PerformancePanel.h"
#include "domain/ModulationTargetValue.h"
#include "processor/material/LayerEditingController.h"
#include "processor/material/MaterialSlotState.h"
#include "processor/modulation/ModulationSelection.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/presets/PresetManager.h"
#include "processor/presets/ZorelSettings.h"
#include "ui/EmbeddedArt.h"
#include "ui/FileDialogHost.h"
#include "ui/PaintCounter.h"
#include "ui/ShowingCheck.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelJuceCompat.h"

namespace zorel
{
class ZorelAudioProcessor;
class ModulationTargetBinding;
class LibraryItemSelector;

// The plug-in's window: owns every panel, the shared modulation selection, the
// attachments and modulation bindings of the performance column, the front
// plate and the tooltip window. Message thread only.
class ZorelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::FileDragAndDropTarget,
                                  public juce::TextDragAndDropTarget,
                                  public juce::MultiTimer,
                                  public juce::ChangeListener
{
public:
    explicit ZorelAudioProcessorEditor (ZorelAudioProcessor&);
    ~ZorelAudioProcessorEditor() override;

    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragMove (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragMove (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    // Loads the files into consecutive layers from `startLayer` (0-5; others are
    // ignored); returns at once, and the completion reports and refreshes.
    void loadFilesStartingAtMaterial (const juce::Array<juce::File>& files, int startLayer);
    // Runs a layer action now; a failure with a sentence shows "Material edit failed".
    void handleLayerActionRequest (int layer, LayerAction action);
    // The layer's menu of bypass, solo, copies, pastes and clear, at the pointer.
    void showMaterialContextMenu (int layer, juce::Component& anchor);

    // The material workbench's requests (PluginEditorMaterialLibrary.cpp).
    // Opens the audio-file chooser for a layer, or the missing-media dialog when
    // the layer's media are missing; several files fill the following layers.
    void openMaterialChooser (int layer);
    // The material library's menu at the selector: pick, store the layer's
    // material ("Save...", only for a layer holding material) and import.
    void showMaterialLibraryMenu (LayerId layer, LibraryItemSelector& selector);
    // Loads the library's neighbouring material into the layer, wrapping; the
    // list is the one the last menu or store refreshed.
    void stepLibraryMaterial (LayerId layer, int delta);
    // Copies (or finds) the layer's source file in the library and makes every
    // slot playing it refer to the library copy; "Save failed" otherwise.
    void storeMaterialInLibrary (LayerId layer);
    const ContentLibrary& getMaterialLibrary() const noexcept { return materialLibrary; }
    const ContentLibrary& getPresetLibrary() const noexcept { return presetLibrary; }

    // The preset selector's commands (PluginEditorPresets.cpp). The menu lists
    // the library, refreshed as it opens; stepping uses the list as last
    // refreshed and wraps; a load shows its outcome when it is committed.
    void showPresetMenu();
    void loadPresetFile (const juce::File& file);
    void stepPreset (int delta);
    // Writing and resetting (PluginEditorPresetSave.cpp): Save overwrites the
    // current user preset after asking, else falls back to Save As; Import copies
    // a preset file into the library under a unique name and loads it; init
    // restores the built-in preset as one undoable step.
    void openPresetSaveChooser();
    void openPresetSaveAsChooser (const juce::File& initialFile);
    void savePresetToFile (const juce::File& file);
    void importPreset();
    void loadInitPreset();

    void timerCallback (int timerID) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The room the display leaves for the editor, in the editor's coordinates;
    // empty when no display is known.
    virtual juce::Rectangle<float> availableEditorArea() const;

    // Gives every open editor this one's theme and visual effects and repaints them.
    void refreshSharedAppearance();

    // Places a child at its design rectangle, magnified by the scale in force.
    void applyEditorScale (juce::Component& child, juce::Rectangle<float> designBounds) const;
    // Sets the window's size limits for the display; returns the largest scale.
    float updateEditorScaleLimits();
    void keepStandaloneWindowOnScreen();
    // Sizes the window for a scale (capped by the limits) and the wing state.
    void resizeForWings (float scale, bool keepRightEdge);
    float scaleInForce() const noexcept;

    // Every editor of the process, oldest first.
    static const juce::Array<ZorelAudioProcessorEditor*>& openEditorList();

    const ZorelSettings& settings() const noexcept { return programSettings; }
    ZorelSettings& settings() noexcept { return programSettings; }
    ModulationSelection& selection() noexcept { return modulationSelection; }
    PerformancePanel* getPerformancePanel() noexcept { return performancePanel.get(); }
    ControlPanel* getControlPanel() noexcept { return controlPanel.get(); }
    const ModulationTargetHighlight& targetHighlightView() const noexcept { return targetHighlight; }
    const juce::Image& frontPlate() const noexcept { return frontPlateImage; }
    // The window draws its backdrop from a composed image; with this set it draws
    // it directly instead, as the composition does (for comparing the two).
    void setBackdropDrawnDirectly (bool direct);
    const EditorBackdrop& backdropCache() const noexcept { return backdrop; }
    // The window's own paints: every repaint of a panel reaches them, since the
    // panels are transformed at every scale but 100 %.
    PaintCounter paints;
    // Whether the window shows, for the checks made every frame and tick.
    bool showsNow();
    const zorelui::ShowingCheck& showingCheck() const noexcept { return showing; }
    bool isControlPanelOpen() const noexcept { return controlPanelOpen; }
    LayerEditingController& getLayerController() noexcept { return layerController; }
    int numTargetBindings() const noexcept { return static_cast<int> (targetBindings.size()); }
    int numParameterAttachments() const noexcept;

    // The frame callback: the refresh attachment calls it at every vertical blank
    // with the blank's time stamp in seconds; it renders at most at the display rate.
    void refreshLiveDisplay (double timestampSeconds);
    // Sets the display rate (30, else 60) and attaches the frame callback once.
    void applyAnimationRefreshSetting (int hz);
    // Brings the six material slot views up to date.
    void refreshMaterialPlaybackStateViews();
    const compat::FrameClock* refreshClock() const noexcept { return refreshAttachment.get(); }
    double nextRefreshTime() const noexcept { return framePacer.nextRefreshTime; }

    // The setup menu's commands (PluginEditorSettings.cpp). Saving writes this
    // editor's whole record; a failure shows the "Settings" dialog.
    void saveProgramSettings();
    void openUserManual();
    void pickRandomInstanceColour();
    void clearInstanceColour();
    // An index outside 0-7 clears the colour; the host hears of real changes only.
    void setInstanceColour (int index);
    ControlTooltips& getTooltipWindow() noexcept { return tooltipWindow; }

    // Undo and redo (PluginEditorHistory.cpp); both first supersede the
    // preparations in flight.
    void performUndo();
    void performRedo();
    // Both first end every drag still open, as a preset load or a host restore
    // does: no drag outlives a step of the history.
    // The history buttons' enabled state and tooltips, from the undo history.
    void updateHistoryControls();

    // The polling ticks (PluginEditorMaintenance.cpp): every 33 ms the window's
    // limits, the instance colour, finished preparations and the material views;
    // the preset's modified mark; a note a load left (recovery first, then the
    // missing media), only while the window shows and nothing modal covers it.
    void tickEditorMaintenance();
    void tickPresetDirtyState();
    void showPendingPresetLoadWarning();
    const juce::File& shownPresetFile() const noexcept { return currentPresetFile; }

    // What the window shows on its own at its start (PluginEditorStartup.cpp):
    // the update notice once per process, then the tutorial once per process
    // when the settings ask for it. True when it ran through and nothing covers
    // the window; only then may the notes of a load show.
    bool runStartupCheck();
    void showTutorial();
    void showUpdateIfNeeded (const versioncheck::UpdateCheckResult& result);

    // For tests of what a window shows at its start: while one lives, the
    // process has not started up yet (no tutorial decision taken, no update
    // notice shown), and the next editor takes the once-per-process decisions
    // afresh. What it found returns when it goes. Message thread only.
    class ScopedFreshStartup
    {
    public:
        ScopedFreshStartup();
        ~ScopedFreshStartup();
        ScopedFreshStartup (const ScopedFreshStartup&) = delete;
        ScopedFreshStartup& operator= (const ScopedFreshStartup&) = delete;

    private:
        bool decided, noticeShown;
    };

protected:
    // Every failure or notice of the editor's commands: a modal dialog with the
    // one button "OK".
    virtual void showFailureDialog (const juce::String& title, const juce::String& message);
    // The plug-in's own binary, where the search for the manual starts.
    virtual juce::File pluginExecutableFile() const;
    virtual void showMissingMediaDialog();

private:
    using Attachment = std::variant<std::monostate,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>>;

    void loadImages();
    EditorBackdrop::Look backdropLook() const;
    void buildPerformancePanel();
    void buildControlPanel();
    MaterialWorkbenchPanel::Callbacks makeWorkbenchCallbacks();
    void connectMacroSelection();
    // The header's wing toggle, and the tick of the transition it starts (timer 2).
    void toggleControlPanel();
    void advanceControlPanelTransition();
    void bindPerformanceControls();
    void bindTarget (int target);
    void attach (juce::Slider& slider, const juce::String& parameterId);
    void attach (juce::Button& button, const juce::String& parameterId);
    void attach (juce::ComboBox& box, const juce::String& parameterId);
    void beginNamedAdjustment (const juce::String& name, bool flushParameters);
    void connectLayerRequests();
    void bindWorkbenchLayer (int layer);
    void dispatchOrnamentClick (int layer, juce::ModifierKeys mods);
    int dropTargetAt (juce::Point<int> position);
    void updateDropPreview (juce::Point<int> position, int fileCount);
    void clearDropPreview();
    void dropMaterialFiles (const juce::Array<juce::File>& files, juce::Point<int> position);
    const juce::Array<juce::File>& draggedFiles (const juce::StringArray& paths);
    const juce::Array<juce::File>& draggedFiles (const juce::String& text);
    void finishMaterialLoad (bool applied, const juce::String& message);
    void startProcessorFeeds();
    void stopProcessorFeeds();
    void endOpenDragsBeforeHistoryStep();

    // The steps of one display frame (LiveDisplayRefresh.cpp).
    void refreshSchedulerAndOutputMeter();
    void refreshCompressorMeter();
    void readModulatedValues();
    void applyLiveValues (ModulationTargetBinding& binding);
    void refreshAssignmentRows();
    void refreshHeldKeys();
    void refreshModulatorHistory();
    void refreshShapeView();
    void refreshSoloedWorkbenchLayer();
    void refreshGrainActivity();
    void refreshLayerLeds (double nowMs);
    void refreshLayerLaunches();

    void connectSetupPanel();
    void connectPresetSelector();
    void finishPresetLoad (PreparationResult result, const juce::String& message);
    // The current preset record into the selector, and the slot views.
    void showPresetState();
    void saveChosenPresetFile (const juce::File& chosen);
    void importPresetFile (const juce::File& source);
    void applyTooltipsSetting();

    void tickTargetHighlightHold() { targetHighlight.detectHold (*this); }

    ZorelAudioProcessor& processor;
    LayerEditingController layerController;
    ModulationSelection modulationSelection;
    ModulationTargetHighlight targetHighlight;
    PresetManager presetManager;
    ContentLibrary presetLibrary;
    ContentLibrary materialLibrary;
    std::unique_ptr<ControlPanel> controlPanel;
    std::unique_ptr<PerformancePanel> performancePanel;
    bool controlPanelOpen = true, controlPanelWanted = true, wingTransitionActive = false, wingStepPending = false;
    float scaleOverride = 0.0f;
    bool startupNoticeShown = false;
    std::vector<std::unique_ptr<ModulationTargetBinding>> targetBindings;
    std::array<Attachment, 27> parameterAttachments;
    int attachmentCount = 0;
    // The editor's file dialogs, one at a time: a new one (material, preset save
    // or import) closes the one still open, whose answer then never arrives.
    std::unique_ptr<FileDialogHost> fileDialogs = FileDialogHost::create();
    ZorelSettings programSettings;
    std::unique_ptr<compat::FrameClock> refreshAttachment;
    livedisplay::FramePacer framePacer;
    zorelui::ShowingCheck showing;
    std::array<std::uint32_t, domain::numLayers> lastLaunchCounters {};
    std::array<domain::ModulationTargetValue, domain::kNumModulationTargets> frameValues {};
    std::shared_ptr<EmbeddedArt> art = EmbeddedArt::acquire();
    // The user's plate, shared with every window of the process that shows it.
    std::shared_ptr<const juce::Image> customPlate;
    juce::Image frontPlateImage, underlayImage, overlayImage;
    EditorBackdrop backdrop;
    bool backdropDirect = false;
    // The tooltip window's look lives at least as long as the window.
    StylizedMenu::LookHolder tooltipLook;
    // The visible frame at the scale in force, holding the tooltip window, so a
    // tip is laid out in design units and shown as large as the controls it describes.
    juce::Component tooltipLayer;
    ControlTooltips tooltipWindow;
    // What the drag in progress names, read once when it arrives: the framework
    // repeats the hover calls on every mouse move.
    struct DragCandidates
    {
        bool valid = false;
        bool text = false;
        juce::StringArray paths;
        juce::String draggedText;
        juce::Array<juce::File> files;
    };
    DragCandidates dragCandidates;
    juce::String currentPresetName;
    juce::File currentPresetFile;
    bool presetDirty = false;
    std::optional<std::uint64_t> presetCheckStamp;
    std::uint64_t materialRevisionSeen = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZorelAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelAudioProcessorEditor)
};
} // namespace zorel
