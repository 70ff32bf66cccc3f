/*
 * Brings up the plug-in's processor and editor in a temporary folder, poses them as if an instance
 * were playing, and cuts scaled pictures out of the editor. The constructor does all the posing in
 * a fixed order: settings, theme and clock, then processor and editor, then materials, modulation,
 * preset name and the playing state. Work that finishes asynchronously is waited for by pumping
 * the message queue from here. Afterwards shoot paints one panel of the posed editor and converts
 * anchor positions into pixels of that picture.
 */
#include "EditorStage.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <juce_audio_formats/juce_audio_formats.h>

#include "editor/LiveDisplayFrames.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationModel.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelTheme.h"

namespace juce
{
// The framework's single-message dispatch; its timed loop needs modal loops,
// which the plug-in's code is built without.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zorel_images
{
namespace
{
using zorel::ZorelAudioProcessor;
using zorel::ZorelAudioProcessorEditor;

constexpr double sampleRate = 48000.0;
// Every time-dependent drawing (flashes, LEDs) is seen at this instant.
constexpr double stageSeconds = 1000.0;

// Dispatches messages on the calling thread until the condition holds, and returns false once the
// time is up. The condition is tested before the deadline, so one that already holds succeeds even
// with a timeout of 0.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        // The dispatch returns at once when the queue is empty; the short sleep keeps the loop
        // from spinning while other threads work.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// A few seconds of a sound with a shape the waveform can show: decaying
// partials on a slow swell, the same on every run.
juce::File writeMaterial (const juce::File& file, double fundamental, double seconds, double swell)
{
    const auto length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, length);
    for (int k = 0; k < length; ++k)
    {
        const auto t = k / sampleRate;
        // The middle factor rises from 0, so the sound starts without a click. The swell factor
        // moves between 0.2 and 1.0 and never silences the decay.
        const auto envelope = std::exp (-t * 1.3) * (1.0 - std::exp (-t * 30.0)) * (0.6 + 0.4 * std::sin (t * swell));
        double s = 0.0;
        // Partials are stretched a little and fall off as 1/n: the fifth lies at 5 * 1.01 = 5.05
        // times the fundamental with a fifth of the level.
        for (int partial = 1; partial <= 5; ++partial)
            s += std::sin (2.0 * juce::MathConstants<double>::pi * fundamental * partial * (1.0 + 0.002 * partial) * t)
                 / partial;
        audio.setSample (0, k, (float) (0.45 * envelope * s));
        // The right side moves between 0.6 and 1.0 times the left, so the two channels do not look
        // identical.
        audio.setSample (1, k, (float) (0.45 * envelope * s * (0.8 + 0.2 * std::cos (t * 3.0))));
    }
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream == nullptr ? nullptr : juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    // From here on the writer deletes the stream, so the unique_ptr must let go of it. The writer
    // is destroyed on return, which completes the file before the caller uses it.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

// Searches depth first in child order, testing a child before its own children. A hidden child is
// skipped together with everything inside it, and the scope itself is not tested. Returns nullptr
// when nothing matches.
juce::Component* findNamed (juce::Component& scope, const juce::String& name)
{
    for (auto* child : scope.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (child->getName() == name || child->getComponentID() == name)
            return child;
        if (auto* inside = findNamed (*child, name))
            return inside;
    }
    return nullptr;
}
} // namespace

// Members are destroyed in reverse order, so the editor goes before the processor it was built on,
// even when the stage's constructor throws half way.
struct EditorStage::Parts
{
    // This only picks an unused name, so that runs do not share a folder; the stage's constructor
    // creates it.
    juce::File sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zorel-images", "");
    std::unique_ptr<ZorelAudioProcessor> processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;

    juce::Component& component (Panel panel)
    {
        // Both panels are dereferenced before the switch, so the editor must have them even when
        // the whole editor is asked for.
        auto& performance = *editor->getPerformancePanel();
        auto& control = *editor->getControlPanel();
        switch (panel)
        {
            case Panel::workbench: return control.workbenchPanel();
            case Panel::modEngine: return control.modEnginePanel();
            case Panel::zoruvezi: return performance.zoruveziPanel;
            case Panel::grainCloud: return performance.grainCloudPanel;
            case Panel::selector: return performance.selectorPanel;
            case Panel::wholeEditor: break;
        }
        return *editor;
    }

    // The bounds of a component in the editor's coordinates.
    juce::Rectangle<float> inEditor (juce::Component& c) const
    {
        return editor->getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    void loadMaterials()
    {
        const auto folder = sandbox.getChildFile ("materials");
        folder.createDirectory();
        const juce::Array<juce::File> first { writeMaterial (folder.getChildFile ("Glass Bell.wav"), 220.0, 3.0, 2.1),
                                              writeMaterial (folder.getChildFile ("Tape Choir.wav"), 146.8, 4.0, 0.7) };
        const juce::Array<juce::File> second { writeMaterial (folder.getChildFile ("Dust Loop.wav"), 329.6, 2.5, 5.3) };
        int finished = 0;
        bool ok = true;
        const auto done = [&finished, &ok] (zorel::PreparationResult result, const juce::String&)
        {
            ++finished;
            ok = ok && result == zorel::PreparationResult::applied;
        };
        // Layers count from 0 here: the first two files go to layers 0 and 1, the third to layer
        // 3, the same layers that showPlaying lights up.
        processor->loadMaterialFilesAsync (0, first, done);
        processor->loadMaterialFilesAsync (3, second, done);
        // Failed loads are counted too, so a failure is reported once both calls have answered and
        // not after the full 30 seconds.
        if (! pumpUntil ([&finished] { return finished == 2; }, 30000) || ! ok)
            throw std::runtime_error ("the materials did not load");
        editor->refreshMaterialPlaybackStateViews();
    }

    // Macro X selected and assigned to the Zoruvezi Probe, as after a Ctrl-drag.
    void showModulation()
    {
        const auto probe = zorel::toModulationTarget (12);
        editor->selection().select (zorel::domain::ModulatorId::macroX);
        processor->getModulationModel().addWithDefaultRange ({ zorel::domain::ModulatorId::macroX, *probe });
        // The knob's view takes up the new connection later, through messages. Without this wait a
        // picture could show the knob without its modulation.
        auto* view = editor->getPerformancePanel()->modulationViewFor (12);
        if (view == nullptr
            || ! pumpUntil ([view] { return view->displayState.has_value() && view->displayState->exists; }, 5000))
            throw std::runtime_error ("the Probe knob did not show its modulation");
    }

    // What a playing instance shows for a moment: grains streaking out of the
    // cloud pad for all three layers, their LEDs and the scheduler's arc.
    void showPlaying()
    {
        auto& performance = *editor->getPerformancePanel();
        auto& cloud = performance.grainCloudPanel.cloudView;
        // The stage's clock gives seconds while the flashes are timed in milliseconds, so the
        // frozen instant is 1,000,000 ms.
        const auto nowMs = stageSeconds * 1000.0;
        struct Grain
        {
            // The layer is the real index, while the ordinal counts the loaded layers without
            // gaps: layers 0, 1 and 3 have ordinals 0, 1 and 2.
            int layer, ordinal;
            float position, pan, speed, lengthMs, ageMs;
            int direction;
        };
        // Each age is below its grain's length, so every grain is still under way at the frozen
        // instant. The first was launched at 999,880 ms and has 780 of its 900 ms left.
        const Grain grains[] = { { 0, 0, 0.2f, -0.3f, 1.0f, 900.0f, 120.0f, 1 },  { 0, 0, 0.55f, 0.2f, 1.5f, 1200.0f, 260.0f, 1 },
                                 { 0, 0, 0.8f, 0.5f, 0.7f, 700.0f, 60.0f, -1 },   { 1, 1, 0.3f, 0.0f, 0.5f, 1600.0f, 400.0f, 1 },
                                 { 1, 1, 0.6f, -0.6f, 2.0f, 1000.0f, 180.0f, 1 }, { 1, 1, 0.9f, 0.4f, 1.0f, 1400.0f, 700.0f, -1 },
                                 { 3, 2, 0.1f, 0.8f, 1.2f, 800.0f, 90.0f, 1 },    { 3, 2, 0.5f, -0.2f, 0.8f, 1300.0f, 330.0f, 1 },
                                 { 3, 2, 0.75f, 0.1f, 1.0f, 1100.0f, 520.0f, -1 } };
        int index = 0;
        for (const auto& g : grains)
        {
            zorel::engine::LayerLaunchTelemetry::Launch launch;
            launch.positionInBounds = g.position;
            launch.pan = g.pan;
            launch.speed = g.speed;
            launch.lengthMs = g.lengthMs;
            launch.gain = 0.9f;
            launch.direction = g.direction;
            cloud.flashes[(size_t) index] = zorel::livedisplay::grainFlash (g.layer, launch, 3, g.ordinal, index + 1, nowMs - g.ageMs);
            ++index;
        }
        // Slots 0 to 8 are filled, so the index now stands at 9, one past the last flash.
        cloud.writeIndex = index;

        auto& selector = performance.selectorPanel;
        // The flashes are 90, 180 and 360 ms old out of 600, so the LEDs are caught at three
        // different stages. Level and start time come from the same age and must stay in step.
        for (const auto layer : { 0, 1, 3 })
        {
            selector.ledLevel[(size_t) layer] = zorel::livedisplay::ledLevel (90.0 * (layer + 1), 600.0);
            selector.flashStartMs[(size_t) layer] = nowMs - 90.0 * (layer + 1);
            selector.flashDurationMs[(size_t) layer] = 600.0;
        }
        // The pattern repeats every nine steps: one at full level, three at 0.45 and five dark.
        for (size_t step = 0; step < selector.triggerArc.size(); ++step)
            selector.triggerArc[step] = step % 9 == 0 ? 1.0f : (step % 9 < 4 ? 0.45f : 0.0f);
        editor->repaint();
    }
};

EditorStage::EditorStage() : parts (std::make_unique<Parts>())
{
    auto& p = *parts;
    if (! p.sandbox.createDirectory())
        throw std::runtime_error ("cannot create " + p.sandbox.getFullPathName().toStdString());
    // The settings file and the variables that point into the sandbox must be in place before the
    // processor and editor are created, or their startup could pick up the user's own settings and
    // library.
    const auto settings = p.sandbox.getChildFile ("settings.xml");
    settings.replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\" tutorialOnStartup=\"0\"/>");
    ::setenv ("ZOREL_SETTINGS_FILE", settings.getFullPathName().toRawUTF8(), 1);
    ::setenv ("ZOREL_LIBRARY_ROOT", p.sandbox.getChildFile ("library").getFullPathName().toRawUTF8(), 1);

    // The same face the editor's tests pin, so text is set alike everywhere.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("DejaVu Sans");
    zorel::zorelui::applyTheme (zorel::zorelui::ThemeId::amber);
    // This replaces the clock for the whole process, which is why the destructor clears it again.
    zorel::zorelui::environment::setClock ([] { return stageSeconds; });

    p.processor = std::make_unique<ZorelAudioProcessor>();
    // prepareToPlay does not itself update the rate and block size that the processor reports, so
    // they are set first, as a host's wrapper does.
    p.processor->setRateAndBufferSizeDetails (sampleRate, 512);
    p.processor->prepareToPlay (sampleRate, 512);
    p.editor = std::make_unique<ZorelAudioProcessorEditor> (*p.processor);
    // Scales are derived from the editor's measured bounds, so another opening size would give
    // different pictures.
    if (p.editor->getWidth() != 914 || p.editor->getHeight() != 685)
        throw std::runtime_error ("the editor did not open at 100 %");
    p.loadMaterials();
    p.showModulation();
    // The fingerprint is taken after the materials and modulation are in place, so that it covers
    // them and the name is shown for the state as posed.
    p.processor->recordCurrentPreset ({}, p.processor->createPresetFingerprint(), "Glass Cloud");
    p.editor->tickPresetDirtyState();
    // This comes last because it writes straight into the views; neither the constructor nor shoot
    // pumps messages afterwards that could replace those values.
    p.showPlaying();
}

EditorStage::~EditorStage()
{
    auto& p = *parts;
    p.editor.reset();
    // The condition never holds, so this pumps for the full 50 ms and lets messages left over from
    // the editor run while the processor still exists.
    pumpUntil ([] { return false; }, 50);
    p.processor->releaseResources();
    p.processor.reset();
    zorel::zorelui::environment::setClock ({});
    // The folder is deleted only once the processor is gone, since the loaded materials come from
    // it.
    p.sandbox.deleteRecursively();
}

Excerpt EditorStage::shoot (Panel panel, const std::vector<Anchor>& anchors, juce::Point<int> room)
{
    auto& p = *parts;
    auto& target = p.component (panel);
    const auto area = p.inEditor (target);
    // The smaller ratio lets the whole panel fit. The 914 x 685 editor in a room of 1800 x 840
    // gets min (1.97, 1.23) = 1.23, so the height decides.
    const auto scale = juce::jmin ((float) room.x / area.getWidth(), (float) room.y / area.getHeight());

    Excerpt excerpt;
    // The editor is painted at this scale rather than enlarged afterwards, so text and lines stay
    // sharp above 100 %.
    excerpt.image = p.editor->createComponentSnapshot (area.getSmallestIntegerContainer(), true, scale);
    for (const auto& anchor : anchors)
    {
        auto& scope = p.component (anchor.scope);
        juce::Point<float> point;
        // Since findNamed passes over hidden components, an anchor on one of them also takes the
        // fallback.
        if (auto* named = anchor.name != nullptr ? findNamed (scope, anchor.name) : nullptr)
        {
            const auto r = p.inEditor (*named);
            point = { r.getX() + r.getWidth() * anchor.on.x, r.getY() + r.getHeight() * anchor.on.y };
        }
        else
        {
            const auto r = p.inEditor (scope);
            point = { r.getX() + r.getWidth() * anchor.fallback.x, r.getY() + r.getHeight() * anchor.fallback.y };
        }
        // The origin is that of the whole-pixel rectangle the snapshot was cut from, so points and
        // picture line up. With origin (10, 20) and scale 2, the editor point (60, 45) lands on
        // pixel (100, 50).
        excerpt.points.push_back ((point - area.getSmallestIntegerContainer().getPosition().toFloat()) * scale);
    }
    return excerpt;
}
} // namespace zorel_images
