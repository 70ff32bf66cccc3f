// The header's wing toggle on the running editor: the two-tick transition
// (hide at once, resize on the first tick, show on the second), the window
// sizes at three scales, a second click inside the transition, an overlay that
// forces the panel open, the standalone window keeping its right edge, and the
// colour ornament's click and right-click.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "support/ui/XErrors.h"
#include "ui/ZorelFullWidthOverlay.h"

namespace zorel
{
namespace
{
// The id the tests use to reach the transition's timer; it must equal the editor's own id, or the
// ticks called by hand would drive nothing.
constexpr int wingTimer = 2;

class Wings : public test::GuiTest
{
protected:
    // Must run before the editor is built, since the test reads the scaled size straight after
    // construction. The assertion only leaves this helper; the calling test goes on.
    void writeScale (int percent)
    {
        ASSERT_TRUE (writeQuietSettings (scaleAttribute (percent)));
    }

    static void clickToggle (ZorelAudioProcessorEditor& editor)
    {
        auto& toggle = editor.getPerformancePanel()->headerPanel.wingToggle;
        test::PeerMouse mouse (toggle);
        mouse.click (toggle.getLocalBounds().getCentre().toFloat());
    }

    static juce::Point<int> sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }

    ZorelAudioProcessor processor;
};

TEST_F (Wings, AClickHidesAtOnceResizesOnTheFirstTickAndShowsOnTheSecond)
{
    // Sizes are those at 100 percent, scaled and rounded: at 150, 685 becomes 1027.5 and so 1028;
    // at 75, 314 becomes 235.5 and so 236. Closing takes 600 units off the width at 100 percent
    // and leaves the height alone.
    struct Row
    {
        int percent;
        juce::Point<int> open, closed;
    };
    for (const auto& r : { Row { 100, { 914, 685 }, { 314, 685 } }, Row { 150, { 1371, 1028 }, { 471, 1028 } },
                           Row { 75, { 686, 514 }, { 236, 514 } } })
    {
        writeScale (r.percent);
        ZorelAudioProcessorEditor editor (processor);
        // Declared after the editor, so it is destroyed first and does not outlive the component
        // it shows.
        const test::DesktopWindow host (editor);
        auto& panel = *editor.getControlPanel();
        auto& header = editor.getPerformancePanel()->headerPanel;
        ASSERT_EQ (sizeOf (editor), r.open) << r.percent;
        EXPECT_EQ (header.wingToggle.getTooltip(), "Hide control panel");
        const auto hostPosition = editor.getScreenPosition();

        clickToggle (editor);
        EXPECT_FALSE (panel.isVisible()) << "hidden at once";
        EXPECT_EQ (sizeOf (editor), r.open) << "the size waits for the first tick";
        EXPECT_TRUE (editor.isTimerRunning (wingTimer));
        EXPECT_EQ (editor.getTimerInterval (wingTimer), 40);

        // Ticks are called by hand so that the state between them can be checked without waiting
        // for the 40 ms timer.
        editor.timerCallback (wingTimer);
        EXPECT_EQ (sizeOf (editor), r.closed) << r.percent;
        EXPECT_FALSE (editor.isControlPanelOpen());
        EXPECT_EQ (header.wingToggle.getTooltip(), "Show control panel");
        EXPECT_FALSE (header.wingToggle.getToggleState());
        editor.timerCallback (wingTimer);
        EXPECT_FALSE (editor.isTimerRunning (wingTimer)) << "settled";
        EXPECT_FALSE (panel.isVisible()) << "closed stays hidden";
        EXPECT_EQ (editor.getScreenPosition(), hostPosition) << "inside a host only the size changes";
        if (r.percent == 100)
            test::writeSnapshot (test::renderComponent (editor), "editor-wings-closed");

        // Opening mirrors closing except for the panel, which becomes visible only on the second
        // tick, when the window already has its full width.
        clickToggle (editor);
        editor.timerCallback (wingTimer);
        EXPECT_EQ (sizeOf (editor), r.open) << r.percent;
        EXPECT_FALSE (panel.isVisible()) << "shown only when settled";
        editor.timerCallback (wingTimer);
        EXPECT_TRUE (panel.isVisible());
        EXPECT_TRUE (header.wingToggle.getToggleState());
    }
}

// The second click turns the target back before a tick has resized the window, so the two ticks
// must leave the open size and still stop the timer.
TEST_F (Wings, TwoClicksInsideTheTransitionEndWhereTheyStarted)
{
    ZorelAudioProcessorEditor editor (processor);
    const test::DesktopWindow host (editor);
    clickToggle (editor);
    clickToggle (editor);
    for (int tick = 0; tick < 2; ++tick)
        editor.timerCallback (wingTimer);
    EXPECT_FALSE (editor.isTimerRunning (wingTimer));
    EXPECT_TRUE (editor.isControlPanelOpen());
    EXPECT_TRUE (editor.getControlPanel()->isVisible());
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (914, 685));

