/*
 * Checks how a shape curve travels between memory, a ValueTree, XML text and files in a preset
 * library. The first tests turn a curve into a tree and read it back, and the later ones save,
 * list and import files under a temporary library root. Small builders supply raw curves and XML
 * text, so each test can hand over unsorted, oversized or malformed input. Expected curves mostly
 * come from sanitising the same input separately, since writing and reading are both expected to
 * yield sanitised points. The reader, the listing and the import differ in strictness: the reader
 * falls back to a default line, the listing skips a bad file, and the import refuses it with a
 * sentence.
 */
#include <gtest/gtest.h>

#include <map>

#include "processor/presets/ShapePresetLibrary.h"
#include "processor/presets/ShapePresets.h"
#include "support/TestSupport.h"

namespace
{
using zorel::ShapePresetLibrary;
using zorel::domain::kMaxShapePoints;
using zorel::domain::ShapeCurve;
using zorel::domain::ShapePoint;
using namespace zorel::test;

// Works on its own copy, so the caller keeps the raw curve and can still hand that one to the code
// being tested.
ShapeCurve sanitised (ShapeCurve curve)
{
    curve.sanitize();
    return curve;
}

// Stores the points exactly as given, unsorted and unclamped, so that sanitising is left to the
// code under test. There is no bounds check: the list must fit the curve's points array.
ShapeCurve curveOf (std::initializer_list<ShapePoint> points)
{
    ShapeCurve curve;
    // A default curve already holds two points. Without this reset the listed points would be
    // stored behind them.
    curve.count = 0;
    for (const auto& p : points)
        curve.points[(size_t) curve.count++] = p;
    return curve;
}

// A shape with n points, each x = i / (n - 1) and alternating levels.
juce::String pointsXml (int n)
{
    juce::String text;
    // For n = 3 this gives x = 0, 0.5, 1 and y = 0, 1, 0. The n > 1 test keeps a single point from
    // computing 0 / 0, and n = 0 yields empty text.
    for (int i = 0; i < n; ++i)
        text << "<point x=\"" << (n > 1 ? (double) i / (n - 1) : 0.0) << "\" y=\"" << (i % 2) << "\" bend=\"0\" handleX=\"0.5\"/>";
    return text;
}

// The attributes and the root name are pasted in unchecked, so a case can break one rule at a
// time. The defaults make a file that is accepted with two or more points and carries no name,
// grid or step.
juce::String shapeXml (int points, const char* attributes = "version=\"1\"", const char* root = "shape")
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root + " " + attributes + ">"
           + pointsXml (points) + "</" + root + ">";
}

// Creates missing folders first, so nested paths can be passed directly. An existing file is
// replaced, which the import test relies on when it reuses one source name.
juce::File write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

// Keeps the stored order, so comparing the result checks the order of the properties as well as
// their names.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

// The raw curve goes in with x values out of order and several fields out of range. Comparing
// against a separately sanitised copy shows that the tree builder sanitises on its own.
TEST (ShapeCurveTree, HoldsNameVersionAndTheSanitisedPoints)
{
    const auto curve = curveOf ({ { 0.7f, 0.2f, 0.9f, 0.3f }, { -0.5f, 0.9f, -2.0f, 0.5f }, { 1.5f, 2.0f, 0.4f, 1.7f } });
    const auto clean = sanitised (curve);
    ASSERT_EQ (clean.count, 3);

    const auto tree = zorel::shapeCurveTree (curve, "Rise");
    EXPECT_TRUE (tree.hasType ("shape"));
    EXPECT_EQ (propertyNames (tree), juce::StringArray ("name", "version"));
    EXPECT_EQ (tree["name"].toString(), "Rise");
    EXPECT_EQ ((int) tree["version"], 1);
    ASSERT_EQ (tree.getNumChildren(), clean.count);
    for (int i = 0; i < clean.count; ++i)
    {
        const auto point = tree.getChild (i);
        const auto& expected = clean.points[(size_t) i];
        EXPECT_TRUE (point.hasType ("point"));
        EXPECT_EQ (propertyNames (point), juce::StringArray ("x", "y", "bend", "handleX"));
        // The value passes through double. Widening a float to double is exact, so narrowing it
        // again gives the same float and an exact comparison is fair.
        EXPECT_EQ ((float) (double) point["x"], expected.x);
        EXPECT_EQ ((float) (double) point["y"], expected.y);
        EXPECT_EQ ((float) (double) point["bend"], expected.bend);
        EXPECT_EQ ((float) (double) point["handleX"], expected.handleX);
    }
}

