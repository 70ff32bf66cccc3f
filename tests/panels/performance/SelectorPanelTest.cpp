/*
 * Drives a SelectorPanel on its own, without editor or processor: a fixture fills the ring's
 * public arrays, sends it mouse events and notes its callbacks as strings, so that the order and
 * number of calls are compared together. The drawing tests look at pixels and at render counters:
 * background and layer tokens are cached images, and inputs are changed step by step to see which
 * cache is drawn again. Layers count from 0 in code and from 1 in most messages. Because the
 * callbacks just record, a reported solo or bypass leaves the layer's state as it was.
 */
#include <gtest/gtest.h>

#include "panels/performance/PaintedAreas.h"
#include "panels/performance/SelectorPanel.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using playback = domain::MaterialPlaybackState;
using Mods = zorelui::PointerModifiers;

// The ring as the performance column places it.
class SelectorRing : public test::GuiTest
{
protected:
    SelectorRing()
    {
        // The pixel tests build a SelectorRingGeometry from the same 296, 219 and 15 to find their
        // sample points, so these numbers have to change together.
        ring.extraHeight = 15;
        ring.setBounds (0, 0, 296, 219);
        ring.onLayerSelected = [this] (int layer) { calls.add ("select " + juce::String (layer)); };
        ring.onLayerMenu = [this] (int layer, juce::Component& anchor)
        {
            calls.add ("menu " + juce::String (layer));
            EXPECT_EQ (&anchor, &ring);
        };
        ring.onLayerAction = [this] (int layer, LayerAction action)
        {
            calls.add ((action == LayerAction::toggleSolo ? "solo " : "bypass ") + juce::String (layer));
        };
    }

    juce::Point<float> glyph (int layer) const { return ring.glyphCentre (layer); }

    void hold (std::initializer_list<int> layers, int state = playback::active)
    {
        for (const auto layer : layers)
        {
            ring.loaded[(size_t) layer] = true;
            ring.playbackState[(size_t) layer] = state;
        }
    }

    SelectorPanel ring;
    juce::StringArray calls;
};

TEST_F (SelectorRing, TheSelectorValueChoosesAmongThePlayingLayersOnly)
{
    struct Case
    {
        const char* what;
        std::vector<int> playing;
        std::array<int, 4> expected; // for 0, 0.49, 0.5 and 1
    };
    // The playing layers share the range 0 to 1 equally. With indices 1 and 4, 0.49 * 2 = 0.98
    // falls on the first and 0.5 * 2 = 1 on the second; the value 1 would step past the end and
    // stays on the last.
    const Case cases[] = {
        { "none", {}, { -1, -1, -1, -1 } },
        { "layers 1 and 4", { 1, 4 }, { 1, 1, 4, 4 } },
        { "all", { 0, 1, 2, 3, 4, 5 }, { 0, 2, 3, 5 } },
    };
    for (const auto& c : cases)
    {
        ring.loaded = {};
        ring.playbackState = {};
        for (int layer = 0; layer < 6; ++layer)
        {
            const bool plays = std::find (c.playing.begin(), c.playing.end(), layer) != c.playing.end();
            // Layers that do not play hold material too, but bypassed or silenced.
            ring.loaded[(size_t) layer] = true;
            // Solo counts as playing just as active does; bypassed and silenced layers are passed
            // over although they are loaded.
            ring.playbackState[(size_t) layer] = plays ? (layer == 4 ? playback::solo : playback::active)
                                                       : (layer % 2 == 0 ? playback::bypassed : playback::silencedBySolo);
        }
        const double values[] = { 0.0, 0.49, 0.5, 1.0 };
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (ring.layerForValue (values[k]), c.expected[k]) << c.what << " at " << values[k];
    }

    ring.materialSelector.setValue (0.7, juce::dontSendNotification);
    ring.playbackState = {};
    ring.loaded = {};
    // layerForValue answers -1 when nothing plays, but the pointer needs a place, so
    // currentMaterialLayer falls back to index 0.
    EXPECT_EQ (ring.currentMaterialLayer(), 0) << "with nothing to play the pointer rests on layer 1";
}

