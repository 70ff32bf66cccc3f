/*
 * Turns pointer input on the layer glyphs into selection changes, menu requests and bypass or solo
 * requests, and places the two sliders and the drone button. A press finds the glyph under it, and
 * a drag then steps the selection from that glyph until the button is released. The hub slider's
 * value becomes a layer by counting the layers that can play, so the answer depends on the loaded
 * and playback arrays as much as on the slider. Painting reads the same state, and the geometry is
 * worked out afresh from the current size at each use.
 */
#include "panels/performance/SelectorPanel.h"

namespace zorel
{
namespace
{
// A C++ remainder keeps the sign of its dividend, so the layer count is added before the second
// remainder: -1 stays -1, becomes 5 and ends as 5, while 6 ends as 0.
int wrapLayer (int layer) { return ((layer % SelectorPanel::numLayers) + SelectorPanel::numLayers) % SelectorPanel::numLayers; }
} // namespace

SelectorPanel::SelectorSlider::SelectorSlider (SelectorPanel& ownerPanel)
    : ZorelSettingValue ("Conduit"), owner (ownerPanel)
{
}

SelectorPanel::SelectorSlider::~SelectorSlider() = default;

void SelectorPanel::SelectorSlider::repaintLiveModulationValue()
{
    // The slider's own paint is empty, so the owner has to redraw the area where the live mark
    // moves, clipped to the panel.
    const auto area = getBounds().expanded (8).getIntersection (owner.getLocalBounds());
    if (! area.isEmpty())
        owner.repaint (area);
}

void SelectorPanel::SelectorSlider::modulationDisplayChanged()
{
    owner.repaint();
}

SelectorPanel::SelectorPanel() : PanelFrame ("SelectorPanel")
{
    droneButton.setTooltip ("Drone: sustain playback without held MIDI notes. Click to toggle.");
    addAndMakeVisible (droneButton);

    materialSelector.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    materialSelector.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    materialSelector.setRange (0.0, 1.0, 0.0001);
    materialSelector.setLookAndFeel (&sliderLook);
    materialSelector.setName ("Material selector");
    materialSelector.setTooltip ("Select the material used for new grains.");
    // A double click, or a single click with Alt held, returns the value to 0.
    materialSelector.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    materialSelector.addListener (this);
    addAndMakeVisible (materialSelector);

    randomnessSlider.setName ("Material selection randomness");
    randomnessSlider.setTooltip ("Randomize which material supplies each new grain.");
    randomnessSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    randomnessSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    randomnessSlider.setRange (0.0, 1.0, 0.0001);
    randomnessSlider.setLookAndFeel (&sliderLook);
    randomnessSlider.addListener (this);
    addAndMakeVisible (randomnessSlider);

    setName ("Material selection and playback state");
}

SelectorPanel::~SelectorPanel()
{
    // sliderLook is declared after both sliders and so is destroyed before them; they must let go
    // of it here.
    materialSelector.setLookAndFeel (nullptr);
    randomnessSlider.setLookAndFeel (nullptr);
    materialSelector.removeListener (this);
    randomnessSlider.removeListener (this);
}

//==============================================================================
juce::Point<float> SelectorPanel::glyphCentre (int layer) const
{
    return geometry().glyphCentre (layer);
}

int SelectorPanel::hitLayerGlyph (juce::Point<int> position) const
{
    const auto ring = geometry();
    for (int layer = 0; layer < numLayers; ++layer)
        if (ring.glyphCentre (layer).getDistanceFrom (position.toFloat()) <= 20.0f)
            return layer;
    return -1;
}

std::array<bool, SelectorPanel::numLayers> SelectorPanel::availableMaterials() const
{
    std::array<bool, numLayers> available {};
    // Layers in other states drop out, so changing one layer's state can change which layer a
    // given slider value means.
    for (size_t i = 0; i < available.size(); ++i)
        available[i] = loaded[i]
                       && (playbackState[i] == domain::MaterialPlaybackState::active
                           || playbackState[i] == domain::MaterialPlaybackState::solo);
    return available;
}

int SelectorPanel::layerForValue (double value) const
{
    const auto available = availableMaterials();
    const auto n = static_cast<int> (std::count (available.begin(), available.end(), true));
    if (n == 0)
        return -1;
    // Splits 0..1 into n equal parts. With three available layers, 0.5 gives 1.5 and is cut to
    // index 1, while 1.0 would give 3 and is held at 2.
    const auto k = std::min (n - 1, static_cast<int> (juce::jlimit (0.0, 1.0, value) * n));
    // The count advances only on available layers, because the test before it short-circuits: with
    // layers 0, 3 and 5 available, k = 1 returns 3.
    for (int layer = 0, seen = 0; layer < numLayers; ++layer)
        if (available[static_cast<size_t> (layer)] && seen++ == k)
            return layer;
    return -1;
}

int SelectorPanel::currentMaterialLayer() const
{
    return std::max (0, layerForValue (materialSelector.getValue()));
}

//==============================================================================
void SelectorPanel::selectFromGesture (int layer)
{
    // A drag calls this on every move, so an unchanged layer must neither repaint nor notify
    // again.
    if (layer == selectedLayer)
        return;
    // Stored before the callback runs, so a listener that reads the panel sees the new selection.
    selectedLayer = layer;
    repaint();
    if (onLayerSelected)
        onLayerSelected (layer);
}

void SelectorPanel::pressGlyphs (juce::Point<int> position, const zorelui::PointerModifiers& pressed)
{
    // Cleared before the hit test, so that a drag after a press beside the glyphs, or after a menu
    // or action press, changes nothing.
    dragStartLayer = -1;
    pressPosition = position;
    const auto layer = hitLayerGlyph (position);
    if (layer < 0)
        return;

    // Only a plain left press selects and arms a drag. Right or Ctrl is tested next and wins over
    // Shift and Command; what remains toggles solo with Command and bypass without it, on layers
    // that are loaded or whose media is missing.
    if (pressed.left && ! (pressed.shift || pressed.ctrl || pressed.command || pressed.right))
    {
        dragStartLayer = layer;
        selectFromGesture (layer);
    }
    else if (pressed.right || pressed.ctrl)
    {
        if (onLayerMenu)
            onLayerMenu (layer, *this);
    }
    else if (loaded[static_cast<size_t> (layer)] || mediaMissing[static_cast<size_t> (layer)])
    {
        if (onLayerAction)
            onLayerAction (layer, pressed.command ? LayerAction::toggleSolo : LayerAction::toggleBypass);
    }
}

void SelectorPanel::dragGlyphs (int dy)
{
    if (dragStartLayer < 0)
        return;
    // Each full 24 pixels is one layer, upwards raising the number. The division cuts towards
    // zero, so 23 pixels either way keep the starting layer; from layer 0, 30 pixels down gives
    // -1, which wraps to 5.
    selectFromGesture (wrapLayer (dragStartLayer - dy / 24));
}

void SelectorPanel::mouseDown (const juce::MouseEvent& e)
{
    pressGlyphs (e.getEventRelativeTo (this).position.roundToInt(), zorelui::readModifiers (e));
}

void SelectorPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto now = e.getEventRelativeTo (this).position.roundToInt();
    dragGlyphs (now.y - pressPosition.y);
}

