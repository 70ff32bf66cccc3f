// The preset commands that write or reset: Save, Save As, Import and the
// built-in init preset.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/InitPreset.h"
#include "processor/presets/OutsideXml.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
using SafeEditor = juce::Component::SafePointer<ZorelAudioProcessorEditor>;

juce::String overwriteQuestion (const juce::String& name)
{
    return "Overwrite \"" + name + "\"?";
}
} // namespace

// Picks one of three routes. A factory preset goes to Save As in the user's preset folder under
// its own file name, so the factory file is not the target. A preset without an existing file, or
// the init preset, goes to Save As too. Only an existing user preset gets the overwrite question.
void ZorelAudioProcessorEditor::openPresetSaveChooser()
{
    const auto root = presetLibrary.root;
    if (currentPresetFile.isAChildOf (ContentLibrary::factoryRoot()))
    {
        openPresetSaveAsChooser (root.getChildFile (currentPresetFile.getFileName()));
        return;
    }

    const bool existingUserPreset = currentPresetFile.existsAsFile() && currentPresetName != initPresetName;
    if (! existingUserPreset)
    {
        const auto name = currentPresetName == initPresetName ? juce::String ("new_preset") : currentPresetName;
        // A known path is offered again even when its file has gone. Without a path the name is
        // built in the preset folder: a preset called "Pad" is offered as Pad plus the preset
        // extension, the init preset as new_preset.
        openPresetSaveAsChooser (currentPresetFile.getFullPathName().isNotEmpty()
                                     ? currentPresetFile
                                     : root.getChildFile (name).withFileExtension (presetFileExtension));
        return;
    }

    // The callback gets its own copy, so the file written is the one the question named, even if
    // currentPresetFile changes while the dialog is open.
    const auto file = currentPresetFile;
    ZorelModalDialog::showAsync (*this, "Save Preset", overwriteQuestion (currentPresetName),
                                 { "Overwrite", "Save As", "Cancel" },
                                 [safe = SafeEditor (this), file] (int result)
                                 {
                                     auto* editor = safe.getComponent();
                                     if (editor == nullptr)
                                         return;
                                     // Results follow the button order: 1 overwrites, 2 opens Save
                                     // As starting from the same file. Cancel or any other result
                                     // writes nothing.
                                     if (result == 1)
                                         editor->savePresetToFile (file);
                                     else if (result == 2)
                                         editor->openPresetSaveAsChooser (file);
                                 },
                                 false);
}

void ZorelAudioProcessorEditor::openPresetSaveAsChooser (const juce::File& initialFile)
{
    // The folder is created before the chooser opens so that it can start there; it stays even if
    // the user then cancels.
    initialFile.getParentDirectory().createDirectory();
    fileDialogs->open (FileDialogRequest::save ("Save Zorel preset", initialFile, "*.zrpreset"),
                       [safe = SafeEditor (this)] (const juce::Array<juce::File>& chosen)
                       {
                           auto* editor = safe.getComponent();
                           if (editor != nullptr && ! chosen.isEmpty() && chosen[0].getFullPathName().isNotEmpty())
                               editor->saveChosenPresetFile (chosen[0]);
                       });
}

void ZorelAudioProcessorEditor::saveChosenPresetFile (const juce::File& chosen)
{
    // The chooser asked about the file as typed; the writer corrects its
    // extension, and the corrected file may be another one that exists.
    const auto target = presetFileFor (chosen);
    // No second question is needed in two cases: the name was not corrected, so the chooser has
    // already asked, or the corrected file does not exist, so nothing would be overwritten.
    if (target == chosen || ! target.exists())
    {
        savePresetToFile (chosen);
        return;
    }
    ZorelModalDialog::showAsync (*this, "Save Preset", overwriteQuestion (target.getFileNameWithoutExtension()),
                                 { "Overwrite", "Cancel" },
                                 [safe = SafeEditor (this), target] (int result)
                                 {
                                     if (auto* editor = safe.getComponent(); editor != nullptr && result == 1)
                                         editor->savePresetToFile (target);
                                 },
                                 false);
}

