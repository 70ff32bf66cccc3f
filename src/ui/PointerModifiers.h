#pragma once

// The one place that reads the framework's modifier flags. Everything else asks
// these predicates, so the same gesture means the same thing on every control.
//
// On macOS `command` is the Command key and `ctrl` the Control key. Elsewhere the
// framework reports Ctrl as its command flag; here it is read as `ctrl` only and
// `command` is never set, so Ctrl keeps its Ctrl meaning (modulation drags, popup
// presses), keyboard shortcuts use Ctrl, and the Command-only mouse gestures are
// reached through the menus that offer the same action.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui
{
struct PointerModifiers
{
    bool left = false;
    bool right = false;
    bool middle = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool command = false;

    bool operator== (const PointerModifiers&) const = default;
};

enum class KeyPlatform
{
    macOS,
    other
};

#if JUCE_MAC
inline constexpr KeyPlatform currentKeyPlatform = KeyPlatform::macOS;
#else
inline constexpr KeyPlatform currentKeyPlatform = KeyPlatform::other;
#endif

PointerModifiers readModifiers (juce::ModifierKeys mods, KeyPlatform platform = currentKeyPlatform);
PointerModifiers readModifiers (const juce::MouseEvent& event, KeyPlatform platform = currentKeyPlatform);

// A press with the left button while neither the right button nor Ctrl is held.
constexpr bool isPlainLeftPress (const PointerModifiers& m) { return m.left && ! m.right && ! m.ctrl; }

// Knobs' sliders, setting fields and range bars: the right button or Ctrl, except
// Ctrl with the left button and without the right, which starts the modulation drag.
constexpr bool isModulationPopupPress (const PointerModifiers& m)
{
    return (m.right || m.ctrl) && ! (m.ctrl && m.left && ! m.right);
}

// Control knobs: the right button, or Ctrl while the left button is not down.
constexpr bool isKnobMenuPress (const PointerModifiers& m) { return m.right || (m.ctrl && ! m.left); }

// Buttons, read-outs, switches and selectors: the right button or Ctrl.
constexpr bool isContextPress (const PointerModifiers& m) { return m.right || m.ctrl; }

// Drags and wheel steps move a tenth as far.
constexpr bool isFine (const PointerModifiers& m) { return m.shift || m.command; }

// A left click with Command held (never on platforms without a Command key).
constexpr bool isCommandClick (const PointerModifiers& m) { return m.left && m.command; }

// The key that keyboard shortcuts are held with: Command on macOS, Ctrl elsewhere.
constexpr bool isShortcutHeld (const PointerModifiers& m, KeyPlatform platform = currentKeyPlatform)
{
    return platform == KeyPlatform::macOS ? m.command : m.ctrl;
}

// The framework flag of the shortcut key, for building key presses.
juce::ModifierKeys::Flags shortcutModifierFlag();

// Whether a key press is the shortcut key (and only that, apart from Shift) with the given key.
bool isShortcutKeyPress (const juce::KeyPress& key, int keyCode, bool withShift);
} // namespace zorel::zorelui