// The values are ones that text could damage: a tiny x likely to need an exponent, fractions with
// many digits, and two points sharing one x, whose order must survive.
TEST (ReadShapeCurve, ReadsBackWhatTheTreeHoldsAlsoThroughXmlText)
{
    const auto curve = curveOf ({ { 0.0f, 0.1f, 0.0333333f, 0.25f },
                                  { 1.0e-7f, 0.7f, -0.2f, 0.9f },
                                  { 0.333333f, 0.123456789f, 0.05f, 0.5f },
                                  { 0.333333f, 0.9f, 0.0f, 0.0f },
                                  { 1.0f, 1.0f, 0.0f, 0.5f } });
    const auto expected = sanitised (curve);
    const auto tree = zorel::shapeCurveTree (curve, "Odd values");
    EXPECT_EQ (zorel::readShapeCurve (tree), expected);

    const auto xml = juce::parseXML (tree.toXmlString());
    ASSERT_NE (xml, nullptr);
    // After parsing, the properties are strings instead of numbers, so this also covers the
    // reader's conversion from text.
    EXPECT_EQ (zorel::readShapeCurve (juce::ValueTree::fromXml (*xml)), expected);
}

TEST (ReadShapeCurve, KeepsTwoToSixtyFourPointsAndFallsBackToTheRisingLine)
{
    struct Case
    {
        int points;
        int expectedCount;
    };
    for (const auto& c : { Case { 0, 2 }, Case { 1, 2 }, Case { 2, 2 }, Case { 64, 64 }, Case { 65, 64 }, Case { 70, 64 } })
    {
        SCOPED_TRACE (c.points);
        const auto xml = juce::parseXML (shapeXml (c.points));
        ASSERT_NE (xml, nullptr);
        const auto curve = zorel::readShapeCurve (juce::ValueTree::fromXml (*xml));
        EXPECT_EQ (curve.count, c.expectedCount);
        if (c.points <= 1)
        {
            EXPECT_EQ (curve, ShapeCurve {});
        }
        else
        {
            // With 65 points the curve keeps 0 to 63, and index 62 has y = 62 % 2 = 0. Had the
            // first point been dropped instead of the last, index 62 would hold point 63 with y =
            // 1.
            EXPECT_EQ (curve.points[(size_t) (c.expectedCount - 2)].y, (float) ((c.expectedCount - 2) % 2))
                << "the first points are the ones read";
        }
    }
    // An invalid tree has no children, so it takes the same fallback as a shape without points.
    EXPECT_EQ (zorel::readShapeCurve (juce::ValueTree()), ShapeCurve {});
}

