/*
 * Shows a target's base value and one source's modulation range on a horizontal track and lets the
 * mouse edit both. A press opens either a base drag through a parameter attachment or a model edit
 * of the range, and mouseDrag follows whichever is open. Both are closed before another press
 * gesture starts, the source changes or the control goes away, so begin and end calls stay paired.
 * The model's notifications lead to refreshDisplay, which updates the display state that painting
 * and hit testing read.
 */
#include "ui/ModulationRangeControl.h"

#include <algorithm>
#include <cmath>

#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr float baseGrabDistance = 6.0f;
constexpr float handleGrabDistance = 8.0f;
constexpr float ctrlDragPerPixel = 0.012f;
constexpr float wheelStep = 0.02f;

float fineFactor (const zorelui::PointerModifiers& m)
{
    return zorelui::isFine (m) ? 0.1f : 1.0f;
}
} // namespace

ModulationRangeControl::ModulationRangeControl (juce::AudioProcessorValueTreeState& tree, ModulationModel& m,
                                                ModulationTarget t)
    : model (&m), parameters (&tree), target (t)
{
    setName (describeTarget (target).label + " modulation range");
    setTooltip ("Base value and modulation depth. Ctrl-drag a bipolar handle to offset its centre. Shift or "
                "Command fine-tunes the drag; combine with Ctrl for fine offset adjustment.");
    subscription = model->notifications.subscribeTarget (
        target, [this] (const ModulationNotifications::Change& change) { refreshDisplay (&change); });
}

ModulationRangeControl::~ModulationRangeControl()
{
    // Unsubscribed first, because ending the gestures may notify and the callback uses this
    // object.
    subscription.clear();
    endBaseDrag();
    closeEdit();
}

float ModulationRangeControl::trackLength() const noexcept
{
    // Never zero, since positions are divided by it: a width of 108 gives 100, one under 10 gives
    // 1.
    return getWidth() >= 10 ? (float) getWidth() - 8.0f : 1.0f;
}

float ModulationRangeControl::trackPosition (float x) const noexcept
{
    return std::clamp ((x - trackInset) / trackLength(), 0.0f, 1.0f);
}

bool ModulationRangeControl::sourceValid() const
{
    return sourceHandle && model->valid (*sourceHandle);
}

void ModulationRangeControl::endBaseDrag()
{
    if (baseAttachment == nullptr)
        return;
    baseAttachment->endGesture();
    // copyState is called for its side effect: it flushes parameter values into the tree, so the
    // drag's last value joins this gesture's undo step.
    juce::ignoreUnused (parameters->copyState());
    baseAttachment.reset();
}

void ModulationRangeControl::closeEdit()
{
    if (! editAssignment)
        return;
    model->endEdit (*editAssignment);
    editAssignment.reset();
}

void ModulationRangeControl::showAssignment (domain::ModulatorId newSource, std::optional<ModulatorHandle> handle)
{
    if (newSource == source && handle == sourceHandle)
        return;
    // The open edit belongs to the old source, so it ends before that is replaced.
    endBaseDrag();
    closeEdit();
    source = newSource;
    sourceHandle = handle;
    livePosition.reset();
    refreshDisplay (nullptr);
}

void ModulationRangeControl::refreshDisplay (const ModulationNotifications::Change* change)
{
    ModulationDisplayState state;
    // A null change forces a full rebuild, as do a reset and a change that lists the shown source.
    // A mere base change reuses the current state and only moves its positions.
    const bool rebuild = change == nullptr || (change->flags & ModulationNotifications::reset) != 0
                         || std::find (change->sources.begin(), change->sources.end(), source) != change->sources.end();
    if (rebuild)
    {
        state = prepareModulationDisplay (*model, target, assignment(), false);
    }
    else if ((change->flags & ModulationNotifications::baseValueChanged) != 0)
    {
        state = displayState;
        state.updateBase (targetBaseValue (*model, target));
    }
    else
    {
        return;
    }

    if (state == displayState)
        return;
    displayState = std::move (state);
    if (onDisplayChanged)
        onDisplayChanged();
    repaint();
}

