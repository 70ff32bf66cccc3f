/*
 * Turns presses, vertical drags and wheel steps into a layer index and reports changes through
 * callbacks. A plain left press stores the starting layer, and each drag event computes its target
 * from that start rather than from the event before. Drag and wheel both end in select, which
 * drops repeats.
 */
#include "panels/workbench/MaterialLayerOrnament.h"

#include <cmath>

#include "ui/MaterialGlyph.h"
#include "ui/PointerModifiers.h"

namespace zorel
{
namespace
{
constexpr int numLayers = 6;

// The second addition handles negative values, whose remainder is negative in C++: -1 becomes 5,
// and 6 becomes 0.
int wrapLayer (int value) { return ((value % numLayers) + numLayers) % numLayers; }
} // namespace

MaterialLayerOrnament::MaterialLayerOrnament() = default;

MaterialLayerOrnament::~MaterialLayerOrnament() = default;

void MaterialLayerOrnament::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    const auto pressed = zorelui::readModifiers (e);
    if (! (pressed.shift || pressed.ctrl || pressed.command || pressed.right))
    {
        dragging = pressed.left;
        dragStartLayer = layer;
        repaint();
        return;
    }
    if (onModifierClick)
        onModifierClick (layer, e.mods);
}

void MaterialLayerOrnament::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    const int upward = (int) std::lrint (e.mouseDownPosition.y - e.position.y);
    // The division truncates towards zero: 23 units either way keep the starting layer, while 50
    // units up from layer 5 give 7, which wraps to 1.
    select (wrapLayer (dragStartLayer + upward / unitsPerLayer));
}

void MaterialLayerOrnament::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void MaterialLayerOrnament::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (dragging || wheel.isInertial || wheel.deltaY == 0.0f)
        return;
    select (wrapLayer (layer + (wheel.deltaY > 0.0f ? 1 : -1)));
}

void MaterialLayerOrnament::select (int candidate)
{
    if (candidate == layer)
        return;
    // Stored before the callback, so an owner that reads layer there sees the new one.
    layer = candidate;
    repaint();
    if (onLayerSelected)
        onLayerSelected (candidate);
}

void MaterialLayerOrnament::paint (juce::Graphics& g)
{
    // The framework's reduction never makes a size negative.
    MaterialGlyph::draw (this, g, getLocalBounds().toFloat().reduced (5.0f), layer, playbackState, hasMaterial, true,
                         true, dropTarget, false);
}
} // namespace zorel
