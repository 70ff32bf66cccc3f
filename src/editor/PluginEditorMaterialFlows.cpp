// The editor's layer requests and material drops: selecting a layer, layer
// actions and the layer menu, and files or text dragged onto the window.

#include "editor/MaterialDrop.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
bool validLayer (int layer) noexcept { return layer >= 0 && layer < ZorelAudioProcessor::numSlots; }

// The ids start at 1, so a menu result of 0 matches no entry and runs nothing.
struct MenuEntry
{
    int id;
    const char* text;
    LayerAction action;
};

// The order matters: showMaterialContextMenu pairs its enabled and ticked arrays with these
// entries by index and places its separators by index. A new or moved entry needs the same change
// there.
constexpr MenuEntry menuEntries[] = {
    { 1, "Bypass", LayerAction::toggleBypass },       { 2, "Solo", LayerAction::toggleSolo },
    { 3, "Copy Material", LayerAction::copyMaterial }, { 4, "Paste Material", LayerAction::pasteMaterial },
    { 5, "Copy Layer", LayerAction::copyLayer },       { 6, "Paste Layer", LayerAction::pasteLayer },
    { 7, "Clear", LayerAction::clearMaterial },
};
} // namespace

void ZorelAudioProcessorEditor::showFailureDialog (const juce::String& title, const juce::String& message)
{
    ZorelModalDialog::showAsync (*this, title, message, { "OK" }, {}, false);
}

//==============================================================================
void ZorelAudioProcessorEditor::connectLayerRequests()
{
    // Both panels must exist before this runs, since neither pointer is tested. Selection goes in
    // a loop: the panels ask the controller to select, and the controller's change callback brings
    // both panels to the new layer through bindWorkbenchLayer. No panel marks its own choice here,
    // so they cannot disagree about the selected layer.
    auto& selector = performancePanel->selectorPanel;
    auto& workbench = controlPanel->workbenchPanel();

    layerController.onSelectedLayerChanged = [this] (LayerId layer) { bindWorkbenchLayer (layer); };
    selector.onLayerSelected = [this] (int layer) { layerController.selectLayer (layer); };
    controlPanel->setSelectionRequestCallback ([this] (int layer) { layerController.selectLayer (layer); });
    selector.onLayerAction = [this] (int layer, LayerAction action) { handleLayerActionRequest (layer, action); };
    selector.onLayerMenu = [this] (int layer, juce::Component& anchor) { showMaterialContextMenu (layer, anchor); };
    workbench.ornament.onModifierClick = [this] (int layer, juce::ModifierKeys mods) { dispatchOrnamentClick (layer, mods); };
}

void ZorelAudioProcessorEditor::bindWorkbenchLayer (int layer)
{
    if (! validLayer (layer))
        return;
    // The workbench and the selector are compared separately, so one that already shows the layer
    // is neither rebound nor repainted while the other catches up.
    if (controlPanel->workbenchLayer != layer)
    {
        controlPanel->workbenchLayer = layer;
        controlPanel->workbenchPanel().bindLayer (layer);
    }
    auto& selector = performancePanel->selectorPanel;
    if (selector.selectedLayer != layer)
    {
        selector.selectedLayer = layer;
        selector.repaint();
    }
}

void ZorelAudioProcessorEditor::dispatchOrnamentClick (int layer, juce::ModifierKeys mods)
{
    if (! validLayer (layer))
        return;
    const auto pressed = zorelui::readModifiers (mods);
    // The menu test comes first, so a right click with the command modifier held opens the menu
    // and does not toggle solo. Without right or Ctrl, command means solo and any other click
    // means bypass.
    if (pressed.right || pressed.ctrl)
        showMaterialContextMenu (layer, *controlPanel);
    else
        handleLayerActionRequest (layer, pressed.command ? LayerAction::toggleSolo : LayerAction::toggleBypass);
}

void ZorelAudioProcessorEditor::handleLayerActionRequest (int layer, LayerAction action)
{
    if (! validLayer (layer))
        return;
    juce::String error;
    const auto done = layerController.perform (layer, action, error);
    // A failure without a sentence stays silent. The refreshes below run after a failure too, so
    // the views match whatever state the action left.
    if (! done && error.isNotEmpty())
        showFailureDialog ("Material edit failed", error);
    refreshMaterialPlaybackStateViews();
    tickPresetDirtyState();
    updateHistoryControls();
}

