#include "ToolRunner.h"

#include <cstdlib>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

using namespace zorel_render_test;

namespace
{
int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
} // namespace

TEST (HostEditor, ScreenshotShowsTheEditorAtItsSizeAndClosesCleanly)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder scratch;
    // Two cycles with two instances: the editor is opened and closed twice while
    // another instance is alive, and each time the plug-in owns the host's message thread.
    const auto run = runTool ({ "--screenshot", scratch.path ("editor.png"), "--cycles", "2", "--instances", "2",
                                "--seconds", "0.1" },
                              true);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (run.reportedProblems()) << run.err;

    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("editor.png"));
    ASSERT_TRUE (image.isValid()) << run.err;
    EXPECT_EQ (image.getWidth(), 914);
    EXPECT_EQ (image.getHeight(), 685);
    // The host paints black behind an embedded editor; one colour means the
    // plug-in's own window never reached the picture.
    EXPECT_GT (countColours (image), 1);
}

// The host's count of the gestures the instance told it about, printed once the
// editor has closed: an editor opened and closed with nothing held leaves every
// count balanced and no assertion behind.
TEST (HostEditor, TheGestureCountIsPrintedOnceTheEditorHasClosed)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder scratch;
    const auto run = runTool ({ "--screenshot", scratch.path ("editor.png"), "--seconds", "0.1", "--count-gestures" },
                              true);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (run.reportedProblems()) << run.err;
    const auto log = run.out + run.err;
    EXPECT_TRUE (log.contains ("gestures: every one that began ended")) << log;
    EXPECT_FALSE (log.contains ("never ended")) << log;
}

// The count the host printed for one parameter, or -1s when it printed none.
std::pair<int, int> printedGestures (const juce::String& log, const juce::String& parameterName)
{
    const auto prefix = "gestures of " + parameterName + ": ";
    const auto line = log.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf ("\n", false, false);
    if (! line.contains (" begins, ") || ! line.endsWith (" ends"))
        return { -1, -1 };
    return { line.upToFirstOccurrenceOf (" ", false, false).getIntValue(),
             line.fromFirstOccurrenceOf (", ", false, false).getIntValue() };
}

// A pointer from outside the host holds a control while the render ends and the
// host closes the editor: every gesture the host saw begin also ends, and none
// is left for the framework to find open when the parameters go with the
// processor. The pad holds its own drag notifications rather than a slider's.
TEST (HostEditor, AControlHeldWhileTheEditorClosesEndsEveryGestureItBegan)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";
    if (! xdotoolAvailable())
        GTEST_SKIP() << "xdotool is not installed";

    // Design pixels at 100 %, where the start-up sound's editor draws each control.
    struct Case
    {
        const char* control;
        juce::Point<int> press, dragTo;
        juce::StringArray parameters;
    } cases[] = {
        { "workbench Magnify", { 543, 104 }, { 543, 80 }, { "Material 1 Magnify" } },
        { "filter Cutoff", { 72, 553 }, { 72, 530 }, { "FilterCutoff" } },
        { "grain cloud pad", { 756, 580 }, { 720, 560 }, { "Macro X", "Macro Y" } },
    };
    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto run = runToolHoldingPointer ({ "--play-with-editor", "--seconds", "0.3", "--screenshot",
                                                  scratch.path ("editor.png"), "--count-gestures", "--await-gesture" },
                                                c.press, c.dragTo);
        ASSERT_EQ (run.exitCode, 0) << c.control << "\n" << run.err;
        EXPECT_FALSE (run.reportedProblems()) << c.control << "\n" << run.err;
        const auto log = run.out + run.err;
        EXPECT_TRUE (log.contains ("a gesture began; rendering")) << c.control << "\n" << log;
        for (const auto& parameter : c.parameters)
        {
            const auto [begins, ends] = printedGestures (log, parameter);
            EXPECT_GE (begins, 1) << c.control << ": " << parameter << "\n" << log;
            EXPECT_EQ (begins, ends) << c.control << ": " << parameter << "\n" << log;
        }
        EXPECT_TRUE (log.contains ("gestures: every one that began ended")) << c.control << "\n" << log;
    }
}

