/*
 * Places the section's controls and paints the thin traces between them. The order in resized()
 * matters, because later positions are read from controls already placed: the scheduler gives the
 * height of Probe and Fragment, the drift slider that of Mag and Pitch, and the Fragment knob the
 * place of the mode button. paint() takes its end points from the placed children, so the traces
 * follow a changed layout. Paired traces are mirrored by a sign of 1 or -1.
 */
#include "panels/performance/ZoruveziEnginePanel.h"

#include <cmath>

#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr float knobRingRadius = 26.0f;
constexpr float ringDiagonal = 18.38f; // the ring radius at 45 degrees
constexpr float unifiedLedSize = 7.0f;
constexpr int unifiedButtonHeight = 13;

// Halves to even, as in every placement of the panel.
int roundEven (double x)
{
    return (int) std::nearbyint (x);
}

int captionTextWidth (const juce::String& text)
{
    // Rounded up, so that a box of this width is not narrower than the text.
    return (int) std::ceil (compat::textWidth (compat::FontOptions (7.0f, juce::Font::plain), text));
}

// Puts a knob of the given size where its dial centre lands on `centre`.
void placeByDial (ZorelControlKnobBase& knob, juce::Point<float> centre)
{
    // The size is set before the dial centre is asked for, since the centre can depend on it. The
    // position is rounded to whole pixels, so the dial may miss its target by up to half a pixel.
    knob.setSize (60, 62);
    const auto dial = knob.dialCentre();
    knob.setTopLeftPosition (roundEven (centre.x - dial.x), roundEven (centre.y - dial.y));
}

void dot (juce::Graphics& g, juce::Point<float> at, float diameter)
{
    g.fillEllipse (at.x - diameter / 2.0f, at.y - diameter / 2.0f, diameter, diameter);
}

void line (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    g.drawLine ({ from, to }, 0.8f);
}
} // namespace

int ZoruveziEnginePanel::schedulerWidthFor (int panelWidth)
{
    // About half the panel within limits: 400 gives 204, while 300 gives 153 and is raised to 164.
    return juce::jlimit (164, 220, roundEven (0.51 * panelWidth));
}

ZoruveziEnginePanel::ZoruveziEnginePanel() : PanelFrame ("ZoruveziEnginePanel")
{
    envelope.setName ("Zoruvezi envelope");

    auto& slider = directionControl.directionSlider;
    slider.style.railCutout = false;
    directionControl.setName ("Zoruvezi direction");
    slider.setTooltip ("Probability of inverting a new grain's direction: zero at the left, full at the right. "
                       "Double-click to reset.");
    // The direction control does not add its own slider; without this call the slider would get
    // bounds but not appear.
    directionControl.addAndMakeVisible (slider);

    addAndMakeVisible (scheduler);
    addAndMakeVisible (envelope);

    probeKnob.primarySlider.setTooltip ("Shift every material's Probe position.");
    magKnob.primarySlider.setTooltip ("Offset every material's magnification.");
    fragmentKnob.primarySlider.setTooltip (
        "Fragment: centre keeps each material's grain duration. Turn left toward 5 ms or right toward 5 s, using the "
        "full travel in either direction. Fragment Lock follows the source section instead.");
    pitchKnob.primarySlider.setTooltip ("Offset every material's pitch in semitones.");

    // Offsets of 0 point to twelve o'clock whatever range the attachment brings.
    for (auto* knob : { &probeKnob, &magKnob, &fragmentKnob, &pitchKnob })
    {
        knob->setKnobSize (1);
        knob->setReferenceValue (0.0f);
    }

    addAndMakeVisible (directionControl);
    addAndMakeVisible (probeKnob);
    addAndMakeVisible (magKnob);
    addAndMakeVisible (fragmentKnob);

    unifiedButton.setCaptionLayout (1);
    unifiedButton.setCaptionRole (0);
    unifiedButton.setLedInset (unifiedLedSize);
    unifiedButton.setName ("Unified");
    unifiedButton.setColour (juce::ToggleButton::textColourId,
                             zorelui::color::textPrimary.withAlpha ((juce::uint8) 0xad));
    unifiedButton.setTooltip ("Fragment mode: off = Individual (each grain keeps its birth length); on = Unified "
                              "(live Fragment changes can retire playing grains with a fade)");
    addAndMakeVisible (unifiedButton);

    addAndMakeVisible (pitchKnob);
}

