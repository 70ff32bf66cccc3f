// Shape presets from the shape editor's box: the library's list in its menu,
// recall and stepping, saving the shown curve and importing a file from
// elsewhere, with the file dialogs answered by the scripted double and a
// temporary library holding factory and user shapes.

#include "panels/modengine/ShapeViewRig.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/ScriptedFileDialogs.h"
#include "ui/ZorelModalDialog.h"

namespace zorel::test
{
namespace
{
using domain::ShapeCurve;

// A shape file as a stranger might write it.
void writeShape (const juce::File& file, int points, int grid = 16, bool step = false, const char* root = "shape",
                 const char* version = "1")
{
    // The file is put together by hand so that it can be wrong on purpose: another root tag, a
    // null version that leaves the attribute out, or a point count outside the limits.
    juce::String text = juce::String ("<?xml version=\"1.0\"?>\n<") + root;
    if (version != nullptr)
        text << " version=\"" << version << "\"";
    text << " grid=\"" << grid << "\" step=\"" << (step ? 1 : 0) << "\">\n";
    for (int i = 0; i < points; ++i)
    {
        // Times are spread evenly, so three points get 0, 0.5 and 1. A single point gets time 0,
        // which avoids dividing by zero.
        const float x = points > 1 ? (float) i / (float) (points - 1) : 0.0f;
        text << "<point x=\"" << x << "\" y=\"" << (i % 2 == 0 ? 0.25f : 0.75f) << "\" bend=\"0\" handleX=\"0.5\"/>\n";
    }
    text << "</" << root << ">\n";
    // The folder must exist before the text is written, and callers pass paths in folders that do
    // not exist yet.
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

// The library files are written before any view is shown. Menus are recorded and file dialogs
// answered by doubles, so a test goes from a click on the selector through the menu and dialog to
// the model without a real window for either.
class ShapePresets : public ShapeViewTest
{
protected:
    ShapePresets()
    {
        // Two factory and two user shapes with different point counts, grids and modes, so that a
        // recall can be told apart by what it loads.
        writeShape (root.getChildFile ("Factory/shapes/Basic/Ramp.zrshape"), 2);
        writeShape (root.getChildFile ("Factory/shapes/Basic/saw.zrshape"), 5, 0, true);
        writeShape (root.getChildFile ("shapes/Basic/Alpha.zrshape"), 3, 8);
        writeShape (root.getChildFile ("shapes/Rhythmic/Beat.zrshape"), 4, 32, true);
    }

    // Finds the selector by its child name and aims the mouse at it, not at the view. Tests that
    // also edit the plot make another PeerMouse for that.
    ShapeModulationView& open()
    {
        auto& view = show (false, shapeSlot);
        selector = dynamic_cast<LibraryItemSelector*> (child (view, "Shape preset name"));
        mouse = std::make_unique<PeerMouse> (*selector);
        return view;
    }

    void clickSelector()
    {
        // Moving the clock on keeps repeated clicks on the same spot from counting as a
        // double-click.
        mouse->advance (1000);
        mouse->click (selector->geometry().layout.textArea.getCentre().toFloat());
    }

    // Only the sign of delta matters: above zero clicks the right arrow, anything else the left
    // one. The model is up to date once deliver() has returned.
    void arrow (int delta)
    {
        mouse->advance (1000);
        const auto& l = selector->geometry().layout;
        mouse->click ((delta > 0 ? l.rightArrow : l.leftArrow).getCentre().toFloat());
        deliver();
    }

    // Opens the menu and picks its item `text`.
    void pick (const juce::String& text)
    {
        clickSelector();
        // A failed assertion leaves only this helper, not the test that called it, so the test
        // goes on and may fail again further down.
        ASSERT_GT (menus.count(), 0);
        const auto* item = menus.find (text);
        ASSERT_NE (item, nullptr) << text;
        menus.answer (item->id);
        deliver();
    }

    // The key is read from the source's state under the model's lock. A property that is not set
    // reads as an empty string, which is how the tests recognise a shape with no link to the
    // library.
    juce::String key() const
    {
        const std::scoped_lock lock (model.mutex);
        return model.sourceNode (shapeSlot)[ModulationDocument::ids::shapeLibraryKey].toString();
    }

    ZorelModalDialog* dialog() const
    {
        // Null when no overlay is showing over the newest view, and also when the overlay is of
        // another kind.
        return dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (*views.back()));
    }

    // The message of the dialog now showing, which is then closed.
    juce::String takeDialog (const juce::String& expectedTitle)
    {
        // The dialog appears from a posted message, so that has to run before looking for it.
        EXPECT_TRUE (runPosted());
        auto* d = dialog();
        // A fatal assertion cannot be used in a function that returns a value. The placeholder
        // text makes the caller's comparison fail instead.
        if (d == nullptr)
            return "(no dialog)";
        EXPECT_EQ (d->dialogTitle(), expectedTitle);
        const auto text = d->messageText();
        // Waits until the dialog is really gone, so that the next dialog() call cannot find this
        // one again.
        d->finish (0);
        pumpUntil ([this] { return dialog() == nullptr; });
        return text;
    }

    // Presses the button with this text as a user would, then lets the action behind it run to its
    // end, so the caller can check files and model straight away.
    void answerDialog (const juce::String& button)
    {
        ASSERT_TRUE (runPosted());
        auto* d = dialog();
        ASSERT_NE (d, nullptr);
        for (auto* c : d->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == button)
            {
                // triggerClick() only posts the click, so the messages must be pumped before the
                // dialog can close.
                b->triggerClick();
                ASSERT_TRUE (pumpUntil ([this] { return dialog() == nullptr; }));
                ASSERT_TRUE (runPosted());
                deliver();
                return;
            }
        FAIL() << "no button " << button;
    }

    void saveVia (const juce::File& chosen)
    {
        // The answer is queued before the menu item is picked, because the dialog takes it when it
        // opens.
        dialogs.choose (chosen);
        pick ("Save...");
        ASSERT_TRUE (runPosted()); // the dialog's answer
        deliver();
    }

    void importVia (const juce::File& chosen)
    {
        // Same order as in saveVia(): queue the answer, pick the item, then run the posted result.
        dialogs.choose (chosen);
        pick ("Import...");
        ASSERT_TRUE (runPosted()); // the dialog's answer
        deliver();
    }

    // Members are initialised before the constructor's body, which already writes its files below
    // this folder.
    juce::File root = ContentLibrary::defaultRoot();
    MenuRecorder menus;
    ScriptedFileDialogs dialogs;
    // Belongs to the view and is null until open() has found it.
    LibraryItemSelector* selector = nullptr;
    std::unique_ptr<PeerMouse> mouse;
    UndoProbe history { undo };
};

TEST_F (ShapePresets, TheMenuListsTheLibraryAndAPickIsRecalledAsOneStep)
{
    open();
    clickSelector();
    ASSERT_EQ (menus.count(), 1);
    ASSERT_NE (menus.find ("Save..."), nullptr);
    ASSERT_NE (menus.find ("Import..."), nullptr);
    std::vector<juce::String> names;
    // A std::function because the lambda calls itself for submenus, which a plain lambda could not
    // do by its own name.
    std::function<void (const std::vector<MenuRecorder::Item>&)> collect = [&] (const auto& list)
    {
        for (const auto& item : list)
        {
            // Library entries have ids from itemIdBase upwards. The check leaves out commands such
            // as "Save..." and the entries that only open a submenu.
            if (item.id >= LibraryItemSelector::itemIdBase)
                names.push_back (item.text);
            collect (item.subMenu);
        }
    };
    collect (menus.items());
    EXPECT_EQ (names, (std::vector<juce::String> { "Ramp", "saw", "Alpha", "Beat" })) << "factory first, then folder and name";
    // Id 0 closes the menu without choosing anything.
    menus.answer (0);

    const auto before = history.steps();
    pick ("saw");
    EXPECT_EQ (history.steps(), before + 1);
    EXPECT_EQ (history.names()[0], "Recall Shape");
    EXPECT_EQ (model.shapeName (shapeSlot), "saw");
    EXPECT_EQ (curveIn (shapeSlot).count, 5);
    EXPECT_EQ (model.configuration (shapeSlot).shape.grid, 0) << "a recall keeps the file's grid, OFF included";
    EXPECT_TRUE (model.configuration (shapeSlot).shape.step);
    EXPECT_EQ (key(), "Factory/shapes/Basic/saw.zrshape");
    EXPECT_EQ (selector->itemText(), "saw");

    // The menu marks the recalled preset, still after the curve was edited.
    mouse->advance (1000);
    // Edits the curve with a driver on the view itself, since `mouse` is aimed at the selector.
    PeerMouse (*views.back()).doubleClick (views.back()->getPlotArea().getCentre());
    deliver();
    EXPECT_EQ (selector->itemText(), "Custom");
    clickSelector();
    ASSERT_NE (menus.find ("saw"), nullptr);
    // The name has become "Custom", but the library key is kept, and the tick follows the key.
    EXPECT_TRUE (menus.find ("saw")->ticked);
    EXPECT_FALSE (menus.find ("Ramp")->ticked);
}

TEST_F (ShapePresets, StepsWrapAtBothEndsAndStartFromTheEndsWithoutAKey)
{
    open();
    // The rows run one after the other on one view, and each starts from the preset the row before
    // recalled. Changing their order changes the expected names.
    struct Row
    {
        const char* what;
        // Runs before the arrow is clicked; two rows use it to plant a key that matches no listed
        // preset.
        std::function<void()> before;
        int delta;
        const char* expected;
    } rows[] = {
        { "no key, forward: the first", [] {}, 1, "Ramp" },
        { "from the first, back: wraps to the last", [] {}, -1, "Beat" },
        { "from the last, forward: wraps to the first", [] {}, 1, "Ramp" },
        { "forward", [] {}, 1, "saw" },
        { "a key that names no listed preset, back: the last",
          [this] { model.setShapeLibraryKey (shapeSlot, "shapes/Basic/Gone.zrshape"); }, -1, "Beat" },
        { "a key in another case names no preset: forward gives the first",
          [this] { model.setShapeLibraryKey (shapeSlot, "shapes/basic/alpha.zrshape"); }, 1, "Ramp" },
    };
    // The list is Ramp, saw, Alpha, Beat. In the last row a match that ignored case would find
    // Alpha and go on to Beat; getting Ramp shows that the key was not matched.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        r.before();
        arrow (r.delta);
        EXPECT_EQ (model.shapeName (shapeSlot), r.expected);
    }
    // The wheel steps too.
    mouse->wheel (selector->geometry().layout.textArea.getCentre().toFloat(), -0.5f);
    deliver();
    EXPECT_EQ (model.shapeName (shapeSlot), "Beat");
}

TEST_F (ShapePresets, SaveProposesTheFolderOfTheDrawingModeAndNamesTheCurveAfterTheFile)
{
    auto& view = open();
    // The mode decides the proposed folder: step drawing gives Rhythmic, curve drawing gives
    // Basic, as the second request below shows.
    store (shapeSlot, ShapeCurve {}, 8, true, "Custom");
    dialogs.cancel();
    pick ("Save...");
    pump (20);
    ASSERT_EQ (dialogs.requests().size(), 1u);
    const auto& request = dialogs.lastRequest();
    EXPECT_EQ (request.title, "Save Shape");
    EXPECT_EQ (request.patterns, "*.zrshape");
    EXPECT_EQ (request.initialFile, root.getChildFile ("shapes/Rhythmic/Custom.zrshape"));
    EXPECT_TRUE (request.isSave());
    // Masked so that just this flag is tested, whatever others are set.
    EXPECT_EQ (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, juce::FileBrowserComponent::warnAboutOverwriting);

    // A curve without a name is saved as "Custom", never as the hidden ".zrshape".
    store (shapeSlot, ShapeCurve {}, 16, false, "");
    // Makes sure the empty name really reached the model, as the check of the proposed file name
    // depends on it.
    ASSERT_EQ (model.shapeName (shapeSlot), "");
    dialogs.cancel();
    pick ("Save...");
    pump (20);
    EXPECT_EQ (dialogs.lastRequest().initialFile, root.getChildFile ("shapes/Basic/Custom.zrshape"));

    const auto bent = curveOf ({ { 0.0f, 0.1f, 0.2f, 0.5f }, { 0.4f, 0.9f }, { 1.0f, 0.2f } });
    store (shapeSlot, bent, 8, true, "Custom");
    const auto before = history.steps();
    const auto mine = root.getChildFile ("shapes/Mine/Hill.zrshape");
    saveVia (mine);
    ASSERT_TRUE (mine.existsAsFile());
    const auto text = mine.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    // The file is written with CRLF line ends, and this fixes that as part of the format.
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto xml = juce::parseXML (mine);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "shape");
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    EXPECT_EQ (xml->getIntAttribute ("grid"), 8);
    EXPECT_TRUE (xml->getBoolAttribute ("step"));
    // The name comes from the chosen file, not from the curve's name at the time of saving, which
    // was "Custom".
    EXPECT_EQ (xml->getStringAttribute ("name"), "Hill");
    EXPECT_EQ (xml->getNumChildElements(), 3);

