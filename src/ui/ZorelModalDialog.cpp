/*
 * Builds, lays out, paints and answers a modal box whose optional parts add to its height. The
 * show functions construct a dialog and show it once its parts are in place; buttons, keys and the
 * prompt's field lead to finish, which hands the answer over once. Three methods share one set of
 * measures: dialogBounds reserves room for the parts, resized places the children, and paint steps
 * through the same bands to find the space for title and message. A size changed in one has to
 * change in the others.
 */
#include "ui/ZorelModalDialog.h"

#include <algorithm>
#include <utility>

#include "ui/PointerModifiers.h"
#include "ui/SystemOpener.h"
#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;

// The painted message, the scrolling message, the link and the prompt's field share this font, so
// a new size here reaches all four.
compat::FontOptions bodyFont()
{
    return compat::FontOptions (13.0f, juce::Font::plain);
}

// The framework's hyperlink hands its address to a shell; this one asks the
// system opener, which neither uses a shell nor claims success it did not see.
class OpenerLink final : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

protected:
    void clicked() override { SystemOpener::current().openUrl (getURL(), {}); }
};

// The scroll bars of a text editor sit in its viewport, which it does not expose.
void styleScrollBars (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            for (auto* bar : { &viewport->getVerticalScrollBar(), &viewport->getHorizontalScrollBar() })
            {
                bar->setColour (juce::ScrollBar::thumbColourId, color::accentMuted);
                bar->setColour (juce::ScrollBar::trackColourId, color::transparent);
                bar->setColour (juce::ScrollBar::backgroundColourId, color::transparent);
            }
}

bool hasNoModifiers (const juce::KeyPress& key)
{
    const auto m = zorelui::readModifiers (key.getModifiers());
    return ! (m.shift || m.ctrl || m.alt || m.command);
}
} // namespace

ZorelModalDialog* ZorelModalDialog::showAsync (juce::Component& parent, juce::String title, juce::String message,
                                               std::vector<juce::String> buttonLabels, std::function<void (int)> onResult,
                                               bool scrollingMessage)
{
    auto* dialog = new ZorelModalDialog (std::move (title), std::move (message), std::move (buttonLabels),
                                         std::move (onResult), scrollingMessage);
    dialog->showOver (parent);
    return dialog;
}

void ZorelModalDialog::showInputAsync (juce::Component& parent, juce::String title, juce::String message,
                                       juce::String hint, std::function<void (int, juce::String)> onInputResult,
                                       juce::String initialText)
{
    // The plain result callback stays empty, since a prompt answers through onInputResult with the
    // text as well; finish runs whichever of the two is set.
    auto* dialog = new ZorelModalDialog (std::move (title), std::move (message), { "Save", "Cancel" }, {}, false);
    dialog->onInputResult = std::move (onInputResult);

    auto field = std::make_unique<juce::TextEditor> (hint);
    field->setMultiLine (false);
    field->setTextToShowWhenEmpty (hint, color::textMuted);
    field->setInputRestrictions (maxInputLength, {});
    field->setText (initialText, false);
    // The field's key callbacks hold a safe pointer, so a key arriving after the dialog is gone
    // does nothing. Return gives 1, the same answer as the Save button.
    const juce::Component::SafePointer<ZorelModalDialog> safe (dialog);
    field->onReturnKey = [safe] {
        if (safe != nullptr)
            safe->finish (1);
    };
    field->onEscapeKey = [safe] {
        if (safe != nullptr)
            safe->finish (0);
    };
    // The prompt's focus is its field's: every focus the overlay host gives the
    // prompt, and a click beside the box, lands in the field.
    field->setExplicitFocusOrder (1);
    dialog->setWantsKeyboardFocus (false);
    dialog->inputEditor = std::move (field);
    dialog->addAndMakeVisible (*dialog->inputEditor);
    // The field joined after construction; this gives it its colours and font before the dialog is
    // shown.
    dialog->lookAndFeelChanged();

    dialog->showOver (parent);
}

