/*
 * Draws the compact setting cells and sorts mouse input into plain value changes and modulation
 * edits. Values, shapes and actions paint through drawField, and the shape field also inherits the
 * value field's gestures and bottom strip. In a bound field the modifiers at mouse-down choose the
 * path: menu, polarity switch, amount drag or ordinary slider drag. modulationDragActive carries
 * that choice through the drag to the release, while amounts leave through onAmountChanged and are
 * read back through amountProvider.
 */
#include "ui/ZorelSettingField.h"

#include <cmath>

#include "dsp/WindowTables.h"
#include "ui/CaptionStyle.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
juce::Colour primaryAccent (const juce::Component* c)
{
    return zorelui::instanceAccent (c, zorelui::color::accentPrimary);
}

float fineFactor (const zorelui::PointerModifiers& m)
{
    return zorelui::isFine (m) ? 0.1f : 1.0f;
}

bool anyButton (const zorelui::PointerModifiers& m)
{
    return m.left || m.right || m.middle;
}

// The drawing every setting field shares: hover fill, the separator at the right
// edge, the caption and the value.
void drawField (const juce::Component& component, juce::Graphics& g, int w, int h, const juce::String& caption,
                const juce::String& valueText, bool enabled, bool hovered, bool standalone, juce::Colour accent,
                bool inlineCaption, int captionReserve)
{
    // A fully transparent accent means that the caller has no colour of its own, so the primary
    // accent takes its place.
    if (accent.getAlpha() == 0)
        accent = primaryAccent (&component);

    if (hovered && enabled)
    {
        g.setColour (primaryAccent (&component).withAlpha ((juce::uint8) 0x12));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) std::max (w - 4, 0), (float) std::max (h - 4, 0), 3.0f);
    }

    g.setColour (primaryAccent (&component).withAlpha ((juce::uint8) 0x1f));
    int inset = 4;
    if (! standalone)
    {
        inset = 2;
        // The separator leaves three pixels free above and below, so 7 is the smallest height that
        // still gives it one pixel.
        if (h >= 7)
            g.fillRect (w - 1, 3, 1, h - 6);
    }

    const int cw = std::max (w - 2 * inset, 0), ch = std::max (h - 2, 0);
    const auto upperCaption = caption.toUpperCase();
    juce::Rectangle<int> valueArea;
    auto valueJustification = juce::Justification::centred;

    if (inlineCaption)
    {
        zorelui::drawing::settingsCaptionStyle (g, &component, enabled);
        // The measured caption width is rounded up and gets 7 extra pixels as a gap. With 56
        // pixels available and a text of 20.3, the caption takes 21 + 7 = 28 and the value gets
        // the other 28. The cap at cw on the next line keeps the value width from going negative.
        const auto captionWidth =
            (int) std::ceil (compat::textWidth (compat::FontOptions (7.0f, juce::Font::plain), upperCaption)) + 7;
        const int capW = std::min (cw, captionWidth);
        g.drawText (upperCaption, inset, 1, capW, ch, juce::Justification::centredLeft, true);
        valueArea = { inset + capW, 1, cw - capW, ch };
        valueJustification = juce::Justification::centredLeft;
    }
    else if (standalone)
    {
        valueArea = { inset, 1, cw, ch };
    }
    else
    {
        zorelui::drawing::settingsCaptionStyle (g, &component, enabled);
        g.drawFittedText (upperCaption, { inset, 1, std::max (cw - captionReserve, 0), std::min (ch, 9) },
                          juce::Justification::centred, 1);
        // The caption ends at y 10 at the latest, where this fixed 12-pixel value row begins, so
        // the two do not overlap whatever the field's height.
        valueArea = { 2, 10, std::max (w - 4, 0), 12 };
    }

    g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
    g.setColour (accent.withAlpha ((juce::uint8) (enabled ? 0xf5 : 0x4c)));
    g.drawFittedText (valueText, valueArea, valueJustification, 1);
}
} // namespace

//==============================================================================
ZorelSettingValue::ZorelSettingValue (juce::String captionText) : caption (std::move (captionText))
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseDragSensitivity (180);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The name comes from the member because the constructor's parameter has already been moved
    // from.
    setName (caption);
}

ZorelSettingValue::~ZorelSettingValue() = default;

