/*
 * Runs the factory generator into a temporary library and loads what it wrote through the real
 * processor, with a held note to hear it. One test relies on the startup load, so the library root
 * and its content must be in place before the processor is built. The other loads each preset into
 * an instance of its own, gathers what the presets use and how they sound, and then judges the
 * bank as a whole: features covered between them, and no two sounds too close.
 */
#include <gtest/gtest.h>

#include <set>

#include "processor/ProcessorRig.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

// The factory content the bundle carries, made by the project's own generator,
// loaded the way a fresh install meets it.
namespace zorel::test
{
namespace
{
// The checks in here are EXPECTs because a fatal ASSERT cannot be used in a function that returns
// a value. After a failed run the folder is still returned, and the callers fail on what is
// missing.
juce::File writeFactoryInto (const juce::File& libraryRoot)
{
    const auto factory = libraryRoot.getChildFile ("Factory");
    juce::ChildProcess generator;
    EXPECT_TRUE (generator.start (juce::StringArray { ZOREL_FACTORY_EXECUTABLE, factory.getFullPathName() }));
    generator.waitForProcessToFinish (60000);
    EXPECT_EQ (generator.getExitCode(), 0u) << generator.readAllProcessOutput();
    return factory;
}

juce::Array<juce::File> factoryPresets (const juce::File& factory)
{
    // The search includes subfolders. Its order is not guaranteed, so the sort keeps traces and
    // failure messages in the same order from run to run.
    auto files = factory.findChildFiles (juce::File::findFiles, true, "*.zrpreset");
    files.sort();
    return files;
}

// There is no note-off, so the note is held for the whole render.
const std::vector<TimedMessage> middleC { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } };
} // namespace

