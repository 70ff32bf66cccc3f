/*
 * Draws a knob's value with its modulation range around it, and edits that range by ctrl-drag,
 * wheel and menu. Two sliders hold the low and high end of the range. An edit becomes one signed
 * amount, which goes to the owner's callback where one is set; otherwise it is split over the two
 * sliders, which notify their listeners. State coming the other way is copied into the sliders
 * silently. A drag keeps its gesture open from the press until release or cancel, while a wheel
 * step opens and closes its own.
 */
#include "ui/ZorelModulationKnob.h"

#include <cmath>

#include "ui/KnobAngles.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
// Arcs narrower than this are not drawn: they would show as stray dots.
constexpr float shortestSegment = 0.001f;

juce::Colour accentAt (const juce::Component* c, juce::Colour palette, int alpha)
{
    return zorelui::instanceAccent (c, palette).withAlpha ((juce::uint8) alpha);
}

// How many of its host's units one unit of `c` takes: the scale of every
// transform between them, so 1.5 inside an editor shown at 150 percent.
float scaleWithin (const juce::Component& c, const juce::Component& host)
{
    juce::AffineTransform transform;
    for (auto* p = &c; p != nullptr && p != &host; p = p->getParentComponent())
        transform = transform.followedBy (p->getTransform());
    // The determinant is the scale of areas, so its root is the scale of lengths: 1.5 by 1.5 gives
    // 2.25, and then 1.5. The caller divides by the result, so a zero or non-finite scale falls
    // back to 1.
    const auto scale = std::sqrt (std::abs (transform.getDeterminant()));
    return scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
}

ModulationControlView::RangeMode opposite (ModulationControlView::RangeMode m)
{
    using RangeMode = ModulationControlView::RangeMode;
    return m == RangeMode::Bipolar ? RangeMode::Unipolar : RangeMode::Bipolar;
}
} // namespace

//==============================================================================
ModRangeReadout::ModRangeReadout()
{
    setInterceptsMouseClicks (false, false);
}

void ModRangeReadout::paint (juce::Graphics& g)
{
    StylizedMenu::look().drawTooltip (g, text, getWidth(), getHeight());
}

//==============================================================================
ZorelModulationKnob::SecondarySlider::~SecondarySlider()
{
    closeGesture();
}

void ZorelModulationKnob::SecondarySlider::openGesture()
{
    // make_unique would begin the new gesture before the assignment ended the old one, so the old
    // one is closed first and the two do not overlap.
    closeGesture();
    pendingGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
}

void ZorelModulationKnob::SecondarySlider::closeGesture()
{
    pendingGesture.reset();
}

//==============================================================================
ZorelModulationKnob::ZorelModulationKnob (juce::String name, ValueMode mode)
    : ZorelControlKnobBase (std::move (name)), valueMode (mode)
{
    for (auto* slider : { &negativeRangeSlider, &positiveRangeSlider })
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&secondaryLook);
        slider->addListener (&rangeListener);
    }
}

ZorelModulationKnob::~ZorelModulationKnob()
{
    for (auto* slider : { &negativeRangeSlider, &positiveRangeSlider })
    {
        // The gesture ends while the listener is still attached, so the listener hears the drag
        // end. The look is detached so that the slider does not refer to it while the members are
        // destroyed.
        slider->closeGesture();
        slider->removeListener (&rangeListener);
        slider->setLookAndFeel (nullptr);
    }
}

void ZorelModulationKnob::setReferenceValue (float value)
{
    referenceValue = value;
    repaint();
}

float ZorelModulationKnob::referenceProportion() const
{
    return knobAngles::referenceProportion (primarySlider.getMinimum(), primarySlider.getMaximum(), referenceValue);
}

float ZorelModulationKnob::angleOf (float proportion) const
{
    return valueMode == ValueMode::Centred ? knobAngles::centred (proportion, referenceProportion())
                                           : knobAngles::linear (proportion);
}

float ZorelModulationKnob::pointerAngle() const
{
    // The pointer follows the set value, while drawValueArc prefers the live value when there is
    // one, so modulation moves the arc and leaves the pointer where it is.
    return angleOf (snappedProportion());
}

bool ZorelModulationKnob::isCenterTick (float angle) const
{
    return valueMode == ValueMode::Centred && std::abs (angle - knobAngles::top) < 0.001f;
}

//==============================================================================
void ZorelModulationKnob::cancelModulationGesture()
{
    endSecondaryDrag();
}