// Of the five children, "meta" and "Point" are passed over because the name must match with its
// case, which leaves three points.
TEST (ReadShapeCurve, ReadsOnlyPointChildrenWithTheirDefaultsAndSanitises)
{
    juce::ValueTree tree ("curve"); // the tree's own name and properties are not looked at
    tree.setProperty ("version", 7, nullptr);
    tree.appendChild (juce::ValueTree ("meta", { { "x", 0.5 } }), nullptr);
    tree.appendChild (juce::ValueTree ("point", { { "x", 0.2 }, { "y", 0.4 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Point", { { "x", 0.5 }, { "y", 1.0 } }), nullptr);
    tree.appendChild (juce::ValueTree ("point", { { "x", 0.6 }, { "y", 0.8 }, { "bend", 0.05 } }), nullptr);
    // Text that is no number converts to 0, hence the y of 0 expected below.
    tree.appendChild (juce::ValueTree ("point", { { "x", 1.5 }, { "y", "not a number" }, { "handleX", 0.2 } }), nullptr);

    const auto curve = zorel::readShapeCurve (tree);
    ASSERT_EQ (curve.count, 3);
    EXPECT_EQ (curve.points[0], (ShapePoint { 0.0f, 0.4f, 0.0f, 0.5f })); // first point moved to phase 0
    EXPECT_EQ (curve.points[1], (ShapePoint { 0.6f, 0.8f, 0.05f, 0.5f })); // handleX missing: 0.5
    EXPECT_EQ (curve.points[2], (ShapePoint { 1.0f, 0.0f, 0.0f, 0.5f }));  // x 1.5 clamped; last point's handle reset
}

// Shape files in a library rooted at a fresh ZOREL_LIBRARY_ROOT.
class ShapeLibraryRoot : public ::testing::Test
{
protected:
    // Must be declared before rootVariable, whose initialiser reads this folder's path; members
    // are initialised in declaration order.
    TempFolder temp;
    ScopedEnv rootVariable { "ZOREL_LIBRARY_ROOT", temp.folder.getFullPathName().toRawUTF8() };
    // Holds import sources. Being outside the root, they cannot show up in the listing beside
    // their copies.
    TempFolder outside;

    juce::File root() const { return temp.folder; }

    // Builds a new library on each call, so the result reflects what is on disk now and nothing
    // remembered from an earlier scan. The presets are copied out because the library ends with
    // the call.
    std::vector<ShapePresetLibrary::Preset> listed() const
    {
        ShapePresetLibrary library (root());
        library.refresh();
        return library.presets;
    }
};

TEST_F (ShapeLibraryRoot, ASavedShapeIsListedAndReadsBackEqual)
{
    const auto curve = curveOf ({ { 0.0f, 0.0f, 0.3f, 0.2f }, { 0.25f, 0.9f, -0.1f, 0.5f }, { 0.25f, 0.1f, 0.0f, 0.5f },
                                  { 0.8f, 0.6f, 0.0f, 0.7f }, { 1.0f, 0.3f, 0.0f, 0.5f } });
    juce::String error;
    const auto file = zorel::saveShapePreset (curve, 8, true, root().getChildFile ("shapes/Rise.xml"), error);
    ASSERT_EQ (file, root().getChildFile ("shapes/Rise.zrshape")) << error;
    EXPECT_FALSE (root().getChildFile ("shapes/Rise.xml").exists());

    const auto text = file.loadFileAsString();
    // The name attribute comes from the file name, as the save call is given no separate name.
    // Line ends are CRLF, with an empty line after the declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<shape name=\"Rise\" version=\"1\" grid=\"8\" step=\"1\">\r\n"))
        << text;
    // Once every CRLF pair is removed, a remaining line feed would mean that line ends are mixed.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);

    const auto presets = listed();
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].name, "Rise");
    EXPECT_EQ (presets[0].folder, "shapes");
    EXPECT_EQ (presets[0].file, file);
    EXPECT_FALSE (presets[0].factory);
    EXPECT_EQ (presets[0].curve, sanitised (curve));
    EXPECT_EQ (presets[0].grid, 8);
    EXPECT_TRUE (presets[0].step);
    EXPECT_EQ (root().getChildFile ("shapes").getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left
}

// Just the part after the last dot is replaced, so "My.Shape.txt" keeps "My.Shape". An extension
// that already matches apart from case is left as typed. The "new" folder does not exist at first,
// so saving has to create it, and the second case saves over the file of the first.
TEST_F (ShapeLibraryRoot, SavingAlwaysWritesAZrshapeFile)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Rise", "Rise.zrshape" },
        { "Rise.xml", "Rise.zrshape" },
        { "Rise.ZRSHAPE", "Rise.ZRSHAPE" },
        { "My.Shape.txt", "My.Shape.zrshape" },
    };
    for (const auto& [chosen, written] : cases)
    {
        juce::String error;
        const auto file = zorel::saveShapePreset (ShapeCurve {}, 16, false, root().getChildFile (juce::String ("new/") + chosen), error);
        EXPECT_EQ (file, root().getChildFile (juce::String ("new/") + written)) << error;
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("name"), file.getFileNameWithoutExtension());
    }
}

