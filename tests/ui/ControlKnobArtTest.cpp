// The knobs' caption, shadow and body copied from device-scale images: the same
// pixels as drawing them directly, and drawn again only when what they show changes.

#include <functional>
#include <memory>
#include <utility>

#include "support/ui/ArtComparison.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelControlKnob.h"
#include "ui/ZorelModulationKnob.h"

namespace zorel::test
{
namespace
{
// The image holds the very pixels the direct drawing puts on the same grid; only
// the compositing of the translucent layers rounds differently, by a level or two.
constexpr int tolerance = 2;

// One knob to draw. knobSize 0 is compact, 1 medium and 2 large; labelPlacement 0 puts the caption
// above, 1 below and 2 leaves it out; modulated picks the knob class in makeKnob.
struct KnobCase
{
    const char* name;
    int knobSize, width, height, labelPlacement;
    bool modulated;
};

std::unique_ptr<ZorelControlKnobBase> makeKnob (const KnobCase& c)
{
    std::unique_ptr<ZorelControlKnobBase> knob;
    if (c.modulated)
    {
        auto modulation = std::make_unique<ZorelModulationKnob> ("Cutoff", ZorelModulationKnob::ValueMode::Linear);
        modulation->configureModulationDisplay (1.0f, 1.0f);
        knob = std::move (modulation);
    }
    else
    {
        knob = std::make_unique<ZorelControlKnobContinuous> ("Mix");
    }
    knob->setKnobSize (c.knobSize);
    knob->setLabelPlacement (c.labelPlacement);
    knob->setSize (c.width, c.height);
    // Without a parameter attached the range has to be set here, before a test sets a value, since
    // a slider clamps and rounds to the range it has at that moment.
    knob->primarySlider.setRange (0.0, 1.0, 0.0001);
    return knob;
}

class ControlKnobArt : public GuiTest
{
protected:
    // The shadow switch is shared by the knobs, so a test that changes it must put it back, even
    // when an ASSERT leaves the body early.
    ~ControlKnobArt() override { zorelui::visualEffects.knobShadows = shadows; }

    // Read while the fixture is built, before the test body can change the switch.
    const bool shadows = zorelui::visualEffects.knobShadows;
};
} // namespace

TEST_F (ControlKnobArt, CachedArtLooksAsTheDirectDrawing)
{
    zorelui::visualEffects.knobShadows = true;
    const KnobCase cases[] = { { "large", 2, 104, 116, 1, false },
                               { "compact, caption above", 0, 38, 52, 0, false },
                               { "medium, modulated", 1, 60, 68, 1, true },
                               { "cloud macro", 0, 38, 34, 2, false } };
    for (const auto& c : cases)
        for (const float scale : { 1.0f, 1.5f })
            for (const double value : { 0.0, 0.37, 1.0 })
                for (const float range : { 0.0f, 0.3f })
                {
                    // Without modulation there is no range to show, so 0.3 would repeat the run
                    // for 0. That leaves 24 runs without a range and 6 with one.
                    if (range != 0.0f && ! c.modulated)
                        continue;
                    SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale) + ", value "
                                  + juce::String (value) + ", range " + juce::String (range));
                    auto knob = makeKnob (c);
                    knob->primarySlider.setValue (value, juce::sendNotificationSync);
                    if (auto* modulation = dynamic_cast<ZorelModulationKnob*> (knob.get()))
                        modulation->applyModulationRangeMode (range);
                    const auto cached = renderComponent (*knob, scale);
                    // Both images come from one knob with the same value and range, so the way the
                    // art is drawn is the one difference between them. The cached image has to be
                    // taken before this switch.
                    knob->setArtCached (false);
                    const auto direct = renderComponent (*knob, scale);
                    const auto difference = compareArt (cached, direct);
                    EXPECT_LE (difference.worst, tolerance) << difference.differing << " pixels differ";
                    if (value == 0.37 && range == 0.0f)
                    {
                        writeSnapshot (cached, "knob-art-cached-" + juce::String (c.knobSize) + "-" + juce::String (scale));
                        writeSnapshot (direct, "knob-art-direct-" + juce::String (c.knobSize) + "-" + juce::String (scale));
                    }
                }
}

