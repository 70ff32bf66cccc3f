/*
 * Rebuilds the list of shape presets from the content library's files. refresh() empties the list,
 * scans the root, turns each readable shape file into a Preset and sorts the result. A file that
 * fails a check is skipped without a report, so the others still appear.
 */
#include "processor/presets/ShapePresetLibrary.h"

#include <algorithm>

#include <juce_data_structures/juce_data_structures.h>

#include "processor/presets/ContentLibrary.h"
#include "processor/presets/OutsideXml.h"
#include "processor/presets/ShapePresets.h"

namespace zorel
{
namespace
{
constexpr int defaultGrid = 16;

// A missing grid gives 16, while a stored value outside the four accepted sizes, such as 12, gives
// 0.
int gridFrom (const juce::ValueTree& tree)
{
    const int grid = tree.getProperty ("grid", defaultGrid);
    return (grid == 4 || grid == 8 || grid == 16 || grid == 32) ? grid : 0;
}

// Factory presets come first, then folder and name decide. The natural, case-insensitive
// comparison puts "Shape 2" before "Shape 10".
bool listsBefore (const ShapePresetLibrary::Preset& a, const ShapePresetLibrary::Preset& b)
{
    if (a.factory != b.factory)
        return a.factory;
    if (const int byFolder = a.folder.compareNatural (b.folder, false); byFolder != 0)
        return byFolder < 0;
    return a.name.compareNatural (b.name, false) < 0;
}
} // namespace

ShapePresetLibrary::ShapePresetLibrary (juce::File libraryRoot) : root (std::move (libraryRoot)) {}

void ShapePresetLibrary::refresh()
{
    presets.clear();

    ContentLibrary library (root);
    library.refresh (LibraryContent::shapes);

    for (const auto& item : library.items)
    {
        juce::String refusal;
        const auto xml = OutsideXml::readFile (item.file, OutsideXmlKind::shape, refusal);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("shape"))
            continue;

        const auto tree = juce::ValueTree::fromXml (*xml);
        // A missing version reads as 0 and is skipped like any other unsupported one.
        if ((int) tree.getProperty ("version", 0) != 1 || tree.getNumChildren() < 2)
            continue;

        Preset preset;
        preset.name = item.name;
        preset.folder = item.folder;
        preset.curve = readShapeCurve (tree);
        preset.file = item.file;
        preset.factory = item.factory;
        preset.grid = gridFrom (tree);
        preset.step = tree.getProperty ("step", false);
        presets.push_back (std::move (preset));
    }

    // Presets that compare equal keep the order in which the library listed them.
    std::stable_sort (presets.begin(), presets.end(), listsBefore);
}
} // namespace zorel
