#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
class ZorelAudioProcessor;

// Lists the layers whose media are missing and offers to relocate them.
struct MissingMediaDialog
{
    // Opens over the editor that holds parent; clears the processor's note.
    static void show (juce::Component& parent, ZorelAudioProcessor& processor);
};
} // namespace zorel
