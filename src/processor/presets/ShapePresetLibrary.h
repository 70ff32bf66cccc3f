#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "domain/ShapeCurve.h"

namespace zorel
{
// The valid ".zrshape" files of the factory content and of the user library,
// as the shape editor's menu shows them. Lives on the message thread.
class ShapePresetLibrary
{
public:
    struct Preset
    {
        juce::String name;
        juce::String folder;
        domain::ShapeCurve curve;
        juce::File file;
        bool factory = false;
        int grid = 16; // 4, 8, 16 or 32; 0 for any other stored value
        bool step = false;
    };

    explicit ShapePresetLibrary (juce::File libraryRoot);

    juce::File root;
    std::vector<Preset> presets;

    // Rebuilds presets from the shape files the content library lists: factory
    // before user, then by folder and by name in natural order. Files that are
    // not version-1 "shape" documents with at least two children are left out.
    void refresh();
};
} // namespace zorel