ZorelModalDialog::ZorelModalDialog (juce::String dialogTitle) : title (std::move (dialogTitle))
{
    setName (title);
    setWantsKeyboardFocus (true);
    // Clicks beside the box land on the dialog and do nothing.
    setInterceptsMouseClicks (true, true);
}

ZorelModalDialog::ZorelModalDialog (juce::String dialogTitle, juce::String dialogMessage,
                                    std::vector<juce::String> buttonLabels, std::function<void (int)> resultCallback,
                                    bool scrollingMessage)
    : ZorelModalDialog (std::move (dialogTitle))
{
    // The message has to be in place before addScrollingMessage, which copies it into the editor.
    message = std::move (dialogMessage);
    onResult = std::move (resultCallback);
    if (scrollingMessage)
        addScrollingMessage();
    addButtons (std::move (buttonLabels));
}

ZorelModalDialog::~ZorelModalDialog() = default;

void ZorelModalDialog::addScrollingMessage()
{
    messageEditor = std::make_unique<juce::TextEditor> ("Message");
    auto& editor = *messageEditor;
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (true);
    editor.setScrollBarThickness (6);
    styleScrollBars (editor);
    // Font and text colour have to be set before setText: a text editor uses them for text
    // inserted afterwards, not for what it already holds.
    editor.setFont (bodyFont());
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId })
        editor.setColour (id, color::transparent);
    editor.setColour (juce::TextEditor::textColourId, color::textPrimary);
    editor.setText (message, false);
    addAndMakeVisible (editor);
    answerKeysOf (editor);
}