void ZorelAudioProcessorEditor::showMaterialContextMenu (int layer, juce::Component& anchor)
{
    if (! validLayer (layer))
        return;
    // The menu reflects the layer as captured here. The chosen action runs later through
    // handleLayerActionRequest, on the state the layer has by then.
    const auto slot = processor.captureMaterialSlotState (layer);
    const bool holdsMaterial = slot.material != nullptr;
    // A loaded slot whose material is unavailable still counts as something: it can be bypassed,
    // soloed or cleared, but not copied, because copying needs the material itself.
    const bool holdsSomething = holdsMaterial || (slot.loaded && processor.materialView (layer).unavailable);
    // An empty layer is treated as active, so neither Bypass nor Solo carries a tick.
    const auto state = holdsSomething ? slot.playbackState : domain::MaterialPlaybackState::active;
    const bool materialCopied = layerController.hasCopiedMaterial();
    const bool layerCopied = layerController.hasCopiedLayer();

    // One value for each row of menuEntries, in the same order. With nothing copied, index 3
    // (Paste Material) and index 5 (Paste Layer) are disabled even on a filled layer.
    const bool enabled[] = { holdsSomething, holdsSomething, holdsMaterial, materialCopied,
                             holdsMaterial,  layerCopied,    holdsSomething };
    const bool ticked[] = { state == domain::MaterialPlaybackState::bypassed,
                            state == domain::MaterialPlaybackState::solo, false, false, false, false, false };

    StylizedMenu menu;
    for (size_t i = 0; i < std::size (menuEntries); ++i)
    {
        // Separators go before Copy Material and before Clear, giving the groups of two, four and
        // one entries.
        if (i == 2 || i == 6)
            menu.addSeparator();
        menu.addItem (menuEntries[i].id, menuEntries[i].text, enabled[i], ticked[i]);
    }

    // The answer can arrive after the window has closed, so the callback holds a safe pointer and
    // gives up when the editor is gone.
    showMenu (menu, StylizedMenu::atPointer (&anchor),
              [safe = juce::Component::SafePointer<ZorelAudioProcessorEditor> (this), layer] (int result)
              {
                  auto* editor = safe.getComponent();
                  if (editor == nullptr)
                      return;
                  for (const auto& entry : menuEntries)
                      if (entry.id == result)
                          editor->handleLayerActionRequest (layer, entry.action);
              });
}

//==============================================================================
const juce::Array<juce::File>& ZorelAudioProcessorEditor::draggedFiles (const juce::StringArray& paths)
{
    // The paths are searched for audio files only when they differ from the last ones or the last
    // drag was text. The returned reference points into dragCandidates and changes with the next
    // drag or reset, so a caller that resets must copy first.
    if (! dragCandidates.valid || dragCandidates.text || dragCandidates.paths != paths)
        dragCandidates = { true, false, paths, {}, materialdrop::collectAudioFiles (paths) };
    return dragCandidates.files;
}

const juce::Array<juce::File>& ZorelAudioProcessorEditor::draggedFiles (const juce::String& text)
{
    // The same cache serves text drags, and the text flag keeps a file drag's list from answering
    // for a text.
    if (! dragCandidates.valid || ! dragCandidates.text || dragCandidates.draggedText != text)
        dragCandidates = { true, true, {}, text, materialdrop::collectAudioFilesFromText (text) };
    return dragCandidates.files;
}

bool ZorelAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // This query also fills the cache that the hover calls then read, as long as they bring the
    // same paths.
    const bool accepted = ! draggedFiles (paths).isEmpty();
    juce::Logger::writeToLog (juce::String ("File drag ") + (accepted ? "accepted" : "ignored")
                              + " items=" + juce::String (paths.size()));
    return accepted;
}

void ZorelAudioProcessorEditor::fileDragEnter (const juce::StringArray& paths, int x, int y)
{
    fileDragMove (paths, x, y);
}

void ZorelAudioProcessorEditor::fileDragMove (const juce::StringArray& paths, int x, int y)
{
    updateDropPreview ({ x, y }, draggedFiles (paths).size());
}

void ZorelAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    clearDropPreview();
    dragCandidates = {};
}

void ZorelAudioProcessorEditor::filesDropped (const juce::StringArray& paths, int x, int y)
{
    // A copy, not a reference: the next line empties the cache that draggedFiles returned a
    // reference to.
    const auto files = draggedFiles (paths);
    dragCandidates = {};
    dropMaterialFiles (files, { x, y });
}

bool ZorelAudioProcessorEditor::isInterestedInTextDrag (const juce::String& text)
{
    const bool accepted = ! draggedFiles (text).isEmpty();
    juce::Logger::writeToLog (juce::String ("Text drag ") + (accepted ? "accepted" : "ignored")
                              + " chars=" + juce::String (text.length()));
    return accepted;
}

