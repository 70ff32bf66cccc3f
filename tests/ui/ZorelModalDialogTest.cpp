// Message boxes and prompts over the running editor on the Xvfb desktop: the
// answer by buttons, Return and Escape only after the dialog is gone, the box and
// row geometry, the text prompt and its 256-character field, the check box and
// the link, what the editor's children go through, and a picture of it all.

#include <optional>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/RecordingOpener.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelOverlayHost.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using SafeDialog = juce::Component::SafePointer<ZorelModalDialog>;

const juce::KeyPress returnKey { juce::KeyPress::returnKey }, escapeKey { juce::KeyPress::escapeKey };

// Appends whole copies until the text is long enough, then cuts it to exactly the length: "abcd "
// for 64 makes 13 copies, 65 characters, and loses the last. The text must not be empty, or the
// loop would never end.
juce::String repeated (const juce::String& text, int length)
{
    juce::String s;
    while (s.length() < length)
        s << text;
    return s.substring (0, length);
}

// Holds one running editor in a focused desktop window and the last answer a dialog gave. A test
// shows a dialog, acts on it, checks that no answer has come yet, and then calls settle() to let
// the dismissal run.
class ModalDialog : public GuiTest
{
public: // the tables' actions drive the fixture
    ModalDialog()
    {
        window = std::make_unique<DesktopWindow> (editor);
        // Keys sent to the window go to whichever component has the focus, so the window needs it
        // before a test presses anything.
        EXPECT_TRUE (window->takeFocus());
        pump (20);
    }

    // Shows a dialog whose answer is recorded together with whether the dialog was already gone.
    ZorelModalDialog* show (std::vector<juce::String> labels, const juce::String& message = "Something happened.",
                            bool scrolling = false)
    {
        // The callback writes into the fixture, so a later answer overwrites an earlier one; tests
        // that show several dialogs reset the result in between.
        auto* dialog = ZorelModalDialog::showAsync (editor, "Load failed", message, std::move (labels),
                                                    [this] (int r) {
                                                        result = r;
                                                        // Two separate signs that it is gone: the safe
                                                        // pointer turns null when the dialog is deleted, and
                                                        // the editor no longer names any overlay as current.
                                                        goneBeforeAnswer = shown == nullptr
                                                                           && ZorelFullWidthOverlay::currentFor (editor) == nullptr;
                                                    },
                                                    scrolling);
        shown = dialog;
        return dialog;
    }

    // Goes in through the window's peer, so the key takes the route of a real one, from the
    // focused component up through its parents. True means that something used it.
    bool press (const juce::KeyPress& key) { return window->peer().handleKeyPress (key); }
    void type (const juce::String& text)
    {
        // Key code 0 leaves only the character, which is what a text field inserts.
        for (const auto c : text)
            press (juce::KeyPress (0, 0, c));
    }
    // Waits until the editor has no overlay at all, so every dialog on it must have been finished
    // first.
    void settle() { pumpUntil ([this] { return ZorelFullWidthOverlay::currentFor (editor) == nullptr; }); }

    // The order matters at the end: members are destroyed from the last to the first, so the
    // window goes before the editor it shows, and the editor before its processor.
    ZorelAudioProcessor processor;
    ZorelAudioProcessorEditor editor { processor };
    std::unique_ptr<DesktopWindow> window;
    SafeDialog shown;
    std::optional<int> result;
    bool goneBeforeAnswer = false;
};