    EXPECT_EQ (model.shapeName (shapeSlot), "Hill");
    // The key is the path relative to the library root, with forward slashes.
    EXPECT_EQ (key(), "shapes/Mine/Hill.zrshape");
    // Saving adds one step for the new name and key; the curve itself is left as it was.
    EXPECT_EQ (history.steps(), before + 1);
    EXPECT_EQ (history.names()[0], "Name Shape");
    EXPECT_EQ (curveIn (shapeSlot), bent);
    clickSelector();
    ASSERT_NE (menus.find ("Hill"), nullptr) << "the library was refreshed";
    EXPECT_TRUE (menus.find ("Hill")->ticked);
    menus.answer (0);
    (void) view;
}

TEST_F (ShapePresets, ASourceChangedWhileTheDialogWasOpenKeepsItsName)
{
    auto& view = open();
    store (shapeSlot, ShapeCurve {}, 16, false, "Custom");
    pick ("Save..."); // nothing queued: the dialog waits
    ASSERT_EQ (dialogs.openDialogs(), 1);
    // 40 pixels above the centre is off the ramp, so the double-click adds a point and the curve
    // goes from two points to three.
    PeerMouse (view).doubleClick (view.getPlotArea().getCentre() + juce::Point<float> (0.0f, -40.0f));
    deliver();
    const auto edited = curveIn (shapeSlot);
    ASSERT_EQ (edited.count, 3);

    const auto file = root.getChildFile ("shapes/Basic/Later.zrshape");
    ASSERT_TRUE (dialogs.answerOpen (file));
    ASSERT_TRUE (runPosted());
    deliver();
    EXPECT_TRUE (file.existsAsFile()) << "the file is still written";
    // Two elements, one per point: the file gets the curve from before the edit, although the
    // answer arrived after it.
    EXPECT_EQ (juce::parseXML (file)->getNumChildElements(), 2) << "with the curve as it was when saving began";
    // Neither name nor key may be set here, because the slot now holds a different curve from the
    // one in the file.
    EXPECT_EQ (model.shapeName (shapeSlot), "Custom");
    EXPECT_EQ (key(), "");
    EXPECT_EQ (curveIn (shapeSlot), edited);
}