TEST (HostEditor, TheEditorOpensAtTheChosenScale)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    struct Case
    {
        const char* percent;
        int width, height;
    } cases[] = { { "150", 1371, 1028 }, { "75", 686, 514 } };
    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto shot = scratch.path (juce::String ("editor-") + c.percent + ".png");
        const auto run = runTool ({ "--screenshot", shot, "--editor-scale", c.percent }, true);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto image = juce::ImageFileFormat::loadFrom (juce::File (shot));
        ASSERT_TRUE (image.isValid()) << run.err;
        // The host checks the size the editor asks for; the framework's answer
        // must leave it as it is, or the window draws at a scale a pixel off
        // the one the same setting gives once the editor resizes itself.
        EXPECT_EQ (image.getWidth(), c.width) << c.percent;
        EXPECT_EQ (image.getHeight(), c.height) << c.percent;
        EXPECT_GT (countColours (image), 1);
    }
}

// The plug-in's settings file while it lives: the person's own, for the tool
// started meanwhile.
class ScopedSettingsFile
{
public:
    explicit ScopedSettingsFile (const juce::File& file)
        : previous (juce::SystemStats::getEnvironmentVariable (variable, {})), hadPrevious (::getenv (variable) != nullptr)
    {
        ::setenv (variable, file.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsFile()
    {
        if (hadPrevious)
            ::setenv (variable, previous.toRawUTF8(), 1);
        else
            ::unsetenv (variable);
    }

private:
    static constexpr const char* variable = "ZOREL_SETTINGS_FILE";
    juce::String previous;
    bool hadPrevious;
};

// A setting changed in the open editor of a run at a chosen scale goes to the
// tool's copy of the settings, not to the person's file: here a tick of the
// start-up tutorial's "on startup" switch, which saves at once. The tutorial is
// then closed, and a press on the workbench's Magnify lets the tool go on (and
// shows that the clicks reached the plug-in: the tutorial covered the knob).
TEST (HostEditor, ASettingChangedInTheOpenEditorLeavesThePersonsFileAlone)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";
    if (! xdotoolAvailable() || ! screenGrabberAvailable())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";

    ScratchFolder scratch;
    const auto person = scratch.file ("settings.xml");
    ASSERT_TRUE (person.replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\" tutorialOnStartup=\"1\"/>\n"));
    const auto own = person.loadFileAsString();
    const ScopedSettingsFile settings (person);

    // Design pixels at 100 %: the tutorial's card, its "on startup" switch and its
    // Close button, over the start-up sound's editor. The Close button's place
    // shows the bright wordmark (a mean of about 0.2) until the card covers it
    // (about 0.09).
    ClicksFirst first;
    first.clicks = { { 480, 609 }, { 827, 75 } };
    first.wait = { 791, 61, 72, 28 };
    first.below = 0.15f;
    const auto run = runToolHoldingPointer ({ "--play-with-editor", "--seconds", "0.3", "--screenshot",
                                              scratch.path ("editor.png"), "--editor-scale", "100", "--count-gestures",
                                              "--await-gesture" },
                                            { 543, 104 }, { 543, 80 }, first);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto log = run.out + run.err;
    EXPECT_TRUE (log.contains ("a gesture began; rendering")) << log;
    EXPECT_FALSE (log.contains ("never showed")) << log;
    EXPECT_EQ (person.loadFileAsString(), own);
}

// Bright pixels down the output meter's left ladder (design x 885-887, below
// the gain handle), where its lit dots are.
int litMeterPixels (const juce::Image& image)
{
    int lit = 0;
    for (int y = 580; y < 650; ++y)
        for (int x = 885; x < 888; ++x)
            lit += image.getPixelAt (x, y).getRed() > 70 ? 1 : 0;
    return lit;
}

TEST (HostEditor, AChordPlayedWithTheEditorOpenLightsTheOutputMeter)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder scratch;
    const auto played = runTool ({ "--play-with-editor", "--seconds", "1.2", "--note", "60:100:0:1.2", "--note",
                                   "64:100:0:1.2", "--note", "67:100:0:1.2", "--screenshot-wait", "50",
                                   "--screenshot", scratch.path ("chord.png") },
                                 true);
    ASSERT_EQ (played.exitCode, 0) << played.err;
    EXPECT_FALSE (played.reportedProblems()) << played.err;
    const auto silent = runTool ({ "--play-with-editor", "--seconds", "0.5", "--screenshot-wait", "50",
                                   "--screenshot", scratch.path ("silent.png") },
                                 true);
    ASSERT_EQ (silent.exitCode, 0) << silent.err;

    const auto chord = juce::ImageFileFormat::loadFrom (scratch.file ("chord.png"));
    const auto quiet = juce::ImageFileFormat::loadFrom (scratch.file ("silent.png"));
    ASSERT_TRUE (chord.isValid() && quiet.isValid());
    ASSERT_EQ (chord.getWidth(), 914);
    EXPECT_GT (litMeterPixels (chord), 40) << "the start-up preset's chord lights the meter";
    EXPECT_EQ (litMeterPixels (quiet), 0) << "nothing played, nothing lit";
}

