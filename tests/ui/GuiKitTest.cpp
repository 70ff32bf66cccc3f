// The GUI test kit proves itself: the drivers deliver what a real pointer
// delivers, the probes see one gesture and one undo step per drag, snapshots are
// written, and the clock stand-in reaches the frame clock.

#include <memory>

#include "support/BareProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelJuceCompat.h"

namespace zorel::test
{
namespace
{
// A processor with one parameter in a tree bound to an undo manager, which starts
// a new undo step at every gesture as the editor's processor does.
class OneParameterProcessor final : public BareProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    OneParameterProcessor()
        : tree (*this, &undo, "PARAMETERS",
                { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                               juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) })
    {
        // The destructor takes the listener off again, so that the parameter does not keep a
        // pointer to a processor whose own part is already destroyed.
        tree.getParameter ("gain")->addListener (this);
    }
    ~OneParameterProcessor() override { tree.getParameter ("gain")->removeListener (this); }

    // Must be declared before the tree, which is given its address on construction and so has to
    // be destroyed first.
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState tree;

private:
    void parameterValueChanged (int, float) override {}
    // Opening the transaction at the start of a gesture gathers all the changes of one drag into a
    // single undo step called "Gain". The end of a gesture needs nothing.
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            undo.beginNewTransaction ("Gain");
    }
};

// Keeps the click count of each press in order, but the modifiers and position of the last press
// only. It fills itself with one solid colour so that the screenshot test knows what any pixel
// must be.
struct PressRecorder : juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override
    {
        downClicks.add (e.getNumberOfClicks());
        lastMods = e.mods;
        lastDown = e.position;
    }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2060a0)); }

    juce::Array<int> downClicks;
    juce::ModifierKeys lastMods;
    juce::Point<float> lastDown;
    int ups = 0, doubleClicks = 0;
};

class GuiKit : public GuiTest
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing display gives this
    // one message instead of a string of odd failures.
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "run under xvfb-run (ctest label \"gui\")"; }
};

TEST_F (GuiKit, PeerDragOfAnAttachedSliderIsOneGestureAndOneUndoStep)
{
    OneParameterProcessor processor;
    // Without a text box the track takes up nearly the whole 200 pixels, so x 100 is about the
    // value 0.5 that the parameter starts with.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 30);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.tree, "gain", slider);
    // Drops whatever the set-up recorded, so that the probes count only the drags.
    processor.undo.clearUndoHistory();

    GestureProbe gestures (processor);
    UndoProbe history (processor.undo);
    DesktopWindow window (slider);
    PeerMouse mouse (slider);

    mouse.drag ({ 100.0f, 15.0f }, { 160.0f, 15.0f });
    // The undo step does not appear during the drag itself, so it is waited for and not read at
    // once.
    ASSERT_TRUE (pumpUntil ([&] { return history.steps() >= 1; }));
    pump (150); // the tree writes its values back on a timer

    const auto counts = gestures.counts ("gain");
    EXPECT_EQ (counts.begins, 1);
    EXPECT_EQ (counts.ends, 1);
    EXPECT_GT (counts.changes, 0);
    // A drag to x 160 ends near 0.8. The loose bound leaves room for the slider's margins.
    EXPECT_GT (*processor.tree.getRawParameterValue ("gain"), 0.6f);
    EXPECT_EQ (history.steps(), 1);
    EXPECT_EQ (history.names(), juce::StringArray ("Gain"));

    mouse.drag ({ 160.0f, 15.0f }, { 40.0f, 15.0f });
    ASSERT_TRUE (pumpUntil ([&] { return history.steps() >= 2; }));
    // The counts add up over both drags, so two begins and two ends are expected. The number of
    // changes depends on the moves delivered, so it is compared with itself and left open.
    EXPECT_EQ (gestures.counts ("gain"), (GestureProbe::Counts { 2, 2, gestures.counts ("gain").changes }));
}

