// Choosing and loading presets from the setup bar's selector: its menu, the
// load of a picked file and the stepping through the library.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace zorel
{
namespace
{
using SafeEditor = juce::Component::SafePointer<ZorelAudioProcessorEditor>;

// A command that does nothing once the editor is gone.
std::function<void()> guarded (ZorelAudioProcessorEditor& editor, std::function<void (ZorelAudioProcessorEditor&)> command)
{
    // The command receives the editor as an argument instead of capturing it, so the SafePointer
    // check is the only way to reach it. Commands passed in should therefore not capture the
    // editor themselves.
    return [safe = SafeEditor (&editor), command = std::move (command)]
    {
        if (auto* e = safe.getComponent())
            command (*e);
    };
}
} // namespace

void ZorelAudioProcessorEditor::connectPresetSelector()
{
    // The panel is used without a null test, so performancePanel must exist before this is called.
    auto& selector = performancePanel->setupPanel.presetSelector;
    selector.onMenuRequest = [this] { showPresetMenu(); };
    selector.onSaveClicked = [this] { openPresetSaveChooser(); };
    selector.onStep = [this] (int delta) { stepPreset (delta); };
}

void ZorelAudioProcessorEditor::showPresetMenu()
{
    // Refreshed before items is read, so the menu includes presets added to the folder since the
    // last scan.
    presetLibrary.refresh (LibraryContent::presets);
    performancePanel->setupPanel.presetSelector.showLibraryMenu (
        presetLibrary.items, currentPresetFile,
        [safe = SafeEditor (this)] (juce::File file)
        {
            if (auto* editor = safe.getComponent())
                editor->loadPresetFile (file);
        },
        guarded (*this, [] (ZorelAudioProcessorEditor& e) { e.openPresetSaveChooser(); }),
        guarded (*this, [] (ZorelAudioProcessorEditor& e) { e.importPreset(); }),
        guarded (*this, [] (ZorelAudioProcessorEditor& e) { e.loadInitPreset(); }), LibraryContent::presets);
}

void ZorelAudioProcessorEditor::loadPresetFile (const juce::File& file)
{
    // Returns before the load is done. The result comes back through the callback, which is
    // dropped if the editor has closed by then.
    processor.loadPresetFileAsync (file,
                                   [safe = SafeEditor (this)] (PreparationResult result, const juce::String& message)
                                   {
                                       if (auto* editor = safe.getComponent())
                                           editor->finishPresetLoad (result, message);
                                   });
}

void ZorelAudioProcessorEditor::finishPresetLoad (PreparationResult result, const juce::String& message)
{
    // A superseded load ends silently: no dialog, and no refresh of the display.
    if (result == PreparationResult::superseded)
        return;
    if (result == PreparationResult::failed)
    {
        showFailureDialog ("Load failed", message);
        return;
    }
    // Missing samples do not fail a load: the maintenance tick shows their note.
    showPresetState();
}

void ZorelAudioProcessorEditor::showPresetState()
{
    // Runs before the name is passed on, because presetDirty is read for the display below. The
    // panel may be absent here, hence the null test.
    tickPresetDirtyState();
    refreshMaterialPlaybackStateViews();
    if (performancePanel != nullptr)
        performancePanel->setupPanel.setPresetDisplayName (currentPresetName, presetDirty);
}

void ZorelAudioProcessorEditor::stepPreset (int delta)
{
    // Steps relative to the current preset in the list as last refreshed. If no existing file
    // comes back, the current preset stays loaded.
    const auto file = presetLibrary.stepFrom (currentPresetFile, delta);
    if (file.existsAsFile())
        loadPresetFile (file);
}
} // namespace zorel