void ZorelAudioProcessorEditor::textDragEnter (const juce::String& text, int x, int y)
{
    textDragMove (text, x, y);
}

void ZorelAudioProcessorEditor::textDragMove (const juce::String& text, int x, int y)
{
    updateDropPreview ({ x, y }, draggedFiles (text).size());
}

void ZorelAudioProcessorEditor::textDragExit (const juce::String&)
{
    clearDropPreview();
    dragCandidates = {};
}

void ZorelAudioProcessorEditor::textDropped (const juce::String& text, int x, int y)
{
    // Copied before the reset, as in filesDropped.
    const auto files = draggedFiles (text);
    dragCandidates = {};
    dropMaterialFiles (files, { x, y });
}

int ZorelAudioProcessorEditor::dropTargetAt (juce::Point<int> position)
{
    // The workbench area stands for the layer it shows and is tested before the selector's glyphs.
    // A hidden panel, or one with no layer bound, is passed over. Callers take a negative result
    // as no target.
    if (controlPanel != nullptr && controlPanel->isVisible() && controlPanel->workbenchLayer >= 0)
    {
        // A component's bounds are relative to its parent, so the point is converted from the
        // editor's coordinates before the test.
        const auto inPanel = controlPanel->getLocalPoint (this, position);
        if (controlPanel->workbenchPanel().getBounds().contains (inPanel))
            return controlPanel->workbenchLayer;
    }
    auto& selector = performancePanel->selectorPanel;
    return selector.hitLayerGlyph (selector.getLocalPoint (this, position));
}

void ZorelAudioProcessorEditor::updateDropPreview (juce::Point<int> position, int fileCount)
{
    // With no files the target is -1 wherever the pointer is, which is how clearDropPreview uses
    // this method.
    const auto target = fileCount > 0 ? dropTargetAt (position) : -1;
    const auto marks = materialdrop::markedLayers (target, fileCount);

    auto& selector = performancePanel->selectorPanel;
    // Hover calls come with every mouse move, so a repaint is asked for only when the marks
    // differ.
    if (selector.dropTargets != marks)
    {
        selector.dropTargets = marks;
        selector.repaint();
    }
    const auto shown = controlPanel->workbenchLayer;
    // The range test comes first and keeps a layer of -1 from being used as an index. The ornament
    // lights whenever its layer is among the marked ones, even if the pointer is over the
    // selector.
    const bool lit = validLayer (shown) && marks[static_cast<size_t> (shown)];
    auto& ornament = controlPanel->workbenchPanel().ornament;
    if (ornament.dropTarget != lit)
    {
        ornament.dropTarget = lit;
        ornament.repaint();
    }
}

void ZorelAudioProcessorEditor::clearDropPreview()
{
    updateDropPreview ({}, 0);
}

void ZorelAudioProcessorEditor::dropMaterialFiles (const juce::Array<juce::File>& files, juce::Point<int> position)
{
    // Cleared before the target is checked, so the marks also go away when the drop misses every
    // layer.
    clearDropPreview();
    const auto target = dropTargetAt (position);
    if (target < 0 || files.isEmpty())
        return;
    loadFilesStartingAtMaterial (files, target);
}

void ZorelAudioProcessorEditor::loadFilesStartingAtMaterial (const juce::Array<juce::File>& files, int startLayer)
{
    if (! validLayer (startLayer))
        return;
    // The completion may outlive the window, hence the safe pointer. Once the editor is gone, the
    // outcome is not reported.
    layerController.loadFilesAsync (
        startLayer, files,
        [safe = juce::Component::SafePointer<ZorelAudioProcessorEditor> (this)] (bool applied, const juce::String& message)
        {
            if (auto* editor = safe.getComponent())
                editor->finishMaterialLoad (applied, message);
        });
    refreshMaterialPlaybackStateViews();
}

void ZorelAudioProcessorEditor::finishMaterialLoad (bool applied, const juce::String& message)
{
    // Unlike a layer action, a failed load shows its dialog even when the message is empty. The
    // refreshes follow in both cases.
    if (! applied)
        showFailureDialog ("Load failed", message);
    refreshMaterialPlaybackStateViews();
    tickPresetDirtyState();
    updateHistoryControls();

    // This looks at the layer the workbench shows, which need not be one that received files.
    const auto shown = processor.captureMaterialSlotState (controlPanel->workbenchLayer);
    if (shown.isOccupied() && shown.playbackState == domain::MaterialPlaybackState::solo)
        controlPanel->workbenchPanel().ornament.repaint();
}
} // namespace zorel