void ZorelAudioProcessorEditor::savePresetToFile (const juce::File& file)
{
    juce::String message;
    // message has two uses. After a failure it holds the reason; after a success it may still hold
    // a note about missing media, which is shown last, once the libraries and the display are up
    // to date.
    if (! presetManager.savePreset (file, message))
    {
        showFailureDialog ("Save failed", message);
        return;
    }
    presetLibrary.refresh (LibraryContent::presets);
    materialLibrary.refresh (LibraryContent::materials);
    showPresetState();
    if (message.isNotEmpty())
        showFailureDialog ("Preset saved with missing media", message);
}

void ZorelAudioProcessorEditor::importPreset()
{
    fileDialogs->open (FileDialogRequest::openFiles ("Import Preset", "*.zrpreset"),
                       [safe = SafeEditor (this)] (const juce::Array<juce::File>& chosen)
                       {
                           auto* editor = safe.getComponent();
                           if (editor != nullptr && ! chosen.isEmpty() && chosen[0].existsAsFile())
                               editor->importPresetFile (chosen[0]);
                       });
}

// Checks everything before it writes: the destination, then the XML, then the state the processor
// makes of it. Only a tree that passed is written into the preset folder, and the copy there is
// loaded, not the source.
void ZorelAudioProcessorEditor::importPresetFile (const juce::File& source)
{
    const auto destination = ContentLibrary::uniqueDestination (presetLibrary.root, source);
    juce::String message;
    // Captures message by reference, so a step must fill it before calling failed(). The dialog
    // shows whatever it holds at that moment.
    const auto failed = [this, &message] { showFailureDialog ("Import failed", message); };
    if (! ContentLibrary::writableDestination (destination, message))
        return failed();

    juce::String refusal;
    const auto xml = OutsideXml::readFile (source, OutsideXmlKind::preset, refusal);
    // The null test must stay first, as the others dereference xml. The tag may differ in case,
    // but the kind has to match exactly. The dialog shows a fixed text, not the reader's refusal.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS")
        || xml->getStringAttribute ("kind") != presetKind)
    {
        message = "Invalid or unsupported preset file.";
        return failed();
    }

    const auto validated = processor.canonicalPresetState (juce::ValueTree::fromXml (*xml), message);
    if (! validated.isValid())
        return failed();
    // The samples stay where the file names them; the load that follows reports
    // the ones it cannot find.
    const auto tree = presetFileTree (validated, destination.getFileNameWithoutExtension());

    // Created only now, so a rejected file leaves no new folder behind. A folder that already
    // exists counts as success.
    if (! destination.getParentDirectory().createDirectory())
    {
        message = "Could not create the preset folder.";
        return failed();
    }
    if (! writePresetFile (tree, destination))
    {
        message = "Could not import preset.";
        return failed();
    }
    presetLibrary.refresh (LibraryContent::presets);
    loadPresetFile (destination);
}

void ZorelAudioProcessorEditor::loadInitPreset()
{
    // The flags start out false and are then all set, so the request covers every layer and not
    // just those in use.
    ZorelAudioProcessor::SlotFlags all {};
    all.fill (true);
    auto request = processor.reserveMaterialRequest (all);
    // Has to be set before the request is moved into preparePreset; afterwards request no longer
    // holds anything to rely on.
    request.recordInHistory = true;
    auto change = processor.preparePreset (std::move (request), initPresetState (processor), {});
    // Any result other than applied is only logged, with no dialog. The display is refreshed in
    // both cases, so it shows the state that is really in force.
    if (processor.commitPreparedChange (change) != PreparationResult::applied)
        juce::Logger::writeToLog ("Init restore failed: " + change.error);
    showPresetState();
}
} // namespace zorel