TEST_F (ShapePresets, SaveRefusalsLeaveFilesAsTheyWere)
{
    open();
    store (shapeSlot, ShapeCurve {}, 16, false, "Custom");
    const auto basic = root.getChildFile ("shapes/Basic");

    // Another extension is replaced; replacing an existing shape file needs its own yes.
    const auto existing = basic.getChildFile ("Alpha.zrshape");
    const auto original = existing.loadFileAsString();
    // The chosen Alpha.txt does not exist, so a file dialog would have nothing to warn about. The
    // real target is Alpha.zrshape, which does exist, hence the separate question.
    saveVia (basic.getChildFile ("Alpha.txt"));
    auto* question = dialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->dialogTitle(), "Save Shape");
    EXPECT_EQ (question->messageText(), "Overwrite \"Alpha\"?");
    answerDialog ("Cancel");
    EXPECT_EQ (existing.loadFileAsString(), original) << "byte for byte";
    EXPECT_EQ (model.shapeName (shapeSlot), "Custom");
    // The same choice again, now answered with yes, so only the answer can explain the different
    // outcome.
    saveVia (basic.getChildFile ("Alpha.txt"));
    answerDialog ("Overwrite");
    EXPECT_NE (existing.loadFileAsString(), original);
    EXPECT_EQ (model.shapeName (shapeSlot), "Alpha");
    EXPECT_FALSE (basic.getChildFile ("Alpha.txt").exists());

    // A new name with another extension needs no question.
    saveVia (basic.getChildFile ("Fresh.txt"));
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_TRUE (basic.getChildFile ("Fresh.zrshape").existsAsFile());

    // Factory content is read-only.
    const auto factory = root.getChildFile ("Factory/shapes/Basic/Mine.zrshape");
    saveVia (factory);
    EXPECT_EQ (takeDialog ("Save Shape"), "Factory content is read-only. Save into a user bank.");
    EXPECT_FALSE (factory.exists());

    // A target that cannot be replaced: the message, the target as it was, no temporary file left.
    const auto blocked = basic.getChildFile ("Blocked.zrshape");
    // A folder with a file in it, standing where the shape should go, makes the replacement fail.
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("inside").replaceWithText ("x"));
    // Counting the entries before and after shows up a temporary file left beside the target,
    // whatever it is called.
    const auto entriesBefore = basic.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    saveVia (blocked);
    EXPECT_EQ (takeDialog ("Save Shape"), "Could not save the shape.");
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (basic.findChildFiles (juce::File::findFilesAndDirectories, false).size(), entriesBefore);

    // Outside the library the file is written; its key would climb out of the root, so none is kept.
    const auto outside = sandbox / "elsewhere/Out.zrshape";
    saveVia (outside);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (model.shapeName (shapeSlot), "Out");
    // No other curve was stored since the save as Fresh, so a key left over from that save would
    // show here.
    EXPECT_EQ (key(), "");

    // A cancelled dialog does nothing.
    const auto steps = history.steps();
    dialogs.cancel();
    pick ("Save...");
    pump (30);
    EXPECT_EQ (history.steps(), steps);
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (ShapePresets, ImportChecksTheFileCopiesItUnderAFreeNameAndRecallsIt)
{
    open();
    const auto outside = sandbox / "downloads";
    // Takes the name Wave in the folder where imports land, so that the row importing another Wave
    // has to get a different name.
    writeShape (root.getChildFile ("shapes/Wave.zrshape"), 3);

    struct Row
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* fileName;
        // With an error text, a dialog must show it and the slot must stay as it was.
        const char* error;      // null: imported
        // Null together with a null error means the file was copied without a message but not
        // recalled, as with Odd.txt, whose extension the library does not list.
        const char* recalledAs; // null: nothing recalled
    } rows[] = {
        { "capitals and version 1", [] (const juce::File& f) { writeShape (f, 3, 8, false, "SHAPE"); }, "Loud.zrshape",
          nullptr, "Loud" },
        { "version 2", [] (const juce::File& f) { writeShape (f, 3, 8, false, "shape", "2"); }, "Two.zrshape",
          "Invalid shape file.", nullptr },
        { "no version", [] (const juce::File& f) { writeShape (f, 3, 8, false, "shape", nullptr); }, "None.zrshape",
          "Invalid shape file.", nullptr },
        { "not XML", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("hello")); }, "Text.zrshape",
          "Invalid shape file.", nullptr },
        { "one point", [] (const juce::File& f) { writeShape (f, 1); }, "One.zrshape", "Invalid shape point count.", nullptr },
        { "65 points", [] (const juce::File& f) { writeShape (f, 65); }, "Many.zrshape", "Invalid shape point count.",
          nullptr },
        { "a name in use", [] (const juce::File& f) { writeShape (f, 4); }, "Wave.zrshape", nullptr, "Wave(2)" },
        { "a copy the library will not list", [] (const juce::File& f) { writeShape (f, 4); }, "Odd.txt", nullptr, nullptr },
    };
    // A curve needs 2 to 64 points, so the files with 1 and 65 sit just outside either limit. The
    // root tag may be in capitals, but the version has to be there and be 1.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto source = outside.getChildFile (r.fileName);
        source.getParentDirectory().createDirectory();
        r.make (source);
        // Each row starts again from the name "Before", so a recall, or the lack of one, shows in
        // the name.
        store (shapeSlot, ShapeCurve {}, 16, false, "Before");
        const auto steps = history.steps();
        importVia (source);
        EXPECT_EQ (dialogs.lastRequest().title, "Import Shape");
        EXPECT_EQ (dialogs.lastRequest().patterns, "*.zrshape");
        EXPECT_FALSE (dialogs.lastRequest().isSave());
        if (r.error != nullptr)
        {
            EXPECT_EQ (takeDialog ("Import Shape"), r.error);
            EXPECT_EQ (model.shapeName (shapeSlot), "Before");
            EXPECT_EQ (history.steps(), steps);
            continue;
        }
        EXPECT_EQ (dialog(), nullptr);
        if (r.recalledAs == nullptr)
        {
            EXPECT_TRUE (root.getChildFile ("shapes").getChildFile (r.fileName).existsAsFile()) << "the copy stays";
            EXPECT_EQ (model.shapeName (shapeSlot), "Before");
            continue;
        }
        // The name gains "(2)" when it is taken, so the copy is looked up by the recalled name and
        // not by the source's file name.
        const auto copy = root.getChildFile ("shapes").getChildFile (juce::String (r.recalledAs) + ".zrshape");
        EXPECT_TRUE (copy.existsAsFile());
        EXPECT_EQ (model.shapeName (shapeSlot), r.recalledAs);
        EXPECT_EQ (key(), "shapes/" + copy.getFileName());
        EXPECT_EQ (history.names()[0], "Recall Shape");
    }

    // A cancelled dialog, or a file that is gone, ends silently.
    dialogs.cancel();
    pick ("Import...");
    pump (30);
    importVia (outside.getChildFile ("Missing.zrshape"));
    // A folder instead of a file is also ignored without a message.
    importVia (outside);
    EXPECT_EQ (dialog(), nullptr);
}
} // namespace
} // namespace zorel::test