TEST_F (ModalDialog, ButtonsReturnAndEscapeAnswerOnlyAfterTheDialogIsGone)
{
    // Buttons answer with their position counted from 1, Return answers as the first button does,
    // and Escape answers 0. An empty label list gives a single OK button.
    struct Row
    {
        const char* what;
        std::vector<juce::String> labels;
        std::function<void (ModalDialog&, ZorelModalDialog&)> act;
        juce::StringArray buttons;
        int result;
    } rows[] = {
        { "Return with no labels", {}, [] (auto& t, auto&) { t.press (returnKey); }, { "OK" }, 1 },
        { "Escape", {}, [] (auto& t, auto&) { t.press (escapeKey); }, { "OK" }, 0 },
        { "Return with two labels", { "Replace", "Cancel" }, [] (auto& t, auto&) { t.press (returnKey); },
          { "Replace", "Cancel" }, 1 },
        { "a click on the second", { "Replace", "Cancel" },
          [] (auto&, auto& d) { PeerMouse (*d.getButtons()[1]).click ({ 10, 10 }); }, { "Replace", "Cancel" }, 2 },
        { "a click on the third", { "Yes", "No", "Maybe" },
          [] (auto&, auto& d) { PeerMouse (*d.getButtons()[2]).click ({ 10, 10 }); }, { "Yes", "No", "Maybe" }, 3 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Without this the answer of the row before would still be there, and the check that
        // nothing is answered yet would fail.
        result.reset();
        auto* dialog = show (r.labels);
        // True asks about the children as well, so it does not matter which part of the dialog
        // took the focus.
        EXPECT_TRUE (dialog->hasKeyboardFocus (true));
        juce::StringArray names;
        for (const auto& b : dialog->getButtons())
            names.add (b->getName());
        EXPECT_EQ (names, r.buttons);

        r.act (*this, *dialog);
        EXPECT_FALSE (result.has_value()) << "nothing is answered while the dialog exists";
        settle();
        // An empty optional equals no number, so an answer that never came fails here too.
        EXPECT_EQ (result, r.result);
        EXPECT_TRUE (goneBeforeAnswer);
    }
}

TEST_F (ModalDialog, KeysWithModifiersAndASecondFinishDoNothing)
{
    auto* dialog = show ({ "OK" });
    const juce::ModifierKeys::Flags modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                                    juce::ModifierKeys::altModifier };
    for (const auto m : modifiers)
    {
        // Calls the dialog directly, not through the window, so that false can only mean that the
        // dialog itself declined the key.
        EXPECT_FALSE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, m, 0)));
        EXPECT_FALSE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, m, 0)));
    }
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('a', 0, 'a')));
    // Gives a dismissal posted by mistake the time to run before the dialog is checked.
    pump (20);
    EXPECT_TRUE (dialog->isVisible());

    // The first answer wins. The second call may still use the pointer, because the dialog is
    // deleted only once the loop runs.
    dialog->finish (2);
    dialog->finish (1);
    EXPECT_FALSE (dialog->isVisible()) << "hidden at once";
    settle();
    EXPECT_EQ (result, 2);

    // A button handler that outlives its dialog finds nothing to finish.
    result.reset();
    dialog = show ({ "OK" });
    // Copied, because the button and the handler stored in it are deleted with the dialog.
    auto handler = dialog->getButtons()[0]->onClick;
    dialog->finish (0);
    settle();
    // Finishing with 0 has recorded an answer by now; clearing it leaves the check below to the
    // handler alone.
    result.reset();
    handler();
    pump (20);
    EXPECT_FALSE (result.has_value());
}

