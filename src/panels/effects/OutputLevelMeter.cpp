/*
 * Maps levels and edits onto one vertical scale where position 0 is the foot, 0.75 is 0 dB and 1
 * is the top of the role's span. Level data enters through updateLevels, which applies the release
 * rates and repaints only the areas whose shown state changed. Edits run the other way: pick
 * chooses a control, beginEdit or beginThresholdEdit opens a gesture, a position or decibel value
 * is set on the slider, and endOpenGestures closes it. The sliders hold the edited values, while
 * thresholdSelected remembers which one Home and the arrow keys act on.
 */
#include "panels/effects/OutputLevelMeter.h"

#include <cmath>

#include "params/ParameterFormatting.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/UiEnvironment.h"

namespace zorel
{
namespace
{
constexpr double maximumOutputGain = 1.995262;
constexpr double peakReleaseDbPerSecond = 18.0;
constexpr double reductionReleaseDbPerSecond = 36.0;
constexpr double clipHoldMs = 1000.0;

// Milliseconds on the clock that paintCached also reads. clipHoldUntilMs stores times of this
// clock, so both places must keep the same source and unit.
double nowMs()
{
    return zorelui::environment::nowSeconds() * 1000.0;
}

// Zero, negative and NaN amplitudes fail the comparison and give the floor, so the logarithm sees
// only positive values. An amplitude of 0.5 gives about -6.02 dB.
double amplitudeToDb (double amplitude, double floorDb)
{
    return amplitude > 0.0 ? juce::jmax (floorDb, 20.0 * std::log10 (amplitude)) : floorDb;
}

void setUp (juce::Slider& slider, const juce::String& name, double minimum, double maximum, double interval, double value)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The range is set before the value because a slider clamps to the range it has at that
    // moment: within JUCE's default of 0 to 10, a start of -1 would become 0.
    slider.setRange (minimum, maximum, interval);
    slider.setValue (value, juce::dontSendNotification);
}
} // namespace

OutputLevelMeter::OutputLevelMeter (Role meterRole) : role (meterRole)
{
    const bool output = role == Role::output;
    setName (output ? "Stereo output level, gain and dynamics threshold" : "Compressor input, threshold and gain reduction");
    // The output gain is a linear amplitude without steps, the compressor's input gain is in
    // decibels. Code that reads or sets gainControl must therefore mind the role.
    if (output)
        setUp (gainControl, "Output gain", 0.0, maximumOutputGain, 0.0, 1.0);
    else
        setUp (gainControl, "Compressor input gain", -24.0, 24.0, 0.1, 0.0);
    setUp (thresholdControl, output ? "Output limiter ceiling" : "Compressor threshold", -24.0, 0.0, 0.1, -1.0);
    enableToggle.setName (output ? "Output limiter enable" : "Compressor meter enable");
    enableToggle.setTooltip ("Enable final output peak protection, independently of the FX compressor.");

    addChildComponent (gainControl);
    addChildComponent (thresholdControl);
    if (output)
        addAndMakeVisible (enableToggle);
    else
        addChildComponent (enableToggle);

    // Paint step 1 fills the whole meter.
    setOpaque (true);
    // A new value moves the handle or the threshold line, and the reduction bar hangs from that
    // line, so the whole meter is repainted.
    gainControl.onValueChange = [this] { repaint(); };
    thresholdControl.onValueChange = [this] { repaint(); };
    enableToggle.onClick = [this]
    {
        if (! enableToggle.getToggleState())
            gainReductionDb = 0.0f;
        repaint();
    };
    setWantsKeyboardFocus (true);
}

OutputLevelMeter::~OutputLevelMeter()
{
    // A ScopedDragNotification reports the end of the drag to its slider when it is destroyed, so
    // both must go while the sliders still exist.
    endOpenGestures();
}

//==============================================================================
float OutputLevelMeter::scaleHeight() const noexcept
{
    // The scale ends 2 pixels above the bottom edge: an output meter 200 pixels high has 196 + 2 -
    // 16 = 182 pixels of scale. A very small component gives 0, so divisions by the height need a
    // guard.
    return juce::jmax (juce::jmax (static_cast<float> (getHeight()) - 4.0f, 0.0f) + 2.0f - scaleTop(), 0.0f);
}

float OutputLevelMeter::yOfPosition (float position) const noexcept
{
    const auto h = scaleHeight();
    return scaleTop() + h - position * h;
}

