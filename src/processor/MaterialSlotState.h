#pragma once

#include <functional>
#include <memory>

#include <juce_core/juce_core.h>

#include "domain/MaterialMarkerState.h"

namespace zorel
{
class PreparedMaterial;

// One of the six material slots. The prepared material and the source file are
// shared between copies; the markers are copied by value.
struct MaterialSlotState
{
    std::shared_ptr<PreparedMaterial> material;
    std::shared_ptr<juce::File> source;
    juce::String displayName;
    int playbackState = domain::MaterialPlaybackState::active;
    bool loaded = false;
    juce::String libraryKey;
    juce::String path;
    domain::MaterialMarkerState markers;
};

enum class PreparationResult
{
    applied,
    failed,
    superseded
};

// A finished preparation waiting for the message thread to commit it.
struct PreparedChange
{
    juce::String error;
    std::function<void (PreparationResult, const juce::String&)> completion;
};
} // namespace zorel