TEST_F (ModalDialog, TheBoxGrowsWithTheMessageAndTheExtrasAndTheRowIsCentred)
{
    // The height goes by length, up to 64 characters, up to 180 and beyond, but four short lines
    // also need more than three do. A check box adds 32 to it (152 to 184) and a link another 32
    // (216). Two buttons are 120 wide each, one or three are 90.
    struct Row
    {
        const char* what;
        juce::String message;
        int buttons;
        bool checkbox, link;
        int height, buttonWidth;
    } rows[] = {
        { "64 characters", repeated ("abcd ", 64), 1, false, false, 152, 90 },
        { "65 characters", repeated ("abcd ", 65), 2, false, false, 176, 120 },
        { "180 characters", repeated ("abcd ", 180), 3, false, false, 176, 90 },
        { "181 characters", repeated ("abcd ", 181), 1, false, false, 286, 90 },
        { "four short lines", "one\ntwo\nthree\nfour", 2, false, false, 262, 120 },
        { "three short lines", "one\ntwo\nthree", 2, false, false, 152, 120 },
        { "with a check box", "Short.", 2, true, false, 184, 120 },
        { "with a link and a check box", "Short.", 2, true, true, 216, 120 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        std::vector<juce::String> labels;
        for (int i = 0; i < r.buttons; ++i)
            labels.push_back ("B" + juce::String (i + 1));
        // The extras are added to a dialog that already shows, so the box and its button row must
        // be laid out again each time.
        auto* dialog = show (labels, r.message);
        if (r.checkbox)
            dialog->setCheckbox ("Check for updates on startup", false, {});
        if (r.link)
            dialog->setLink ("Download", juce::URL ("https://example.com"));

        const auto box = dialog->dialogBounds();
        // Centred in the 914 x 685 design frame: 457 is half the width, 342 half the height
        // rounded down. A box 152 high starts at y = 342 - 76 = 266.
        EXPECT_EQ (box, juce::Rectangle<int> (457 - 165, 342 - r.height / 2, 330, r.height));
        // The row starts 42 above the bottom edge, which leaves 14 below buttons 28 high.
        const int row = box.getBottom() - 42;
        const int total = r.buttons * r.buttonWidth + 9 * (r.buttons - 1);
        // The row is centred in the 294 that remain between margins of 18. Two buttons take 2 *
        // 120 + 9 = 249, so the first starts (294 - 249) / 2 = 22 after the margin, at x = 292 +
        // 18 + 22 = 332.
        int x = box.getX() + 18 + (294 - total) / 2;
        for (const auto& b : dialog->getButtons())
        {
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (x, row, r.buttonWidth, 28));
            x += r.buttonWidth + 9;
        }
        if (r.checkbox)
        {
            EXPECT_EQ (dialog->getCheckbox()->getBounds(), juce::Rectangle<int> (box.getX() + 18, row - 32, 294, 24));
        }
        if (r.link)
        {
            // Placed from the top of the box, unlike the check box, which is placed from the
            // button row.
            EXPECT_EQ (dialog->getLink()->getBounds(), juce::Rectangle<int> (box.getX() + 18, box.getY() + 64, 294, 24));
        }
        // Finished before the next row starts, or the next dialog would be stacked on this one.
        dialog->finish (0);
        settle();
    }

    // Four buttons take 4 * 90 + 3 * 9 = 387, more than the 330 of the whole box; the row stays
    // centred and sticks out on both sides.
    auto* wide = show ({ "1", "2", "3", "4" });
    const auto box = wide->dialogBounds();
    EXPECT_EQ (wide->getButtons()[0]->getWidth(), 90);
    EXPECT_LT (wide->getButtons().front()->getX(), box.getX()) << "four buttons overhang the box";
    EXPECT_GT (wide->getButtons().back()->getRight(), box.getRight());
}

// Rows of the box's message column that hold text, counted as separate runs.
int textLines (const juce::Image& image, juce::Rectangle<int> column)
{
    int runs = 0;
    bool inRun = false;
    for (int y = column.getY(); y < column.getBottom(); ++y)
    {
        bool lit = false;
        // One bright pixel is enough to make the row count as text, so the scan stops there.
        for (int x = column.getX(); x < column.getRight() && ! lit; ++x)
            lit = image.getPixelAt (x, y).getBrightness() > 0.45f;
        // A run is counted on its first lit row: dark, lit, lit, dark, lit makes 2. Lines of text
        // count separately only if at least one dark row lies between them.
        runs += lit && ! inRun ? 1 : 0;
        inRun = lit;
    }
    return runs;
}

TEST_F (ModalDialog, AMessageOf181CharactersMayTakeMoreThanSixLines)
{
    // Words too wide for two to share a line, seven of them.
    auto* dialog = show ({}, repeated ("WWWWWWWWWWWWWWWWWWWWWWWWW ", 181));
    const auto box = dialog->dialogBounds();
    const auto picture = renderComponent (*dialog);
    writeSnapshot (picture, "dialog-lines-181");
    // The column starts 62 below the top of the box and ends 42 above its bottom, where the button
    // row begins, so neither the title nor the button labels are counted as lines.
    EXPECT_EQ (textLines (picture, { box.getX() + 23, box.getY() + 62, 284, box.getHeight() - 104 }), 7);
}

