// The editor's side of the material workbench: the audio-file chooser of a
// layer, the material library menu and its stepping, storing a layer's
// material in the library, and the workbench's six callbacks.

#include "ui/LibraryItemSelector.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace zorel
{
namespace
{
using SafeEditor = juce::Component::SafePointer<ZorelAudioProcessorEditor>;

// Accepts 0 up to numSlots - 1, so -1 and numSlots itself are both refused before a number reaches
// the processor.
bool validLayer (int layer) noexcept { return layer >= 0 && layer < ZorelAudioProcessor::numSlots; }

const juce::String materialPatterns { "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg" };
} // namespace

MaterialWorkbenchPanel::Callbacks ZorelAudioProcessorEditor::makeWorkbenchCallbacks()
{
    MaterialWorkbenchPanel::Callbacks callbacks;
    // Each callback captures this SafePointer by value instead of the editor itself. A call that
    // arrives after the editor is deleted gets null from getComponent() and does nothing.
    const SafeEditor safe (this);
    callbacks.chooseMaterialFile = [safe] (LayerId layer)
    {
        if (auto* editor = safe.getComponent())
            editor->openMaterialChooser (layer);
    };
    callbacks.requestLayerAction = [safe] (LayerId layer, LayerAction action)
    {
        if (auto* editor = safe.getComponent())
            editor->handleLayerActionRequest (layer, action);
    };
    callbacks.beginMaterialAdjust = [safe] (LayerId layer)
    {
        if (auto* editor = safe.getComponent())
        {
            // What the previous drag wrote and the tree has not taken yet belongs
            // to that drag's step, not to this one.
            editor->processor.getParameterTree().copyState();
            // Layer numbers count from 0 in the code and from 1 in the undo text, so layer 0 opens
            // the step "Adjust Material 1".
            editor->processor.getUndoManager().beginNewTransaction ("Adjust Material " + juce::String (layer + 1));
        }
    };
    callbacks.openLibraryMenu = [safe] (LayerId layer, LibraryItemSelector& selector)
    {
        if (auto* editor = safe.getComponent())
            editor->showMaterialLibraryMenu (layer, selector);
    };
    callbacks.stepLibraryMaterial = [safe] (LayerId layer, int delta)
    {
        if (auto* editor = safe.getComponent())
            editor->stepLibraryMaterial (layer, delta);
    };
    callbacks.commitMarkerEdit = [safe] (LayerId layer, const domain::MaterialMarkerState& state,
                                         const std::shared_ptr<const PreparedMaterial>& material, bool beginTransaction)
    {
        auto* editor = safe.getComponent();
        // The null test comes first, so with no editor left the answer is false and the processor
        // is not reached. Otherwise the processor's own verdict goes back to the panel.
        return editor != nullptr && editor->processor.commitMarkerEdit (layer, state, material, beginTransaction);
    };
    return callbacks;
}

void ZorelAudioProcessorEditor::openMaterialChooser (int layer)
{
    if (! validLayer (layer))
        return;
    // Media that went missing are found again, not replaced by a fresh pick.
    if (processor.materialView (layer).unavailable)
    {
        showMissingMediaDialog();
        return;
    }
    // The answer arrives later, through the callback, so the layer is captured by value. An empty
    // list means no file was picked, and the layer then keeps what it has.
    fileDialogs->open (FileDialogRequest::openFiles ("Load Material", materialPatterns, {}, true),
                       [safe = SafeEditor (this), layer] (const juce::Array<juce::File>& chosen)
                       {
                           if (auto* editor = safe.getComponent(); editor != nullptr && ! chosen.isEmpty())
                               editor->loadFilesStartingAtMaterial (chosen, layer);
                       });
}

void ZorelAudioProcessorEditor::showMaterialLibraryMenu (LayerId layer, LibraryItemSelector& selector)
{
    if (! validLayer (layer))
        return;
    // The refresh has to come before materialLibrary.items is handed over below, otherwise the
    // menu would list what an earlier scan found.
    materialLibrary.refresh (LibraryContent::materials);
    const SafeEditor safe (this);
    const bool holdsMaterial = processor.captureMaterialSlotState (layer).material != nullptr;

    // Stays an empty function when the layer holds no material, so the selector is given no save
    // action for a layer with nothing to store.
    std::function<void()> save;
    if (holdsMaterial)
        save = [safe, layer]
        {
            if (auto* editor = safe.getComponent())
                editor->storeMaterialInLibrary (layer);
        };

    selector.showLibraryMenu (
        materialLibrary.items, processor.getMaterialLibraryFile (layer),
        [safe, layer] (juce::File file)
        {
            if (auto* editor = safe.getComponent())
                editor->loadFilesStartingAtMaterial ({ file }, layer);
        },
        std::move (save),
        [safe, layer]
        {
            if (auto* editor = safe.getComponent())
                editor->openMaterialChooser (layer);
        },
        nullptr, LibraryContent::materials);
}

// Works in two stages: the source path is copied out under the material lock, then the file work
// and the dialogs run after the lock is released. The layer moves over to the stored file only
// once that file is known to exist.
void ZorelAudioProcessorEditor::storeMaterialInLibrary (LayerId layer)
{
    juce::File source;
    // The tests and the copy share one captured slot state. If the material, its source or the
    // path is absent, source stays an empty File and nothing is stored.
    processor.runUnderMaterialLock ([&]
    {
        const auto slot = processor.captureMaterialSlotState (layer);
        if (slot.material != nullptr && slot.source != nullptr && slot.source->getFullPathName().isNotEmpty())
            source = *slot.source;
    });

    // This text is what the dialog shows when there is no source, because storeMaterial is then
    // not called. Otherwise error is handed to storeMaterial to report its own reason.
    juce::String error = "No loaded material to save.";
    juce::File stored;
    if (source != juce::File())
        stored = ContentLibrary::storeMaterial (source, error);

    // One test covers both failures: a default File does not exist on disk, whether storing was
    // skipped or did not produce a file.
    if (! stored.existsAsFile())
    {
        showFailureDialog ("Save failed", error);
        return;
    }
    processor.adoptMaterialSource (source, stored);
    materialLibrary.refresh (LibraryContent::materials);
    refreshMaterialPlaybackStateViews();
}

void ZorelAudioProcessorEditor::stepLibraryMaterial (LayerId layer, int delta)
{
    if (! validLayer (layer))
        return;
    // Steps through the list as last refreshed, starting from the layer's current library file. A
    // step that yields no existing file leaves the layer as it is.
    const auto file = materialLibrary.stepFrom (processor.getMaterialLibraryFile (layer), delta);
    if (file.existsAsFile())
        loadFilesStartingAtMaterial ({ file }, layer);
}
} // namespace zorel
