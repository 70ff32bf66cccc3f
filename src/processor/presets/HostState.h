#pragma once

#include <functional>
#include <optional>

#include <juce_data_structures/juce_data_structures.h>

// The two children a host's saved state adds to the preset state tree: the
// instance colour and the identity of the current preset.
namespace zorel
{
class ZorelAudioProcessor;

// The current-preset record a restore puts back.
struct HostPresetPresentation
{
    juce::File file;
    juce::String cleanFingerprint;
    juce::String name;
};

struct HostStateRestore
{
    // Engaged for every host state: -1 when the stored colour is missing or not 0-7.
    std::optional<int> instanceColourId;
    // Engaged when the state names a preset with a readable clean fingerprint.
    std::optional<HostPresetPresentation> presentation;
};

// What restoring a tree brings back besides the sound: nothing unless the tree
// comes without a preset file and its "kind" is "host-state". The clean
// fingerprint is brought to the current canonical form. The preset file is kept
// only when it is an existing preset file, so a later Save never writes over a
// file the state merely names. fingerprintOf gives a stored tree's text in the
// current canonical form, or the empty text. Takes no lock; any thread.
HostStateRestore readHostStateRestore (const juce::ValueTree& tree, const juce::File& presetFile,
                                       const std::function<juce::String (const juce::ValueTree&)>& fingerprintOf);

// Whether a file is an existing ".zrpreset" that a loader would accept.
bool isExistingPresetFile (const juce::File& file);
} // namespace zorel