void ModulationRangeControl::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    if (! sourceValid() || ! mods.left || zorelui::isModulationPopupPress (mods))
        return;

    const auto a = assignment();
    if (mods.alt)
    {
        // An Alt press is complete here: no gesture stays open, so the following drag changes
        // nothing.
        endBaseDrag();
        closeEdit();
        model->setPolarity (a, model->polarity (a) == ModulationPolarity::bipolar ? ModulationPolarity::unipolar
                                                                                 : ModulationPolarity::bipolar);
        repaint();
        return;
    }

    endBaseDrag();
    closeEdit();
    downPosition = lastPosition = virtualPosition = e.position;
    offsetGesture = mods.ctrl;
    const auto L = trackLength();

    // The base marker has priority over the range handles within 6 pixels; holding Ctrl skips it
    // and reaches the handles beneath.
    if (! mods.ctrl && std::abs (e.position.x - xOf (displayState.base)) <= baseGrabDistance)
    {
        auto* parameter = parameters->getParameter (describeTarget (target).parameterId);
        if (parameter == nullptr)
            return;
        baseStart = parameter->getValue();
        // Flushes earlier changes into the tree before beginGesture starts a new undo transaction,
        // so they stay out of this drag's step.
        juce::ignoreUnused (parameters->copyState());
        baseAttachment = std::make_unique<juce::ParameterAttachment> (*parameter, [] (float) {},
                                                                      parameters->undoManager);
        baseAttachment->beginGesture();
        return;
    }

    editAssignment = a;
    model->beginEdit (a, "Edit Modulation");
    startAmount = model->amount (a);
    invertedAtPress = model->inverted (a);
    const auto u = trackPosition (e.position.x);
    const auto toStart = std::abs (u - displayState.startPosition), toEnd = std::abs (u - displayState.endPosition);
    // On a tie, as with a range of zero length, the end is taken.
    grabbedEnd = toStart >= toEnd;

    // On a track of 100 pixels a handle 0.05 away is 5 pixels off and can be taken. Elsewhere, or
    // when unipolar, a Ctrl drag changes the amount by vertical travel instead.
    independentHandle = mods.ctrl && model->polarity (a) == ModulationPolarity::bipolar
                        && L * std::min (toStart, toEnd) <= handleGrabDistance;
    // The drag then starts from the handle itself, so it does not jump to the pointer; a plain
    // press moves the end to the pointer at once.
    if (independentHandle || (zorelui::isFine (mods) && ! mods.ctrl))
        virtualPosition.x = xOf (grabbedEnd ? displayState.endPosition : displayState.startPosition);

    if (mods.ctrl && e.getNumberOfClicks() >= 2)
        model->setRange (a, { 0.0f, 0.0f });
    else if (! mods.ctrl && ! zorelui::isFine (mods))
        model->setEndpoint (a, grabbedEnd, u, invertedAtPress, false);
    repaint();
}

void ModulationRangeControl::mouseDrag (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    // Only new movement is scaled, so pressing or releasing a fine modifier in mid-drag causes no
    // jump. In fine mode 10 pixels count as 1.
    virtualPosition += (e.position - lastPosition) * fineFactor (mods);
    lastPosition = e.position;

    if (baseAttachment != nullptr)
    {
        // On a 100-pixel track, 25 pixels right from a base of 0.4 give 0.65; the attachment takes
        // the parameter's own units, hence the conversion.
        const auto v = std::clamp (baseStart + (virtualPosition.x - downPosition.x) / trackLength(), 0.0f, 1.0f);
        if (auto* parameter = parameters->getParameter (describeTarget (target).parameterId))
            baseAttachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (v));
        return;
    }

    if (! editAssignment || ! sourceValid())
        return;
    const auto a = *editAssignment;
    const auto u = trackPosition (virtualPosition.x);
    // In offset mode 50 pixels up add 0.6 times the display scale to the amount at the press.
    if (independentHandle)
        model->setEndpoint (a, grabbedEnd, u, invertedAtPress, true);
    else if (offsetGesture)
        model->setAmount (a, startAmount + (downPosition.y - virtualPosition.y) * describeTarget (target).displayScale
                                               * ctrlDragPerPixel);
    else
        model->setEndpoint (a, grabbedEnd, u, invertedAtPress, false);
    repaint();
}

void ModulationRangeControl::mouseUp (const juce::MouseEvent&)
{
    endOpenGestures();
}

void ModulationRangeControl::endOpenGestures()
{
    endBaseDrag();
    closeEdit();
}

void ModulationRangeControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto mods = zorelui::readModifiers (e);
    // Refused while a gesture is open, so that this self-contained edit is not nested in another
    // one.
    if (! sourceValid() || ! mods.ctrl || wheel.isInertial || wheel.deltaY == 0.0f || editAssignment
        || baseAttachment != nullptr)
        return;
    const auto a = assignment();
    model->beginEdit (a, "Edit Modulation");
    // A wheel event adds or takes 0.02 of the depth scale, or 0.002 in fine mode.
    model->setAmount (a, model->amount (a)
                             + (wheel.deltaY > 0.0f ? wheelStep : -wheelStep) * displayState.mapping.depthScale
                                   * fineFactor (mods));
    model->endEdit (a);
    repaint();
}

void ModulationRangeControl::paint (juce::Graphics& g)
{
    using namespace zorelui;
    const auto cy = (float) getHeight() * 0.5f;
    const auto L = trackLength();
    const auto accent = [this] (juce::Colour c) { return instanceAccent (this, c); };

    g.setColour (accent (color::accentMuted).withAlpha ((juce::uint8) 0x80));
    g.drawLine (trackInset, cy, L + trackInset, cy, 0.8f);

    const auto rangeColour = accent (displayState.inverted ? color::accentTertiaryMuted : color::accentTertiary);
    g.setColour (rangeColour);
    // Drawn piece by piece, so a range that wraps shows at both ends of the track rather than
    // across its middle.
    for (const auto& [a, b] : displayState.rangeSegments)
        g.drawLine (xOf (a), cy, xOf (b), cy, 1.5f);
    for (const auto p : { displayState.startPosition, displayState.endPosition })
        g.fillRoundedRectangle (xOf (p) - 1.4f, cy - 3.0f, 2.8f, 6.0f, 1.0f);

    g.setColour (accent (color::accentPrimary));
    g.drawLine (xOf (displayState.base), cy - 5.0f, xOf (displayState.base), cy + 5.0f, 1.0f);

    if (livePosition)
    {
        g.setColour (accent (color::accentHighlight));
        g.fillEllipse (xOf (*livePosition) - 2.0f, cy - 2.0f, 4.0f, 4.0f);
    }
}
} // namespace zorel