TEST_F (SelectorRing, GlyphsAreHitWithinTwentyPixelsOfTheirCentres)
{
    for (int layer = 0; layer < 6; ++layer)
    {
        // The hit test takes whole pixels, and rounding moves a point by at most half a pixel per
        // axis. Distances of 19 and 21 stay on their side of 20 even then; the diagonal point is
        // about 18.4 away.
        EXPECT_EQ (ring.hitLayerGlyph ((glyph (layer) + juce::Point<float> (0.0f, 19.0f)).roundToInt()), layer);
        EXPECT_EQ (ring.hitLayerGlyph ((glyph (layer) + juce::Point<float> (-13.0f, -13.0f)).roundToInt()), layer);
        EXPECT_EQ (ring.hitLayerGlyph ((glyph (layer) + juce::Point<float> (21.0f, 0.0f)).roundToInt()), -1);
        if (layer > 0)
        {
            // Two hit circles of radius 20 would meet at a distance of 40, so neighbours this far
            // apart cannot both claim a point.
            EXPECT_GT (glyph (layer).getDistanceFrom (glyph (layer - 1)), 58.0f);
        }
    }
    EXPECT_EQ (ring.hitLayerGlyph (ring.getLocalBounds().getCentre()), -1) << "the hub is no glyph";
}

TEST_F (SelectorRing, GesturesOnTheGlyphsSelectActAndAskForTheMenu)
{
    // Layers 1 and 2 hold material, layer 3 has just its missing media, and 0, 4 and 5 are empty.
    // The presses below rely on these three kinds.
    hold ({ 1, 2 });
    ring.mediaMissing[3] = true;
    test::HeadlessMouse mouse (ring);

    mouse.press (glyph (0));
    EXPECT_TRUE (calls.isEmpty()) << "a plain press on the selected glyph calls nothing";
    EXPECT_EQ (ring.dragStartLayer, 0) << "but arms the drag";
    mouse.release();
    EXPECT_EQ (ring.dragStartLayer, -1);

    // From layer 6 each full 24 pixels upward is one layer forward, wrapping.
    ring.selectedLayer = 5;
    mouse.press (glyph (5));
    // Steps are counted from the press point: 47 pixels hold one full 24 and move 5 to 6, which
    // wraps to 0; 48 pixels hold two and give 1. The ring updates selectedLayer itself and reports
    // each new layer once.
    mouse.dragTo (glyph (5) - juce::Point<float> (0.0f, 47.0f));
    EXPECT_EQ (ring.selectedLayer, 0);
    mouse.dragTo (glyph (5) - juce::Point<float> (0.0f, 48.0f));
    EXPECT_EQ (ring.selectedLayer, 1);
    mouse.wheel (glyph (2), 1.0f);
    EXPECT_EQ (ring.selectedLayer, 1) << "no wheel during a glyph drag";
    mouse.release();
    EXPECT_EQ (calls, (juce::StringArray { "select 0", "select 1" }));

    calls.clear();
    // The wheel steps from the selected layer, not from the glyph under the mouse: over glyph 2
    // the selection goes from 1 to 2, back to 1 and on to 0.
    mouse.wheel (glyph (2), 1.0f);
    mouse.wheel (glyph (2), -1.0f);
    mouse.wheel (glyph (2), -1.0f);
    mouse.wheel (glyph (2), 1.0f, 0, true);
    mouse.wheel (ring.getLocalBounds().getCentre().toFloat(), 1.0f);
    EXPECT_EQ (calls, (juce::StringArray { "select 2", "select 1", "select 0" })) << "inertial and off-glyph wheels do nothing";

    calls.clear();
    // Shift and the middle button both ask for bypass. With Shift, a layer needs material or
    // missing media to respond, whereas the menu opens on an empty glyph too, as layer 4 shows.
    // The last press, in the corner, hits no glyph.
    const int shift = juce::ModifierKeys::shiftModifier | test::leftButton;
    mouse.press (glyph (0), shift); // empty, no missing media
    mouse.release();
    mouse.press (glyph (1), shift);
    mouse.release();
    mouse.press (glyph (3), shift); // missing media
    mouse.release();
    mouse.press (glyph (2), test::rightButton);
    mouse.release();
    mouse.press (glyph (4), juce::ModifierKeys::ctrlModifier | test::leftButton);
    mouse.release();
    mouse.press (glyph (2), test::middleButton);
    mouse.release();
    mouse.press ({ 2.0f, 2.0f }, test::rightButton);
    mouse.release();
    EXPECT_EQ (calls, (juce::StringArray { "bypass 1", "bypass 3", "menu 2", "menu 4", "bypass 2" }));

    calls.clear();
    // On Windows and Linux JUCE has one flag for Command and Ctrl, so a simulated press could not
    // tell solo from the menu there; the modifiers go to pressGlyphs directly. The first press
    // carries Shift as well and shows that Command wins over it.
    Mods command;
    command.left = command.command = command.shift = true;
    ring.pressGlyphs (glyph (2).roundToInt(), command);
    command.shift = false;
    ring.pressGlyphs (glyph (1).roundToInt(), command);
    ring.pressGlyphs (glyph (0).roundToInt(), command);
    EXPECT_EQ (calls, (juce::StringArray { "solo 2", "solo 1" })) << "Command solos; an empty layer ignores it";
    // A press that acts on a layer must not arm a drag, or moving the mouse afterwards could
    // change the selection.
    EXPECT_EQ (ring.dragStartLayer, -1);
}

