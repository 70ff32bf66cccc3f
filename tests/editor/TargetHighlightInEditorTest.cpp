// The modulation target highlight in the running editor: the editor's own
// maintenance tick sees Ctrl held over it, and the rendering of the whole window
// shows what the selected source cannot reach pulled toward the mute grey.

#include <gtest/gtest.h>

#include "domain/TargetDescriptors.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using domain::ModulatorId;
// Pictures and pixel lookups share this factor, so a point found in one rendering names the same
// spot in every other rendering of the same window.
constexpr float renderScale = 2.0f;

// Gives the colour the mute should produce, for comparison with what the editor draws.
// Interpolating also mixes the alpha values, so the alpha of c is put back at the end and only the
// hue and lightness move toward the grey.
juce::Colour dimmed (juce::Colour c)
{
    return c.interpolatedWith (juce::Colour (zorelui::discoveryMuteGrey), zorelui::discoveryMuteProportion)
        .withAlpha (c.getAlpha());
}

// The brightest pixel of a knob's caption: a pixel the text covers fully.
juce::Point<int> captionCore (const juce::Image& rendering, juce::Component& editor, ZorelControlKnobBase& knob)
{
    // Layout coordinates are logical while the picture holds renderScale pixels per unit, so the
    // label area is mapped into the editor first and then multiplied. A label at x = 50 starts at
    // pixel 100.
    const auto area = (editor.getLocalArea (&knob, knob.labelArea().toFloat()) * renderScale).toNearestInt();
    juce::Point<int> best;
    // Starting below zero lets even a black pixel become the first candidate. The strict
    // comparison keeps the first of several equally bright pixels in row order, and an empty area
    // returns the point (0, 0).
    float brightest = -1.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto b = rendering.getPixelAt (x, y).getPerceivedBrightness(); b > brightest)
            {
                brightest = b;
                best = { x, y };
            }
    return best;
}

class TargetHighlightInEditor : public test::GuiTest
{
protected:
    // Held by the fixture so that it outlives the editor, which is a local of the test body and
    // refers to it.
    ZorelAudioProcessor processor;
};

TEST_F (TargetHighlightInEditor, HoldingCtrlWithAnEvolvingRandomSourceMutesTheControlsItCannotReach)
{
    auto& model = processor.getModulationModel();
    domain::EvolutionConfig evolution;
    evolution.enabled = true;
    // Set before the editor is built, so the editor starts with a source that already evolves. The
    // two assertions on the selection and its type below make sure this is the source being
    // highlighted.
    model.setEvolutionSettings (ModulatorId::module1, evolution);

    ZorelAudioProcessorEditor editor (processor);
    test::DesktopWindow window (editor);
    test::ForegroundOverride foreground;
    test::HeldModifiers keys;
    // The highlight needs the pointer over the editor as well as the key. The desktop call takes
    // screen coordinates, hence the conversion of the local point.
    juce::Desktop::setMousePosition (editor.localPointToGlobal (juce::Point<int> (300, 300)));
    ASSERT_EQ (editor.selection().selectedSource(), ModulatorId::module1);
    ASSERT_EQ (model.configuration (ModulatorId::module1).type, domain::ModulatorType::random);

    auto& zoruvezi = editor.getPerformancePanel()->zoruveziPanel;
    auto& unreachable = zoruvezi.probeKnob;
    auto& reachable = zoruvezi.pitchKnob;
    // The two knobs must differ in exactly this flag. If both were reachable or both unreachable,
    // the comparison of their captions would show nothing.
    ASSERT_FALSE (domain::targetDescriptors[(size_t) modulationTargetOf (unreachable)].evolutionCapable);
    ASSERT_TRUE (domain::targetDescriptors[(size_t) modulationTargetOf (reachable)].evolutionCapable);

    // The picture to compare against shows what the display frames draw.
    ASSERT_TRUE (pumpUntil ([&] { return editor.nextRefreshTime() > 0.0; }));
    // One refresh has been scheduled by now, and this extra time lets the pending frames settle,
    // so later differences come from the highlight and not from late drawing.
    pump (100);
    const auto before = test::renderComponent (editor, renderScale);

    keys.set (juce::ModifierKeys::ctrlModifier);
    // Read after the key goes down, so the measured time can only be shorter than the real hold.
    // The 500 ms bound therefore cannot pass because of time spent before the press.
    const auto heldAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntil ([&] { return editor.targetHighlightView().isShown(); }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - heldAt, 500.0);
    pump (50);
    const auto shown = test::renderComponent (editor, renderScale);
    test::writeSnapshot (shown, "modulation-target-highlight");

    // Both points are searched in the first picture and reused in the later ones. A new search in
    // the muted picture could settle on another pixel, and the colours would no longer be
    // comparable.
    const auto muted = captionCore (before, editor, unreachable);
    const auto kept = captionCore (before, editor, reachable);
    const auto mutedBefore = before.getPixelAt (muted.x, muted.y);
    // A guard for the pixel checks further down: the full mute has to move this pixel by more than
    // 40, far beyond their tolerance of 2, or an unchanged caption could pass as a muted one.
    EXPECT_GT (test::channelDistance (mutedBefore, dimmed (mutedBefore)), 40) << "a caption bright enough to tell";
    EXPECT_EQ (zorelui::instanceAccent (&unreachable, zorelui::color::accentPrimary), dimmed (zorelui::color::accentPrimary));
    EXPECT_EQ (zorelui::instanceAccent (&reachable, zorelui::color::accentPrimary), zorelui::color::accentPrimary);
    // Captions are the accent at alpha 230 over the panel, which the mute leaves
    // alone: a covered pixel moves by 230/255 of the accent's own pull to the grey.
    const auto accent = zorelui::color::accentPrimary, pulled = dimmed (accent);
    // Before the mute a channel is 230/255 of the accent plus the rest of the panel. The panel
    // share cancels in the difference, so only the accent's shift is added to the measured value.
    // With from 0.80, a 0.90 and b 0.50 the result is 0.80 - 0.902 * 0.40, about 0.44.
    const auto expected = [&] (float from, float a, float b) { return from + 230.0f / 255.0f * (b - a); };
    const auto expectedPixel = juce::Colour::fromFloatRGBA (
        expected (mutedBefore.getFloatRed(), accent.getFloatRed(), pulled.getFloatRed()),
        expected (mutedBefore.getFloatGreen(), accent.getFloatGreen(), pulled.getFloatGreen()),
        expected (mutedBefore.getFloatBlue(), accent.getFloatBlue(), pulled.getFloatBlue()), 1.0f);
    EXPECT_LE (test::channelDistance (shown.getPixelAt (muted.x, muted.y), expectedPixel), 2)
        << "86 % of the way to the mute grey";
    EXPECT_LE (test::channelDistance (shown.getPixelAt (kept.x, kept.y), before.getPixelAt (kept.x, kept.y)), 2);

    keys.set (0);
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.targetHighlightView().isShown(); }));
    pump (50);
    const auto after = test::renderComponent (editor, renderScale);
    EXPECT_LE (test::channelDistance (after.getPixelAt (muted.x, muted.y), mutedBefore), 2);
    // A property that is absent reads as a void var, which converts to false, so this holds
    // whether the mark was removed or set to false.
    EXPECT_FALSE ((bool) editor.getProperties()[zorelui::modulationDiscoveryMutedProperty]);
}
} // namespace
} // namespace zorel