TEST_F (ModalDialog, ThePromptAnswersWithItsTextAndHoldsAtMost256Characters)
{
    // The text comes with every answer, even with Escape and Cancel, so the caller has to look at
    // the code before using it.
    struct Row
    {
        const char* what;
        std::function<void (ModalDialog&, ZorelModalDialog&)> act;
        int result;
    } rows[] = {
        { "Return in the field", [] (auto& t, auto&) { t.press (returnKey); }, 1 },
        { "Escape in the field", [] (auto& t, auto&) { t.press (escapeKey); }, 0 },
        { "Cancel", [] (auto&, auto& d) { PeerMouse (*d.getButtons()[1]).click ({ 10, 10 }); }, 2 },
        { "Save", [] (auto&, auto& d) { PeerMouse (*d.getButtons()[0]).click ({ 10, 10 }); }, 1 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        std::optional<std::pair<int, juce::String>> answer;
        bool gone = false;
        ZorelModalDialog::showInputAsync (
            editor, "Rename Modulator", "Enter a name.", "Name",
            [&] (int code, juce::String text) {
                answer = std::make_pair (code, text);
                gone = ZorelFullWidthOverlay::currentFor (editor) == nullptr;
            },
            "Shape");
        // The prompt is looked up as the editor's current overlay, so it must be up as soon as
        // showInputAsync returns.
        auto* dialog = dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (editor));
        ASSERT_NE (dialog, nullptr);
        auto* field = dialog->getInputEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getName(), "Name");
        EXPECT_EQ (field->getTextToShowWhenEmpty(), "Name");
        // False leaves children out: the field itself has to hold the focus, or the typed keys
        // would go elsewhere.
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        // The 152 of a short message and 42 more for the field.
        EXPECT_EQ (dialog->dialogBounds().getHeight(), 194);
        // The field starts 84 above the bottom and is 30 high, so it ends 12 above the button row.
        EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (dialog->dialogBounds().getX() + 23,
                                                              dialog->dialogBounds().getBottom() - 84, 284, 30));

        // Puts the caret behind "Shape" and drops any selection, so that the typed text is
        // appended and replaces nothing.
        field->moveCaretToEnd();
        type (" 2");
        r.act (*this, *dialog);
        settle();
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->first, r.result);
        EXPECT_EQ (answer->second, "Shape 2") << "keys typed reach the field";
        EXPECT_TRUE (gone);
    }

    std::optional<juce::String> text;
    ZorelModalDialog::showInputAsync (editor, "Rename Modulator", "", "Name", [&] (int, juce::String t) { text = t; },
                                      repeated ("n", 255));
    // Only the x fits: 255 + 1 = 256. The caret is not moved here, so the check of the ending also
    // needs it to start behind the initial text with nothing selected.
    type ("xyz");
    press (returnKey);
    settle();
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (text->length(), 256);
    EXPECT_TRUE (text->endsWith ("nx")) << "the 257th character is refused";
}

TEST_F (ModalDialog, TheCheckBoxReportsItsTickOnlyWhileTheDialogExists)
{
    std::vector<bool> ticks;
    auto* dialog = show ({ "Download", "Later" });
    dialog->setCheckbox ("Check for updates on startup", true, [&] (bool on) { ticks.push_back (on); });
    auto* box = dialog->getCheckbox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getToggleState());
    EXPECT_TRUE (ticks.empty()) << "the initial tick is not reported";

    // The box starts ticked, so two clicks report false and then true.
    PeerMouse (*box).click ({ 10, 12 });
    PeerMouse (*box).click ({ 10, 12 });
    EXPECT_EQ (ticks, (std::vector<bool> { false, true }));

    // The new callback reports the opposite value, so a call to it could not pass for one to the
    // first.
    dialog->setCheckbox ("Other", false, [&] (bool on) { ticks.push_back (! on); }); // replaces the first
    EXPECT_EQ (dialog->getCheckbox()->getButtonText(), "Other");
    // Still the height for one check box; a second one stacked on it would have made it 216.
    EXPECT_EQ (dialog->dialogBounds().getHeight(), 184);

    // Copied before the box is deleted with its dialog; called afterwards, it must report nothing.
    auto handler = dialog->getCheckbox()->onClick;
    dialog->finish (2);
    settle();
    handler();
    EXPECT_EQ (ticks.size(), 2u) << "the dialog is gone";
    EXPECT_EQ (result, 2);
}

