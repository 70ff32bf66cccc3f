/*
 * Draws the theme's thin divider lines and the diamond-and-ring medallions that break them. Both
 * public functions turn the integer area into a float centre, treating a negative width or height
 * as zero, then set one accent colour. The helpers paint with whatever colour the context holds,
 * so that call must come first. Medallions keep a fixed size however small the area is, while the
 * rules shrink and then vanish.
 */
#include "ui/ZorelOrnaments.h"

#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
juce::Colour accentAt (const juce::Component* component, float opacity)
{
    return zorelui::instanceAccent (component, zorelui::color::accentPrimary).withAlpha (juce::jlimit (0.0f, 1.0f, opacity));
}

// `halfDiagonal` runs from the centre to a corner, but `ringSize` is a full diameter: with 7 and
// 7.5 the ring's radius is 3.75, inside the diamond's edges, which lie about 4.95 from the centre.
void drawMedallion (juce::Graphics& g, juce::Point<float> centre, float halfDiagonal, float diamondWidth, float ringSize,
                    float ringWidth)
{
    juce::Path diamond;
    diamond.startNewSubPath (centre.x, centre.y - halfDiagonal);
    diamond.lineTo (centre.x + halfDiagonal, centre.y);
    diamond.lineTo (centre.x, centre.y + halfDiagonal);
    diamond.lineTo (centre.x - halfDiagonal, centre.y);
    diamond.closeSubPath();
    g.strokePath (diamond, juce::PathStrokeType (diamondWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.drawEllipse (juce::Rectangle<float> (ringSize, ringSize).withCentre (centre), ringWidth);
}

void drawRule (juce::Graphics& g, float fromX, float toX, float y)
{
    // In a narrow area the ends cross, and an unchecked line would run backwards through the
    // medallion. An ornament 20 wide asks for a rule from 0 to -2, which is skipped.
    if (toX > fromX)
        g.drawLine (fromX, y, toX, y, 0.8f);
}
} // namespace

float ornaments::labelWidth (const juce::String& label)
{
    // An estimate from the character count, not a measurement of the font: 12 characters give 60,
    // an empty label 10, and 34 or more 170.
    return juce::jlimit (10.0f, 170.0f, 5.0f * (float) label.length());
}

void drawZorelOrnament (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area, int inset,
                        float opacity)
{
    const float left = (float) (area.getX() + inset);
    const float width = (float) juce::jmax (area.getWidth() - 2 * inset, 0);
    const float height = (float) juce::jmax (area.getHeight(), 0);
    const juce::Point<float> centre (left + width / 2.0f, (float) area.getY() + height / 2.0f);

    g.setColour (accentAt (component, opacity));
    drawRule (g, left, centre.x - 12.0f, centre.y);
    drawRule (g, centre.x + 12.0f, left + width, centre.y);
    drawMedallion (g, centre, 7.0f, 0.9f, 7.5f, 0.7f);
}

void drawZorelLabeledOrnament (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area,
                               const juce::String& label, float opacity)
{
    const float left = (float) area.getX() + 4.0f;
    const float width = (float) juce::jmax (area.getWidth() - 8, 0);
    const float height = (float) juce::jmax (area.getHeight(), 0);
    const juce::Point<float> centre (left + width / 2.0f, (float) area.getY() + height / 2.0f);
    const float m = ornaments::labelWidth (label);
    const float o = ornaments::medallionOffset (label);

    g.setColour (accentAt (component, opacity));
    // Each rule stops 12 short of the medallion's outer tip. A 12-character label puts the
    // medallions 48 from the centre and the rule ends 66 from it, so a band 200 wide gets two
    // rules of 30.
    drawRule (g, left, centre.x - o - 18.0f, centre.y);
    drawRule (g, centre.x + o + 18.0f, left + width, centre.y);
    drawMedallion (g, { centre.x - o, centre.y }, 6.0f, 0.8f, 6.0f, 0.65f);
    drawMedallion (g, { centre.x + o, centre.y }, 6.0f, 0.8f, 6.0f, 0.65f);

    g.setColour (zorelui::instanceAccent (component, zorelui::color::accentPrimary).withAlpha ((juce::uint8) 219));
    g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
    const juce::Rectangle<int> labelArea (juce::roundToInt (centre.x - m / 2.0f), area.getY(), juce::roundToInt (m),
                                          juce::roundToInt (height));
    g.drawFittedText (label.toUpperCase(), labelArea, juce::Justification::centred, 1);
}
} // namespace zorel