int OutputLevelMeter::dotCount() const noexcept
{
    if (role == Role::output)
        return 40;
    // One dot for each 3 pixels keeps lit dots, 2.5 pixels high, apart. The result is the index of
    // the top dot, so a count of 40 means 41 dots, and the minimum of 1 keeps divisions by it
    // valid.
    return juce::jlimit (1, 40, static_cast<int> (std::floor (scaleHeight() / 3.0f)));
}

namespace
{
// Two straight pieces meet at 0 dB: the 60 dB below it take three quarters of the scale, the span
// above it the rest. -12 dB gives 48 / 60 * 0.75 = 0.6, and +3 dB with a span of 6 gives 0.75 +
// 0.125 = 0.875.
float positionOfDb (double db, double span)
{
    const auto p = db <= 0.0 ? (db + 60.0) / 60.0 * 0.75 : 0.75 + db / span * 0.25;
    return static_cast<float> (juce::jlimit (0.0, 1.0, p));
}
} // namespace

float OutputLevelMeter::positionOfGain (double value) const
{
    if (role == Role::compressor)
        return positionOfDb (value, topSpanDb());
    if (! (value > 0.0))
        return 0.0f;
    return positionOfDb (juce::jlimit (-60.0, 6.0, 20.0 * std::log10 (value)), topSpanDb());
}

float OutputLevelMeter::positionOfThreshold (double db) const
{
    if (role == Role::compressor)
        return positionOfDb (db, topSpanDb());
    if (db <= -100.0)
        return 0.0f;
    return positionOfGain (std::pow (10.0, db / 20.0));
}

float OutputLevelMeter::positionOfPeak (float amplitude) const
{
    if (role == Role::output)
        return positionOfGain (amplitude);
    // A peak is linear in both roles, unlike the compressor's gain value, so it is converted here
    // instead of going through positionOfGain.
    return positionOfDb (amplitudeToDb (amplitude, -60.0), topSpanDb());
}

// Inverts positionOfDb: 0.6 gives -12 dB, and 0.875 with a span of 6 gives 0.125 * 4 * 6 = 3 dB.
// Only the output clamps the position. For the compressor, a drag past the end yields decibels
// beyond the scale, which the slider's range then limits.
double OutputLevelMeter::dbAtPosition (float position) const
{
    double p = position;
    if (role == Role::output)
    {
        p = juce::jlimit (0.0, 1.0, p);
        if (p <= 0.0)
            return -60.0;
    }
    return p <= 0.75 ? p / 0.75 * 60.0 - 60.0 : (p - 0.75) * 4.0 * topSpanDb();
}

double OutputLevelMeter::gainAtPosition (float position) const
{
    if (role == Role::compressor)
        return dbAtPosition (position);
    // The foot of the output scale means silence, not -60 dB, so dragging to the bottom gives a
    // gain of exactly zero.
    if (position <= 0.0f)
        return 0.0;
    return juce::jmin (std::pow (10.0, dbAtPosition (position) / 20.0), maximumOutputGain);
}

float OutputLevelMeter::gainControlPosition() const
{
    return positionOfGain (gainControl.getValue());
}

float OutputLevelMeter::thresholdMarkerY() const
{
    return yOfPosition (positionOfThreshold (thresholdControl.getValue()));
}

bool OutputLevelMeter::isClipLit (int channel) const
{
    return clipHoldUntilMs[(size_t) channel] > nowMs();
}

//==============================================================================
void OutputLevelMeter::updateLevels (float peakLeft, float peakRight, float reductionDb)
{
    const auto now = nowMs();
    // The first call has no earlier time and assumes one frame at 60 Hz. Later gaps are limited to
    // 0 to 1 second, so a long pause lowers a peak by at most 18 dB and a clock that steps back
    // cannot raise it.
    const auto dt = lastUpdateMs > 0.0 ? juce::jlimit (0.0, 1.0, (now - lastUpdateMs) / 1000.0) : 1.0 / 60.0;
    lastUpdateMs = now;

    const auto reduction = std::isfinite (reductionDb) ? juce::jlimit (0.0f, 120.0f, reductionDb) : 0.0f;
    // Reduction rises at once and falls by at most 36 dB a second: from 6 dB with a new value of
    // 0, a frame of 1/60 second leaves 5.4 dB.
    if (enableToggle.getToggleState())
        gainReductionDb = juce::jmax (static_cast<float> (gainReductionDb - reductionReleaseDbPerSecond * dt), reduction);
    else
        gainReductionDb = 0.0f;

    // A fixed fall in decibels is a constant factor on the amplitude: 0.3 dB in 1/60 second is
    // about 0.966.
    const auto decay = static_cast<float> (std::pow (10.0, -peakReleaseDbPerSecond * dt / 20.0));
    const std::array<float, 2> peaks { peakLeft, peakRight };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // Invalid and negative peaks count as silence. An infinite one would otherwise stay in
        // peakHold, since no decay factor brings it down.
        const auto peak = std::isfinite (peaks[ch]) && peaks[ch] > 0.0f ? peaks[ch] : 0.0f;
        auto held = juce::jmax (peakHold[ch] * decay, peak);
        peakHold[ch] = held < 0.0001f ? 0.0f : held;
        if (peak >= 1.0f)
            clipHoldUntilMs[ch] = now + clipHoldMs;
    }

    // Sixty calls a second in silence draw the same picture each time.
    // A frame repaints the columns and the bar whose drawing changed, no more.
    const auto shown = shownLevels();
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = (size_t) ch;
        // The clip dot sits above the column, so the area reaches up to it only when its state
        // flipped.
        if (shown.fill[c] != lastShown.fill[c] || shown.clip[c] != lastShown.clip[c])
            repaint (columnArea (ch, shown.clip[c] != lastShown.clip[c]));
    }
    if (shown.reductionDb != lastShown.reductionDb)
        repaint (reductionArea());
    lastShown = shown;
}