// A clicked check box or link keeps the focus; Return and Escape still answer
// the dialog, and the check box is not ticked again.
TEST_F (ModalDialog, ReturnAndEscapeAnswerWhicheverChildHasTheFocus)
{
    // Receives the address of a clicked link, so it has to be there before the click.
    RecordingOpener opener;
    for (const auto& [key, answer] : { std::pair { returnKey, 1 }, std::pair { escapeKey, 0 } })
        for (const bool viaLink : { false, true })
        {
            SCOPED_TRACE (juce::String (key == returnKey ? "Return" : "Escape") + (viaLink ? " after the link" : " after the box"));
            result.reset();
            std::vector<bool> ticks;
            auto* dialog = show ({ "Download", "Later" }, "Version 1.1 is available.");
            dialog->setLink ("Download the update", juce::URL ("https://example.com/zorel"));
            dialog->setCheckbox ("Check for updates on startup", true, [&] (bool on) { ticks.push_back (on); });
            // The cast gives both branches the same type, which the conditional needs.
            juce::Component& clicked = viaLink ? static_cast<juce::Component&> (*dialog->getLink()) : *dialog->getCheckbox();
            PeerMouse (clicked).click ({ 10, 10 });
            ASSERT_TRUE (clicked.hasKeyboardFocus (false)) << "the click took the focus";
            // Taken after the click, because clicking the check box reports a tick of its own.
            // Return normally clicks a focused button, so a further entry would mean that the box
            // got the key instead of the dialog.
            const auto ticksBefore = ticks;
            EXPECT_TRUE (press (key));
            settle();
            EXPECT_EQ (result, answer);
            EXPECT_EQ (ticks, ticksBefore);
        }
}

TEST_F (ModalDialog, ALinkClickGoesToTheSystemOpener)
{
    RecordingOpener opener;
    auto* dialog = show ({ "Later" }, "Version 1.1 is available.");
    const juce::URL address ("https://example.com/zorel/download?v=1.1");
    dialog->setLink ("Download the update", address);
    auto* link = dialog->getLink();
    ASSERT_NE (link, nullptr);
    // The tooltip leaves out the query, here ?v=1.1, while the address handed to the opener keeps
    // it.
    EXPECT_EQ (link->getTooltip(), address.toString (false));
    EXPECT_EQ (link->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    PeerMouse (*link).click ({ 100, 12 });
    ASSERT_EQ (opener.urls.size(), 1u);
    EXPECT_EQ (opener.urls[0].toString (true), address.toString (true));
    EXPECT_TRUE (dialog->isVisible()) << "the link leaves the dialog up";
}

TEST_F (ModalDialog, TheEditorsChildrenAreDisabledWhileItShowsAndComeBackAfter)
{
    std::vector<std::pair<juce::Component*, bool>> before;
    for (auto* child : editor.getChildren())
        before.emplace_back (child, child->isEnabled());
    ASSERT_GT (before.size(), 3u);
    // One child is disabled beforehand, so that a dialog which simply enabled everything on its
    // way out would be caught.
    before[1].first->setEnabled (false);
    before[1].second = false;

    auto* dialog = show ({ "OK" });
    // The dialog and the overlay host are children of the editor as well and are left out of the
    // check.
    for (auto* child : editor.getChildren())
        if (child != dialog && dynamic_cast<ZorelOverlayHost*> (child) == nullptr)
        {
            EXPECT_FALSE (child->isEnabled()) << child->getName();
        }
    EXPECT_TRUE (dialog->isEnabled());

    // The box starts at x = 292 and y = 266, so this point is on the backdrop.
    PeerMouse (*dialog).click ({ 20, 20 }); // beside the box
    pump (20);
    EXPECT_FALSE (result.has_value()) << "a click beside the box does nothing";

    press (returnKey);
    settle();
    for (const auto& [child, enabled] : before)
        EXPECT_EQ (child->isEnabled(), enabled) << child->getName();
}

// A window that regains the focus hands it to what held it when the window lost
// it, or to the editor when nothing did; a dialog that came up meanwhile keeps
// it, clicked beside its box or not.
TEST_F (ModalDialog, ReturnStillAnswersAfterTheWindowRegainsTheFocus)
{
    struct Row
    {
        const char* what;
        bool lostWhileTheEditorHadIt;
    } rows[] = {
        { "a window that has not lost the focus before", false },
        { "a window left while the editor had the focus", true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        result.reset();
        // Makes the editor the holder of the focus, so that it is what a loss of focus in the
        // second row remembers.
        editor.grabKeyboardFocus();
        if (r.lostWhileTheEditorHadIt)
            window->peer().handleFocusLoss();
        auto* dialog = show ({ "OK" });
        PeerMouse (*dialog).click ({ 20, 20 }); // beside the box
        // Told to the peer directly, so the outcome does not depend on the window manager moving
        // the real focus.
        window->peer().handleFocusGain();
        EXPECT_TRUE (dialog->hasKeyboardFocus (true));
        EXPECT_TRUE (press (returnKey));
        settle();
        EXPECT_EQ (result, 1);
    }
}

TEST_F (ModalDialog, AScrollingMessageSitsInAReadOnlyFieldWithinTheBox)
{
    const auto report = repeated ("Sample moved. ", 900);
    auto* dialog = show ({ "OK" }, report, true);
    auto* field = dialog->getMessageEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->isReadOnly());
    EXPECT_TRUE (field->isMultiLine());
    EXPECT_EQ (field->getText(), report);
    const auto box = dialog->dialogBounds();
    EXPECT_EQ (box.getHeight(), 286);
    // With a box 286 high this is 258, and the field is 258 - 92 = 166 high. It covers 65 to 231
    // from the top of the box and so stays clear of the button row at 244.
    const int c = box.getHeight() - 28;
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (box.getX() + 23, box.getY() + 65, 284, c - 50 - 40 - 2));
}

