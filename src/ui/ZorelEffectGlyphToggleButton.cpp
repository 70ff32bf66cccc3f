/*
 * Shows an effect's emblem and sorts each mouse press into one of three outcomes: a click that
 * toggles, a drag-out reported through the callbacks, or a press ended early that does nothing
 * more. The press handlers share three flags, which mouseDown resets, mouseDrag and
 * endOpenGestures change, and mouseUp settles before the base button sees the release. Putting the
 * button back to its normal state is what stops that release from toggling it.
 */
#include "ui/ZorelEffectGlyphToggleButton.h"

#include "ui/AlphaByte.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
juce::String nameFor (zorelui::EffectGlyphKind kind)
{
    switch (kind)
    {
        case zorelui::EffectGlyphKind::filter: return "Filter";
        case zorelui::EffectGlyphKind::delay: return "Delay";
        default: return "Space";
    }
}

// Sizes stop at zero, so a button smaller than its insets gives an empty area: a width of 10 less
// 14 would be -4 and becomes 0.
juce::Rectangle<float> clampedArea (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
}
} // namespace

ZorelEffectGlyphToggleButton::ZorelEffectGlyphToggleButton (zorelui::EffectGlyphKind glyphKind)
    : ContextButton<juce::ToggleButton> (nameFor (glyphKind)), kind (glyphKind)
{
    setTooltip (nameFor (kind) + ": enable or bypass effect.");
    setWantsKeyboardFocus (false);
}

ZorelEffectGlyphToggleButton::~ZorelEffectGlyphToggleButton() = default;

void ZorelEffectGlyphToggleButton::mouseDown (const juce::MouseEvent& e)
{
    draggingOut = pressEnded = false;
    pressHeld = true;
    ContextButton::mouseDown (e);
}

void ZorelEffectGlyphToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    // The base button's drag handling would show it pressed again while the pointer is over it,
    // and the release would then toggle.
    if (pressEnded)
        return;
    // A Ctrl-held left drag (a popup press) may still drag out; a right drag never does.
    if (onDragOut != nullptr && e.mods.isLeftButtonDown()
        && (draggingOut || e.getDistanceFromDragStart() > dragOutThreshold))
    {
        // Latched until the release or an early end: a drag that reaches 5 pixels and comes back
        // to 2 still goes to the callback.
        draggingOut = true;
        setState (juce::Button::buttonNormal);
        onDragOut (e);
        return;
    }
    ContextButton::mouseDrag (e);
}

void ZorelEffectGlyphToggleButton::mouseUp (const juce::MouseEvent& e)
{
    pressHeld = pressEnded = false;
    if (draggingOut)
    {
        // Cleared before the callback, so isDraggingOut() is already false while the owner handles
        // the drop.
        draggingOut = false;
        setState (juce::Button::buttonNormal);
        if (onDragOutEnd != nullptr)
        {
            // The owner may rebuild its rack on the drop; a deleted toggle handles nothing more.
            const juce::Component::SafePointer<juce::Component> alive (this);
            onDragOutEnd (e);
            if (alive == nullptr)
                return;
        }
    }
    // No longer pressed, the release cannot toggle.
    ContextButton::mouseUp (e);
}

void ZorelEffectGlyphToggleButton::endOpenGestures()
{
    if (! pressHeld)
        return;
    // No longer pressed, the release cannot toggle; not dragging out, it drops nothing.
    pressEnded = true;
    draggingOut = false;
    setState (juce::Button::buttonNormal);
}

void ZorelEffectGlyphToggleButton::stateReplacementBegins()
{
    if (! draggingOut)
        endOpenGestures();
}

void ZorelEffectGlyphToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    namespace color = zorelui::color;
    using zorelui::alphaByte;

    const bool on = getToggleState();
    const auto accent = zorelui::instanceAccent (this, on ? color::accentPrimary : color::accentMuted);
    const auto text = zorelui::discoveryMuted (this, color::textPrimary);
    // Pressing changes the strength only when the effect is on: 0.84 at rest, 0.96 under the
    // pointer, 0.72 pressed. Off, it is 0.22 or 0.34.
    const float a = on ? (down ? 0.72f : (highlighted ? 0.96f : 0.84f)) : (highlighted ? 0.34f : 0.22f);
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (color::black.withAlpha ((juce::uint8) (on ? 0x3d : 0x29)));
    g.fillEllipse (clampedArea (2.0f, 2.0f, w - 4.0f, h - 4.0f));

    g.setColour (accent.withAlpha ((juce::uint8) (on ? 0x9e : 0x47)));
    g.drawEllipse (clampedArea (1.5f, 1.5f, w - 3.0f, h - 3.0f), 1.0f);

    g.setColour (accent.withAlpha ((juce::uint8) (on ? 0x40 : 0x24)));
    g.drawEllipse (clampedArea (6.0f, 6.0f, w - 12.0f, h - 12.0f), 0.8f);

    const auto fine = text.withAlpha (alphaByte (a * 0.78f));
    // The insets nest the parts: in a 40-pixel button the disc is 36 wide, the rings 37 and 28,
    // and the emblem gets the inner 26.
    zorelui::drawZorelEffectGlyph (g, kind, clampedArea (7.0f, 7.0f, w - 14.0f, h - 14.0f),
                                   { accent.withAlpha (alphaByte (a)), fine, fine });
}
} // namespace zorel