TEST_F (SelectorRing, PressesOnTheWindowReachTheGlyphsAndTheSliders)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    hold ({ 0, 1, 2 });
    test::DesktopWindow window (ring);
    // These events enter through the window, so JUCE decides which component gets them. A slider
    // that took clicks over a glyph would swallow them, and no callback would come.
    test::PeerMouse mouse (ring);

    mouse.click (glyph (2));
    EXPECT_EQ (calls, juce::StringArray { "select 2" });
    mouse.click (glyph (1), juce::ModifierKeys::shiftModifier | test::leftButton);
    EXPECT_EQ (calls, (juce::StringArray { "select 2", "bypass 1" }));

    const auto hub = ring.materialSelector.getBounds().getCentre().toFloat();
    mouse.drag (hub, hub - juce::Point<float> (0.0f, 60.0f));
    EXPECT_GT (ring.materialSelector.getValue(), 0.0);
    EXPECT_EQ (calls.size(), 2) << "the hub is the selector's own";

    const auto strip = ring.randomnessSlider.getBounds().toFloat();
    // A single click has to bring the thumb to that place: 75% along the strip gives about 0.75.
    mouse.click ({ strip.getX() + 0.75f * strip.getWidth(), strip.getCentreY() });
    EXPECT_NEAR (ring.randomnessPosition, 0.75f, 0.1f);
}

TEST_F (SelectorRing, TheStaticArtIsDrawnOnceUntilItsKeyChanges)
{
    hold ({ 0, 3 });
    test::renderComponent (ring);
    test::renderComponent (ring);
    EXPECT_EQ (ring.backgroundRenderCount(), 1);

    ring.triggerArc[10] = 1.0f;
    ring.ledLevel[3] = 1.0f;
    ring.dropTargets[4] = true;
    test::renderComponent (ring);
    EXPECT_EQ (ring.backgroundRenderCount(), 1) << "live values draw over the cached art";

    ring.selectedLayer = 3;
    test::renderComponent (ring);
    EXPECT_EQ (ring.backgroundRenderCount(), 2);
    zorelui::applyTheme (zorelui::ThemeId::emerald);
    test::renderComponent (ring);
    EXPECT_EQ (ring.backgroundRenderCount(), 3);
    // The first render at the new scale replaces the image and the second must find it again, so
    // two renders add one to the count.
    test::renderComponent (ring, 2.0f);
    test::renderComponent (ring, 2.0f);
    EXPECT_EQ (ring.backgroundRenderCount(), 4);
    zorelui::visualEffects.metalFrames = ! zorelui::visualEffects.metalFrames;
    test::renderComponent (ring, 2.0f);
    EXPECT_EQ (ring.backgroundRenderCount(), 5);
}