void ZorelModulationKnob::configureModulationDisplay (float maxRange, float newWheelScale)
{
    // maxRange bounds the sliders and, through rangeLimit, the amounts. The wheel scale sizes
    // wheel steps and is also the depth that spans the whole dial when drawValueArc works from the
    // sliders.
    for (auto* slider : { &negativeRangeSlider, &positiveRangeSlider })
        slider->setRange (-maxRange, maxRange, 0.0001);
    wheelScale = newWheelScale;
}

void ZorelModulationKnob::modulationDisplayChanged()
{
    if (! displayState.has_value())
        return;
    // Copied without notification, so that showing the model's range is not reported to the
    // listener as an edit.
    negativeRangeSlider.setValue (displayState->range.min, juce::dontSendNotification);
    positiveRangeSlider.setValue (displayState->range.max, juce::dontSendNotification);
    rangeMode = displayState->bipolar ? RangeMode::Bipolar : RangeMode::Unipolar;
}

void ZorelModulationKnob::repaintLiveModulationValue()
{
    const auto geo = geometry();
    // The 7 units beyond the arc's radius take in the range ring, whose outer edge lies at most 3
    // + 2.35 / 2, about 4.2 units out. Floor and ceil round outwards so that partly covered pixels
    // are repainted too.
    const float s = 2.0f * (geo.arcRadius + 7.0f);
    const int left = std::max ((int) std::floor (geo.centre.x - s / 2.0f), 0);
    const int top = std::max ((int) std::floor (geo.centre.y - s / 2.0f), 0);
    const int right = std::min (getWidth(), (int) std::ceil (geo.centre.x + s / 2.0f));
    const int bottom = std::min (getHeight(), (int) std::ceil (geo.centre.y + s / 2.0f));
    if (right > left && bottom > top)
        repaint (left, top, right - left, bottom - top);
}

//==============================================================================
void ZorelModulationKnob::drawValueArc (juce::Graphics& g, const KnobGeometry& geo)
{
    const bool heavy = geo.heavy();
    const float valueThickness = heavy ? 1.75f : 1.2f;
    const float rangeThickness = heavy ? 2.35f : 1.65f;
    const float rangeRadius = geo.arcRadius + (heavy ? 3.0f : 2.2f);
    const float p = snappedProportion();
    const float v = liveValue.value_or (p);

    auto strokeSegment = [&] (float low, float high) {
        if (high - low > shortestSegment)
            strokeKnobArc (g, geo.centre, rangeRadius, angleOf (low), angleOf (high), rangeThickness);
    };

    if (displayState.has_value())
    {
        g.setColour (accentAt (this, zorelui::color::accentSecondary, 140));
        for (const auto& [low, high] : displayState->otherSegments)
            strokeSegment (low, high);
    }

    const bool inverted = displayState.has_value() && displayState->inverted;
    g.setColour (accentAt (this, inverted ? zorelui::color::accentTertiaryMuted : zorelui::color::accentTertiary,
                           rangeMode == RangeMode::Unipolar ? 219 : 178));
    if (displayState.has_value())
    {
        if (displayState->exists && ! displayState->disabled)
            for (const auto& [low, high] : displayState->rangeSegments)
                strokeSegment (low, high);
    }
    else
    {
        // Without a display state the range comes from the sliders: at p = 0.5, ends of -0.2 and
        // 0.2 with a wheel scale of 1 run from 0.3 to 0.7. The lower bound on depth prevents a
        // division by zero.
        const double depth = std::max (wheelScale, 0.0001f);
        strokeSegment ((float) std::clamp (p + negativeRangeSlider.getValue() / depth, 0.0, 1.0),
                       (float) std::clamp (p + positiveRangeSlider.getValue() / depth, 0.0, 1.0));
    }

    g.setColour (accentAt (this, zorelui::color::accentPrimary, 209));
    if (valueMode == ValueMode::Linear)
    {
        strokeKnobArc (g, geo.centre, geo.arcRadius, knobAngles::start, angleOf (v), valueThickness);
        return;
    }
    // In centred mode the arc grows from the top of the dial towards the value on either side;
    // within 0.001 of the reference nothing is drawn.
    const float c = referenceProportion();
    if (v < c - 0.001f)
        strokeKnobArc (g, geo.centre, geo.arcRadius, angleOf (v), knobAngles::top, valueThickness);
    else if (v > c + 0.001f)
        strokeKnobArc (g, geo.centre, geo.arcRadius, knobAngles::top, angleOf (v), valueThickness);
}

//==============================================================================
float ZorelModulationKnob::startAmount() const
{
    if (amountProvider)
        return amountProvider();
    // A unipolar range has one end at zero, so the larger end carries the signed amount: -0.3 and
    // 0 give -0.3. A bipolar range mirrors its ends and its amount has no sign: -0.4 and 0.4 give
    // 0.4.
    const auto n = (float) negativeRangeSlider.getValue();
    const auto q = (float) positiveRangeSlider.getValue();
    if (rangeMode == RangeMode::Unipolar)
        return std::abs (q) > std::abs (n) ? q : n;
    return std::max (std::abs (n), std::abs (q));
}

