#pragma once

// The one shared look of the editor: palette, themes, visual-effect switches,
// the per-instance accent, discovery muting, text styles and the design frame.
// Process-wide; read and written on the message thread only.

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelJuceCompat.h"

namespace zorel::zorelui
{
namespace color
{
// Initialised in this order when the library loads, with the Amber accents.
// Only the five accents and accentTertiaryMuted change (applyTheme).
inline juce::Colour accentPrimary { 0xffe2ae5a };
inline juce::Colour accentMuted { 0xff756f62 };
inline juce::Colour accentSecondary { 0xffaab5b2 };
inline juce::Colour accentTertiary { 0xffb77729 };
inline juce::Colour accentHighlight { 0xfff2d492 };
inline juce::Colour textPrimary { 0xffbebcb3 };
inline juce::Colour textMuted { 0xffb8b5ab };
inline juce::Colour textBright { 0xffe6e3d9 };
inline juce::Colour border { 0xff3a3c3c };
inline juce::Colour surfaceRaised { 0xff1e2222 };
inline juce::Colour meterYellow { 0xffffd34e };
inline juce::Colour meterOrange { 0xffff913d };
inline juce::Colour meterRed { 0xffef5444 };
inline juce::Colour accentTertiaryMuted = accentTertiary.darker (0.45f);
inline juce::Colour black { 0xff000000 };
inline juce::Colour white { 0xffffffff };
inline juce::Colour transparent { 0x00000000 };
inline juce::Colour waveBg { 0xff0c0d0d };
inline juce::Colour panelTop { 0xff161717 };
inline juce::Colour panelMid { 0xff101111 };
inline juce::Colour panelBottom { 0xff0a0b0b };
inline juce::Colour editorTop { 0xff141413 };
inline juce::Colour editorMidTop { 0xff101111 };
inline juce::Colour editorMidBottom { 0xff0c0d0d };
inline juce::Colour editorBottom { 0xff0a0b0b };
inline juce::Colour stripControlTop { 0xff1b1c1b };
inline juce::Colour stripControlBottom { 0xff0e0f0f };
inline juce::Colour knobTop { 0xff373835 };
inline juce::Colour knobMid { 0xff1d1e1d };
inline juce::Colour knobLow { 0xff0f1010 };
inline juce::Colour knobBottom { 0xff0a0b0b };
inline juce::Colour selectorTop { 0xff3a3a36 };
inline juce::Colour selectorMidTop { 0xff191a19 };
inline juce::Colour selectorMidBottom { 0xff0c0d0d };
inline juce::Colour selectorBottom { 0xff080909 };
} // namespace color

enum class ThemeId : int
{
    amber = 1,
    emerald = 2
};

inline ThemeId currentTheme = ThemeId::amber;

// Sets the five accents of the theme (Amber for anything but Emerald), derives
// accentTertiaryMuted from the new tertiary accent and records the theme.
void applyTheme (ThemeId theme);

struct VisualEffects
{
    bool metalFrames = false;
    bool cutoutFrames = true;
    bool knobShadows = true;
};

inline VisualEffects visualEffects;

// Hue (a fraction of a full turn) of each instance colour index 0-7.
inline constexpr std::array<float, 8> instanceColourHues { 0.11f, 0.38f, 0.49f, 0.60f,
                                                           0.73f, 0.87f, 0.98f, 0.055f };

// An int on a component: the instance colour index 0-7, anything else for none.
inline const juce::Identifier instanceColourProperty { "zorelInstanceColour" };
// A bool on a component: true mutes the colours of it and its children.
inline const juce::Identifier modulationDiscoveryMutedProperty { "zorelModulationDiscoveryMuted" };

// The grey that muted colours are mixed toward, and how far.
inline constexpr juce::uint32 discoveryMuteGrey = 0xff404542;
inline constexpr float discoveryMuteProportion = 0.86f;

// The colour as this instance shows it: rotated to the instance hue of the
// nearest component (from `component` up) carrying instanceColourProperty, then
// muted when the nearest one carrying modulationDiscoveryMutedProperty says so.
// Null gives the colour back unchanged. Every accent a drawer paints passes here.
juce::Colour instanceAccent (const juce::Component* component, juce::Colour colour);

// The muting step alone, for texts and greys that take no instance hue.
juce::Colour discoveryMuted (const juce::Component* component, juce::Colour colour);

namespace typography
{
enum class FontRole : int
{
    settingsCaption,
    settingsValue,
    inlineValue,
    knobLabel,
    compactKnobLabel,
    microLabel,
    sectionHeading,
    menuText,
    libraryItemText,
    tooltipText,
    buttonLabel,
    panelHeading,
    dialogHeading,
    dialogBody,
    dialogEmphasis,
    waveformHint,
    waveformEmphasis,
    statusHeadline,
    statusBody
};

struct FontRoleSpec
{
    const char* key;
    const char* displayName;
    float height;
    int styleFlags; // 0 plain, 1 bold
};

inline constexpr std::array<FontRoleSpec, 19> fontRoles { {
    { "settingsCaption", "Settings / caption", 7.0f, 0 },
    { "settingsValue", "Settings / value", 10.0f, 1 },
    { "inlineValue", "Inline value", 10.0f, 1 },
    { "knobLabel", "Knob label", 10.0f, 1 },
    { "compactKnobLabel", "Compact knob label", 8.0f, 1 },
    { "microLabel", "Micro label", 7.0f, 1 },
    { "sectionHeading", "Section heading", 10.0f, 1 },
    { "menuText", "Menu text", 10.0f, 0 },
    { "libraryItemText", "Library item", 12.0f, 0 },
    { "tooltipText", "Tooltip", 10.0f, 0 },
    { "buttonLabel", "Button label", 10.0f, 1 },
    { "panelHeading", "Panel heading", 11.0f, 1 },
    { "dialogHeading", "Dialog heading", 12.0f, 1 },
    { "dialogBody", "Dialog body", 13.0f, 0 },
    { "dialogEmphasis", "Dialog emphasis", 13.0f, 1 },
    { "waveformHint", "Waveform hint", 13.0f, 0 },
    { "waveformEmphasis", "Waveform emphasis", 13.0f, 1 },
    { "statusHeadline", "Status headline", 24.0f, 1 },
    { "statusBody", "Status body", 14.0f, 0 },
} };

// The text style of a role: the default sans-serif face at the row's height and style.
inline compat::FontOptions font (FontRole role)
{
    const auto& row = fontRoles[(size_t) role];
    return compat::FontOptions (row.height, row.styleFlags);
}
} // namespace typography

// The unscaled frame, in design units, in which the front plate and every panel are laid out.
inline constexpr int designWidth = 914;
inline constexpr int designHeight = 685;
} // namespace zorel::zorelui
