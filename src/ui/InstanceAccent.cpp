/*
 * Adjusts a colour to the instance hue and mute state found on a component or its ancestors.
 * `findLook` walks up the parents for both properties, and the two public functions apply what it
 * returns: `instanceAccent` rotates the hue and then mutes, while `discoveryMuted` only mutes.
 * Alpha is kept throughout.
 */
#include "ui/ZorelTheme.h"

namespace zorel::zorelui
{
namespace
{
struct InstanceLook
{
    int index = -1; // none
    bool muted = false;
};

// The nearest component carrying each property decides, even when its value is
// out of range or false: a child can opt out of a parent's colour or mute.
InstanceLook findLook (const juce::Component* component, bool wantIndex)
{
    InstanceLook look;
    // When the index is not wanted it counts as found, so the walk can stop at the first mute
    // property and `index` stays -1.
    bool indexFound = ! wantIndex, mutedFound = false;

    for (auto* c = component; c != nullptr && ! (indexFound && mutedFound); c = c->getParentComponent())
    {
        const auto& properties = c->getProperties();

        if (! indexFound)
            if (const auto* value = properties.getVarPointer (instanceColourProperty))
            {
                const int index = (int) *value;
                look.index = (index >= 0 && index < (int) instanceColourHues.size()) ? index : -1;
                indexFound = true;
            }

        if (! mutedFound)
            if (const auto* value = properties.getVarPointer (modulationDiscoveryMutedProperty))
            {
                look.muted = (bool) *value;
                mutedFound = true;
            }
    }
    return look;
}

juce::Colour muteColour (juce::Colour colour)
{
    // Interpolation blends alpha too, so the original alpha is put back afterwards.
    return colour.interpolatedWith (juce::Colour (discoveryMuteGrey), discoveryMuteProportion)
        .withAlpha (colour.getAlpha());
}

juce::Colour rotateToInstanceHue (juce::Colour colour, int index)
{
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    colour.getHSB (hue, saturation, brightness);
    // A grey has no hue to rotate and is returned as it is.
    if (saturation <= 0.0f)
        return colour;

    // Shifts by the distance from the primary accent to the instance hue, so related shades keep
    // their spacing. Subtracting the floor wraps the result into 0 to 1: 0.1 + 0.2 - 0.5 = -0.2
    // becomes 0.8.
    float rotated = hue + instanceColourHues[(size_t) index] - color::accentPrimary.getHue();
    rotated -= std::floor (rotated);
    return juce::Colour::fromHSV (rotated, saturation, brightness, 1.0f).withAlpha (colour.getAlpha());
}
} // namespace

juce::Colour instanceAccent (const juce::Component* component, juce::Colour colour)
{
    if (component == nullptr)
        return colour;

    const auto look = findLook (component, true);
    if (look.index >= 0)
        colour = rotateToInstanceHue (colour, look.index);
    // Muting comes last, so the grey mixed in is not itself turned towards the instance hue.
    return look.muted ? muteColour (colour) : colour;
}

juce::Colour discoveryMuted (const juce::Component* component, juce::Colour colour)
{
    return findLook (component, false).muted ? muteColour (colour) : colour;
}
} // namespace zorel::zorelui