TEST_F (ControlKnobArt, ArtIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    zorelui::visualEffects.knobShadows = true;
    ZorelModulationKnob knob ("Cutoff", ZorelModulationKnob::ValueMode::Linear);
    knob.configureModulationDisplay (1.0f, 1.0f);
    knob.setKnobSize (1);
    knob.setSize (60, 68);
    knob.primarySlider.setRange (0.0, 1.0, 0.0001);
    renderComponent (knob, 1.5f);
    ASSERT_EQ (knob.artCompositionCount(), 1);

    knob.primarySlider.setValue (0.8, juce::sendNotificationSync);
    knob.applyModulationRangeMode (0.25f);
    knob.liveValue = 0.6f;
    // The same scale of 1.5 as before, so a second composition could come from nothing but the
    // three changes above.
    renderComponent (knob, 1.5f);
    EXPECT_EQ (knob.artCompositionCount(), 1) << "a value, a range and a live value are drawn over the copy";

    renderComponent (knob, 1.0f);
    EXPECT_EQ (knob.artCompositionCount(), 2) << "a new pixel scale";

    int expected = 2;
    // The changes pile up on one knob, drawn at scale 1 like the render before them, so the count
    // goes 3, 4, 5, 6. The last one changes the shared switch, which the fixture puts back.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "size", [&] { knob.setSize (70, 76); } },
        { "instance colour", [&] { knob.getProperties().set (zorelui::instanceColourProperty, 2); } },
        { "caption", [&] { knob.setLabelText ("Res"); } },
        { "shadows", [] { zorelui::visualEffects.knobShadows = false; } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        change();
        renderComponent (knob, 1.0f);
        EXPECT_EQ (knob.artCompositionCount(), ++expected);
    }
}
// A knob carried across the device's grid (a window's edge dragged, a panel
// sliding) lands on another fraction of a pixel at every frame: it is drawn
// there, and its art is composed once on the way and once where it rests.
TEST_F (ControlKnobArt, ArtIsComposedWhereTheKnobRestsNotAtEveryFrameOfAMove)
{
    ZorelControlKnobContinuous knob ("Mix");
    knob.setKnobSize (1);
    knob.setSize (60, 68);
    juce::Image canvas (juce::Image::ARGB, 100, 100, true);
    const auto paintAt = [&] (float x)
    {
        juce::Graphics g (canvas);
        // The shift is applied after the scale, so x counts device pixels: 0.13 moves the knob by
        // 0.13 of a pixel, not by 0.1625.
        g.addTransform (juce::AffineTransform::scale (1.25f).translated (x, 0.0f));
        knob.paintEntireComponent (g, false);
    };
    paintAt (0.0f);
    ASSERT_EQ (knob.artCompositionCount(), 1);
    constexpr int frames = 10;
    for (int frame = 1; frame <= frames; ++frame)
        paintAt (0.13f * static_cast<float> (frame));
    // Two is the first composition at x = 0 plus at most one during the ten moves, the last of
    // which ends at 1.3.
    EXPECT_LE (knob.artCompositionCount(), 2) << "composed once on the way at most";
    const auto moved = knob.artCompositionCount();
    // The same place as the last frame of the loop: a second paint at one position is what counts
    // as resting and brings the art up to date.
    paintAt (0.13f * frames);
    EXPECT_EQ (knob.artCompositionCount(), moved + 1) << "composed where it rests";
    paintAt (0.13f * frames);
    EXPECT_EQ (knob.artCompositionCount(), moved + 1) << "and copied from then on";
}
} // namespace zorel::test