// Pixels of the grain cloud pad (design 633-881 x 525-638 at 100 %) that are
// much brighter in one picture than in the other: where grain flashes are.
int brighterPadPixels (const juce::Image& picture, const juce::Image& reference)
{
    int brighter = 0;
    for (int y = 525; y < 638; ++y)
        for (int x = 633; x < 881; ++x)
            brighter += picture.getPixelAt (x, y).getPerceivedBrightness()
                                > reference.getPixelAt (x, y).getPerceivedBrightness() + 0.1f
                            ? 1
                            : 0;
    return brighter;
}

// A host state of the start-up sound with its one material in all six layers,
// written by the tool itself and edited where the host keeps the plug-in's part.
juce::File stateWithEveryLayerFilled (const ScratchFolder& scratch)
{
    const auto file = scratch.file ("six-layers.bin");
    const auto saved = runTool ({ "--save-state", file.getFullPathName() });
    EXPECT_EQ (saved.exitCode, 0) << saved.err;
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    const auto host = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock pluginBytes;
    if (component == nullptr || ! pluginBytes.fromBase64Encoding (component->getAllSubText()))
    {
        ADD_FAILURE() << "no plug-in state in the host's state";
        return {};
    }
    const auto plugin = juce::AudioProcessor::getXmlFromBinary (pluginBytes.getData(), (int) pluginBytes.getSize());
    auto* materials = plugin != nullptr ? plugin->getChildByName ("materials") : nullptr;
    auto* first = materials != nullptr ? materials->getChildByAttribute ("index", "0") : nullptr;
    if (first == nullptr || ! first->getBoolAttribute ("loaded"))
    {
        ADD_FAILURE() << "the start-up sound holds no material in its first layer";
        return {};
    }
    for (int layer = 1; layer < 6; ++layer)
        if (auto* material = materials->getChildByAttribute ("index", juce::String (layer)))
        {
            for (int i = 0; i < first->getNumAttributes(); ++i)
                material->setAttribute (first->getAttributeName (i), first->getAttributeValue (i));
            material->setAttribute ("index", layer);
        }

    // The plug-in may keep more after its own text; that part stays as it was.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (pluginBytes.getData(), 4));
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*plugin, edited);
    edited.append (juce::addBytesToPointer (pluginBytes.getData(), length + 9),
                   pluginBytes.getSize() - juce::jmin (pluginBytes.getSize(), length + 9));
    component->deleteAllTextElements();
    component->addTextElement (edited.toBase64Encoding());
    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*host, written);
    EXPECT_TRUE (file.replaceWithData (written.getData(), written.getSize()));
    return file;
}

TEST (HostEditor, GrainsLaunchedWhileTheEditorShowsFlashInTheGrainCloudPad)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    // The pad shows one flash for each layer that launched since the editor's
    // last display frame, so grains spread over six layers keep it lit even when
    // a loaded machine draws only a few frames a second. Read at Probe 0, the
    // streaks leave past the pad's top at once; at the middle they run from the
    // dot through the pad. Dense, long grains keep dozens of them alive.
    ScratchFolder scratch;
    const auto everyLayer = stateWithEveryLayerFilled (scratch);
    ASSERT_TRUE (everyLayer.existsAsFile());
    juce::StringArray sound { "--load-state", everyLayer.getFullPathName(), "--set-normalised", "zoruvezi_density=1",
                              "--set-normalised", "material_randomness=1" };
    for (int layer = 1; layer <= 6; ++layer)
        sound.addArray ({ "--set-normalised", "material_" + juce::String (layer) + "_probe=0.5", "--set-normalised",
                          "material_" + juce::String (layer) + "_fragment=0.85" });
    const auto shoot = [&sound] (const juce::StringArray& notes, const juce::File& png)
    {
        juce::StringArray arguments { "--play-with-editor", "--seconds", "3", "--screenshot-at", "2", "--screenshot",
                                      png.getFullPathName() };
        arguments.addArray (sound);
        arguments.addArray (notes);
        return runTool (arguments, true);
    };

    const auto played = shoot ({ "--note", "60:100:0:3", "--note", "64:100:0:3", "--note", "67:100:0:3" },
                               scratch.file ("flashes.png"));
    ASSERT_EQ (played.exitCode, 0) << played.err;
    EXPECT_FALSE (played.reportedProblems()) << played.err;
    EXPECT_TRUE (played.err.contains ("screenshot taken at 2.")) << played.err;
    const auto silent = shoot ({}, scratch.file ("silent.png"));
    ASSERT_EQ (silent.exitCode, 0) << silent.err;

    const auto flashes = juce::ImageFileFormat::loadFrom (scratch.file ("flashes.png"));
    const auto quiet = juce::ImageFileFormat::loadFrom (scratch.file ("silent.png"));
    ASSERT_TRUE (flashes.isValid() && quiet.isValid());
    ASSERT_EQ (flashes.getWidth(), 914);
    ASSERT_EQ (quiet.getWidth(), 914);
    EXPECT_GT (brighterPadPixels (flashes, quiet), 20) << "streak heads light the pad while the chord sounds";
    EXPECT_EQ (brighterPadPixels (quiet, flashes), 0) << "nothing in the silent pad outshines the playing one";
    EXPECT_GT (litMeterPixels (flashes), 40) << "taken while the audio runs";
}

