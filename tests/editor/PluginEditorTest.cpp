/*
 * Opens real editors over a real processor and checks what a host or user would notice: the
 * processor's feeds, the look shared between windows, the front plate, scaling, and host gestures
 * that end when a window closes. A test that depends on settings writes the settings file first,
 * because an editor takes it up while it is being built. Results are read from the editor, the
 * processor, or pixels of a rendered picture. Editors open at the same time share a look and a
 * decoded plate, so the order in which windows open and close is part of what is tested.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "editor/FrontPlateFixtures.h"
#include "editor/PlateBuffers.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// An editor that sees a display of a chosen size, or none.
class SizedRoomEditor : public ZorelAudioProcessorEditor
{
public:
    SizedRoomEditor (ZorelAudioProcessor& p, juce::Rectangle<float> roomToUse)
        : ZorelAudioProcessorEditor (p), room (roomToUse)
    {
    }
    juce::Rectangle<float> availableEditorArea() const override { return room; }
    // Set after the base class is built, so it has no say in the size the editor takes during its
    // own construction. An empty rectangle stands for no display.
    juce::Rectangle<float> room;
};

class EditorTest : public test::GuiTest
{
protected:
    // Replaces the whole file, so a setting left out of the attributes is absent rather than kept
    // from an earlier call. The text goes into the XML as it stands and must already be valid
    // there. A failed assertion leaves this helper and not the test that called it.
    void writeSettings (const juce::String& attributes)
    {
        ASSERT_TRUE ((sandbox / "settings.xml").replaceWithText ("<ZorelSettings " + attributes + "/>"));
    }

    // Editors are locals of the test bodies, so they are gone before this processor, which they
    // refer to, is destroyed.
    ZorelAudioProcessor processor;
};

// The feeds belong to the processor and serve whichever editors are open. They are checked as on
// after the first window opens and as off after both have closed, while the list of open editors
// is checked at each step in between.
TEST_F (EditorTest, OpensWithTheProcessorsFeedsOnAndClosesThemAgain)
{
    test::CapturingLogger log;
    auto& engine = processor.getEngine();
    // A stale level left from before the window opened. Opening has to clear it, or the meter
    // would start by showing 0.7 for sound that is long past.
    processor.getOutputMeters()[3].store (0.7f);

    auto first = std::make_unique<ZorelAudioProcessorEditor> (processor);
    EXPECT_TRUE (engine.isEditorListening());
    EXPECT_TRUE (processor.areMetersEnabled());
    EXPECT_EQ (engine.drainModulatorHistory ([] (const auto&) {}), 0) << "the ring starts empty";
    for (auto& meter : processor.getOutputMeters())
        EXPECT_EQ (meter.load(), 0.0f);
    EXPECT_EQ (first->getWidth(), 914);
    EXPECT_EQ (first->getHeight(), 685);
    EXPECT_EQ (first->numParameterAttachments(), 27);

    auto second = std::make_unique<ZorelAudioProcessorEditor> (processor);
    // The list keeps the order of opening, and closing the first window must take out that entry
    // and leave the second.
    EXPECT_EQ (ZorelAudioProcessorEditor::openEditorList(),
               (juce::Array<ZorelAudioProcessorEditor*> { first.get(), second.get() }));
    first.reset();
    EXPECT_EQ (ZorelAudioProcessorEditor::openEditorList(), (juce::Array<ZorelAudioProcessorEditor*> { second.get() }));
    second.reset();
    EXPECT_FALSE (engine.isEditorListening());
    EXPECT_FALSE (processor.areMetersEnabled());
    EXPECT_TRUE (ZorelAudioProcessorEditor::openEditorList().isEmpty());

    int constructed = 0, destroyed = 0;
    // Counts exact matches and ignores other log lines, so further logging does not disturb the
    // test, while a missing or doubled message does.
    for (const auto& line : log.lines())
    {
        constructed += line == "Editor constructed" ? 1 : 0;
        destroyed += line == "Editor destroyed" ? 1 : 0;
    }
    EXPECT_EQ (constructed, 2);
    EXPECT_EQ (destroyed, 2);
}

// Paints the accent, so a picture shows whether a theme change reached it.
struct AccentSwatch : juce::Component
{
    // The accent is looked up at paint time and through this component, so it depends on the
    // window the swatch sits in. A fresh render shows a new theme without the swatch having to be
    // told.
    void paint (juce::Graphics& g) override { g.fillAll (zorelui::instanceAccent (this, zorelui::color::accentPrimary)); }
};

// The file is rewritten with the opposite values while the first window is open. The second window
// must then agree with the first on theme, frames, shadows and the update check, although the file
// says otherwise, and take just its scale and refresh rate from the file.
TEST_F (EditorTest, ALaterWindowTakesTheOpenWindowsLookButKeepsItsOwnScaleAndRate)
{
    writeSettings ("theme=\"amber\" metalFramesEnabled=\"0\" knobShadowsEnabled=\"1\" checkForUpdatesOnStartup=\"1\"");
    ZorelAudioProcessorEditor first (processor);
    writeSettings ("theme=\"emerald\" metalFramesEnabled=\"1\" knobShadowsEnabled=\"0\" checkForUpdatesOnStartup=\"0\" "
                   "editorScalePercent=\"125\" playheadRefreshHz=\"30\"");
    ZorelAudioProcessor otherInstance;
    SizedRoomEditor second (otherInstance, { 0, 0, 3000, 2000 });

    const auto& later = second.settings();
    // Theme 1 is the first window's amber. The file now says emerald, which is 2, so a second
    // window that trusted the file would fail here.
    EXPECT_EQ (later.theme, 1);
    EXPECT_FALSE (later.metalFramesEnabled);
    EXPECT_TRUE (later.knobShadowsEnabled);
    EXPECT_TRUE (later.checkForUpdatesOnStartup);
    EXPECT_EQ (later.editorScalePercent, 125);
    EXPECT_EQ (later.playheadRefreshHz, 30);
    // 914 × 1.25 = 1142.5, which becomes 1142.
    EXPECT_EQ (second.getWidth(), 1142);

    AccentSwatch swatch;
    // The swatch is a direct child of the editor and does not get the scaling transform the panels
    // carry, so (310, 310) is its middle at 125 percent too.
    swatch.setBounds (300, 300, 20, 20);
    second.addAndMakeVisible (swatch);
    const auto before = test::PixelProbe (test::renderComponent (second)).at (310, 310);

    zorelui::applyTheme (zorelui::ThemeId::emerald);
    // The change is made in the first window's settings. The refresh has to carry it to the
    // second, which belongs to another processor and is never touched directly.
    first.settings().theme = 2;
    first.refreshSharedAppearance();
    EXPECT_EQ (second.settings().theme, 2);
    const auto after = test::PixelProbe (test::renderComponent (second)).at (310, 310);
    EXPECT_GT (test::channelDistance (before, after), 40) << "the accent follows the theme";
}

// Each case opens a fresh editor on one path and looks at two things: whether the path is still in
// the settings, and what colour shows. A plate that is switched on but cannot be used must lose
// its path and give way to the built-in one.
TEST_F (EditorTest, AFrontPlateThatCannotBeUsedFallsBackAndIsForgotten)
{
    const auto folder = sandbox / "plates";
    folder.createDirectory();
    {
        juce::Image red (juce::Image::RGB, 64, 48, true);
        red.clear (red.getBounds(), juce::Colours::red);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (red, out);
        ASSERT_TRUE (folder.getChildFile ("red.png").replaceWithData (out.getData(), out.getDataSize()));
    }
    folder.getChildFile ("garbage.png").replaceWithText ("garbage bytes, not a picture");
    const unsigned char hugeHeader[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D',
                                         'R', 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0 };
    // The size is that of the whole array, so the zero bytes in it are written as well and do not
    // end the data early.
    folder.getChildFile ("huge.png").replaceWithData (hugeHeader, sizeof (hugeHeader));
    // Mode 0600 lets the test's own user open the pipe, so a refused permission is not what turns
    // it away.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.png").getFullPathName().toRawUTF8(), 0600), 0);
    // With HOME set to the plates folder, "~/red.png" names the same file as the absolute path in
    // the first case. The relative "plates/red.png" is still turned down.
    const test::ScopedEnv home ("HOME", folder.getFullPathName().toRawUTF8());

    // Damaged files, each of which once took the host down at every editor open.
    const auto png = test::pngOf (test::filledImage (64, 48, juce::Colours::red));
    const auto jpeg = test::jpegOf (test::filledImage (64, 48, juce::Colours::red));
    // Writes the file and returns its full path, so a row of the table can make its own file. The
    // files therefore exist before the first editor opens.
    const auto place = [&folder] (const char* name, const juce::MemoryBlock& bytes)
    {
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
        return folder.getChildFile (name).getFullPathName();
    };
    folder.getChildFile ("empty.png").create();
    folder.getChildFile ("folder.png").createDirectory();

    // With custom the file's picture shows and the path stays; with builtIn the fallback shows and
    // the path is cleared; with none no plate shows and the path stays.
    enum class Plate { custom, builtIn, none };
    struct Case
    {
        juce::String path;
        bool enabled;
        Plate plate;
    } cases[] = {
        { folder.getChildFile ("red.png").getFullPathName(), true, Plate::custom },
        { "~/red.png", true, Plate::custom },
        { "plates/red.png", true, Plate::builtIn },
        { folder.getChildFile ("missing.png").getFullPathName(), true, Plate::builtIn },
        { folder.getChildFile ("garbage.png").getFullPathName(), true, Plate::builtIn },
        { folder.getChildFile ("huge.png").getFullPathName(), true, Plate::builtIn },
        { folder.getChildFile ("fifo.png").getFullPathName(), true, Plate::builtIn },
        { place ("short.png", test::cutShort (png, png.getSize() / 2)), true, Plate::builtIn },
        { place ("flipped.png", test::flippedInFirstIdat (png, false)), true, Plate::builtIn },
        { place ("inflate.png", test::flippedInFirstIdat (png, true)), true, Plate::builtIn },
        { place ("header.png", test::wrongHeaderChecksum (png)), true, Plate::builtIn },
        { place ("short.jpg", test::cutShort (jpeg, 40)), true, Plate::builtIn },
        { place ("lying.gif", test::gifOf (16, 16, 65535, 65535)), true, Plate::builtIn },
        { folder.getChildFile ("empty.png").getFullPathName(), true, Plate::builtIn },
        { folder.getChildFile ("folder.png").getFullPathName(), true, Plate::builtIn },
        { place ("red.gif", test::gifOf (16, 16, 1, 1)), true, Plate::custom },
        { place ("red.jpg", jpeg), true, Plate::custom },
        { folder.getChildFile ("red.png").getFullPathName(), false, Plate::none },
        // Switched off, a plate is never opened: its path stays, usable or not.
        { folder.getChildFile ("garbage.png").getFullPathName(), false, Plate::none },
    };

    // Each case of a kind overwrites the colour of the one before, and the table has cases of both
    // kinds, so both are set when they are compared after the loop.
    juce::Colour builtInColour, noPlateColour;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path + (c.enabled ? "" : " (plate off)"));
        writeSettings ("pngFrontplateEnabled=\"" + juce::String (c.enabled ? 1 : 0) + "\" frontplatePngPath=\""
                       + c.path + "\"");
        // A plate opened for a blocking read would never return from the
        // FIFO's case: the test's time limit catches that, not a stopwatch.
        ZorelAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.settings().frontplatePngPath.isEmpty(), c.plate == Plate::builtIn);

        const test::PixelProbe picture (test::renderComponent (editor));
        // The point lies within the control panel's bounds, at a place where the plate shows
        // through.
        const auto probe = picture.at (20, 600);
        if (c.plate == Plate::custom)
        {
            // JPEG is lossy, so the colour is allowed to be slightly off pure red.
            EXPECT_TRUE (picture.near (20, 600, juce::Colours::red, 8));
        }
        if (c.plate == Plate::builtIn)
        {
            EXPECT_GT (test::channelDistance (probe, juce::Colours::red), 100);
            builtInColour = probe;
        }
        if (c.plate == Plate::none)
        {
            noPlateColour = probe;
            // The scan lines stay: every fourth row from y = 2 is lighter.
            EXPECT_GT (picture.at (300, 2).getBrightness(), picture.at (300, 4).getBrightness());
            EXPECT_GT (picture.at (300, 6).getBrightness(), picture.at (300, 4).getBrightness());
        }
    }
    // The cases for the built-in plate ask just that the colour is far from red, which an empty
    // background would meet too. This comparison shows that a plate was really drawn.
    EXPECT_GT (test::channelDistance (builtInColour, noPlateColour), 4) << "the built-in plate shows";
}

// The switch is read only when a window opens: a plate switched off is not
// decoded, and one switched on is decoded once for all the windows of the
// process that show it, until the last of them closes.
TEST_F (EditorTest, APlateIsDecodedOnceForEveryWindowAndNotAtAllWhenOff)
{
    const auto plate = sandbox / "plate.png";
    const auto png = test::pngOf (test::filledImage (64, 48, juce::Colours::red));
    ASSERT_TRUE (plate.replaceWithData (png.getData(), png.getSize()));
    // Both states name the same good file, so the switch alone decides whether it is read.
    const auto settingsWith = [&] (bool enabled)
    {
        writeSettings ("pngFrontplateEnabled=\"" + juce::String (enabled ? 1 : 0) + "\" frontplatePngPath=\""
                       + plate.getFullPathName() + "\"");
    };

    settingsWith (false);
    // The count is a running total, so the checks compare it with a value taken just before the
    // editor opens.
    auto before = PlateBuffers::made();
    {
        const ZorelAudioProcessorEditor off (processor);
        EXPECT_EQ (PlateBuffers::made(), before) << "a plate switched off is never read";
    }

    settingsWith (true);
    before = PlateBuffers::made();
    auto first = std::make_unique<ZorelAudioProcessorEditor> (processor);
    EXPECT_EQ (PlateBuffers::made() - before, 2u) << "the file's bytes and its pixels";
    ZorelAudioProcessor otherInstance;
    auto second = std::make_unique<ZorelAudioProcessorEditor> (otherInstance);
    EXPECT_EQ (PlateBuffers::made() - before, 2u) << "the second window shares the first one's plate";
    // Equality of juce::Image compares the shared pixel data and not the colours, so two separate
    // decodes of one file would fail here.
    EXPECT_EQ (second->frontPlate(), first->frontPlate());
    EXPECT_EQ (second->frontPlate().getPixelAt (0, 0), juce::Colours::red);

    first.reset();
    second.reset();
    // The two buffers of the first opening and two new ones make 4. A plate kept after both
    // windows closed would leave the count at 2.
    const ZorelAudioProcessorEditor reopened (processor);
    EXPECT_EQ (PlateBuffers::made() - before, 4u) << "the plate went with the last window";
}

TEST_F (EditorTest, TheScaleFollowsTheSettingAndAHostsOwnSize)
{
    SizedRoomEditor editor (processor, { 0, 0, 3000, 2000 });
    auto& performance = *editor.getPerformancePanel();
    auto& control = *editor.getControlPanel();
    // The panels fill the design frame of 914 by 685 with a margin of 9: 609 + 296 + 9 = 914 and 9
    // + 667 + 9 = 685. Between them lies a gap of 18, from 591 to 609.
    EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (9, 9, 582, 667));
    EXPECT_EQ (performance.getBounds(), juce::Rectangle<int> (609, 9, 296, 667));

    // In the second case the height decides: 1028 / 685 is about 1.5007 and would need a width of
    // 1371.67, less than a pixel more than there is. In the third the same height ratio would need
    // far more than 1000, so the width decides, with about 1.094.
    struct Case
    {
        int width, height;
        float scale;
    } cases[] = { { 914, 685, 1.0f }, { 1371, 1028, 1028.0f / 685.0f }, { 1000, 1028, 1000.0f / 914.0f } };
    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_NEAR (editor.scaleInForce(), c.scale, 1.0e-6f);
        EXPECT_EQ (performance.getBounds(), juce::Rectangle<int> (609, 9, 296, 667)) << "whole design units";
        EXPECT_EQ (performance.getTransform(), juce::AffineTransform::scale (c.scale));
        // The scale sits in the transform and the bounds stay unscaled; the covered area is
        // rounded outwards. At 1000 / 914 the left edge 609 falls at 666.3 and counts as 666, and
        // the right edge 905 falls at 990.2 and counts as 991.
        EXPECT_EQ (performance.getBoundsInParent(),
                   juce::Rectangle<float> (609, 9, 296, 667).transformedBy (juce::AffineTransform::scale (c.scale))
                       .getSmallestIntegerContainer());
    }
}

TEST_F (EditorTest, LimitsComeFromTheRoomTheDisplayLeaves)
{
    // In the first room the height is the tighter side: 752 / 685 is about 1.098, against 1264 /
    // 914, about 1.383. The width follows as 914 × 1.098, or 1003. Without a display the limit is
    // 2.0, giving 1828 by 1370.
    struct Case
    {
        juce::Rectangle<float> room;
        float maxScale;
        int maxWidth, maxHeight;
    } cases[] = {
        { { 0, 0, 1264, 752 }, 752.0f / 685.0f, 1003, 752 },
        { {}, 2.0f, 1828, 1370 }, // no display
    };
    for (const auto& c : cases)
    {
        writeSettings ("editorScalePercent=\"200\"");
        SizedRoomEditor editor (processor, c.room);
        SCOPED_TRACE (c.room.toString());
        // The room of a derived editor counts once it is built, as with any virtual.
        editor.resizeForWings (2.0f, false);
        EXPECT_NEAR (editor.updateEditorScaleLimits(), c.maxScale, 1.0e-5f);
        const auto* limits = editor.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMaximumWidth(), c.maxWidth);
        EXPECT_EQ (limits->getMaximumHeight(), c.maxHeight);
        EXPECT_EQ (limits->getMinimumWidth(), 685) << "the width the smallest height allows";
        EXPECT_EQ (editor.getWidth(), c.maxWidth) << "a scale the room cannot hold is capped";
        EXPECT_EQ (editor.getHeight(), c.maxHeight);
    }
}

// A host that has seen a gesture begin takes the control as held until it sees the end. No release
// is sent here, so the one end counted can come just from closing the window.
TEST_F (EditorTest, ClosingWhileASliderIsHeldEndsItsHostGesture)
{
    test::GestureProbe gestures (processor);
    auto editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
    auto* probe = &editor->getPerformancePanel()->zoruveziPanel.probeKnob.primarySlider;

    test::HeadlessMouse mouse (*probe);
    mouse.press ({ 5.0f, 5.0f });
    EXPECT_EQ (gestures.counts ("zoruvezi_probe").begins, 1);
    EXPECT_EQ (gestures.counts ("zoruvezi_probe").ends, 0);
    editor.reset();
    EXPECT_EQ (gestures.counts ("zoruvezi_probe").begins, 1);
    EXPECT_EQ (gestures.counts ("zoruvezi_probe").ends, 1);
}

TEST_F (EditorTest, TheOutputMeterEditsItsParametersAsNamedStepsAndEndsItsGestureOnClose)
{
    auto editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
    auto& meter = editor->getPerformancePanel()->grainCloudPanel.outputMeter;
    ASSERT_GT (meter.getHeight(), 40);
    auto& undo = processor.getUndoManager();
    // Starts from an empty history, so that the first step name read below belongs to the drag.
    undo.clearUndoHistory();
    test::UndoProbe steps (undo);
    test::GestureProbe gestures (processor);
    const auto gainValue = [this] { return processor.getParameterTree().getRawParameterValue ("output_gain")->load(); };
    const auto before = gainValue();

    // The x works out as half the width: for a meter 24 wide, (24 - 4) / 2 + 2 = 12. The y comes
    // from the meter's own mapping of the present gain, so the press lands on the handle.
    const juce::Point<float> handle ((static_cast<float> (meter.getWidth()) - 4.0f) / 2.0f + 2.0f,
                                     meter.yOfPosition (meter.gainControlPosition()));
    test::HeadlessMouse mouse (meter);
    mouse.drag (handle, handle - juce::Point<float> (0.0f, 10.0f));
    // Copying the state writes pending parameter changes into the tree at once instead of at the
    // next timer tick, and with them the undo steps checked below.
    processor.getParameterTree().copyState();
    EXPECT_GT (gainValue(), before);
    ASSERT_GE (steps.steps(), 1);
    EXPECT_EQ (steps.names()[0], "Adjust Output Gain");
    EXPECT_EQ (gestures.counts ("output_gain").begins, 1);
    EXPECT_EQ (gestures.counts ("output_gain").ends, 1);

    // Held when the window closes: the host gesture still ends.
    mouse.advance (1000);
    // The drag moved the handle, so its y is worked out again while the x still holds.
    mouse.press ({ handle.x, meter.yOfPosition (meter.gainControlPosition()) });
    EXPECT_EQ (gestures.counts ("output_gain").begins, 2);
    editor.reset();
    EXPECT_EQ (gestures.counts ("output_gain").ends, 2);
}

// The plate covers the design frame at the editor's scale: a few points of the
// picture where no panel draws show the plate's own pixels there.
void expectThePlate (ZorelAudioProcessorEditor& editor, const juce::Image& picture)
{
    const auto& plate = editor.frontPlate();
    ASSERT_TRUE (plate.isValid());
    const auto scale = editor.scaleInForce();
    const test::PixelProbe probe (picture);
    // The points are in design units and are mapped twice, to the plate's pixels and to the
    // picture's. With a plate 1828 wide and a scale of 1.5, x = 300 is read at 600 in the plate
    // and compared at 450 in the picture.
    for (const auto point : { juce::Point<float> (300, 100), juce::Point<float> (750, 600), juce::Point<float> (20, 600) })
    {
        const auto expected = plate.getPixelAt (juce::roundToInt (point.x * (float) plate.getWidth() / 914.0f),
                                                juce::roundToInt (point.y * (float) plate.getHeight() / 685.0f));
        EXPECT_TRUE (probe.near (point.x * scale, point.y * scale, expected, 24))
            << point.toString() << ": " << probe.at (point.x * scale, point.y * scale).toString() << " vs "
            << expected.toString();
    }
}

// The window shapes a host and the standalone wrapper give the editor.
TEST_F (EditorTest, OnTheDesktopTheWindowTakesTheScaledSizeAndStaysOnScreen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    for (const auto percent : { 100, 150, 75 })
    {
        writeSettings ("editorScalePercent=\"" + juce::String (percent) + "\"");
        // 914 × 0.75 = 685.5 gives 686 and 685 × 1.5 = 1027.5 gives 1028. Together with the 1142
        // for 1142.5 at 125 percent, this fits halves going to the even neighbour.
        const auto expected = juce::Point<int> (percent == 100 ? 914 : percent == 150 ? 1371 : 686,
                                                percent == 100 ? 685 : percent == 150 ? 1028 : 514);
        {
            ZorelAudioProcessorEditor editor (processor);
            const test::DesktopWindow host (editor);
            editor.resizeForWings (static_cast<float> (percent) / 100.0f, false);
            EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), expected) << percent << "% in a host";
            const auto picture = test::renderComponent (editor);
            test::writeSnapshot (picture, "editor-host-" + juce::String (percent));
            expectThePlate (editor, picture);
        }
        {
            juce::ResizableWindow window ("Zorel", true);
            auto* editor = new ZorelAudioProcessorEditor (processor);
            // The window takes ownership of the editor and sizes itself to it, so a later resize
            // of the editor also changes the window's bounds.
            window.setContentOwned (editor, true);
            // Far enough to the lower right to run off many screens: on one 1920 wide, a window
            // 914 wide would reach 2414. The check against the user area needs the window to have
            // been moved back.
            window.setTopLeftPosition (1500, 900);
            window.addToDesktop();
            window.setVisible (true);
            editor->resizeForWings (static_cast<float> (percent) / 100.0f, false);
            EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), expected) << percent << "% standalone";
            const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            EXPECT_TRUE (user.contains (window.getBounds())) << window.getBounds().toString();
            const auto picture = test::renderComponent (*editor);
            test::writeSnapshot (picture, "editor-standalone-" + juce::String (percent));
            expectThePlate (*editor, picture);
            // Deletes the owned editor while the window itself is still whole.
            window.clearContentComponent();
        }
    }
}
} // namespace
} // namespace zorel