OutputLevelMeter::ShownLevels OutputLevelMeter::shownLevels() const
{
    ShownLevels shown;
    for (int ch = 0; ch < 2; ++ch)
    {
        shown.fill[(size_t) ch] = positionOfPeak (peakHold[(size_t) ch]);
        shown.clip[(size_t) ch] = isClipLit (ch);
    }
    // The bar shows only above a hundredth of a decibel.
    shown.reductionDb = gainReductionDb > 0.01f ? gainReductionDb : 0.0f;
    return shown;
}

//==============================================================================
void OutputLevelMeter::callHook (const std::function<void()>& hook, bool again)
{
    if (hook == nullptr)
        return;
    // The setter puts the former flag back when the hook returns, so the flag covers just this
    // call.
    const juce::ScopedValueSetter<bool> naming (namingAgain, again);
    hook();
}

void OutputLevelMeter::endOpenGestures()
{
    gainGesture.reset();
    thresholdGesture.reset();
}

void OutputLevelMeter::beginEdit()
{
    // Closing first keeps at most one gesture open, which mouseDrag relies on to tell which
    // control it moves.
    endOpenGestures();
    thresholdSelected = false;
    callHook (onGainEditStart, false);
    gainGesture = std::make_unique<juce::Slider::ScopedDragNotification> (gainControl);
    callHook (onGainEditStart, true);
}

void OutputLevelMeter::beginThresholdEdit()
{
    endOpenGestures();
    thresholdSelected = true;
    callHook (onThresholdEditStart, false);
    thresholdGesture = std::make_unique<juce::Slider::ScopedDragNotification> (thresholdControl);
    callHook (onThresholdEditStart, true);
}

void OutputLevelMeter::setThresholdControl (float position)
{
    auto db = dbAtPosition (position);
    if (role == Role::output)
        db = juce::jlimit (-60.0, 6.0, db);
    db = juce::jlimit (thresholdControl.getMinimum(), thresholdControl.getMaximum(), db);
    // Compared before the value is set: pulling the threshold from -1 to -3 dB switches a stopped
    // stage on, raising it does not. The 0.01 dB margin absorbs the rounding of a value that went
    // to a float position and back.
    if (db < thresholdControl.getValue() - 0.01 && ! enableToggle.getToggleState())
    {
        enableToggle.setToggleState (true, juce::sendNotificationSync);
        callHook (onThresholdEditStart, true);
    }
    thresholdControl.setValue (db, juce::sendNotificationSync);
}

void OutputLevelMeter::setGainDb (double db)
{
    if (role == Role::compressor)
    {
        gainControl.setValue (db, juce::sendNotificationSync);
        return;
    }
    db = juce::jlimit (-60.0, 6.0, db);
    // -60 dB and below become zero gain, and amplitudeToDb reads zero back as -60 in the callers.
    // A step of 3 dB up from silence thus gives -57 dB, an amplitude of about 0.0014.
    gainControl.setValue (db <= -60.0 ? 0.0 : std::pow (10.0, db / 20.0), juce::sendNotificationSync);
}

void OutputLevelMeter::resetSelected()
{
    if (thresholdSelected)
    {
        beginThresholdEdit();
        thresholdControl.setValue (0.0, juce::sendNotificationSync);
    }
    else
    {
        beginEdit();
        gainControl.setValue (role == Role::output ? 1.0 : 0.0, juce::sendNotificationSync);
    }
    endOpenGestures();
}