TEST (HostEditor, ScreenshotWithoutADisplayFailsWithAMessage)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        GTEST_SKIP() << "a display is available here";

    ScratchFolder scratch;
    const auto run = runTool ({ "--screenshot", scratch.path ("editor.png") });

    EXPECT_EQ (run.exitCode, 2) << run.err;
    EXPECT_TRUE (run.err.contains ("X display")) << run.err;
    EXPECT_FALSE (scratch.file ("editor.png").exists());
}

// How much of the accent an area of a picture shows: the mean excess of red over blue.
double warmth (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            sum += std::max (0, (int) p.getRed() - (int) p.getBlue());
        }
    return sum / area.getWidth() / area.getHeight();
}

TEST (HostEditor, TheEffectOrderIsSavedWithTheStateAndTheRestoredEditorShowsIt)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder scratch;
    const auto state = scratch.path ("state.bin");
    const auto saved = runTool ({ "--set", "fx_chain_order=48", "--seconds", "0.1", "--save-state", state,
                                  "--screenshot", scratch.path ("saved.png") },
                                true);
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    const auto restored = runTool ({ "--load-state", state, "--screenshot", scratch.path ("restored.png") }, true);
    ASSERT_EQ (restored.exitCode, 0) << restored.err;
    EXPECT_FALSE (restored.reportedProblems()) << restored.err;
    const auto plain = runTool ({ "--screenshot", scratch.path ("default.png") }, true);
    ASSERT_EQ (plain.exitCode, 0) << plain.err;
    const auto scaled = runTool ({ "--load-state", state, "--editor-scale", "150", "--screenshot",
                                  scratch.path ("restored-150.png") },
                                true);
    ASSERT_EQ (scaled.exitCode, 0) << scaled.err;

    const auto listed = parseParameterList (runTool ({ "--load-state", state, "--list-params" }));
    const auto order = findEntry (listed, "fx_chain_order");
    ASSERT_TRUE (order.isObject());
    EXPECT_NEAR ((double) order["value"], 48.0 / 119.0, 1.0e-4);

    // The rack's slots at 100 %: the start-up sound runs the filter, whose lit
    // Cutoff knob shows where the filter stands; the delay is off. In the default
    // order the EQ's curve stands between them, so the delay's slot is the third.
    const juce::Rectangle<int> first (39, 527, 100, 70), second (144, 527, 100, 70), third (263, 527, 100, 70);
    for (const auto* name : { "saved.png", "restored.png" })
    {
        const auto picture = juce::ImageFileFormat::loadFrom (scratch.file (name));
        ASSERT_EQ (picture.getWidth(), 914) << name;
        EXPECT_GT (warmth (picture, second), warmth (picture, first) * 1.5) << name << ": delay, then filter";
    }
    const auto fresh = juce::ImageFileFormat::loadFrom (scratch.file ("default.png"));
    ASSERT_EQ (fresh.getWidth(), 914);
    EXPECT_GT (warmth (fresh, first), warmth (fresh, third) * 1.5) << "the default order starts with the filter";
    const auto large = juce::ImageFileFormat::loadFrom (scratch.file ("restored-150.png"));
    EXPECT_NEAR (large.getWidth(), 1371, 1);
}