void ZorelModalDialog::addButtons (std::vector<juce::String> labels)
{
    if (labels.empty())
        labels.push_back ("OK");
    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto button = std::make_unique<ZorelActionButton> (labels[i]);
        button->onClick = [safe = juce::Component::SafePointer<ZorelModalDialog> (this), index = (int) i + 1] {
            if (safe != nullptr)
                safe->finish (index);
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

void ZorelModalDialog::setCheckbox (const juce::String& text, bool initiallyTicked, std::function<void (bool)> onToggle)
{
    checkbox = std::make_unique<juce::ToggleButton> (text);
    // The first state is set silently, so setting the box up does not call onToggle.
    checkbox->setToggleState (initiallyTicked, juce::dontSendNotification);
    checkbox->onClick = [safe = juce::Component::SafePointer<ZorelModalDialog> (this), onToggle = std::move (onToggle)] {
        if (safe != nullptr && onToggle && safe->checkbox != nullptr)
            onToggle (safe->checkbox->getToggleState());
    };
    addAndMakeVisible (*checkbox);
    answerKeysOf (*checkbox);
    // The new child asks for 32 more units of height, so the colours, the child positions and the
    // painted box all need a refresh.
    lookAndFeelChanged();
    resized();
    repaint();
}

void ZorelModalDialog::setLink (juce::String text, juce::URL address)
{
    link = std::make_unique<OpenerLink> (text, address);
    link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The tooltip shows the address without its query parameters.
    link->setTooltip (address.toString (false));
    link->setFont (bodyFont(), false, juce::Justification::centred);
    addAndMakeVisible (*link);
    answerKeysOf (*link);
    lookAndFeelChanged();
    resized();
    repaint();
}

void ZorelModalDialog::finish (int result)
{
    // Taking both callbacks out of the members makes a second call find them empty, so no answer
    // is delivered twice. The text is copied now because the field is destroyed with the dialog.
    // The lambda captures values and no this, so it can run after the dialog is deleted.
    auto resultCallback = std::exchange (onResult, nullptr);
    auto inputCallback = std::exchange (onInputResult, nullptr);
    auto text = inputEditor != nullptr ? inputEditor->getText() : juce::String();
    dismissOverlay ([resultCallback = std::move (resultCallback), inputCallback = std::move (inputCallback), result,
                     text = std::move (text)] {
        if (resultCallback)
            resultCallback (result);
        if (inputCallback)
            inputCallback (result, text);
    });
}

juce::Rectangle<int> ZorelModalDialog::dialogBounds() const
{
    // The width follows the overlay between 260 and 330 units: 800 wide gives min (800, 362) - 32
    // = 330, 200 wide gives 292 - 32 = 260. The height starts at 152, or 176 for a message over 64
    // characters, and grows with the parts present: a short prompt takes 152 + 42 = 194. It leaves
    // 16 units free above and below where it can, but does not shrink under 152.
    const int W = getWidth(), H = getHeight();
    const int n = message.length();
    // Length alone would miss many short lines, so four lines count as tall too: four lines of 10
    // characters give 152 + 110 = 262.
    const bool tall = n > 180 || juce::StringArray::fromLines (message).size() >= 4;

    const int width = std::max (std::min (W, 362), 292) - 32;
    int height = (n > 64 ? 176 : 152) + (checkbox != nullptr ? 32 : 0) + (link != nullptr ? 32 : 0)
                 + (inputEditor != nullptr ? 42 : 0) + (tall ? 110 : 0);
    height = std::max (std::min (height, H - 32), 152);
    return { W / 2 - width / 2, H / 2 - height / 2, width, height };
}

void ZorelModalDialog::resized()
{
    const auto box = dialogBounds();
    const int x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    // Padding of 14 units at top and bottom leaves c for the content, and row is the top of the
    // buttons. With h = 152, c is 124 and row is y + 110, so a 28-unit button ends 14 above the
    // box's edge.
    const int c = std::max (h - 28, 0);
    const int iw = std::max (w - 36, 0);
    const int hb = std::min (c, 28);
    const int row = y + c - hb + 14;

    if (messageEditor != nullptr)
    {
        // The first 50 units hold the title, ornament and gap that paint draws (26 + 16 + 8); the
        // last 40 hold the buttons and 12 units of space above them. For h = 262 the message gets
        // 234 - 50 - 40 - 2 = 142 units.
        const int m = std::min (c, 50);
        messageEditor->setBounds (x + 23, y + m + 15, std::max (w - 46, 0), std::max (c - m - std::min (c - m, 40) - 2, 0));
    }
    if (link != nullptr)
        link->setBounds (x + 18, y + 64, iw, 24);
    if (checkbox != nullptr)
        checkbox->setBounds (x + 18, row - 32, iw, 24);
    if (inputEditor != nullptr)
        inputEditor->setBounds (x + 23, row - 42, std::max (w - 46, 0), 30);

    const int k = (int) buttons.size();
    const int width = k == 2 ? 120 : 90;
    // The buttons are centred as one row: two take 2 * 120 + 9 = 249 units, which in a 330-wide
    // box with 294 inside leaves 22 on the left.
    int remaining = k * width + 9 * (std::max (k, 1) - 1);
    int left = x + 18 + (iw - remaining) / 2;
    const int top = row - (28 - hb) / 2;
    for (auto& button : buttons)
    {
        const int bw = std::min (remaining, width);
        button->setBounds (left, top, bw, 28);
        left += bw;
        remaining -= bw;
        const int gap = std::min (remaining, 9);
        left += gap;
        remaining -= gap;
    }
}

void ZorelModalDialog::paint (juce::Graphics& g)
{
    g.fillAll (color::black.withAlpha ((juce::uint8) 173));

    const auto box = dialogBounds();
    const auto x = (float) box.getX(), y = (float) box.getY(), w = (float) box.getWidth(), h = (float) box.getHeight();
    g.setColour (color::black.withAlpha ((juce::uint8) 143));
    g.fillRoundedRectangle (x, y + 3.0f, w, h, 5.0f);
    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (x, y, w, h, 2.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (x + 0.25f, y + 0.25f, std::max (w - 0.5f, 0.0f), std::max (h - 0.5f, 0.0f), 2.0f, 0.5f);

    const int bx = box.getX(), by = box.getY(), bw = box.getWidth();
    const int iw = std::max (bw - 36, 0);
    const int rh = std::max (box.getHeight() - 28, 0);
    const int th = std::min (rh, 26);
    g.setColour (zorelui::instanceAccent (this, color::accentPrimary).withAlpha ((juce::uint8) 235));
    g.setFont (compat::FontOptions (12.0f, juce::Font::bold));
    g.drawFittedText (title.toUpperCase(), { bx + 18, by + 14, iw, th }, juce::Justification::centred, 1);

    // r is the height still free and t0 is where the message starts. A band takes at most what is
    // left, so r cannot fall below zero in a small box. For h = 152 without extras, 124 - 26 - 16
    // - 8 - 40 leaves 34, of which the message uses 32.
    int r = rh - th;
    const int o = std::min (r, 16);
    drawZorelOrnament (this, g, { bx + 18, by + 14 + th, iw, o }, 42, 0.3f);
    r -= o;
    const int gap = std::min (r, 8);
    r -= gap;
    int t0 = by + 14 + th + o + gap;
    r -= std::min (r, 40);
    // The link sits above the message, so it moves the start down as well as taking height; the
    // check box and the field sit below and just take height.
    if (link != nullptr)
    {
        const int l = std::min (r, 32);
        t0 += l;
        r -= l;
    }
    if (checkbox != nullptr)
        r -= std::min (r, 32);
    const int f = inputEditor != nullptr ? std::min (r, 42) : 0;

    if (messageEditor == nullptr)
    {
        g.setColour (color::textPrimary.withAlpha ((juce::uint8) 242));
        g.setFont (bodyFont());
        g.drawFittedText (message, { bx + 23, t0 + 1, std::max (bw - 46, 0), std::max (r - f - 2, 0) },
                          juce::Justification::centred, message.length() >= 181 ? 10 : 6);
    }
}

bool ZorelModalDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && hasNoModifiers (key))
    {
        if (buttons.empty())
            return false;
        // Return runs the first button's own onClick instead of calling finish, so a handler an
        // owner has put on that button is honoured. A dialog built without buttons leaves Return
        // unhandled.
        if (auto& first = *buttons.front(); first.onClick)
            first.onClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey && hasNoModifiers (key))
    {
        finish (0);
        return true;
    }
    return false;
}

void ZorelModalDialog::parentHierarchyChanged()
{
    ZorelFullWidthOverlay::parentHierarchyChanged();
    // The instance accent is known only once the dialog sits in an editor.
    lookAndFeelChanged();
}

void ZorelModalDialog::lookAndFeelChanged()
{
    ZorelFullWidthOverlay::lookAndFeelChanged();
    const auto accent = zorelui::instanceAccent (this, color::accentPrimary);
    if (link != nullptr)
        link->setColour (juce::HyperlinkButton::textColourId, accent);
    if (checkbox != nullptr)
    {
        checkbox->setColour (juce::ToggleButton::textColourId, color::textPrimary);
        checkbox->setColour (juce::ToggleButton::tickColourId, accent);
        checkbox->setColour (juce::ToggleButton::tickDisabledColourId, color::border);
    }
    if (inputEditor != nullptr)
    {
        inputEditor->setColour (juce::TextEditor::backgroundColourId, color::black.withAlpha ((juce::uint8) 102));
        inputEditor->setColour (juce::TextEditor::textColourId, color::textPrimary);
        inputEditor->setColour (juce::TextEditor::outlineColourId, color::border);
        inputEditor->setColour (juce::TextEditor::focusedOutlineColourId, accent);
        // This also changes text already in the field, such as an initial text, which setFont
        // would leave as it was.
        inputEditor->applyFontToAllText (bodyFont());
    }
    if (messageEditor != nullptr)
    {
        messageEditor->setColour (juce::TextEditor::textColourId, color::textPrimary);
        messageEditor->applyFontToAllText (bodyFont());
    }
}
} // namespace zorel
