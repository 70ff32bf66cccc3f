// The control panel's wings: the header's toggle asks for the other state, and
// timer 2 runs the switch in two ticks (resize, then show), so the window never
// paints the panel at a size it is leaving.

#include "editor/PluginEditor.h"

namespace zorel
{
namespace
{
constexpr int wingTimer = 2;
constexpr int wingStepMs = 40;
} // namespace

void ZorelAudioProcessorEditor::toggleControlPanel()
{
    controlPanelWanted = ! controlPanelWanted;
    // A running transition picks the new wish up at its next tick.
    if (wingTransitionActive || controlPanelOpen == controlPanelWanted)
        return;
    clearDropPreview();
    if (controlPanel != nullptr)
        controlPanel->setVisible (false);
    wingTransitionActive = wingStepPending = true;
    repaint();
    startTimer (wingTimer, wingStepMs);
}

void ZorelAudioProcessorEditor::advanceControlPanelTransition()
{
    if (! wingStepPending && controlPanelOpen == controlPanelWanted)
    {
        stopTimer (wingTimer);
        wingTransitionActive = false;
        if (controlPanel != nullptr && controlPanelOpen)
            controlPanel->setVisible (true);
        repaint();
        return;
    }
    const auto scale = scaleInForce();
    wingStepPending = false;
    controlPanelOpen = controlPanelWanted;
    if (performancePanel != nullptr)
        performancePanel->headerPanel.setControlPanelOpen (controlPanelOpen);
    resizeForWings (scale, true);
    repaint();
}
} // namespace zorel
