#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "domain/ShapeCurve.h"

namespace zorel
{
// The "shape" tree of a shape source and of a ".zrshape" file: "name",
// "version" 1 and one "point" (x, y, bend, handleX) per curve point.

// The tree of a sanitised copy of curve. Pure; safe under any lock.
juce::ValueTree shapeCurveTree (const domain::ShapeCurve& curve, const juce::String& name);

// The sanitised curve of the tree's first 64 "point" children; the straight
// rise when there are fewer than two. Pure; safe under any lock.
domain::ShapeCurve readShapeCurve (const juce::ValueTree& tree);

// Writes a ".zrshape" file named after destination, its extension replaced or
// added, with the editor's grid and step. Refuses factory content. Returns the
// file written, or the empty file with a sentence in error.
juce::File saveShapePreset (const domain::ShapeCurve& curve, int grid, bool step, const juce::File& destination,
                            juce::String& error);

// Checks a shape file from outside and copies it under a free name into the
// "shapes" folder of libraryRoot. Returns the copy, or the empty file with a
// sentence in error.
juce::File importShapePreset (const juce::File& source, const juce::File& libraryRoot, juce::String& error);
} // namespace zorel