// Each case stops saving at a different stage: the destination is read-only by rule, its folder
// cannot be created, or the file cannot be put in place.
TEST_F (ShapeLibraryRoot, SavingFailsWithItsSentence)
{
    // A regular file where a folder is needed, so no folder can be created at that path.
    const auto blocker = write (root().getChildFile ("blocker"), "a file");
    const auto taken = root().getChildFile ("shapes/Taken.zrshape");
    // Creating a file inside makes "Taken.zrshape" a non-empty folder, which a saved file cannot
    // replace.
    ASSERT_TRUE (taken.getChildFile ("inside.txt").create());

    const std::pair<juce::File, const char*> cases[] = {
        { root().getChildFile ("Factory/Rise.zrshape"), "Factory content is read-only. Save into a user bank." },
        { blocker.getChildFile ("Rise.zrshape"), "Could not create the shapes folder." },
        { taken, "Could not save the shape." },
    };
    for (const auto& [destination, sentence] : cases)
    {
        juce::String error;
        EXPECT_EQ (zorel::saveShapePreset (ShapeCurve {}, 16, false, destination, error), juce::File());
        EXPECT_EQ (error, sentence);
    }
    // The refusal must come before any folder is created.
    EXPECT_FALSE (root().getChildFile ("Factory").exists());
    // The one entry is the "Taken.zrshape" folder itself, so the failed save left no temporary
    // file beside it.
    EXPECT_EQ (root().getChildFile ("shapes").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ShapeLibraryRoot, ListsOnlyValidShapeFiles)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int points; // 0: not listed
        int grid;
        bool step;
    };
    // A file is listed when its root is "shape" in either case, its version is 1 and it has at
    // least two children. A missing grid reads as 16 and the unsupported 12 as 0, yet neither
    // keeps the file out. Sixty-five points are cut to 64 here, while the import refuses them.
    const Case cases[] = {
        { "upper root", shapeXml (2, "version=\"1\"", "SHAPE"), 2, 16, false },
        { "version 2", shapeXml (2, "version=\"2\""), 0, 0, false },
        { "no version", shapeXml (2, "name=\"x\""), 0, 0, false },
        { "no points", shapeXml (0), 0, 0, false },
        { "one point", shapeXml (1), 0, 0, false },
        { "sixty-four points", shapeXml (64), 64, 16, false },
        { "sixty-five points", shapeXml (65), 64, 16, false },
        { "grid 12", shapeXml (3, "version=\"1\" grid=\"12\""), 3, 0, false },
        { "grid 32 step", shapeXml (3, "version=\"1\" grid=\"32\" step=\"1\""), 3, 32, true },
        { "grid 4 step word", shapeXml (3, "version=\"1\" grid=\"4\" step=\"true\""), 3, 4, true },
        { "not xml", "<shape version=\"1\"", 0, 0, false },
        { "other root", shapeXml (3, "version=\"1\"", "curve"), 0, 0, false },
        // Two children of any name make a file a preset; one point reads as the rising line.
        { "point and other child",
          "<shape version=\"1\"><note/><point x=\"0\" y=\"1\"/></shape>", 2, 16, false },
    };
    for (const auto& c : cases)
        write (root().getChildFile (juce::String ("shapes/") + c.name + ".zrshape"), c.text);

    // Looked up by name because the listing has its own order. None of the listed files carries a
    // name attribute, so their names come from the file names.
    std::map<juce::String, ShapePresetLibrary::Preset> byName;
    for (const auto& preset : listed())
        byName[preset.name] = preset;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto found = byName.find (c.name);
        if (c.points == 0)
        {
            EXPECT_EQ (found, byName.end());
            continue;
        }
        ASSERT_NE (found, byName.end());
        EXPECT_EQ (found->second.curve.count, c.points);
        EXPECT_EQ (found->second.grid, c.grid);
        EXPECT_EQ (found->second.step, c.step);
    }
    EXPECT_EQ (byName.at ("point and other child").curve, ShapeCurve {});
}

