#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/MaterialMarkerState.h"

// The preset state tree: one "PARAMETERS" tree behind preset files, the host's
// saved state, the fingerprint and preset undo steps. These functions build and
// read its parts; the processor's canonicalPresetState turns any stored tree into
// the one canonical form.
namespace zorel
{
constexpr int presetStateVersion = 19;

inline const juce::String initPresetName { "INIT MATERIAL STUDY" };
inline const juce::String emptySlotName { "Drop sample" };
inline const juce::String presetKind { "zorel-preset" };
inline const juce::String hostStateKind { "host-state" };
inline const juce::String presetFileExtension { ".zrpreset" };

// A "PARAMETERS" element with one "PARAM" {id, value} per ranged parameter of the
// list, in list order, each value the parameter's plain value widened to double.
juce::ValueTree parameterSnapshot (juce::AudioProcessorValueTreeState& tree,
                                   const juce::Array<juce::AudioProcessorParameter*>& parameters);

// The complete "markers" element of a marker state: all five properties, every
// point and every suppressed position, in the state's order.
juce::ValueTree writeMarkers (const domain::MaterialMarkerState& state);

// Resets the state to the default, then reads a "markers" element into it; an
// invalid tree leaves the default and is accepted. False at the first violation,
// with a partial state that callers discard.
bool readMarkers (const juce::ValueTree& tree, domain::MaterialMarkerState& state);

// A stored number: the value's trimmed text holds a digit, parses completely and
// is finite.
bool readNumber (const juce::var& value, double& result);

// A stored whole number: missing gives the fallback; a value that is not a
// number, not whole or outside the 32-bit range gives the unreadable value, so
// "4294967315" is never taken for 19 as the framework's wrapping conversion would.
int readStoredInteger (const juce::ValueTree& tree, const juce::Identifier& name, int missing, int unreadable);

// Whether a marker state is the default one, which a slot stores no "markers" for.
bool isDefaultMarkerState (const domain::MaterialMarkerState& state);

// Whether a stored path is absolute: it begins with "/" or "~". Any other stored
// path names nothing.
inline bool isStoredAbsolutePath (const juce::String& path)
{
    return path.startsWithChar ('/') || path.startsWithChar ('~');
}

// The text preset files and fingerprints use: the framework's default XML format
// (UTF-8 declaration, two-space indentation, attributes wrapped at 60 columns,
// "\r\n" line ends). Empty for an invalid tree.
juce::String presetStateText (const juce::ValueTree& tree);
} // namespace zorel
