// Restores a host state whose layers name the given audio files, one per layer
// in order (a file may be named more than once), and prints how long
// setStateInformation took, whether the sound was applied and how many decoded
// materials the layers hold. Its peak memory is the figure to watch:
//
//   /usr/bin/time -v zorel_restore_bench long.wav long.wav long.wav ...
//
// A long sample that costs no disk: an 8-bit mono WAV header declaring N frames,
// then the file truncated (grown sparsely) to 44 + N bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <juce_events/juce_events.h>

#include "processor/PluginProcessor.h"

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 7)
    {
        std::fprintf (stderr, "usage: %s FILE [FILE...] (one per layer, at most six)\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // Keeps the processor away from the content and settings of whoever runs it.
    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("zorel-restore-bench-" + juce::Uuid().toString());
    sandbox.createDirectory();
    ::setenv ("ZOREL_LIBRARY_ROOT", sandbox.getChildFile ("library").getFullPathName().toRawUTF8(), 1);
    ::setenv ("ZOREL_SETTINGS_FILE", sandbox.getChildFile ("settings.xml").getFullPathName().toRawUTF8(), 1);
    sandbox.getChildFile ("settings.xml").replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\"/>");

    juce::ValueTree materials ("materials");
    for (int i = 1; i < argc; ++i)
        materials.appendChild (juce::ValueTree ("material", { { "index", i - 1 },
                                                              { "loaded", true },
                                                              { "path", juce::File::getCurrentWorkingDirectory()
                                                                            .getChildFile (argv[i])
                                                                            .getFullPathName() } }),
                               nullptr);
    juce::ValueTree state ("PARAMETERS", { { "version", 19 }, { "kind", "host-state" } });
    state.appendChild (materials, nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);

    int distinct = 0, loaded = 0;
    double seconds = 0.0;
    {
        zorel::ZorelAudioProcessor processor;
        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (block.getData(), (int) block.getSize());
        seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        std::set<const void*> materialsHeld;
        for (int i = 0; i < zorel::ZorelAudioProcessor::numSlots; ++i)
            if (const auto material = processor.captureMaterialSlotState (i).material)
            {
                ++loaded;
                materialsHeld.insert (material.get());
            }
        distinct = (int) materialsHeld.size();
    }
    sandbox.deleteRecursively();
    std::printf ("restore: %.2f s, %d layers loaded, %d decoded materials\n", seconds, loaded, distinct);
    return 0;
}