void ZorelSettingValue::configureModulationDisplay (float newMaxRange, float newWheelScale)
{
    maxRange = newMaxRange;
    wheelScale = newWheelScale;
}

void ZorelSettingValue::cancelModulationGesture()
{
    // The end hook runs only for a drag in progress, so cancelling an idle field does not send an
    // unmatched gesture end.
    if (modulationDragActive && onGestureEnd)
        onGestureEnd();
    modulationDragActive = false;
}

void ZorelSettingValue::repaintLiveModulationValue()
{
    // The strip's centre line lies 3 pixels above the bottom, and the base mark and live dot reach
    // 2 pixels either way. At height 24 they span 19 to 23, inside the repainted rows from 17
    // down, so a moving dot leaves no trail and the caption and value need no redraw.
    const int h = getHeight();
    if (h < 8)
        repaint();
    else
        repaint (0, h - 7, getWidth(), 7);
}

void ZorelSettingValue::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts without an amount drag; a flag left set would send this press's movement
    // to the modulation amount.
    modulationDragActive = false;
    if (! isEnabled() || ! bound())
    {
        ValueSlider::mouseDown (e);
        return;
    }

    const auto m = zorelui::readModifiers (e);
    if (zorelui::isModulationPopupPress (m))
    {
        StylizedMenu menu;
        menu.addItem (1, "Reset Value", true, false);
        menu.addSeparator();
        if (menuItemsProvider)
            menuItemsProvider (menu);
        auto handler = menuCommandProvider ? menuCommandProvider() : std::function<void (int)> {};
        // The handler is fetched before the menu opens and held by value in the callback. The safe
        // pointer turns null if the field is deleted first, and the choice is then dropped, as is
        // result 0.
        showMenu (menu, StylizedMenu::atPointer (this),
                  [safe = juce::Component::SafePointer<ZorelSettingValue> (this), handler] (int result) {
                      if (result != 0 && safe != nullptr && handler)
                          handler (result);
                  });
        return;
    }
    // Alt before Ctrl: Ctrl + Alt + left switches polarity.
    if (m.alt && m.left)
    {
        // The switch needs both hooks, since the new mode is worked out from the current one. The
        // press ends here either way and does not reach the slider.
        if (onRangeModeChanged && rangeModeProvider)
            onRangeModeChanged (rangeModeProvider() == RangeMode::Bipolar ? RangeMode::Unipolar : RangeMode::Bipolar);
        return;
    }
    if (m.ctrl && m.left)
    {
        // The begin hook runs before the amount is read, so the drag starts from whatever amount
        // holds after it. Without a provider the drag starts at zero.
        if (onGestureBegin)
            onGestureBegin();
        modulationDragActive = true;
        dragAmount = amountProvider ? amountProvider() : 0.0f;
        dragLastY = e.position.y;
        return;
    }
    ValueSlider::mouseDown (e);
}

void ZorelSettingValue::mouseDrag (const juce::MouseEvent& e)
{
    if (! modulationDragActive)
    {
        ValueSlider::mouseDrag (e);
        return;
    }
    const float f = fineFactor (zorelui::readModifiers (e));
    // Moving up raises the amount, as y grows downwards. With maxRange 1, ten pixels add 0.12, or
    // 0.012 in fine mode. Working from the last position lets the fine modifier change mid-drag
    // without a jump. The clamp at each step makes a reversal at the limit act at once: 0.95 goes
    // to 1, then ten pixels down give 0.88. maxRange must not be negative, or the clamp bounds
    // would be reversed.
    dragAmount = std::clamp (dragAmount + (dragLastY - e.position.y) * maxRange * 0.012f * f, -maxRange, maxRange);
    dragLastY = e.position.y;
    // Called without a check because a drag starts only in a bound field; the hook must stay set
    // until the drag ends or is cancelled.
    onAmountChanged (dragAmount);
}

void ZorelSettingValue::mouseUp (const juce::MouseEvent& e)
{
    if (! modulationDragActive)
    {
        ValueSlider::mouseUp (e);
        return;
    }
    // The flag is cleared before the hook runs, so code called from it already sees the drag as
    // finished.
    modulationDragActive = false;
    if (onGestureEnd)
        onGestureEnd();
}