// A ring in every state a token shows, with a lit LED, a glyph's launch glow, the
// trigger arc, a modulation mark and a soloed layer's pulse.
void showEveryState (SelectorPanel& ring)
{
    const std::array<int, 6> states = { playback::active, playback::active, playback::bypassed,
                                        playback::active, playback::solo,   playback::silencedBySolo };
    for (size_t layer = 0; layer < 6; ++layer)
    {
        ring.loaded[layer] = layer != 5;
        ring.playbackState[layer] = states[layer];
    }
    ring.mediaMissing[5] = true;
    ring.dropTargets[3] = true;
    ring.selectedLayer = 1;
    // Layers 0, 1, 3 and 4 play, so 0.6 * 4 = 2.4 picks the third of them, layer 3. A change of
    // states or value moves the current layer, which the cached-art test asserts.
    ring.materialSelector.setValue (0.6, juce::dontSendNotification);
    ring.randomnessSlider.setValue (0.4, juce::sendNotificationSync);
    ring.ledLevel[1] = 0.8f;
    ring.ledLevel[3] = 0.3f;
    for (size_t k = 0; k < ring.triggerArc.size(); k += 5)
        ring.triggerArc[k] = 0.2f + 0.1f * static_cast<float> (k % 8);
    ModulationDisplayState display;
    display.exists = true;
    display.endPosition = 0.7f;
    ring.materialSelector.displayState = display;
    ring.materialSelector.liveValue = 0.6f; // its dot lies on the pointer's fan
}

// The cached ring and tokens are the direct drawing composed on the same pixel
// grid. A token is composed on its own and then blended over the ring, which
// rounds each of its edge pixels once more than drawing it onto the ring does:
// that is the tolerance, 2 levels per channel.
TEST_F (SelectorRing, TheCachedArtLooksAsTheDirectDrawing)
{
    constexpr int tolerance = 2;
    const test::ManualClock clock; // the soloed token's pulse reads it
    showEveryState (ring);
    ASSERT_EQ (ring.currentMaterialLayer(), 3);
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        // The setting stays where the previous scale left it, so the cached drawing has to be
        // asked for again on each pass.
        ring.setArtDrawnDirectly (false);
        const auto cached = test::paintAreas (ring, scale, ring.getLocalBounds());
        ring.setArtDrawnDirectly (true);
        const auto direct = test::paintAreas (ring, scale, ring.getLocalBounds());
        const auto percent = juce::String (juce::roundToInt (100.0f * scale));
        test::writeSnapshot (cached, "selector-ring-cached-" + percent);
        test::writeSnapshot (direct, "selector-ring-direct-" + percent);

        ASSERT_EQ (cached.getBounds(), direct.getBounds());
        const auto d = test::differenceOf (cached, direct, cached.getBounds());
        EXPECT_LE (d.worst, tolerance) << d.differing << " pixels differ within " << d.where.toString();
    }
}

// A repaint of an LED and its glyph's glow draws everything that reaches them:
// within those areas the picture is the whole ring's.
TEST_F (SelectorRing, ARepaintOfOneLayersLedDrawsAllThatShowsThere)
{
    // Holds the soloed layer's pulse still; otherwise the whole and the partial painting could
    // show different moments of it.
    const test::ManualClock clock;
    showEveryState (ring);
    const SelectorRingGeometry geometry (296, 219, 15);
    for (const int layer : { 1, 3, 4 })
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (layer) + " at " + juce::String (scale));
            const auto led = geometry.at (SelectorRingGeometry::layerAngle (layer), geometry.trackMiddle);
            juce::RectangleList<int> areas (juce::Rectangle<float> (30.0f, 30.0f).withCentre (led).getSmallestIntegerContainer());
            areas.add (juce::Rectangle<float> (48.0f, 48.0f).withCentre (ring.glyphCentre (layer)).getSmallestIntegerContainer());

            const auto whole = test::paintAreas (ring, scale, ring.getLocalBounds());
            const auto part = test::paintAreas (ring, scale, areas);
            for (const auto& area : areas)
            {
                // At scale 1.5 an odd coordinate ends on half a pixel, 31 * 1.5 = 46.5, and
                // clipped painting may cover such an edge pixel just in part. Leaving off one
                // pixel all round keeps these out; the rest must match exactly.
                const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer().reduced (1);
                const auto d = test::differenceOf (whole, part, pixels);
                EXPECT_EQ (d.worst, 0) << d.differing << " pixels differ in " << area.toString();
            }
        }
}