float ZorelModulationKnob::rangeLimit() const
{
    float limit = 0.0f;
    for (const auto* slider : { &negativeRangeSlider, &positiveRangeSlider })
        limit = std::max ({ limit, (float) std::abs (slider->getMinimum()), (float) std::abs (slider->getMaximum()) });
    return limit;
}

ModulationControlView::RangeMode ZorelModulationKnob::shownRangeMode() const
{
    return rangeModeProvider ? rangeModeProvider() : rangeMode;
}

void ZorelModulationKnob::beginModulationGesture()
{
    // The owner's callback replaces the slider gestures, so the begin and end callbacks have to be
    // set together for gestures to stay paired.
    if (onGestureBegin)
    {
        onGestureBegin();
        return;
    }
    negativeRangeSlider.openGesture();
    positiveRangeSlider.openGesture();
}

void ZorelModulationKnob::endModulationGesture()
{
    if (onGestureEnd)
    {
        onGestureEnd();
        return;
    }
    negativeRangeSlider.closeGesture();
    positiveRangeSlider.closeGesture();
}

void ZorelModulationKnob::applyModulationRangeMode (float amount)
{
    // This sets an amount and leaves the mode alone. With a callback the owner takes the amount
    // and the sliders at most mirror it silently; without one the sliders are the store and notify
    // at once.
    if (onAmountChanged)
    {
        onAmountChanged (amount);
        // The model's change notice arrives later: until then the read-out, which
        // reads the hidden sliders, shows the amount just set.
        if (amountProvider)
            setRangeSliders (amountProvider(), shownRangeMode(), juce::dontSendNotification);
        return;
    }
    setRangeSliders (amount, rangeMode, juce::sendNotificationSync);
}

void ZorelModulationKnob::setRangeSliders (float amount, RangeMode mode, juce::NotificationType notification)
{
    // Splits one amount into two ends: unipolar -0.3 gives -0.3 and 0, bipolar 0.3 gives -0.3 and
    // 0.3. A negative amount in bipolar mode gives 0 and 0.
    const float limit = rangeLimit();
    const float a = std::clamp (amount, -limit, limit);
    float negative = 0.0f, positive = 0.0f;
    if (mode == RangeMode::Unipolar)
    {
        negative = std::min (a, 0.0f);
        positive = std::max (a, 0.0f);
    }
    else
    {
        positive = std::max (a, 0.0f);
        negative = -positive;
    }
    for (auto [slider, value] : { std::pair { &negativeRangeSlider, negative }, std::pair { &positiveRangeSlider, positive } })
        slider->setValue (std::clamp ((double) value, slider->getMinimum(), slider->getMaximum()), notification);
}

void ZorelModulationKnob::setModulationRangeMode (RangeMode mode)
{
    if (onRangeModeChanged)
    {
        onRangeModeChanged (mode);
        return;
    }
    // The amount is read before the mode changes because startAmount depends on the mode. Going
    // bipolar needs the absolute value: a unipolar -0.3 becomes -0.3 to 0.3, where the signed
    // amount would collapse to zero.
    const float a = startAmount();
    rangeMode = mode;
    applyModulationRangeMode (mode == RangeMode::Unipolar ? a : std::abs (a));
    repaint();
}

void ZorelModulationKnob::resetRange()
{
    if (onRangeReset)
        onRangeReset();
    else
        applyModulationRangeMode (0.0f);
    repaint();
}

//==============================================================================
void ZorelModulationKnob::dragAmountTo (int y, bool fine)
{
    // Moving up raises the amount: with a limit of 1, 10 units add 0.12, or 0.012 when fine. The
    // movement since the last event is what counts, so switching to fine in mid-drag causes no
    // jump. The running amount is clamped, so a drag that overshoots the limit responds as soon as
    // it turns back.
    const float limit = rangeLimit();
    const double f = fine ? 0.1 : 1.0;
    const double amount = std::clamp (dragAmount + (double) (dragLastY - y) * limit * 0.012 * f, (double) -limit,
                                      (double) limit);
    applyModulationRangeMode ((float) amount);
    dragAmount = amount;
    dragLastY = y;
    showRangeReadout();
}

