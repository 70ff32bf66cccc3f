#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelActionButton.h"
#include "ui/ZorelFullWidthOverlay.h"

namespace zorel
{
// Every message box, question and text prompt of the editor: a titled box with an
// ornament, a message (plain or scrolling), an optional link, check box and
// one-line text field, and a row of buttons, answered by Return and Escape.
// Nothing waits for it: the result reaches the caller after the dialog is gone.
// Results: 1..n is the 1-based index of the button pressed, 0 dismissed with Escape.
// Message thread only.
class ZorelModalDialog : public ZorelFullWidthOverlay, private juce::KeyListener
{
public:
    // Shows a dialog over parent's editor or overlay; no labels give one "OK".
    // The pointer stays valid until the dialog is answered, so a link or a
    // check box can be added at once.
    static ZorelModalDialog* showAsync (juce::Component& parent, juce::String title, juce::String message,
                                        std::vector<juce::String> buttonLabels, std::function<void (int)> onResult,
                                        bool scrollingMessage);

    // A prompt with "Save" and "Cancel" and a field of at most 256 characters;
    // the answer is 1 (Save or Return), 2 (Cancel) or 0 (Escape), with the field's text.
    static void showInputAsync (juce::Component& parent, juce::String title, juce::String message, juce::String hint,
                                std::function<void (int, juce::String)> onInputResult, juce::String initialText);

    ZorelModalDialog (juce::String title, juce::String message, std::vector<juce::String> buttonLabels,
                      std::function<void (int)> onResult, bool scrollingMessage);
    // For dialogs that add children of their own.
    explicit ZorelModalDialog (juce::String title);
    ~ZorelModalDialog() override;

    void setCheckbox (const juce::String& text, bool initiallyTicked, std::function<void (bool)> onToggle);
    void setLink (juce::String text, juce::URL address);

    // Ends the dialog: it is hidden now, and once it is deleted the result
    // callbacks run. Only the first call counts.
    void finish (int result);

    const juce::String& dialogTitle() const noexcept { return title; }
    const juce::String& messageText() const noexcept { return message; }

    // The box in the dialog's own design frame.
    virtual juce::Rectangle<int> dialogBounds() const;

    static constexpr int maxInputLength = 256;

    // The children, for owners that style or probe them; null when absent.
    const std::vector<std::unique_ptr<ZorelActionButton>>& getButtons() const noexcept { return buttons; }
    juce::HyperlinkButton* getLink() const noexcept { return link.get(); }
    juce::ToggleButton* getCheckbox() const noexcept { return checkbox.get(); }
    juce::TextEditor* getMessageEditor() const noexcept { return messageEditor.get(); }
    juce::TextEditor* getInputEditor() const noexcept { return inputEditor.get(); }
    const juce::String& getMessage() const noexcept { return message; }

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    // Return and Escape answer the dialog even when the check box, the link or
    // the message has the focus, which a click leaves with them (a focused button
    // still answers for itself).
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return keyPressed (key); }
    void answerKeysOf (juce::Component& child) { child.addKeyListener (this); }
    void addButtons (std::vector<juce::String> labels);
    void addScrollingMessage();

    juce::String title;
    juce::String message;
    std::function<void (int)> onResult;
    std::vector<std::unique_ptr<ZorelActionButton>> buttons;
    std::unique_ptr<juce::HyperlinkButton> link;
    std::unique_ptr<juce::ToggleButton> checkbox;
    std::unique_ptr<juce::TextEditor> messageEditor;
    std::unique_ptr<juce::TextEditor> inputEditor;
    std::function<void (int, juce::String)> onInputResult;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelModalDialog)
};
} // namespace zorel
