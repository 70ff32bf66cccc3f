/*
 * Turns the framework's modifier flags into plain booleans and matches shortcut key presses
 * against them, so platform differences are settled before any predicate runs.
 */
#include "ui/PointerModifiers.h"

namespace zorel::zorelui
{
PointerModifiers readModifiers (juce::ModifierKeys mods, KeyPlatform platform)
{
    PointerModifiers m;
    m.left = mods.isLeftButtonDown();
    m.right = mods.isRightButtonDown();
    m.middle = mods.isMiddleButtonDown();
    m.shift = mods.isShiftDown();
    m.ctrl = mods.isCtrlDown();
    m.alt = mods.isAltDown();
    // Off macOS the framework's command flag is the Ctrl key itself.
    m.command = platform == KeyPlatform::macOS && mods.isCommandDown();
    return m;
}

PointerModifiers readModifiers (const juce::MouseEvent& event, KeyPlatform platform)
{
    return readModifiers (event.mods, platform);
}

juce::ModifierKeys::Flags shortcutModifierFlag()
{
    return juce::ModifierKeys::commandModifier;
}

bool isShortcutKeyPress (const juce::KeyPress& key, int keyCode, bool withShift)
{
    const auto m = readModifiers (key.getModifiers());
    if (! isShortcutHeld (m) || m.shift != withShift || m.alt)
        return false;
    // Control is a separate key on macOS and must not be held as well; elsewhere it is the
    // shortcut key itself.
    if (currentKeyPlatform == KeyPlatform::macOS && m.ctrl)
        return false;
    const int code = key.getKeyCode();
    // Letters match in either case if `keyCode` is upper case: 'z' (122) becomes 'Z' (90), but a
    // `keyCode` of 122 would not match a press reporting 90.
    return code == keyCode || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) == keyCode;
}
} // namespace zorel::zorelui