bool ZorelModulationKnob::beginSecondaryDrag (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    if (! (m.ctrl && m.left))
        return false;

    // The gesture opens before the first write, so a double-click's reset belongs to it as well.
    // Dragging on after that reset starts from 0.
    beginModulationGesture();
    rangeDragActive = true;
    dragAmount = startAmount();
    dragLastY = juce::roundToInt (e.mouseDownPosition.y);

    if (e.getNumberOfClicks() >= 2)
    {
        // The gesture stays open until the button is released.
        resetRange();
        dragAmount = 0.0;
        return true;
    }
    dragAmountTo (e.y, zorelui::isFine (m));
    return true;
}

void ZorelModulationKnob::dragSecondary (const juce::MouseEvent& e)
{
    if (rangeDragActive)
        dragAmountTo (e.y, zorelui::isFine (zorelui::readModifiers (e)));
}

void ZorelModulationKnob::endSecondaryDrag()
{
    // The flag makes a repeated end harmless: a release that follows cancelModulationGesture does
    // not end the gesture twice.
    if (! rangeDragActive)
        return;
    endModulationGesture();
    rangeDragActive = false;
    rangeReadout.setVisible (false);
}

void ZorelModulationKnob::secondaryWheel (float deltaY, bool fine)
{
    if (deltaY == 0.0f)
        return;
    beginModulationGesture();
    // A wheel event is one step whatever its size: with a wheel scale of 1 it is 0.02, or 0.002
    // when fine.
    const float step = 0.02f * wheelScale * (fine ? 0.1f : 1.0f);
    applyModulationRangeMode (startAmount() + (deltaY > 0.0f ? step : -step));
    endModulationGesture();
}

void ZorelModulationKnob::switchPolarity()
{
    const auto next = opposite (shownRangeMode());
    // A mode callback gets the request without gesture calls. Otherwise the slider writes are
    // bracketed here, since setModulationRangeMode opens no gesture itself.
    if (onRangeModeChanged)
    {
        setModulationRangeMode (next);
        return;
    }
    beginModulationGesture();
    setModulationRangeMode (next);
    endModulationGesture();
}

void ZorelModulationKnob::showRangeReadout()
{
    rangeReadout.text = juce::String (negativeRangeSlider.getValue(), 2) + " / "
                        + juce::String (positiveRangeSlider.getValue(), 2);

    auto* host = primarySlider.getTopLevelComponent();
    if (rangeReadout.getParentComponent() != host)
        host->addChildComponent (rangeReadout);

    // Laid out as a tooltip in the knob's own units and magnified as the knob is,
    // so its font, padding and distance from the pointer grow with the interface.
    const auto scale = scaleWithin (primarySlider, *host);
    rangeReadout.setTransform (juce::AffineTransform::scale (scale));
    // Host sizes are divided by the scale because the transform multiplies them again: at 1.5 a
    // host 900 wide becomes an area of 600, and a pointer at 300 is given as 200.
    const juce::Rectangle<int> area (0, 0, (int) ((float) host->getWidth() / scale),
                                     (int) ((float) host->getHeight() / scale));
    const auto pointer = (host->getMouseXYRelative().toFloat() / scale).roundToInt();
    rangeReadout.setBounds (StylizedMenu::look().getTooltipBounds (rangeReadout.text, pointer, area));
    rangeReadout.setVisible (true);
    rangeReadout.toFront (false);
    rangeReadout.repaint();
}

void ZorelModulationKnob::showControlMenu()
{
    StylizedMenu menu;
    menu.addItem (1, "Reset Value", true, false);
    if (menuItemsProvider)
    {
        menu.addSeparator();
        menuItemsProvider (menu);
    }
    else
    {
        menu.addItem (2, "Reset Mod range", true, false);
        menu.addItem (3, "Switch mod uni/bi", true, false);
    }

    // The handler is fetched as the menu opens, not when a choice is made. When there is one it
    // takes every choice but a dismissal, Reset Value included.
    auto handler = menuCommandProvider ? menuCommandProvider() : std::function<void (int)> {};
    showMenu (menu, StylizedMenu::atPointer (&primarySlider),
              [safe = juce::Component::SafePointer<ZorelModulationKnob> (this), handler] (int result) {
                  if (result == 0 || safe == nullptr)
                      return;
                  if (handler)
                  {
                      handler (result);
                      return;
                  }
                  if (result == 1)
                  {
                      auto& slider = safe->primarySlider;
                      const juce::Slider::ScopedDragNotification gesture (slider);
                      slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
                      return;
                  }
                  safe->beginModulationGesture();
                  if (result == 2)
                      safe->resetRange();
                  else
                      safe->setModulationRangeMode (opposite (safe->shownRangeMode()));
                  // The edits above can call out to the owner, which may delete the knob, so the
                  // pointer is checked again before the gesture is ended.
                  if (safe != nullptr)
                      safe->endModulationGesture();
              });
}
} // namespace zorel
