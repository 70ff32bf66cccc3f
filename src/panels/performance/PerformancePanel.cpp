/*
 * Stacks five child panels from top to bottom and finds the control that shows the modulation of a
 * given target number. The layout depends on its order: fixed bands are dealt out first, then the
 * engine panel is fitted to its captions, the selector is aligned with a knob in the engine panel,
 * and the grain cloud gets what is left.
 */
#include "panels/performance/PerformancePanel.h"

namespace zorel
{
namespace
{
constexpr int selectorTarget = 67; // "Conduit / Selection"
} // namespace

PerformancePanel::PerformancePanel() : PanelFrame ("PerformancePanel")
{
    selectorPanel.extraHeight = 15;
    selectorPanel.resized();
    selectorPanel.repaint();
    selectorPanel.setTooltip ("Dotted arc: stationary trigger spacing, clockwise from lower left to lower right. One "
                              "second, or one bar in Sync. Brightness shows chance; spread shows scatter. Large LEDs "
                              "show layer activity.");
    addAndMakeVisible (setupPanel);
    addAndMakeVisible (headerPanel);
    addAndMakeVisible (selectorPanel);
    addAndMakeVisible (zoruveziPanel);
    addAndMakeVisible (grainCloudPanel);
}

PerformancePanel::~PerformancePanel() = default;

void PerformancePanel::resized()
{
    const auto w = getWidth();
    auto rest = juce::jmax (getHeight(), 0);
    int y = 0;
    // Each band takes what it wants of the height left, never more.
    const auto take = [&rest, &y] (int wanted)
    {
        // Once the height runs out, later bands get zero rather than a negative size. At a height
        // of 300 the selector starts at 102 and gets 198 of its 219, and the engine band gets 0.
        const auto h = juce::jmin (wanted, rest);
        const auto top = y;
        y += h;
        rest -= h;
        return std::pair { top, h };
    };

    const auto [setupY, setupH] = take (26);
    setupPanel.setBounds (0, setupY, w, setupH);
    take (2);
    const auto [headerY, headerH] = take (69);
    headerPanel.setBounds (0, headerY, w, headerH);
    take (5);
    const auto [selectorY, selectorH] = take (219);
    selectorPanel.setBounds (0, selectorY, w, selectorH);
    const auto [engineY, engineH] = take (171);
    zoruveziPanel.setBounds (0, engineY, w, engineH);

    // The engine panel ends one pixel under its lower knob caption, whatever the band allowed.
    const auto captionBottom = [this] (ZorelControlKnobBase& knob)
    { return zoruveziPanel.getLocalArea (&knob, knob.labelArea()).getBottom(); };
    // Measured after the setBounds above, because the captions' places come from the engine
    // panel's own layout. The lower of the two captions decides, so neither is cut off.
    const auto trimmed = juce::jmax (captionBottom (zoruveziPanel.magKnob), captionBottom (zoruveziPanel.pitchKnob)) + 1;
    zoruveziPanel.setBounds (zoruveziPanel.getBounds().withHeight (trimmed));

    // The Drone LED hangs under the Probe dial.
    const auto probe = selectorPanel.getLocalPoint (&zoruveziPanel.probeKnob, zoruveziPanel.probeKnob.dialCentre());
    // The x is converted from the knob's space to the selector's, so both panels must already be
    // placed. The selector was laid out above with the old anchor, hence the second resized(),
    // skipped when nothing moved.
    if (probe.x != selectorPanel.droneAnchorX)
    {
        selectorPanel.droneAnchorX = probe.x;
        selectorPanel.resized();
    }

    const auto cloudY = zoruveziPanel.getBottom();
    const auto below = getHeight() - cloudY;
    // Leaves 6 px free at the bottom: 100 px below the engine panel give a cloud 94 high. With
    // fewer than 7 px left the height is 0, never negative.
    grainCloudPanel.setBounds (0, cloudY, w, below >= 7 ? below - 6 : 0);
}

// Returns a pointer to a control owned by this column, valid only as long as the column lives, or
// null for a target without one here.
ModulationControlView* PerformancePanel::modulationViewFor (int target)
{
    if (target == selectorTarget)
        return &selectorPanel.materialSelector;

    auto& engine = zoruveziPanel;
    switch (target)
    {
        case 12: return &engine.probeKnob;
        case 13: return &engine.magKnob;
        case 14: return &engine.fragmentKnob;
        case 15: return &engine.pitchKnob;
        case 68: return &engine.scheduler.densityKnob;
        case 69: return &engine.scheduler.characterKnob;
        case 70: return &grainCloudPanel.panWidthBar.panRail;
        case 71: return &grainCloudPanel.panWidthBar.widthRail;
        default: return nullptr;
    }
}
} // namespace zorel
