/*
 * Connects the preset selector to the shape library: choosing from the menu, stepping, saving and
 * importing. Choosing, stepping and importing all end in recall, which writes the curve, the grid
 * and step settings and the library key as one undo step. That key, stored with the source, is how
 * selectedFile finds the current preset again. Menus and dialogs answer later, so their callbacks
 * hold a SafePointer and the handle they were opened for, and check stillShowing before they
 * change the source.
 */
#include "panels/modengine/ShapeModulationView.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/presets/ShapePresets.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
const juce::String saveTitle { "Save Shape" };
const juce::String importTitle { "Import Shape" };
const juce::String shapePattern { "*.zrshape" };
const juce::String shapeExtension { ".zrshape" };
const juce::String foldersRefusal { "Could not create the shapes folder." };
// The curve name every edited curve carries, and the file name of a nameless one.
const juce::String fallbackName { "Custom" };

using SafeView = juce::Component::SafePointer<ShapeModulationView>;

juce::String presetKey (const ShapePresetLibrary::Preset& preset)
{
    // Must keep the same form as keyForSavedFile, because selectedFile compares stored keys with
    // this one as plain text.
    return preset.folder + "/" + preset.file.getFileName();
}

// The library key of a file saved under the root: its folder relative to the
// root, "/"-separated, then its name. A file outside the root has no key: a
// key that climbs out of its base folder is never stored.
juce::String keyForSavedFile (const juce::File& file, const juce::File& root)
{
    // A file Wave.zrshape in the folder shapes/Basic under the root gets the key
    // "shapes/Basic/Wave.zrshape"; directly under the root it gets "/Wave.zrshape".
    const auto folder = file.getParentDirectory();
    juce::String relative;
    if (folder != root)
    {
        if (! folder.isAChildOf (root))
            return {};
        // Relative paths use backslashes on Windows, so they are converted to give one key on
        // every platform.
        relative = folder.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    }
    juce::StringArray segments;
    // Split into segments so that only a whole ".." counts; a folder called "a..b" is accepted.
    segments.addTokens (relative, "/", {});
    if (segments.contains ("..") || juce::File::isAbsolutePath (relative))
        return {};
    return relative + "/" + file.getFileName();
}
} // namespace

void ShapeModulationView::installPresetHooks()
{
    // Capturing this directly is enough here, since the selector is a member and goes away with
    // the view.
    presetSelector.onMenuRequest = [this] { showPresetMenu(); };
    presetSelector.onStep = [this] (int delta) { stepPreset (delta); };
}

bool ShapeModulationView::stillShowing (const ModulatorHandle& handle) const
{
    // The selection can move while a menu or dialog is open, so the handle has to match as well as
    // be valid.
    return selectedHandle == handle && validSource();
}

