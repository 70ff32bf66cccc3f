// Pictures of a row of the kit's value widgets at scale 1 and 2, probed where
// the knob's geometry puts its pointer and arcs; and the same row on the
// virtual screen, captured for a person to look at.

#include <cmath>

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/KnobAngles.h"
#include "ui/ZorelModeSwitch.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelSettingField.h"

namespace zorel::test
{
namespace
{
// A row of three widgets at fixed values, so a test can work out beforehand which colour belongs
// at which angle. The widgets are members and are added as children without handing over
// ownership.
struct WidgetRow final : juce::Component
{
    WidgetRow()
    {
        knob.setKnobSize (1);
        knob.primarySlider.setRange (-1.0, 1.0, 0.0001);
        knob.setReferenceValue (0.0f);
        // On a range of -1 to 1 the value 0.5 sits at (0.5 + 1) / 2 = 0.75 of the travel, which is
        // why the hand-written display state below has 0.75 as its base. Change the two together,
        // or pointer and state disagree.
        knob.primarySlider.setValue (0.5, juce::dontSendNotification);
        ModulationDisplayState state;
        state.exists = true;
        state.base = 0.75f;
        state.rangeSegments = { { 0.75f, 0.9f } };
        // Segments are stretches of the same 0 to 1 travel. The gap from 0.3 to 0.4 is what lets a
        // probe at 0.35 expect bare panel.
        state.otherSegments = { { 0.1f, 0.3f }, { 0.4f, 0.6f } };
        knob.displayState = state;

        shape.setRange (0.0, 5.0, 1.0);
        shape.setValue (3.0, juce::dontSendNotification);

        // The element type is spelled out because pointers to three different classes give no
        // common type to deduce.
        for (auto* c : std::initializer_list<juce::Component*> { &knob, &shape, &modeSwitch })
            addAndMakeVisible (c);
        knob.setBounds (0, 0, 60, 68);
        shape.setBounds (70, 20, 60, 30);
        modeSwitch.setBounds (140, 27, 84, 16);
        setSize (230, 70);
    }

    void paint (juce::Graphics& g) override { g.fillAll (zorelui::color::panelBottom); }

    ZorelModulationKnob knob { "Probe", ZorelModulationKnob::ValueMode::Centred };
    ZorelSettingShape shape { "Shape" };
    ZorelModeSwitch modeSwitch { "Mode", { "Clock", "Cloud", "Chain" } };
};

// Angles are in radians from twelve o'clock and grow clockwise, since y grows downwards: 0 gives
// the point straight above the centre, half pi the one straight to its right.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Whether a pixel shows `palette` drawn at some alpha over the row's dark panel.
bool shows (juce::Colour pixel, juce::Colour palette, int tolerance)
{
    // The reference lies seven tenths of the way from panel to palette colour, so the tolerance
    // has to absorb the difference from the strength really painted.
    const auto expected = zorelui::color::panelBottom.interpolatedWith (palette, 0.7f);
    return channelDistance (pixel, expected) <= tolerance;
}

class KnobRowSnapshot : public GuiTest
{
};

TEST_F (KnobRowSnapshot, PointerAndArcsSitWhereTheGeometryPutsThemAtBothScales)
{
    WidgetRow row;
    const auto shots = snapshotAtScales (row, "knob-row");
    ASSERT_TRUE (shots.file1.existsAsFile());
    ASSERT_TRUE (shots.file2.existsAsFile());

    const auto geo = row.knob.geometry();
    const auto& knob = row.knob;
    const float pointer = knob.pointerAngle();
    // The value 0.5 is halfway from the centre 0 to the maximum 1, hence half of the half sweep
    // past the top.
    EXPECT_NEAR (pointer, knobAngles::top + 0.5f * knobAngles::halfSweep, 1.0e-5f);
    // Range segments are probed 3 units outside the value arc, so a value arc at the same angle is
    // not mistaken for them.
    const float rangeRadius = geo.arcRadius + 3.0f;

    struct Probe
    {
        const char* what;
        juce::Point<float> at;
        juce::Colour palette;
        bool drawn;
    };
    // Offsets of 0.06 stay just inside the ends of the value arc, and those of 0.2 lie clearly
    // beyond them. Where nothing is drawn the palette stays empty, as that branch compares with
    // the panel instead.
    const Probe probes[] = {
        { "pointer tip", onCircle (geo.centre, 0.8f * geo.radius, pointer), zorelui::color::accentPrimary, true },
        { "value arc at twelve o'clock", onCircle (geo.centre, geo.arcRadius, knobAngles::top + 0.06f),
          zorelui::color::accentPrimary, true },
        { "value arc at the pointer", onCircle (geo.centre, geo.arcRadius, pointer - 0.06f), zorelui::color::accentPrimary,
          true },
        { "no value arc left of twelve", onCircle (geo.centre, geo.arcRadius, knobAngles::top - 0.2f), {}, false },
        { "no value arc past the pointer", onCircle (geo.centre, geo.arcRadius, pointer + 0.2f), {}, false },
        { "first other range", onCircle (geo.centre, rangeRadius, knob.angleOf (0.2f)), zorelui::color::accentSecondary,
          true },
        { "second other range", onCircle (geo.centre, rangeRadius, knob.angleOf (0.5f) + 0.1f),
          zorelui::color::accentSecondary, true },
        { "between the other ranges", onCircle (geo.centre, rangeRadius, knob.angleOf (0.35f)), {}, false },
        { "selected range", onCircle (geo.centre, rangeRadius, knob.angleOf (0.82f)), zorelui::color::accentTertiary,
          true },
    };
    // The probe points are in component units; PixelProbe gets the scale, so one table serves both
    // pictures.
    for (const auto& [image, scale] : { std::pair { shots.x1, 1.0f }, std::pair { shots.x2, 2.0f } })
    {
        const PixelProbe probe (image, scale);
        for (const auto& p : probes)
        {
            SCOPED_TRACE (testing::Message() << p.what << " at scale " << scale);
            const auto pixel = probe.at (p.at.x, p.at.y);
            if (p.drawn)
                EXPECT_TRUE (shows (pixel, p.palette, 70)) << pixel.toDisplayString (true);
            else
                EXPECT_TRUE (probe.near (p.at.x, p.at.y, zorelui::color::panelBottom, 8)) << pixel.toDisplayString (true);
        }
    }
}

TEST_F (KnobRowSnapshot, RowOnTheVirtualScreen)
{
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run (ctest label \"gui\")";
    WidgetRow row;
    // Doubling the 230 x 70 row gives 460 x 140, the size of the frame and of the area cropped
    // from the screen's top left corner.
    row.setTransform (juce::AffineTransform::scale (2.0f));
    juce::Component frame;
    frame.setSize (460, 140);
    frame.addAndMakeVisible (row);
    DesktopWindow window (frame, { 0, 0 });
    pump (300);

    // The capture is for looking at; a machine without the capture tool skips it.
    const auto file = snapshotDirectory().getChildFile ("knob-row-screen.png");
    juce::ChildProcess capture;
    if (capture.start (juce::StringArray { "import", "-window", "root", "-crop", "460x140+0+0", file.getFullPathName() }))
        capture.waitForProcessToFinish (10000);
    // The result of the capture is ignored, so the test is decided by the row being on screen.
    EXPECT_TRUE (row.isShowing());
}
} // namespace
} // namespace zorel::test