// The files are written out of order on purpose. Numbers compare by value, so "Shape 9" precedes
// "Shape 10", and case is ignored, so "Ramp 2" precedes "ramp 10". A file directly in the root has
// an empty folder name and leads the user presets.
TEST_F (ShapeLibraryRoot, ListsFactoryFirstThenByFolderAndNameInNaturalOrder)
{
    for (const auto* path : { "shapes/Shape 10.zrshape", "shapes/Shape 9.zrshape", "Bass/zz.zrshape", "top.zrshape",
                              "Factory/Zed.zrshape", "Factory/Basics/Ramp 2.zrshape", "Factory/Basics/ramp 10.zrshape" })
        write (root().getChildFile (path), shapeXml (2));

    juce::StringArray order;
    for (const auto& preset : listed())
        order.add ((preset.factory ? "F " : "U ") + preset.folder + "|" + preset.name);

    EXPECT_EQ (order.joinIntoString ("; "),
               "F Factory|Zed; F Factory/Basics|Ramp 2; F Factory/Basics|ramp 10; "
               "U |top; U Bass|zz; U shapes|Shape 9; U shapes|Shape 10");
}

TEST_F (ShapeLibraryRoot, ImportChecksTheFileAndCopiesItUnderAFreeName)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* error; // nullptr: accepted
    };
    // The import counts real points where the listing counts children of any name. The version is
    // read as a number, so "1beta" passes as 1.
    const Case cases[] = {
        { "valid", shapeXml (3), nullptr },
        { "capital root", shapeXml (2, "version=\"1\"", "Shape"), nullptr },
        { "version with trailing text", shapeXml (2, "version=\"1beta\""), nullptr },
        { "sixty-four points", shapeXml (64), nullptr },
        { "no points", shapeXml (0), "Invalid shape point count." },
        { "one point", shapeXml (1), "Invalid shape point count." },
        { "sixty-five points", shapeXml (65), "Invalid shape point count." },
        // The reader takes only "point" children, so these are no points at all.
        { "capital points", shapeXml (3).replace ("<point ", "<POINT "), "Invalid shape point count." },
        { "other root", shapeXml (3, "version=\"1\"", "curve"), "Invalid shape file." },
        { "version 2", shapeXml (3, "version=\"2\""), "Invalid shape file." },
        { "no version", shapeXml (3, "name=\"x\""), "Invalid shape file." },
        { "not xml", "garbage", "Invalid shape file." },
    };

    // Every case rewrites the same source file, so each accepted one asks for the name "Import"
    // again and has to be given the next free number.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto source = write (outside / "Import.zrshape", c.text);
        juce::String error;
        const auto copy = zorel::importShapePreset (source, root(), error);
        if (c.error != nullptr)
        {
            EXPECT_EQ (copy, juce::File());
            EXPECT_EQ (error, c.error);
            continue;
        }
        EXPECT_EQ (copy.getParentDirectory(), root().getChildFile ("shapes")) << error;
        // The text is copied unchanged rather than written anew from the parsed curve, so "1beta"
        // stays in the copy.
        EXPECT_EQ (copy.loadFileAsString(), source.loadFileAsString());
    }

    juce::StringArray names;
    for (const auto& preset : listed())
        names.add (preset.name);
    // Four accepted cases give four names. This also shows that the listing takes what the import
    // accepts, and that the eight refused files left no listed preset behind.
    EXPECT_EQ (names, juce::StringArray ("Import", "Import(2)", "Import(3)", "Import(4)"));
}
} // namespace