TEST_F (SelectorRing, ATokensImageIsDrawnAgainOnlyWhenTheTokenChanges)
{
    hold ({ 0, 3 });
    test::renderComponent (ring);
    // One image for each of the six layers, the empty ones included.
    EXPECT_EQ (ring.tokenRenderCount(), 6);

    ring.ledLevel[3] = 1.0f;
    ring.triggerArc[20] = 1.0f;
    test::renderComponent (ring);
    ring.repaintLayerLed (3);
    test::renderComponent (ring);
    EXPECT_EQ (ring.tokenRenderCount(), 6) << "the LED and the glow draw over the cached token";

    ring.dropTargets[4] = true;
    test::renderComponent (ring);
    EXPECT_EQ (ring.tokenRenderCount(), 7) << "a drop target's halo";
    ring.playbackState[3] = playback::bypassed;
    test::renderComponent (ring);
    EXPECT_EQ (ring.tokenRenderCount(), 8) << "a bypassed layer";
    ring.materialSelector.setValue (1.0, juce::dontSendNotification);
    ASSERT_EQ (ring.currentMaterialLayer(), 0) << "only layer 1 plays now";
    // Layers 0 and 5 play now and the value 1 picks the last, so 5 becomes the current one and 0
    // stops being it: two tokens change.
    hold ({ 5 });
    test::renderComponent (ring);
    EXPECT_EQ (ring.tokenRenderCount(), 10) << "layer 6 holds material and is the current one now";
    ring.selectedLayer = 2;
    test::renderComponent (ring);
    EXPECT_EQ (ring.tokenRenderCount(), 12) << "the selected token grows, the one before shrinks";

    hold ({ 1 }, playback::solo);
    test::renderComponent (ring);
    test::renderComponent (ring);
    EXPECT_EQ (ring.tokenRenderCount(), 12) << "a soloed token pulses and is drawn live";
    // Layer 1 is drawn live and has no image to renew, which leaves five tokens: 12 + 5 = 17, and
    // 22 after the theme.
    test::renderComponent (ring, 2.0f);
    EXPECT_EQ (ring.tokenRenderCount(), 17) << "another scale";
    zorelui::applyTheme (zorelui::ThemeId::emerald);
    test::renderComponent (ring, 2.0f);
    EXPECT_EQ (ring.tokenRenderCount(), 22) << "another theme";
}

