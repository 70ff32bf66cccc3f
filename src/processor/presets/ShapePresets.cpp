/*
 * Converts shape curves to property trees and back, and moves such trees to and from disk. Both
 * conversions run the curve through sanitize(), so neither direction passes on raw point values.
 * Saving puts grid and step on the root next to the curve's own properties and writes the tree as
 * XML. Importing parses the source only to check it, then copies the source file itself rather
 * than writing the parsed tree again. Both file functions report a failure as an empty File with a
 * sentence in error.
 */
#include "processor/presets/ShapePresets.h"

#include "processor/presets/ContentLibrary.h"
#include "processor/presets/OutsideXml.h"

namespace zorel
{
namespace
{
const juce::Identifier shapeType { "shape" };
const juce::Identifier pointType { "point" };
constexpr int shapeVersion = 1;
} // namespace

juce::ValueTree shapeCurveTree (const domain::ShapeCurve& curve, const juce::String& name)
{
    auto sanitised = curve;
    sanitised.sanitize();

    juce::ValueTree tree (shapeType);
    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("version", shapeVersion, nullptr);
    for (int i = 0; i < sanitised.count; ++i)
    {
        const auto& p = sanitised.points[(size_t) i];
        juce::ValueTree point (pointType);
        point.setProperty ("x", (double) p.x, nullptr);
        point.setProperty ("y", (double) p.y, nullptr);
        point.setProperty ("bend", (double) p.bend, nullptr);
        point.setProperty ("handleX", (double) p.handleX, nullptr);
        tree.appendChild (point, nullptr);
    }
    return tree;
}

domain::ShapeCurve readShapeCurve (const juce::ValueTree& tree)
{
    domain::ShapeCurve curve;
    int read = 0;
    for (const auto& child : tree)
    {
        // Tested before read++ so that the index stays below kMaxShapePoints; surplus points are
        // dropped, not refused.
        if (read >= domain::kMaxShapePoints)
            break;
        if (! child.hasType (pointType))
            continue;

        auto& p = curve.points[(size_t) read++];
        // Properties that came from XML are strings, which the cast to double parses. An absent
        // handleX reads as 0.5, the other three as 0.
        p.x = (float) (double) child.getProperty ("x", 0.0);
        p.y = (float) (double) child.getProperty ("y", 0.0);
        p.bend = (float) (double) child.getProperty ("bend", 0.0);
        p.handleX = (float) (double) child.getProperty ("handleX", 0.5);
    }

    if (read <= 1)
        return domain::ShapeCurve {};

    // The count is set before sanitize() so that it works on exactly the points read above.
    curve.count = read;
    curve.sanitize();
    return curve;
}

juce::File saveShapePreset (const domain::ShapeCurve& curve, int grid, bool step, const juce::File& destination,
                            juce::String& error)
{
    // "pad.xml" becomes "pad.zrshape", while "pad.ZRSHAPE" stays, since the extension test ignores
    // case. The checks and the stored name below use this final file, not destination.
    const auto file = destination.hasFileExtension ("zrshape") ? destination : destination.withFileExtension ("zrshape");
    if (! ContentLibrary::writableDestination (file, error))
        return {};

    if (! file.getParentDirectory().createDirectory())
    {
        error = "Could not create the shapes folder.";
        return {};
    }

    auto tree = shapeCurveTree (curve, file.getFileNameWithoutExtension());
    tree.setProperty ("grid", grid, nullptr);
    tree.setProperty ("step", step, nullptr);

    // The framework's file writer goes through a temporary file beside the target
    // and deletes it when the write fails.
    const auto xml = tree.createXml();
    if (xml == nullptr || ! xml->writeTo (file))
    {
        error = "Could not save the shape.";
        return {};
    }
    return file;
}

juce::File importShapePreset (const juce::File& source, const juce::File& libraryRoot, juce::String& error)
{
    juce::String refusal;
    const auto xml = OutsideXml::readFile (source, OutsideXmlKind::shape, refusal);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (shapeType.toString())
        || ! xml->hasAttribute ("version") || xml->getIntAttribute ("version") != shapeVersion)
    {
        error = "Invalid shape file.";
        return {};
    }

    // Counted as the reader sees them: only children of type exactly "point" are points.
    int points = 0;
    for (const auto& child : juce::ValueTree::fromXml (*xml))
        points += child.hasType (pointType) ? 1 : 0;
    // Stricter than readShapeCurve(), which cuts a longer list at the limit: here one point too
    // many refuses the whole file.
    if (points < 2 || points > domain::kMaxShapePoints)
    {
        error = "Invalid shape point count.";
        return {};
    }

    // The free name is chosen only after the checks, so a refused file leaves the library
    // untouched. A failed copy leaves its sentence in error.
    const auto destination = ContentLibrary::uniqueDestination (libraryRoot.getChildFile ("shapes"), source);
    if (! ContentLibrary::copyFile (source, destination, error))
        return {};
    return destination;
}
} // namespace zorel