ZoruveziEnginePanel::~ZoruveziEnginePanel() = default;

juce::Point<float> ZoruveziEnginePanel::inPanel (const juce::Component& child, juce::Point<float> local) const
{
    return getLocalPoint (&child, local);
}

juce::Point<float> ZoruveziEnginePanel::dialOf (const ZorelControlKnobBase& knob) const
{
    return inPanel (knob, knob.dialCentre());
}

juce::Point<float> ZoruveziEnginePanel::unifiedLedCentre() const
{
    return inPanel (unifiedButton, unifiedButton.layoutFor (unifiedButton.getWidth(), unifiedButton.getHeight()).ledCentre);
}

void ZoruveziEnginePanel::resized()
{
    const int w = getWidth();
    const int cx = std::max (w - 8, 0) / 2 + 4;

    const int sw = schedulerWidthFor (w);
    // The spread is set before the block is laid out. Component::setBounds() runs resized() just
    // when the size changes, so the direct call also covers a block that keeps its size.
    scheduler.knobSpread = (float) sw / 2.0f - 30.0f;
    scheduler.resized();
    scheduler.setBounds (roundEven (cx - sw / 2.0), 22, sw, 64);

    // Read after the scheduler has its bounds, so that the side knobs share the density dial's
    // height. At width 400 the scheduler starts at 98, which puts their dials at x 63 and 337.
    const auto D = dialOf (scheduler.densityKnob);
    const int Lx = std::max (scheduler.getX() - 35, 34);
    placeByDial (probeKnob, { (float) Lx, D.y });
    placeByDial (fragmentKnob, { (float) (w - Lx), D.y });

    const int ew = roundEven (0.33 * w);
    envelope.setBounds (roundEven (cx - ew / 2.0), scheduler.getBottom() + 2, ew, 32);

    const int dw = juce::jlimit (100, 110, roundEven (0.17 * w));
    directionControl.setBounds (roundEven (cx - dw / 2.0), envelope.getBottom() + 1, dw, 32);

    // The slider's centre is valid once the direction control has its bounds. At width 400 the
    // lower knobs move 40 inward from the upper ones, to x 103 and 297.
    const auto S = inPanel (directionControl, directionControl.directionSlider.getBounds().getCentre().toFloat());
    const float inward = 0.1f * (float) w;
    placeByDial (magKnob, { (float) Lx + inward, S.y });
    placeByDial (pitchKnob, { (float) (w - Lx) - inward, S.y });

    const int uw = captionTextWidth ("UNI") + 15;
    unifiedButton.setSize (uw, unifiedButtonHeight);
    const auto fragmentDial = dialOf (fragmentKnob);
    const auto fragmentCaption = fragmentKnob.labelArea().translated (fragmentKnob.getX(), fragmentKnob.getY());
    const auto led = unifiedButton.layoutFor (uw, unifiedButtonHeight).ledCentre;
    // The LED, not the middle of the button, is lined up with the Fragment dial. The button
    // overlaps the caption's rectangle by one pixel.
    unifiedButton.setTopLeftPosition (roundEven (fragmentDial.x - led.x), fragmentCaption.getBottom() - 1);
}