void ZorelSettingValue::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    if (m.ctrl && m.left && ! m.right && bound())
    {
        // Without a reset hook, the reset falls back to an amount of zero.
        if (onRangeReset)
            onRangeReset();
        else
            onAmountChanged (0.0f);
        return;
    }
    // Other modified double-clicks stop here, including Ctrl on an unbound field, so they do not
    // trigger the slider's own double-click action.
    if (m.ctrl || m.alt || m.right)
        return;
    ValueSlider::mouseDoubleClick (e);
}

void ZorelSettingValue::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto m = zorelui::readModifiers (e);
    // Ctrl claims the wheel even when the field is disabled or unbound, so such a turn does not
    // alter the slider's value by accident.
    if (m.ctrl)
    {
        if (isEnabled() && ! anyButton (m) && ! wheel.isInertial && wheel.deltaY != 0.0f && bound())
        {
            // Only the direction of the wheel counts, not its speed. With wheelScale 1, a turn up
            // takes 0.30 to 0.32, or to 0.302 in fine mode. Unlike the drag, each event reads the
            // current amount afresh.
            const float step = wheelScale * (wheel.deltaY > 0.0f ? 0.02f : -0.02f) * fineFactor (m);
            const float amount = amountProvider ? amountProvider() : 0.0f;
            onAmountChanged (std::clamp (amount + step, -maxRange, maxRange));
        }
        return;
    }
    // The value slider ignores held buttons and momentum and slows Shift and Command steps.
    ValueSlider::mouseWheelMove (e, wheel);
}

void ZorelSettingValue::paint (juce::Graphics& g)
{
    drawField (*this, g, getWidth(), getHeight(), caption, getTextFromValue (getValue()), isEnabled(),
               isMouseOverOrDragging(), false, primaryAccent (this), inlineCaption, captionReserve);
    // Drawn last so that the strip lies over the hover fill.
    paintModulationRange (g);
}

void ZorelSettingValue::paintModulationRange (juce::Graphics& g)
{
    if (! displayState.has_value())
        return;
    const auto& state = *displayState;
    const float y = (float) getHeight() - 3.0f;
    const float length = (float) std::max (getWidth() - 10, 1);
    // Maps a fraction from 0 to 1 onto the track, which keeps 5 pixels free on each side: in a
    // field 60 wide, 0.5 lands at 50 * 0.5 + 5 = 30.
    auto xOf = [length] (float p) { return length * p + 5.0f; };

    g.setColour (zorelui::color::border.withAlpha ((juce::uint8) 0x59));
    g.drawLine (5.0f, y, length + 5.0f, y, 1.5f);

    // The other assignments go first, so the selected range covers them where they overlap; the
    // base mark and live dot follow on top.
    g.setColour (zorelui::discoveryMuted (this, zorelui::color::textMuted.withAlpha ((juce::uint8) 0x99)));
    for (const auto& [a, b] : state.otherSegments)
        g.drawLine (xOf (a), y, xOf (b), y, 1.5f);

    if (state.exists)
    {
        const auto palette = state.inverted ? zorelui::color::accentTertiaryMuted : zorelui::color::accentTertiary;
        g.setColour (zorelui::instanceAccent (this, palette).withAlpha ((juce::uint8) (state.disabled ? 0x4c : 0xe6)));
        for (const auto& [a, b] : state.rangeSegments)
            g.drawLine (xOf (a), y, xOf (b), y, 1.5f);
    }

    g.setColour (primaryAccent (this));
    g.drawLine (xOf (state.base), y - 2.0f, xOf (state.base), y + 2.0f, 1.0f);

    if (liveValue.has_value())
    {
        g.setColour (zorelui::instanceAccent (this, zorelui::color::accentHighlight));
        g.fillEllipse (xOf (*liveValue) - 2.0f, y - 2.0f, 4.0f, 4.0f);
    }
}

//==============================================================================
int ZorelSettingShape::roundedShape (double value)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return (int) std::nearbyint (value);
}