TEST_F (GuiKit, BothDriversCountClicksByTheirGapAndCarryTheModifiers)
{
    struct Row
    {
        bool throughPeer;
        int gapMs;
        int doubleClicks;
    };
    // A gap of 100 ms makes the second press a double click and one of 600 ms does not, and both
    // drivers must agree on that.
    const Row rows[] = { { true, 100, 1 }, { true, 600, 0 }, { false, 100, 1 }, { false, 600, 0 } };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.throughPeer ? "peer" : "headless") + " gap " + juce::String (r.gapMs));
        PressRecorder target;
        target.setSize (120, 80);
        // Declared after the target, so that the window goes before the component it shows. Only
        // the peer driver needs one.
        std::unique_ptr<DesktopWindow> window;
        std::unique_ptr<MouseDriver> mouse;
        if (r.throughPeer)
        {
            window = std::make_unique<DesktopWindow> (target);
            mouse = std::make_unique<PeerMouse> (target);
        }
        else
        {
            mouse = std::make_unique<HeadlessMouse> (target);
        }

        mouse->doubleClick ({ 30.0f, 40.0f }, leftButton | juce::ModifierKeys::shiftModifier, r.gapMs);
        pump (10);

        EXPECT_EQ (target.doubleClicks, r.doubleClicks);
        EXPECT_EQ (target.ups, 2);
        ASSERT_EQ (target.downClicks.size(), 2);
        // The second press carries a click count of 2 within the double-click time and starts
        // again at 1 after it.
        EXPECT_EQ (target.downClicks[1], r.doubleClicks == 1 ? 2 : 1);
        EXPECT_TRUE (target.lastMods.isShiftDown());
        EXPECT_TRUE (target.lastMods.isLeftButtonDown());
        EXPECT_EQ (target.lastDown, juce::Point<float> (30.0f, 40.0f));
    }
}

TEST_F (GuiKit, PeerEventsGoThroughHitTestingToTheChildUnderThePointer)
{
    juce::Component window;
    PressRecorder left, right;
    window.setSize (200, 100);
    left.setBounds (0, 0, 100, 100);
    right.setBounds (100, 0, 100, 100);
    window.addAndMakeVisible (left);
    window.addAndMakeVisible (right);
    DesktopWindow shown (window);

    // The mouse is tied to the parent, so finding the child is left to the framework. The click at
    // (150, 50) lies 50 pixels into the right child, which starts at x 100, and must arrive there
    // as (50, 50).
    PeerMouse mouse (window);
    mouse.click ({ 150.0f, 50.0f }, rightButton);
    EXPECT_EQ (left.downClicks.size(), 0);
    ASSERT_EQ (right.downClicks.size(), 1);
    EXPECT_TRUE (right.lastMods.isRightButtonDown());
    EXPECT_EQ (right.lastDown, juce::Point<float> (50.0f, 50.0f));
}

TEST_F (GuiKit, TheWindowsScreenshotIsWrittenAtBothScales)
{
    PressRecorder target;
    target.setSize (64, 32);
    DesktopWindow window (target);
    const auto shots = snapshotAtScales (target, "gui-kit-window");

    ASSERT_TRUE (shots.file1.existsAsFile());
    ASSERT_TRUE (shots.file2.existsAsFile());
    // Reads the picture back from disk, so the written file is checked and not just the image in
    // memory. At scale 2 the 64 by 32 component gives 128 by 64 pixels.
    const auto reread = juce::ImageFileFormat::loadFrom (shots.file2);
    EXPECT_EQ (reread.getWidth(), 128);
    EXPECT_EQ (reread.getHeight(), 64);
    EXPECT_TRUE (PixelProbe (shots.x1).near (5, 5, juce::Colour (0xff2060a0)));
    // The probe is given the scale and takes component coordinates, so (60, 30) is looked up
    // around pixel (120, 60).
    EXPECT_TRUE (PixelProbe (reread, 2.0f).near (60, 30, juce::Colour (0xff2060a0)));
}

TEST_F (GuiKit, TheFrameClockStampsFramesWithTheInjectedClock)
{
    ManualClock clock (1234.5);
    juce::Component target;
    target.setSize (40, 40);
    DesktopWindow window (target);

    // Declared before the frame clock, whose callback writes into it.
    juce::Array<double> stamps;
    compat::FrameClock frames (target, [&] (double t) { stamps.add (t); });
    ASSERT_TRUE (pumpUntil ([&] { return stamps.size() >= 1; }));
    // Exact comparison is fine here: 1234.5 and 1235.0 have exact double values, and the stamp
    // should be the injected time itself.
    EXPECT_EQ (stamps.getFirst(), 1234.5);

    clock.advance (0.5);
    // Taken after the clock has moved and before the loop is pumped again, so any stamp beyond
    // this count belongs to a frame with the new time.
    const int seen = stamps.size();
    ASSERT_TRUE (pumpUntil ([&] { return stamps.size() > seen; }));
    EXPECT_EQ (stamps.getLast(), 1235.0);
}

TEST_F (GuiKit, TextIsDrawnInThePinnedFace)
{
    // A font made from a size alone uses the default sans-serif face, which the kit pins so that
    // text looks the same on every machine.
    auto typeface = juce::Font (12.0f).getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), pinnedSansSerifFace);
}
} // namespace
} // namespace zorel::test