// The result points into library.presets, so it must not be kept across a refresh of the library.
// Paths are compared without regard to case, and an empty file matches nothing.
const ShapePresetLibrary::Preset* ShapeModulationView::presetWithFile (const juce::File& file) const
{
    if (file == juce::File())
        return nullptr;
    for (const auto& preset : library.presets)
        if (preset.file.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
            return &preset;
    return nullptr;
}

juce::File ShapeModulationView::selectedFile() const
{
    if (! validSource())
        return {};
    juce::String key;
    {
        // Held only while the key is read from the source's node; the search through the presets
        // runs after it is released.
        const std::scoped_lock lock (model.mutex);
        key = model.sourceNode (selectedHandle->id)[ModulationDocument::ids::shapeLibraryKey].toString();
    }
    if (key.isEmpty())
        return {};
    for (const auto& preset : library.presets)
        if (presetKey (preset) == key)
            return preset.file;
    // A key that matches no listed preset counts as no selection.
    return {};
}

void ShapeModulationView::showPresetMenu()
{
    if (probabilityMode || ! validSource())
        return;
    // Read again before the items are built, so the menu shows what is on disk now.
    library.refresh();

    std::vector<LibraryItem> items;
    items.reserve (library.presets.size());
    for (const auto& preset : library.presets)
        items.push_back ({ preset.file, preset.name, preset.folder, preset.factory });

    const auto handle = *selectedHandle;
    const SafeView safe (this);
    // Wraps an action so that it does nothing once the view is gone or shows another source. The
    // variable arguments let one wrapper serve both the pick, which passes a file, and the actions
    // without one.
    auto guarded = [safe, handle] (auto action)
    {
        return [safe, handle, action] (auto&&... args)
        {
            if (safe != nullptr && safe->stillShowing (handle))
                action (*safe, args...);
        };
    };
    presetSelector.showLibraryMenu (
        std::move (items), selectedFile(), guarded ([] (ShapeModulationView& view, juce::File picked) {
            // Looked up by file at the moment of the pick, rather than through a pointer kept
            // while the menu was open.
            if (const auto* preset = view.presetWithFile (picked))
                view.recall (*preset);
        }),
        guarded ([] (ShapeModulationView& view) { view.savePreset(); }),
        guarded ([] (ShapeModulationView& view) { view.importPreset(); }), nullptr, LibraryContent::shapes);
}

void ShapeModulationView::stepPreset (int delta)
{
    if (probabilityMode || ! validSource() || library.presets.empty())
        return;
    const int n = (int) library.presets.size();
    // Without a current preset, stepping forward starts at the first one and stepping back at the
    // last.
    int index = delta > 0 ? 0 : n - 1;
    if (const auto* current = presetWithFile (selectedFile()))
        index = ((int) (current - library.presets.data()) + delta % n + n) % n;
    // Recall refreshes nothing on disk, so the list (and the preset) stay put.
    const auto preset = library.presets[(size_t) index];
    recall (preset);
}

void ShapeModulationView::recall (const ShapePresetLibrary::Preset& preset)
{
    if (! validSource())
        return;
    const auto slot = selectedHandle->id;
    model.beginSourceEdit (slot, "Recall Shape");
    model.setShapeCurve (slot, preset.curve, preset.name);
    // Read after the curve is written, so the settings stored next carry the new curve and keep
    // the fields a preset does not set.
    auto shape = model.configuration (slot).shape;
    shape.grid = preset.grid;
    shape.step = preset.step;
    model.setShapeSettings (slot, shape);
    // Lets the menu and the next step start from this preset.
    model.setShapeLibraryKey (slot, presetKey (preset));
    model.endSourceEdit (slot);
    refresh();
}

void ShapeModulationView::showError (const juce::String& title, const juce::String& message)
{
    ZorelModalDialog::showAsync (*this, title, message, {}, nullptr, false);
}

void ShapeModulationView::savePreset()
{
    if (! validSource())
        return;
    const auto handle = *selectedHandle;
    // Copied now, because the dialog answers later: the file receives what was shown when saving
    // began, whatever is edited meanwhile.
    const auto curve = config.curve;
    const int grid = config.grid;
    const bool step = config.step;

    auto fileName = juce::File::createLegalFileName (curveName);
    if (fileName.isEmpty())
        fileName = fallbackName; // never the hidden ".zrshape"
    const auto folder = library.root.getChildFile ("shapes").getChildFile (step ? "Rhythmic" : "Basic");
    // An existing folder counts as success, so this fails only when none can be made.
    if (! folder.createDirectory())
        return showError (saveTitle, foldersRefusal);

    const SafeView safe (this);
    fileChooser->open (
        FileDialogRequest::save (saveTitle, folder.getChildFile (fileName + shapeExtension), shapePattern),
        [safe, handle, curve, grid, step] (const juce::Array<juce::File>& chosen)
        {
            if (safe == nullptr || chosen.isEmpty())
                return;
            const auto picked = chosen.getFirst();
            // Another extension is replaced, not added to: "Wave.txt" becomes "Wave.zrshape".
            const auto target = picked.hasFileExtension (shapeExtension) ? picked : picked.withFileExtension (shapeExtension);
            if (juce::String refusal; ! ContentLibrary::writableDestination (target, refusal))
                return safe->showError (saveTitle, refusal);

            // Holds its own copies because it may run from a second dialog, after this callback
            // has returned. For the same reason it checks the view again.
            auto write = [safe, handle, curve, grid, step, target]
            {
                if (safe == nullptr)
                    return;
                auto& view = *safe;
                juce::String error;
                const auto written = saveShapePreset (curve, grid, step, target, error);
                // An empty file is how saveShapePreset reports failure, with the reason in error.
                if (written == juce::File())
                    return view.showError (saveTitle, error);
                // Done before the checks below, so the new file is listed even if the source has
                // changed since.
                view.library.refresh();

                // Only a source that still holds what was saved takes the file's name.
                if (! view.stillShowing (handle))
                    return;
                const auto now = view.model.configuration (handle.id).shape;
                if (now.curve != curve || now.grid != grid || now.step != step)
                    return;
                view.model.beginSourceEdit (handle.id, "Name Shape");
                // The curve is the same as before; it is written again to give it the file's name.
                view.model.setShapeCurve (handle.id, curve, written.getFileNameWithoutExtension());
                // A file saved outside the root gives an empty key, so the shape takes its name
                // but is not treated as a library preset.
                view.model.setShapeLibraryKey (handle.id, keyForSavedFile (written, view.library.root));
                view.model.endSourceEdit (handle.id);
                view.refresh();
            };

            // The dialog asked about the file it showed; one corrected to the shape
            // extension is another file, and replacing it needs its own answer.
            if (target != picked && target.exists())
            {
                ZorelModalDialog::showAsync (*safe, saveTitle,
                                             "Overwrite \"" + target.getFileNameWithoutExtension() + "\"?",
                                             { "Overwrite", "Cancel" },
                                             [write] (int result)
                                             {
                                                 if (result == 1)
                                                     write();
                                             },
                                             false);
                // The question is still open at this point, so falling through would write before
                // it is answered.
                return;
            }
            write();
        });
}

void ShapeModulationView::importPreset()
{
    if (! validSource())
        return;
    const auto handle = *selectedHandle;
    const SafeView safe (this);
    fileChooser->open (FileDialogRequest::openFiles (importTitle, shapePattern),
                       [safe, handle] (const juce::Array<juce::File>& chosen)
                       {
                           if (safe == nullptr || chosen.isEmpty())
                               return;
                           // Only the first chosen file is imported.
                           const auto source = chosen.getFirst();
                           if (! source.existsAsFile())
                               return;
                           auto& view = *safe;
                           juce::String error;
                           // The file is copied under the library root, and it is this copy that
                           // gets recalled, so the source does not depend on the picked file.
                           const auto copy = importShapePreset (source, view.library.root, error);
                           if (copy == juce::File())
                               return view.showError (importTitle, error);
                           // The copy can be found by presetWithFile only once the library has
                           // been read again.
                           view.library.refresh();
                           if (! view.stillShowing (handle))
                               return;
                           // A copy the library does not list stays where it is, unused.
                           if (const auto* preset = view.presetWithFile (copy))
                           {
                               // Copied out of the list, so recall's reference does not depend on
                               // the library's storage.
                               const auto recalled = *preset;
                               view.recall (recalled);
                           }
                       });
}
} // namespace zorel
