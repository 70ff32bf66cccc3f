/*
 * Feeds randomly built trees to ModulationModel::canonicalState and checks that the result obeys
 * the canonical format whatever the input was. The builders nest as a document does, from document
 * to source to shape or route and down to single values, mixing usable content with wrong names,
 * types and numbers. The checking functions walk the result along the same levels. One generator
 * is handed through all builder calls, so the order of draws decides what each document contains.
 * The first test shows that canonical output is a fixed point, the second when the default module
 * appears.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationTestTrees.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"

namespace
{
using zorel::ModulationModel;
using zorel::test::treeFromXml;
using zorel::test::xmlText;

// The order matters, because anySource picks type words by position: the first two are the module
// types, and the first twelve add the fixed types, an unknown word, a wrongly cased one and two
// blank ones. New words belong at the end.
const char* const words[] = { "random", "shape", "macroX", "macroY", "macro1", "macro2", "key", "velocity", "lfo",
                              "Random", "", " ", "grain", "note", "cyclic", "off", "on", "pingpong", "ping-pong",
                              "lifetime", "wrap", "Wrap", "true", "yes", "no", "1", "0", "7", "-3", "2.5", "abc",
                              "modulators", "  padded name  ", "a name that is certainly longer than forty characters" };

// Holds the properties of all source types together, plus "colour" and "target", which no
// canonical source may carry, so that foreign properties turn up on each type.
const char* const sourceProperties[] = { "id", "type", "trigger", "linked", "name", "bypassed", "evolution", "advance",
                                         "grainLength", "wraps", "sync", "hz", "division", "phase", "loop", "grid",
                                         "step", "shapeLibraryKey", "smooth", "colour", "target" };

// Any value a hand-edited file or a careless writer could leave in a property.
juce::var anyValue (juce::Random& r)
{
    switch (r.nextInt (9))
    {
        case 0: return r.nextInt ({ -5, 600 });
        case 1: return (r.nextDouble() * 2.0 - 1.0) * std::pow (10.0, r.nextInt ({ -3, 4 }));
        case 2: return r.nextBool();
        case 3: return words[r.nextInt ((int) std::size (words))];
        case 4: return juce::String (r.nextInt ({ -20, 200 }));
        case 5: return juce::String (r.nextDouble() * 100.0, 3);
        case 6:
        {
            // Comparisons with NaN are false, so a clamp written with them can let it through, and
            // 1e300 does not fit into a float.
            const double special[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(), 1e300, -1e300, -0.0, 1e-30, 1e20 };
            return special[r.nextInt ((int) std::size (special))];
        }
        case 7: return (juce::int64) r.nextInt64();
        default:
        {
            // Reaches 49 characters, about half of them spaces, so it can exceed the limit of 40
            // and often needs trimming at the ends.
            juce::String name;
            for (int i = r.nextInt (50); --i >= 0;)
                name << juce::String::charToString ((juce::juce_wchar) (r.nextBool() ? ' ' : 'a' + r.nextInt (26)));
            return name;
        }
    }
}

juce::ValueTree anyShape (juce::Random& r)
{
    juce::ValueTree shape (r.nextInt (8) == 0 ? "curve" : "shape");
    if (r.nextBool())
        shape.setProperty ("name", anyValue (r), nullptr);
    // The count is drawn once, in the initialiser. It reaches 69, past the canonical limit of 64
    // points, and may be 0 or 1, below the minimum of 2.
    for (int i = r.nextInt (70); --i >= 0;)
    {
        juce::ValueTree point (r.nextInt (10) == 0 ? "knot" : "point");
        for (const char* p : { "x", "y", "bend", "handleX" })
            if (r.nextInt (5) != 0)
                point.setProperty (p, r.nextInt (4) == 0 ? anyValue (r) : juce::var (r.nextDouble()), nullptr);
        shape.appendChild (point, nullptr);
    }
    return shape;
}

juce::ValueTree anyRoute (juce::Random& r)
{
    const auto& list = zorel::modulationTargets();
    juce::ValueTree route (r.nextInt (10) == 0 ? "link" : "route");
    // One route in six gets no target at all. Of the others, four in five name a real parameter,
    // so that enough routes survive to be checked.
    if (r.nextInt (6) != 0)
        route.setProperty ("target",
                           r.nextInt (5) != 0 ? juce::var (list[(size_t) r.nextInt ((int) list.size())].parameterId)
                                              : anyValue (r),
                           nullptr);
    for (const char* p : { "min", "max", "unipolar", "inverted", "bypassed", "depth" })
        if (r.nextInt (3) != 0)
            route.setProperty (p, r.nextBool() ? anyValue (r) : juce::var (r.nextDouble() * 100.0 - 50.0), nullptr);
    return route;
}

juce::ValueTree anySource (juce::Random& r)
{
    juce::ValueTree source (r.nextInt (12) == 0 ? "modulator" : "source");
    // Mostly modules, so that many survive; the fixed and unknown words still come up.
    const auto typeWord = r.nextInt (3) != 0 ? words[r.nextInt (2)] : words[r.nextInt (12)];
    // The drawn ids run from -1 to 14, one step beyond the valid 0 to 13 on either side, and
    // nothing stops two sources from getting the same one.
    if (r.nextInt (10) != 0)
        source.setProperty ("id", r.nextInt (5) == 0 ? anyValue (r) : juce::var (r.nextInt ({ -1, 15 })), nullptr);
    if (r.nextInt (10) != 0)
        source.setProperty ("type", typeWord, nullptr);
    // The list contains id and type too. The hasProperty check keeps the values chosen above and
    // lets random ones in just where they were left out.
    for (const char* p : sourceProperties)
        if (r.nextInt (3) == 0 && ! source.hasProperty (p))
            source.setProperty (p, anyValue (r), nullptr);

    // Shapes land anywhere among the routes and may occur several times, while the canonical form
    // allows one at most, in front.
    for (int i = r.nextInt (24); --i >= 0;)
        source.appendChild (r.nextInt (6) == 0 ? anyShape (r) : anyRoute (r), nullptr);
    return source;
}

juce::ValueTree anyDocument (juce::Random& r)
{
    juce::ValueTree doc (r.nextInt (10) == 0 ? "modulations" : "modulation");
    if (r.nextInt (8) != 0)
        doc.setProperty ("format", r.nextInt (8) == 0 ? anyValue (r) : juce::var ("modulators"), nullptr);
    // The repeats give version 3 more weight. The strings convert to numbers and 2.9 truncates to
    // 2, so these count as readable, whereas 0, 4 and -1 fall outside 1 to 3.
    const juce::var versions[] = { 1, 2, 3, 3, 3, "3", "2", 0, 4, -1, 2.9 };
    if (r.nextInt (8) != 0)
        doc.setProperty ("version", versions[r.nextInt ((int) std::size (versions))], nullptr);
    for (int i = r.nextInt (18); --i >= 0;)
        doc.appendChild (anySource (r), nullptr);
    return doc;
}

// Keeps the stored order, so the callers check that as well. Canonical trees are later compared as
// text, where two swapped properties would count as a difference.
std::vector<std::string> propertyNames (const juce::ValueTree& tree)
{
    std::vector<std::string> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).toString().toStdString());
    return names;
}

bool oneOf (const juce::var& value, std::initializer_list<const char*> allowed)
{
    for (const char* a : allowed)
        if (value.toString() == a)
            return true;
    return false;
}

void expectCanonicalShape (const juce::ValueTree& shape)
{
    EXPECT_EQ (propertyNames (shape), (std::vector<std::string> { "name", "version" }));
    EXPECT_EQ ((int) shape["version"], 1);
    // A failed ASSERT leaves this helper alone and its callers carry on. The test itself learns of
    // it through HasFailure.
    ASSERT_GE (shape.getNumChildren(), 2);
    ASSERT_LE (shape.getNumChildren(), 64);
    // Starting at 0 makes the first comparison the lower bound of x as well. Equal neighbours are
    // allowed, since a vertical step needs two points at the same x.
    double previousX = 0.0;
    for (const auto& point : shape)
    {
        EXPECT_EQ (propertyNames (point), (std::vector<std::string> { "x", "y", "bend", "handleX" }));
        const double x = point["x"], y = point["y"], bend = point["bend"], handle = point["handleX"];
        EXPECT_TRUE (x >= previousX && x <= 1.0);
        EXPECT_TRUE (y >= 0.0 && y <= 1.0);
        EXPECT_TRUE (bend >= -1.0 && bend <= 1.0);
        EXPECT_TRUE (handle >= 0.0 && handle <= 1.0);
        previousX = x;
    }
}

void expectCanonicalRoutes (const juce::ValueTree& source, int firstRoute)
{
    // Starts below index 0 so that the first target can pass. Strictly rising indices also rule
    // out two routes from one source to the same target.
    int previousTarget = -1;
    for (int i = firstRoute; i < source.getNumChildren(); ++i)
    {
        const auto route = source.getChild (i);
        ASSERT_TRUE (route.hasType ("route"));
        EXPECT_EQ (propertyNames (route),
                   (std::vector<std::string> { "target", "min", "max", "unipolar", "inverted", "bypassed" }));
        const auto target = zorel::findModulationTarget (route["target"].toString());
        ASSERT_TRUE (target.has_value());
        EXPECT_GT (zorel::targetIndex (*target), previousTarget);
        previousTarget = zorel::targetIndex (*target);

        const auto scale = zorel::describeTarget (*target).displayScale;
        const float lo = (float) (double) route["min"], hi = (float) (double) route["max"];
        EXPECT_TRUE (-scale <= lo && lo <= hi && hi <= scale) << lo << " " << hi;
        // A bipolar route must keep 0 within its range: -2 to 3 would pass, 1 to 3 would not.
        if (! (bool) route["unipolar"])
        {
            EXPECT_TRUE (lo <= 0.0f && hi >= 0.0f);
        }
    }
}

void expectCanonicalSource (const juce::ValueTree& source)
{
    const auto type = source["type"].toString();
    const int id = source["id"];
    const bool isShape = type == "shape", isRandom = type == "random", fixed = id < 6;
    std::vector<std::string> expected { "id", "type", "trigger", "linked", "name", "bypassed", "evolution", "advance",
                                        "grainLength", "wraps", "sync", "hz", "division" };
    if (isShape)
        expected.insert (expected.end(), { "phase", "loop", "grid", "step", "shapeLibraryKey" });
    else
        expected.push_back ("smooth");
    auto names = propertyNames (source);
    // The expected list has 14 names at this point. If names[14] is "grid" it is added and "step"
    // is looked for at 15, otherwise "step" is looked for at 14. With "step" in front of "grid",
    // "grid" stays out of the list and the comparison fails.
    if (isRandom)
    {
        // "grid" and "step" only when the input had them, in that order.
        for (const char* optional : { "grid", "step" })
            if (names.size() > expected.size() && names[expected.size()] == optional)
                expected.push_back (optional);
    }
    EXPECT_EQ (names, expected);

    EXPECT_TRUE (isShape ? oneOf (source["trigger"], { "off", "note", "grain" })
                         : oneOf (source["trigger"], { "grain", "note", "cyclic" }));
    EXPECT_TRUE (oneOf (source["advance"], { "lifetime", "wrap" }));
    const auto name = source["name"].toString();
    EXPECT_TRUE (name.length() <= 40 && name == name.trim()) << name;
    EXPECT_TRUE ((int) source["wraps"] >= 1 && (int) source["wraps"] <= 128);
    EXPECT_TRUE ((int) source["division"] >= 0 && (int) source["division"] <= 18);
    const float hz = (float) (double) source["hz"];
    EXPECT_TRUE (hz >= 0.01f && hz <= 40.0f);
    if (fixed)
    {
        EXPECT_FALSE ((bool) source["evolution"]);
    }
    if (source.hasProperty ("grid"))
    {
        EXPECT_TRUE (oneOf (source["grid"], { "0", "4", "8", "16", "32" }));
    }
    if (isShape)
    {
        EXPECT_FALSE ((bool) source["linked"]);
        EXPECT_TRUE (oneOf (source["loop"], { "off", "on", "pingpong" }));
        const float phase = (float) (double) source["phase"];
        EXPECT_TRUE (phase >= 0.0f && phase <= 360.0f);
    }
    else
    {
        const float smooth = (float) (double) source["smooth"];
        EXPECT_TRUE (smooth >= 0.0f && smooth <= 1.0f);
    }

    // getChildWithName finds a shape at any position, so the two sides below differ when one sits
    // behind a route. A second shape fails in expectCanonicalRoutes, which then starts at child 1.
    const bool hasShape = source.getNumChildren() > 0 && source.getChild (0).hasType ("shape");
    EXPECT_EQ (source.getChildWithName ("shape").isValid(), hasShape) << "a shape child comes first";
    // A shape child is required for shape sources, optional for random ones and forbidden for
    // fixed ones.
    if (isShape)
    {
        EXPECT_TRUE (hasShape);
    }
    if (fixed)
    {
        EXPECT_FALSE (hasShape);
    }
    if (hasShape)
    {
        if (isRandom)
        {
            EXPECT_EQ (source.getChild (0)["name"].toString(), "Probability");
        }
        expectCanonicalShape (source.getChild (0));
    }
    expectCanonicalRoutes (source, hasShape ? 1 : 0);
}

void expectCanonicalDocument (const juce::ValueTree& doc)
{
    ASSERT_TRUE (doc.hasType ("modulation"));
    EXPECT_EQ (propertyNames (doc), (std::vector<std::string> { "format", "version" }));
    EXPECT_EQ (doc["format"].toString(), "modulators");
    EXPECT_EQ ((int) doc["version"], 3);

    const char* fixedTypes[] = { "macroX", "macroY", "macro1", "macro2", "key", "velocity" };
    ASSERT_GE (doc.getNumChildren(), 6);
    ASSERT_LE (doc.getNumChildren(), 14);
    int previousId = -1;
    for (int i = 0; i < doc.getNumChildren(); ++i)
    {
        const auto source = doc.getChild (i);
        SCOPED_TRACE (xmlText (source));
        ASSERT_TRUE (source.hasType ("source"));
        const int id = source["id"];
        // Strictly rising ids also rule out two sources in the same slot.
        EXPECT_GT (id, previousId);
        previousId = id;
        if (i < 6)
        {
            EXPECT_EQ (source["type"].toString(), juce::String (fixedTypes[i]));
        }
        else
        {
            EXPECT_TRUE (oneOf (source["type"], { "random", "shape" }) && id >= 6 && id <= 13);
        }
        expectCanonicalSource (source);
    }
}

TEST (ModulationCanonicalRandom, AnyDocumentBecomesACanonicalFixedPoint)
{
    // The fixed seed makes a reported document number reproducible. Adding or reordering draws in
    // a builder changes the documents that follow, and with them the totals checked at the end.
    juce::Random random (20240611);
    int modules = 0, routes = 0;
    for (int n = 0; n < 300; ++n)
    {
        const auto input = anyDocument (random);
        const auto canonical = ModulationModel::canonicalState (input);
        const auto text = xmlText (canonical);

        expectCanonicalDocument (canonical);
        EXPECT_EQ (xmlText (ModulationModel::canonicalState (canonical)), text);
        // XML attributes hold text, so the tree read back has lost the types of its values. The
        // result must not depend on them.
        EXPECT_EQ (xmlText (ModulationModel::canonicalState (treeFromXml (text))), text);
        // HasFailure stays true once set, so without the break the later documents would be
        // reported as well.
        if (HasFailure())
        {
            ADD_FAILURE() << "document " << n << ":\n" << xmlText (input);
            break;
        }

        modules += canonical.getNumChildren() - 6;
        for (const auto& source : canonical)
            for (const auto& child : source)
                routes += child.hasType ("route");
    }

    // The documents must reach far enough to say something.
    EXPECT_GT (modules, 250);
    EXPECT_GT (routes, 800);
}

TEST (ModulationCanonicalRandom, ReadableDocumentsKeepTheirModulesAndUnreadableOnesGetTheDefault)
{
    // Across many documents both branches occur, and the default module appears
    // only for unreadable input.
    juce::Random random (99);
    int readable = 0, unreadable = 0;
    for (int n = 0; n < 200; ++n)
    {
        const auto input = anyDocument (random);
        // A missing version converts to 0 and therefore counts as unreadable.
        const int version = input["version"];
        const bool isReadable = input.hasType ("modulation") && input["format"].toString() == "modulators"
                                && version >= 1 && version <= 3;
        const auto canonical = ModulationModel::canonicalState (input);
        if (! isReadable)
        {
            ++unreadable;
            // Six fixed sources and the default module. This has to be an ASSERT, because the next
            // lines rely on child 6.
            ASSERT_EQ (canonical.getNumChildren(), 7);
            EXPECT_EQ (canonical.getChild (6)["type"].toString(), "random");
            EXPECT_EQ (canonical.getChild (6).getNumChildren(), 0);
        }
        else
        {
            ++readable;
            int modulesIn = 0;
            for (const auto& s : input)
                modulesIn += s.hasType ("source") && oneOf (s["type"], { "random", "shape" });
            // An upper bound, because a source of a valid type can still be dropped: 17 of them
            // cannot fit into 8 module slots. If the input has none, exactly six children are
            // left, which shows that no default module was added.
            EXPECT_LE (canonical.getNumChildren() - 6, modulesIn);
        }
    }
    EXPECT_GT (readable, 80);
    EXPECT_GT (unreadable, 20);
}
} // namespace