TEST_F (SelectorRing, AZeroSizedRingPaintsItsOverlayWithoutFailing)
{
    hold ({ 0 });
    // An area without width or height has no image to cache, so paint has to go on without one.
    // The canvas itself is not empty. The second size shows that one zero side is enough.
    ring.setBounds (0, 0, 0, 0);
    juce::Image canvas (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (canvas);
    ring.paint (g);
    EXPECT_EQ (ring.backgroundRenderCount(), 0);
    ring.setBounds (0, 0, 3, 0);
    ring.paint (g);
    EXPECT_EQ (ring.backgroundRenderCount(), 0);
}

TEST_F (SelectorRing, ThePointerAndTheRandomnessThumbSitWhereTheValuesSay)
{
    hold ({ 0, 1, 2, 3, 4, 5 });
    ring.materialSelector.setValue (0.99, juce::dontSendNotification);
    ring.randomnessSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (ring.randomnessPosition, 0.5f);

    const SelectorRingGeometry geometry (296, 219, 15);
    const auto primary = zorelui::instanceAccent (&ring, zorelui::color::accentPrimary);
    const auto highlight = zorelui::instanceAccent (&ring, zorelui::color::accentHighlight);
    const auto brightness = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    // Fraction f of the randomness arc, left to right across the bottom, 9 px in from each end.
    const auto alongArc = [&] (float f)
    {
        // Arc length divided by radius is the angle in radians, here for 9 pixels along the track.
        const auto e9 = 9.0f / geometry.trackMiddle;
        // Angles grow clockwise from the top, so the lower left is 210 degrees and the lower right
        // 150. Going left to right the angle falls, which is why the inset is subtracted at the
        // start and added at the end.
        const auto from = SelectorRingGeometry::degrees (210.0f) - e9, to = SelectorRingGeometry::degrees (150.0f) + e9;
        return geometry.at (from + (to - from) * f, geometry.trackMiddle);
    };

    for (const bool metal : { false, true })
    {
        zorelui::visualEffects.metalFrames = metal;
        const auto shots = test::snapshotAtScales (ring, metal ? "selector-ring-metal" : "selector-ring-plain");
        const test::PixelProbe picture (shots.x1);
        // Layer 6 sits at 135 degrees: the pointer runs from the centre towards the lower right.
        const auto pointer = geometry.at (SelectorRingGeometry::layerAngle (5), 0.6f * geometry.hubRadius);
        EXPECT_LT (test::channelDistance (picture.at (pointer.x, pointer.y), primary), 60) << metal;
        // The same distance from the centre, but towards another layer: a hub filled with the
        // accent colour would pass the check before and fail this one.
        const auto away = geometry.at (SelectorRingGeometry::layerAngle (2), 0.6f * geometry.hubRadius);
        EXPECT_GT (test::channelDistance (picture.at (away.x, away.y), primary), 60) << metal;

        const auto thumb = alongArc (0.5f);
        EXPECT_TRUE (picture.near (thumb.x, thumb.y, highlight, 40)) << metal << " " << picture.at (thumb.x, thumb.y).toString();
        // 6/24 = 0.25 lies before the thumb at 0.5 and 20/24 = 0.83 after it. Averaging a 2 by 2
        // square keeps one antialiased pixel from deciding the comparison.
        const auto lit = alongArc (6.0f / 24.0f), dim = alongArc (20.0f / 24.0f);
        const auto dot = [] (juce::Point<float> at) { return juce::Rectangle<float> (2.0f, 2.0f).withCentre (at); };
        EXPECT_GT (brightness (picture.average (dot (lit))), brightness (picture.average (dot (dim))) + 40)
            << metal << ": the dots up to the thumb are lit";
    }
}
TEST_F (SelectorRing, ModulationMarksSpanTheLayersOfTheirRangeAndCollapseWithoutPlayingLayers)
{
    const SelectorRingGeometry geometry (296, 219, 15);
    const auto markAt = [&] (int layer)
    {
        return geometry.at (SelectorRingGeometry::layerAngle (layer), geometry.hubRadius + 8.0f);
    };
    const auto tertiary = zorelui::instanceAccent (&ring, zorelui::color::accentTertiary);
    const auto muted = zorelui::instanceAccent (&ring, zorelui::color::accentTertiaryMuted);
    const auto highlight = zorelui::instanceAccent (&ring, zorelui::color::accentHighlight);

    ModulationDisplayState display;
    display.exists = true;
    display.startPosition = 0.0f;
    display.endPosition = 0.7f;
    ring.materialSelector.displayState = display;
    // 0.99 * 6 = 5.94 is index 5, while the range ends at 0.7 * 6 = 4.2, index 4. The live dot
    // thus lies clear of the arc and the two can be told apart by place and colour.
    ring.materialSelector.liveValue = 0.99f;

    hold ({ 0, 1, 2, 3, 4, 5 });
    {
        const test::PixelProbe picture (test::renderComponent (ring));
        // 0.7 of six playing layers is layer 5: the arc runs from layer 1 over the top to layer 5.
        EXPECT_TRUE (picture.near (markAt (2).x, markAt (2).y, tertiary, 50)) << picture.at (markAt (2).x, markAt (2).y).toString();
        EXPECT_FALSE (picture.near (markAt (5).x, markAt (5).y, tertiary, 50)) << "past the range's end";
        EXPECT_TRUE (picture.near (markAt (5).x, markAt (5).y, highlight, 50)) << "the live value's dot at layer 6";
    }

    display.inverted = true;
    ring.materialSelector.displayState = display;
    ring.materialSelector.liveValue.reset();
    {
        const test::PixelProbe picture (test::renderComponent (ring));
        EXPECT_TRUE (picture.near (markAt (2).x, markAt (2).y, muted, 50)) << "an inverted assignment is muted";
    }

    // Nothing plays: every value means layer 1, so the mark shrinks to a dot at its angle.
    ring.loaded = {};
    {
        const test::PixelProbe picture (test::renderComponent (ring));
        // playbackState still says active for the six layers; clearing loaded alone is enough for
        // none to play. Both ends of the range then fall on index 0, so the arc must be gone from
        // the top.
        EXPECT_FALSE (picture.near (markAt (2).x, markAt (2).y, muted, 50));
        EXPECT_TRUE (picture.near (markAt (0).x, markAt (0).y, muted, 50)) << picture.at (markAt (0).x, markAt (0).y).toString();
    }
}
} // namespace
} // namespace zorel