void ZoruveziEnginePanel::paint (juce::Graphics& g)
{
    using namespace zorelui;
    const float w = (float) getWidth(), h = (float) getHeight();
    drawZorelLabeledOrnament (this, g, { 0, 0, getWidth(), std::min (getHeight(), 24) }, "Zoruvezi Engine", 0.34f);

    g.setColour (instanceAccent (this, color::accentPrimary).withAlpha ((juce::uint8) 0x59));
    const auto S = inPanel (directionControl, directionControl.directionSlider.getBounds().getCentre().toFloat());
    const auto drift = directionControl.getBounds().toFloat();

    // One half of the mirrored drawing. With s at 1 on the left and -1 on the right, adding a
    // multiple of s moves towards the middle. ox is the x of the vertical run near the panel's
    // edge, and driftEdge is where the trace to the direction control ends, 2 inside its bounds.
    struct Side
    {
        const ZorelModulationKnob& upper;
        const ZorelModulationKnob& lower;
        float s, ox, driftEdge;
    };
    const Side sides[] = { { probeKnob, magKnob, 1.0f, 13.5f, drift.getX() + 2.0f },
                           { fragmentKnob, pitchKnob, -1.0f, w - 13.5f, drift.getRight() - 2.0f } };
    for (const auto& side : sides)
    {
        const auto A = dialOf (side.upper), B = dialOf (side.lower);
        const float s = side.s;
        const float captionBottom = (float) side.upper.labelArea().translated (side.upper.getX(), side.upper.getY()).getBottom();

        // Down from A's caption, then at 45 degrees onto B's ring at its outer upper diagonal.
        const juce::Point<float> onRing (B.x - ringDiagonal * s, B.y - ringDiagonal);
        // Raising the bend by the horizontal distance to the ring point makes the slanted part 45
        // degrees. With A.x = 63 and B at (103, 131), the ring point is (84.62, 112.62) and the
        // bend (63, 91).
        const juce::Point<float> bend (A.x, onRing.y - std::abs (onRing.x - A.x));
        line (g, { A.x, captionBottom + 9.0f }, bend);
        line (g, bend, onRing);
        dot (g, onRing, 1.4f);

        const juce::Point<float> inner (B.x + knobRingRadius * s, S.y), driftEnd (side.driftEdge, S.y);
        line (g, inner, driftEnd);
        dot (g, inner, 1.4f);
        dot (g, driftEnd, 1.4f);

        // This trace leaves the ring level on its outer side, cuts the corner over 16 pixels in
        // both directions and runs down to 3 above the panel's bottom.
        const juce::Point<float> outer (B.x - knobRingRadius * s, B.y), knee (side.ox + 16.0f * s, B.y),
            foot (side.ox, B.y + 16.0f), end (side.ox, h - 3.0f);
        line (g, outer, knee);
        line (g, knee, foot);
        line (g, foot, end);
        dot (g, outer, 1.4f);
        dot (g, end, 1.4f);
    }

    const float mid = w / 2.0f;
    line (g, { mid, (float) scheduler.getBottom() + 1.0f }, { mid, (float) envelope.getY() - 2.0f });
    line (g, { mid, (float) envelope.getBottom() + 1.0f }, { mid, (float) directionControl.getY() - 2.0f });

    // The LED sets the height of a row of dots. Those under Probe and the two scheduler knobs are
    // drawn here, while the LED itself fills the place under Fragment.
    const auto L = unifiedLedCentre();
    dot (g, { dialOf (probeKnob).x, L.y }, 2.6f);

    // The envelope's plate starts one pixel below the envelope's top.
    const float plateTop = (float) envelope.getY() + 1.0f;
    // Half the caption's width plus 5, so the traces from both sides stop short of the word that
    // the envelope draws.
    const float shapeGap = (float) captionTextWidth ("SHAPE") / 2.0f + 5.0f;
    const float envelopeBottom = (float) envelope.getBottom();

    const std::pair<const ZorelModulationKnob*, float> schedulerKnobs[] = { { &scheduler.densityKnob, 1.0f },
                                                                             { &scheduler.characterKnob, -1.0f } };
    for (const auto& [knob, s] : schedulerKnobs)
    {
        const float x = dialOf (*knob).x;
        dot (g, { x, L.y }, 2.6f);
        const juce::Point<float> top (x, L.y + 3.5f), down (x, plateTop + 3.0f);
        line (g, top, down);
        // Going sideways as far as down gives 45 degrees. The level part lies 5 above the
        // envelope's bottom, the middle of its 10 pixel caption strip. With the envelope from 88
        // to 120, the drop is 115 - 92 = 23.
        const float drop = (envelopeBottom - 5.0f) - down.y;
        const juce::Point<float> slant (x + drop * s, envelopeBottom - 5.0f);
        line (g, down, slant);
        const juce::Point<float> end (mid - shapeGap * s, slant.y);
        line (g, slant, end);
        dot (g, end, 1.8f);
    }
}
} // namespace zorel