void ZorelSettingShape::paint (juce::Graphics& g)
{
    const int v = roundedShape (getValue());
    // The clamp guards the preview's shape index, while the OFF text and the preview test below
    // use the unclamped number.
    const int shape = std::clamp (v, 0, numShapes - 1);
    const bool enabled = isEnabled();
    drawField (*this, g, getWidth(), getHeight(), "Shape", v <= 0 ? juce::String ("OFF") : juce::String(), enabled,
               isMouseOverOrDragging(), false, zorelui::color::transparent, false, 0);
    paintModulationRange (g);
    if (v > 0)
    {
        const float w = (float) std::max (getWidth() - 4, 0);
        const float pw = std::min (w, 22.0f);
        // The preview is at most 22 pixels wide and centred: a field 60 wide gives w 56 and a left
        // edge of 28 + 2 - 11 = 19, so the curve spans 19 to 41.
        drawPreview (this, g, { w * 0.5f + 2.0f - pw * 0.5f, 12.5f, pw, 7.0f }, shape, enabled);
    }
}

void ZorelSettingShape::drawPreview (const juce::Component* component, juce::Graphics& g,
                                     juce::Rectangle<float> area, int shape, bool enabled)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    // The tables are built on the first call that gets this far and then shared by every preview,
    // which spares later paints the work.
    static const dsp::WindowTables windows;
    const auto& table = windows.tables[(size_t) std::clamp (shape, 0, numShapes - 1)];

    juce::Path curve;
    // The outline starts and ends on the baseline, so a window that is not zero at its ends shows
    // upright sides there.
    curve.startNewSubPath (area.getX(), area.getBottom());
    for (int i = 0; i <= 48; ++i)
    {
        const float f = (float) i / 48.0f;
        // Turns the fraction into a table index: step 24 of 48 gives 0.5 * 2047 = 1023.5, cut to
        // 1023. A table value of 1 reaches the top of the area.
        const int k = std::clamp ((int) (std::min (f, 1.0f) * 2047.0f), 0, dsp::WindowTables::tableSize - 1);
        curve.lineTo (area.getX() + f * area.getWidth(), area.getBottom() - table[(size_t) k] * area.getHeight());
    }
    curve.lineTo (area.getRight(), area.getBottom());

    g.setColour (zorelui::instanceAccent (component, zorelui::color::accentPrimary)
                     .withAlpha ((juce::uint8) (enabled ? 0xf2 : 0x4c)));
    g.strokePath (curve, juce::PathStrokeType (1.15f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ZorelSettingShape::mouseUp (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    // A plain single click moves on one shape and wraps, as (5 + 1) % 6 is 0. A drag or the second
    // click of a double-click does not step. Listeners hear of the new value before the base class
    // handles the release.
    if (isEnabled() && m.left && ! m.ctrl && ! m.alt && ! e.mouseWasDraggedSinceMouseDown()
        && e.getNumberOfClicks() == 1)
        setValue ((roundedShape (getValue()) + 1) % numShapes, juce::sendNotificationSync);
    ZorelSettingValue::mouseUp (e);
}

void ZorelSettingShape::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto m = zorelui::readModifiers (e);
    // Drops events that must not step the shape; the rest, Ctrl turns included, go on to the value
    // field's handling.
    if (! isEnabled() || wheel.isInertial || wheel.deltaY == 0.0f || anyButton (m))
        return;
    ZorelSettingValue::mouseWheelMove (e, wheel);
}

//==============================================================================
ZorelSettingAction::ZorelSettingAction (juce::String captionText)
    : ContextButton<juce::Button> (captionText), caption (std::move (captionText))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ZorelSettingAction::setValueText (juce::String text)
{
    // An unchanged text returns early, so owners can call this often without causing repaints.
    if (text == valueText)
        return;
    valueText = std::move (text);
    // The context menu's item shows the button text, falling back to the caption.
    setButtonText (valueText);
    repaint();
}

void ZorelSettingAction::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A provider wins over a colour set on the component, and the primary accent is the last
    // resort. A provider that returns a fully transparent colour also ends up with the primary
    // accent, through drawField.
    juce::Colour accent;
    if (accentProvider)
        accent = accentProvider();
    else if (isColourSpecified (accentColourId))
        accent = findColour (accentColourId);
    else
        accent = primaryAccent (this);
    drawField (*this, g, getWidth(), getHeight(), caption, valueText, isEnabled(), highlighted || down, standalone,
               accent, inlineCaption, 0);
}
} // namespace zorel