//==============================================================================
juce::Rectangle<float> OutputLevelMeter::gainHandle() const
{
    const auto innerW = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto cx = innerW / 2.0f + 2.0f;
    const auto y = yOfPosition (gainControlPosition());
    const juce::Rectangle<float> scale (2.0f, scaleTop(), innerW, scaleHeight());
    // Near the ends the box is pushed inwards to stay on the scale, so its centre can differ from
    // the true gain position.
    return juce::Rectangle<float> (cx - 3.0f, y - 5.0f, 6.0f, 10.0f).constrainedWithin (scale);
}

// The handle wins first; after that, a point more than 6 pixels from the threshold line counts as
// gain. Close to the line, the right 35 percent, where the tab is, picks the threshold. Elsewhere
// the nearer one wins and a tie goes to gain.
OutputLevelMeter::Pick OutputLevelMeter::pick (juce::Point<float> point) const
{
    const auto w = static_cast<float> (getWidth());
    if (point.x < 0.75f * w && gainHandle().expanded (2.0f, 1.0f).contains (point))
        return Pick::gain;
    const auto toThreshold = std::abs (point.y - thresholdMarkerY());
    if (toThreshold > 6.0f)
        return Pick::gain;
    if (point.x >= 0.65f * w)
        return Pick::threshold;
    const auto toGain = std::abs (point.y - yOfPosition (gainControlPosition()));
    return toGain <= toThreshold ? Pick::gain : Pick::threshold;
}

void OutputLevelMeter::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    if (zorelui::isContextPress (mods))
    {
        showResetMenu();
        return;
    }
    if (! mods.left)
        return;

    const auto picked = pick (e.position);
    if (picked == Pick::threshold)
        beginThresholdEdit();
    else
        beginEdit();

    // The gesture ends here, so drag events that follow the second press find isEditOpen() false
    // and leave the reset value alone.
    if (e.getNumberOfClicks() >= 2)
    {
        if (picked == Pick::threshold)
            thresholdControl.setValue (0.0, juce::sendNotificationSync);
        else
            gainControl.setValue (role == Role::output ? 1.0 : 0.0, juce::sendNotificationSync);
        endOpenGestures();
        return;
    }

    // A press more than 7 pixels from the gain position jumps there, a closer one grabs the handle
    // without moving it. The drag start is read after the jump, so the drag continues from the new
    // value.
    if (picked == Pick::gain && std::abs (e.position.y - yOfPosition (gainControlPosition())) > 7.0f)
    {
        const auto h = scaleHeight();
        const auto position = (scaleTop() + h - e.position.y) / juce::jmax (h, 1.0f);
        gainControl.setValue (gainAtPosition (position), juce::sendNotificationSync);
    }
    dragStartY = e.position.y;
    dragStartPosition = picked == Pick::threshold ? positionOfThreshold (thresholdControl.getValue())
                                                  : gainControlPosition();
}

void OutputLevelMeter::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEditOpen())
        return;
    const auto k = zorelui::isFine (zorelui::readModifiers (e)) ? 0.2f : 1.0f;
    // Measured from the press and not from the last event, so the slider's rounding does not add
    // up. On a scale of 182 pixels, 18.2 pixels upwards add 0.1, or 0.02 when fine.
    const auto position = dragStartPosition + (dragStartY - e.position.y) / juce::jmax (scaleHeight(), 1.0f) * k;
    if (thresholdGesture != nullptr)
        setThresholdControl (position);
    else
        gainControl.setValue (gainAtPosition (position), juce::sendNotificationSync);
}

void OutputLevelMeter::mouseUp (const juce::MouseEvent&)
{
    endOpenGestures();
}

void OutputLevelMeter::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel edit during a drag would close the drag's gesture, and a zero step would open an
    // edit that changes nothing.
    if (wheel.isInertial || e.mods.isAnyMouseButtonDown() || wheel.deltaY == 0.0f)
        return;
    const auto step = static_cast<double> (wheel.deltaY) * (zorelui::isFine (zorelui::readModifiers (e)) ? 0.6 : 3.0);
    if (pick (e.position) == Pick::threshold)
    {
        beginThresholdEdit();
        // Going through a position gives the wheel the same limits and stage switching as a drag.
        setThresholdControl (positionOfThreshold (thresholdControl.getValue() + step));
    }
    else
    {
        beginEdit();
        const auto current = role == Role::output ? amplitudeToDb (gainControl.getValue(), -60.0) : gainControl.getValue();
        setGainDb (current + step);
    }
    endOpenGestures();
}