TEST (FactoryContent, TheFirstPresetLoadsAtConstructionAndPlays)
{
    TempFolder library;
    ScopedEnv root ("ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8());
    writeFactoryInto (library.folder);

    // The logger has to exist before the rig, since the line it looks for is written while the
    // processor is constructed.
    CapturingLogger log;
    ProcessorRig rig;
    EXPECT_EQ (log.count ("Loaded startup preset: Bell Cloud.zrpreset"), 1) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (rig->getCurrentPresetName(), "Bell Cloud");

    const auto out = rig.render (48000, middleC);
    // A linear peak of 0.01 is -40 dB, so this asks for sound at all, not for a good level.
    EXPECT_GT (peakOf (out, 0, out.getNumSamples()), 0.01f) << "a held note plays the factory material";
}

TEST (FactoryContent, EveryPresetLoadsAsOneStepAndPlaysAClearlyAudibleBalancedSoundOfItsOwn)
{
    TempFolder library;
    ScopedEnv root ("ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8());
    const auto presets = factoryPresets (writeFactoryInto (library.folder));
    ASSERT_GE (presets.size(), 10);

    const auto rms = [] (const juce::AudioBuffer<float>& b, int channel) { return b.getRMSLevel (channel, 0, b.getNumSamples()); };
    // One buffer is added per preset, in order, so sounds[i] belongs to presets[i]. The ASSERT
    // inside the loop leaves the test, so the two cannot get out of step.
    std::vector<juce::AudioBuffer<float>> sounds;
    // What the bank shows a fresh user of the instrument, preset by preset.
    std::set<int> schedulerModes;
    std::set<juce::String> effectsOn, shown;
    for (const auto& file : presets)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        // Its own fresh instance each: another preset's reverb tail cannot pass for this one.
        ProcessorRig rig;
        // Construction may already have loaded a startup preset. With the history cleared, the
        // description read below comes from this load.
        rig->getUndoManager().clearUndoHistory();
        std::optional<std::pair<PreparationResult, juce::String>> outcome;
        // The result arrives by callback, so the message loop is pumped until the optional is
        // filled. Empty means no answer yet.
        rig->loadPresetFileAsync (file, [&] (PreparationResult result, const juce::String& message) { outcome = { result, message }; });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.has_value(); }));
        EXPECT_EQ (outcome->first, PreparationResult::applied);
        EXPECT_EQ (outcome->second, juce::String()) << "every material of the preset decodes";
        EXPECT_EQ (rig->getUndoManager().getUndoDescription(), "Load Preset " + file.getFileNameWithoutExtension());
        // Not read as a preset from before the filter and compressor models existed.
        EXPECT_EQ (rig->getParameterTree().getRawParameterValue ("fx_filter_model")->load(), 0.0f);
        EXPECT_EQ (rig->getParameterTree().getRawParameterValue ("fx_compressor_auto_gain")->load(), 1.0f);

        const auto value = [&rig] (const char* id) { return rig->getParameterTree().getRawParameterValue (id)->load(); };
        // Switches are read as raw floats, hence the 0.5 threshold. A preset with this switch on
        // adds nothing to the scheduler modes, so all four must come from other presets.
        if (value ("scheduler_single") > 0.5f)
            shown.insert ("a single grain per note");
        else
            schedulerModes.insert ((int) value ("scheduler_mode"));
        for (const char* id : { "fx_ladder_enabled", "fx_eq_enabled", "fx_delay_enabled", "fx_space_enabled", "fx_limiter_enabled" })
            if (value (id) > 0.5f)
                effectsOn.insert (id);
        int layers = 0;
        for (int slot = 0; slot < ZorelAudioProcessor::numSlots; ++slot)
        {
            const auto state = rig->captureMaterialSlotState (slot);
            layers += state.material != nullptr ? 1 : 0;
            if (! state.markers.markers.empty())
                shown.insert ("markers");
        }
        if (layers >= 3)
            shown.insert ("a sound of three layers");
        auto& model = rig->getModulationModel();
        for (const auto slot : model.activeSources())
        {
            const auto config = model.configuration (slot);
            // A modulator that is set up but bypassed, or routed nowhere, is not heard and so does
            // not count as shown.
            if (! domain::isModuleSlot (slot) || config.bypassed || model.assignmentsForSource (slot).empty())
                continue;
            shown.insert (config.type == domain::ModulatorType::shape ? "routes from a shape" : "routes from a random source");
            if (config.evolution.enabled)
                shown.insert ("grain evolution");
        }

        auto out = rig.render (96000, middleC);
        // Counting gives one failure with a total instead of one for each bad sample.
        int nonFinite = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                nonFinite += std::isfinite (out.getSample (ch, i)) ? 0 : 1;
        EXPECT_EQ (nonFinite, 0);
        const float peakDb = juce::Decibels::gainToDecibels (peakOf (out, 0, out.getNumSamples()));
        // Subtracting decibels compares the channels as a ratio: RMS levels of 0.2 and 0.1 differ
        // by about 6 dB and fail. Two silent channels would pass here, but the peak check above
        // catches them.
        const float balanceDb = juce::Decibels::gainToDecibels (rms (out, 0)) - juce::Decibels::gainToDecibels (rms (out, 1));
        EXPECT_GT (peakDb, -20.0f) << "clearly audible";
        EXPECT_LT (std::abs (balanceDb), 3.0f) << "balanced";
        sounds.push_back (std::move (out));
    }

    EXPECT_EQ (schedulerModes, (std::set<int> { 0, 1, 2, 3 })) << "each scheduler mode";
    EXPECT_EQ (effectsOn.size(), 5u) << "each effect";
    for (const char* what : { "a single grain per note", "markers", "a sound of three layers", "routes from a shape",
                              "routes from a random source", "grain evolution" })
        EXPECT_TRUE (shown.count (what) == 1) << what;

    for (size_t a = 0; a < sounds.size(); ++a)
        for (size_t b = a + 1; b < sounds.size(); ++b)
        {
            // Subtracting one sound from the other leaves nothing if they are equal. With an RMS
            // of 0.2 for the first sound, the remainder must exceed 0.02.
            juce::AudioBuffer<float> difference (sounds[a]);
            for (int ch = 0; ch < 2; ++ch)
                difference.addFrom (ch, 0, sounds[b], ch, 0, difference.getNumSamples(), -1.0f);
            EXPECT_GT (difference.getRMSLevel (0, 0, difference.getNumSamples()), 0.1f * sounds[a].getRMSLevel (0, 0, difference.getNumSamples()))
                << presets[(int) a].getFileName() << " and " << presets[(int) b].getFileName() << " sound alike";
        }
}
} // namespace zorel::test