void SelectorPanel::mouseUp (const juce::MouseEvent&)
{
    dragStartLayer = -1;
}

void SelectorPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel is ignored during a drag, which counts from its starting layer and would override
    // the step. Inertial events are dropped so that one flick does not run on through the layers.
    if (dragStartLayer >= 0 || wheel.isInertial || wheel.deltaY == 0.0f
        || hitLayerGlyph (e.getEventRelativeTo (this).position.roundToInt()) < 0)
        return;
    selectFromGesture (wrapLayer (selectedLayer + (wheel.deltaY > 0.0f ? 1 : -1)));
}

//==============================================================================
void SelectorPanel::resized()
{
    const auto ring = geometry();
    const auto side = juce::roundToInt (2.0f * (ring.hubRadius + 12.0f));
    materialSelector.setBounds (juce::roundToInt (ring.centre.x) - side / 2, juce::roundToInt (ring.centre.y) - side / 2,
                                side, side);

    const auto w = getWidth(), h = getHeight(), extended = ring.extendedHeight;
    // The slider's strip is the last 60 pixels of the extended height, cut off at the panel's
    // bottom. With an extended height of 200 and a panel of 180 it runs from 140 to 180, leaving
    // the slider 32 high.
    const auto stripTop = std::max (extended - 60, 0);
    const auto stripHeight = std::max (std::min (h, extended) - stripTop, 0);
    const auto span = std::min (w, 190);
    randomnessSlider.setBounds ((w - span) / 2 + 34, stripTop + 4, std::max (span - 68, 0), std::max (stripHeight - 8, 0));

    droneButton.setBounds (juce::roundToInt (droneAnchorX - 25.0f), h - 55, 25, 25);
}

void SelectorPanel::sliderValueChanged (juce::Slider*)
{
    updateRandomnessPosition();
    repaint();
}

void SelectorPanel::updateRandomnessPosition()
{
    const auto low = randomnessSlider.getMinimum(), high = randomnessSlider.getMaximum();
    // An empty range gives 0 instead of a division by zero.
    randomnessPosition = high > low
                             ? juce::jlimit (0.0f, 1.0f, static_cast<float> ((randomnessSlider.getValue() - low) / (high - low)))
                             : 0.0f;
}
} // namespace zorel