TEST_F (ModalDialog, TheEditorsCommandFailuresAreDialogsWithOneOk)
{
    // Nothing was copied yet: pasting onto layer 1 fails with the processor's sentence.
    editor.getPerformancePanel()->selectorPanel.onLayerAction (0, LayerAction::pasteMaterial);
    // Looked up without running the loop first: the failed command has to show its dialog before
    // it returns.
    auto* dialog = dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (editor));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Material edit failed");
    ASSERT_EQ (dialog->getButtons().size(), 1u);
    EXPECT_EQ (dialog->getButtons()[0]->getLabel(), "OK");
    writeSnapshot (renderComponent (editor), "material-edit-failed");

    press (returnKey);
    settle();
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (editor), nullptr);
}

TEST_F (ModalDialog, APictureOfAQuestionWithACheckBoxOverTheEditor)
{
    // Drawn before the dialog exists, to have the undimmed editor to compare with.
    const auto plain = renderComponent (editor);
    auto* dialog = show ({ "Download", "Later" }, "Zorel 1.1 is available. It brings faster loading and two new "
                                                  "factory banks.");
    dialog->setCheckbox ("Check for updates on startup", true, {});
    pump (50);
    const auto picture = renderComponent (editor);
    writeSnapshot (picture, "dialog-over-editor");
    writeSnapshot (renderComponent (editor, 2.0f), "dialog-over-editor@2x");

    const PixelProbe over (picture), under (plain);
    const auto box = dialog->dialogBounds().toFloat();
    // A point far outside the box. It must have lost at least half its brightness; the 0.01 leaves
    // room for rounding where the editor is nearly black.
    EXPECT_LT (over.at (60, 60).getBrightness(), under.at (60, 60).getBrightness() * 0.5f + 0.01f)
        << "the backdrop darkens the editor";
    // The point lies 6 inside the left edge, clear of the text that starts at 18. The editor
    // showing through would shift the colour by more than the tolerance of 3.
    EXPECT_TRUE (over.near (box.getX() + 6, box.getCentreY() - 20, zorelui::color::panelBottom.withAlpha (1.0f), 3))
        << "the box is opaque";
    const auto accent = zorelui::instanceAccent (dialog, zorelui::color::accentPrimary);
    bool titleInAccent = false;
    // Searches the title's strip for a single pixel close to the accent and stops at the first.
    // The wide tolerance and the half steps are for thin strokes, whose edges blend with the box.
    for (float x = box.getX() + 18; x < box.getRight() - 18 && ! titleInAccent; x += 0.5f)
        for (float y = box.getY() + 16; y < box.getY() + 38 && ! titleInAccent; y += 1.0f)
            titleInAccent = channelDistance (over.at (x, y), accent) < 40;
    EXPECT_TRUE (titleInAccent);
}
} // namespace
} // namespace zorel::test
