/*
 * Overwrites the process-wide accent colours with one of two fixed sets. Nothing here asks for a
 * repaint, so what is already on screen keeps its old colours until painted again.
 */
#include "ui/ZorelTheme.h"

namespace zorel::zorelui
{
namespace
{
struct Accents
{
    juce::uint32 primary, muted, secondary, tertiary, highlight;
};

constexpr Accents amberAccents { 0xffe2ae5a, 0xff756f62, 0xffaab5b2, 0xffb77729, 0xfff2d492 };
constexpr Accents emeraldAccents { 0xff5dcc95, 0xff5a7c69, 0xff9cb8ae, 0xffca92ca, 0xffb2efc9 };
} // namespace

void applyTheme (ThemeId theme)
{
    const auto& a = theme == ThemeId::emerald ? emeraldAccents : amberAccents;
    color::accentPrimary = juce::Colour (a.primary);
    color::accentMuted = juce::Colour (a.muted);
    color::accentSecondary = juce::Colour (a.secondary);
    color::accentTertiary = juce::Colour (a.tertiary);
    color::accentHighlight = juce::Colour (a.highlight);
    // Has to follow the tertiary assignment, since it darkens the value just stored.
    color::accentTertiaryMuted = color::accentTertiary.darker (0.45f);
    currentTheme = theme;
}
} // namespace zorel::zorelui