    // Through the real timer as well: the transition settles by itself.
    clickToggle (editor);
    // No tick is called here: pumping the message loop lets the timer fire on its own.
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.isTimerRunning (wingTimer); }));
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (314, 685));
}

TEST_F (Wings, AnOverlayShownWhileClosedOpensThePanelAtOnce)
{
    ZorelAudioProcessorEditor editor (processor);
    const test::DesktopWindow host (editor);
    clickToggle (editor);
    editor.timerCallback (wingTimer);
    editor.timerCallback (wingTimer);
    ASSERT_FALSE (editor.isControlPanelOpen());

    auto* overlay = new ZorelFullWidthOverlay();
    // No tick follows, so the panel must open inside this call; otherwise the overlay would cover
    // an editor only 314 wide.
    overlay->showOver (editor);
    EXPECT_TRUE (editor.isControlPanelOpen());
    EXPECT_TRUE (editor.getControlPanel()->isVisible());
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (914, 685));
    EXPECT_EQ (overlay->getBounds(), editor.getLocalBounds()) << "the overlay gets the full frame";
    EXPECT_TRUE (editor.getPerformancePanel()->headerPanel.wingToggle.getToggleState());
    overlay->dismissOverlay ({});
    pump (50);
}

TEST_F (Wings, TheStandaloneWindowKeepsItsRightEdge)
{
    test::tolerateXErrors();
    juce::ResizableWindow window ("Zorel", true);
    auto* editor = new ZorelAudioProcessorEditor (processor);
    // The window takes ownership of the editor and, through the second argument, follows its size,
    // so a narrower editor makes a narrower window.
    window.setContentOwned (editor, true);
    window.setTopLeftPosition (900, 100);
    window.addToDesktop();
    window.setVisible (true);
    // The X server confirms the window's place on its own time.
    pump (200);
    const auto right = window.getRight();

    clickToggle (*editor);
    editor->timerCallback (wingTimer);
    editor->timerCallback (wingTimer);
    pump (200);
    EXPECT_EQ (editor->getWidth(), 314);
    // Keeping the right edge means that the left edge moves 600 units to the right as the editor
    // shrinks from 914 to 314. It is polled because the X server reports the new place late.
    EXPECT_TRUE (pumpUntil ([&] { return window.getRight() == right; })) << window.getBounds().toString();

    clickToggle (*editor);
    editor->timerCallback (wingTimer);
    editor->timerCallback (wingTimer);
    pump (200);
    EXPECT_EQ (editor->getWidth(), 914);
    EXPECT_TRUE (pumpUntil ([&] { return window.getRight() == right; })) << "the window grows to the left, "
                                                                                 << window.getBounds().toString();
    // Deletes the owned editor here, while the window around it is still whole.
    window.clearContentComponent();
}

TEST_F (Wings, TheOrnamentPicksAnotherColourAndARightClickClearsIt)
{
    ZorelAudioProcessorEditor editor (processor);
    const test::DesktopWindow host (editor);
    auto& ornament = editor.getPerformancePanel()->headerPanel.colourOrnament;
    test::PeerMouse mouse (ornament);
    const auto centre = ornament.getLocalBounds().getCentre().toFloat();
    // Eight ids, 0 to 7, are accepted, and a pick must differ from the one before; 24 clicks give
    // a repeat or an id out of range many chances to show.
    for (int i = 0; i < 24; ++i)
    {
        const auto before = processor.getInstanceColourId();
        mouse.click (centre);
        // Keeps successive clicks far enough apart that JUCE does not count them as a
        // double-click.
        mouse.advance (1000);
        const auto after = processor.getInstanceColourId();
        EXPECT_NE (after, before);
        EXPECT_GE (after, 0);
        EXPECT_LT (after, 8);
    }
    mouse.click (centre, test::rightButton);
    EXPECT_EQ (processor.getInstanceColourId(), -1) << "cleared, and no click picked a colour after it";
}
} // namespace
} // namespace zorel