bool OutputLevelMeter::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::homeKey)
    {
        resetSelected();
        return true;
    }
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return false;

    const auto direction = code == juce::KeyPress::upKey ? 1.0 : -1.0;
    const bool fine = zorelui::isFine (zorelui::readModifiers (key.getModifiers()));
    if (thresholdSelected)
    {
        beginThresholdEdit();
        setThresholdControl (positionOfThreshold (thresholdControl.getValue() + direction * (fine ? 0.1 : 0.5)));
    }
    else
    {
        beginEdit();
        if (role == Role::output)
            setGainDb (amplitudeToDb (gainControl.getValue(), -60.0) + direction * 0.3);
        else
            setGainDb (gainControl.getValue() + direction * (fine ? 0.1 : 0.5));
    }
    endOpenGestures();
    return true;
}

void OutputLevelMeter::showResetMenu()
{
    const bool output = role == Role::output;
    StylizedMenu menu;
    menu.addItem (1, output ? "Reset output gain to 0 dB" : "Reset input gain to 0 dB");
    menu.addItem (2, output ? "Reset output ceiling to 0 dBFS" : "Reset compressor threshold to 0 dBFS");
    menu.addItem (3, output ? "Output limiter" : "FX compressor", true, enableToggle.getToggleState());
    // The meter may be gone by the time a result arrives, so the callback holds a weak reference
    // and checks it first.
    showMenu (menu, StylizedMenu::atPointer (this),
              [safe = juce::WeakReference<OutputLevelMeter> (this)] (int result)
              {
                  auto* meter = safe.get();
                  if (meter == nullptr)
                      return;
                  switch (result)
                  {
                      case 1:
                          meter->beginEdit();
                          meter->gainControl.setValue (meter->role == Role::output ? 1.0 : 0.0,
                                                       juce::sendNotificationSync);
                          meter->endOpenGestures();
                          break;
                      case 2:
                          meter->beginThresholdEdit();
                          meter->thresholdControl.setValue (0.0, juce::sendNotificationSync);
                          meter->endOpenGestures();
                          break;
                      case 3:
                          // The switch opens no slider gesture, so the hook is called directly on
                          // both sides of the change.
                          meter->callHook (meter->onThresholdEditStart, false);
                          meter->enableToggle.setToggleState (! meter->enableToggle.getToggleState(),
                                                              juce::sendNotificationSync);
                          meter->callHook (meter->onThresholdEditStart, true);
                          break;
                      default:
                          break;
                  }
              });
}

//==============================================================================
juce::String OutputLevelMeter::getTooltip()
{
    const auto oneDecimal = [] (double v) { return juce::String (v, 1); };
    const auto threshold = oneDecimal (thresholdControl.getValue());
    const auto reduction = oneDecimal (gainReductionDb);
    if (role == Role::compressor)
        return "Compressor input " + oneDecimal (gainControl.getValue()) + " dB. Threshold " + threshold
             + " dBFS. Gain reduction " + reduction
             + " dB. L/R rails show the level after input gain, before compression. The centre bar shows reduction "
               "from the threshold. Drag the centre handle for input gain, or the long line/right tab for threshold. "
               "Lowering threshold enables the FX compressor. Shift or Command for fine adjustment. Double-click or "
               "Home resets the selected control to 0 dB. The output limiter is independent.";

    return "Output " + params::formatGainAmplitude (static_cast<float> (gainControl.getValue())) + ". Output ceiling "
         + threshold + " dBFS" + (enableToggle.getToggleState() ? " (limiter on). " : " (limiter bypassed). ")
         + "Gain reduction " + reduction + " dB. "
         + "L/R peaks after final protection. Drag the long line/right tab for the ceiling; pulling down enables only "
           "the output limiter. Drag the centre handle for output gain; short side ticks mark 0 dB. The top LED "
           "toggles the output limiter. The centre bar shows final limiter reduction; FX compression is separate. "
           "Yellow LEDs start at -12 dBFS, orange at -6 dBFS, red at clipping. Shift or Command for fine adjustment. "
           "Wheel and Up/Down edit the selected control; Home resets it to 0 dB.";
}

void OutputLevelMeter::resized()
{
    // The strip ends 2 pixels above the output scale's top at 16. The compressor's scale begins at
    // 4, but there the button is added hidden.
    enableToggle.setBounds (0, 0, getWidth(), 14);
}
} // namespace zorel
