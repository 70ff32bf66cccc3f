/*
 * Checks ModulationModel::canonicalState, which rewrites a modulation tree into one fixed form,
 * against hand-written documents. The string helpers build the expected XML, and the corpus pairs
 * input text with it; three tests run the whole corpus, for the result and an untouched input, for
 * stability when applied again, and on several threads. The remaining tests build their trees in
 * code, because property types, special numbers and shuffled routes need more control than XML
 * text gives. Corpus results are compared as text, so attribute order, indentation and number
 * format all count.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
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

// Joins the parts with line breaks between them and none at the end, so "a" and "b" give two
// lines. A part may itself span several lines, which lets document() nest one call inside another.
std::string lines (std::initializer_list<std::string> parts)
{
    std::string text;
    for (const auto& p : parts)
        text += (text.empty() ? "" : "\n") + p;
    return text;
}

// Wraps finished source elements in the version 3 root. The root is version 3 whatever version the
// input had, as canonical output is written in the newest format the corpus accepts. Sources must
// bring their own two-space indent.
std::string document (std::initializer_list<std::string> sources)
{
    return lines ({ R"(<modulation format="modulators" version="3">)", lines (sources), "</modulation>" });
}

// A random or fixed source with every value at its default.
std::string plain (int id, const char* type)
{
    // The attribute order here is the order the canonical form must write; swapping two of them
    // would fail the text comparisons.
    return "  <source id=\"" + std::to_string (id) + "\" type=\"" + type
           + R"(" trigger="grain" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0"/>)";
}

// Like plain() but with a name. The name goes into the XML unescaped, so it must not hold quotes,
// ampersands or angle brackets.
std::string namedFixed (int id, const char* type, const char* name)
{
    return "  <source id=\"" + std::to_string (id) + "\" type=\"" + type + R"(" trigger="grain" linked="0" name=")" + name
           + R"(" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0"/>)";
}

// A shape source with every value at its default and the "Rise" line.
std::string plainShape (int id, const char* name = "")
{
    // Shape sources differ from the others in more than the nested shape: the trigger defaults to
    // "off" instead of "grain", and phase, loop, grid, step and shapeLibraryKey stand where the
    // others have smooth.
    return lines ({ "  <source id=\"" + std::to_string (id) + R"(" type="shape" trigger="off" linked="0" name=")" + name
                        + R"(" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" phase="0.0" loop="on" grid="16" step="0" shapeLibraryKey="">)",
                    R"(    <shape name="Rise" version="1">)",
                    R"(      <point x="0.0" y="0.0" bend="0.0" handleX="0.5"/>)",
                    R"(      <point x="1.0" y="1.0" bend="0.0" handleX="0.5"/>)",
                    R"(    </shape>)",
                    R"(  </source>)" });
}

// The fixed slots 0 to 5, present in every expected document even if the input leaves them out.
// Strings at namespace scope are initialised in order of declaration within a source file, so
// these must stay above defaultState and corpus, which copy them.
const std::string x0 = plain (0, "macroX"), y1 = plain (1, "macroY"), m2 = plain (2, "macro1"), m3 = plain (3, "macro2"),
                  key4 = plain (4, "key"), vel5 = plain (5, "velocity");

// The result for input that is refused as a whole: the fixed slots plus one random source in slot
// 6. A document that is accepted but has no usable module gets the fixed slots alone, as the last
// corpus case shows.
const std::string defaultState = document ({ x0, y1, m2, m3, key4, vel5, plain (6, "random") });

// One row of the corpus, shared read-only by the tests that loop over it.
struct CorpusCase
{
    const char* name;
    // XML as a stored file might hold it, with missing attributes, wrong types, unknown elements
    // and older versions.
    std::string input;
    // The exact text of the canonical document, so a changed default or number format shows up
    // here as well as in the code under test.
    std::string expected;
};

// Expected results are written by hand rather than computed, so they can't share an error with the
// code. In the renumbering cases, version 2 modules move up by 4 (2 becomes 6, 9 becomes 13) and
// version 1 modules by 6 (0 becomes 6, 7 becomes 13); a source whose new number would pass 13 is
// dropped. For duplicates in a slot the first usable one wins: in the version 3 case, id 7 stays
// the random source named "first". In the routes case, limits 0.75 and -0.25 come out swapped, as
// -0.25 to 0.75.
const CorpusCase corpus[] = {
    { "empty tree", "", defaultState },
    { "another root", R"(<presets format="modulators" version="3"><source id="7" type="random"/></presets>)", defaultState },
    { "format in other case", R"(<modulation format="Modulators" version="3"><source id="7" type="random"/></modulation>)", defaultState },
    { "no format", R"(<modulation version="3"><source id="7" type="random"/></modulation>)", defaultState },
    { "version 0", R"(<modulation format="modulators" version="0"><source id="7" type="random"/></modulation>)", defaultState },
    { "version 4", R"(<modulation format="modulators" version="4"><source id="7" type="random"/></modulation>)", defaultState },
    { "no version", R"(<modulation format="modulators"><source id="7" type="random"/></modulation>)", defaultState },

    { "version 3, only the key source",
      R"(<modulation format="modulators" version="3">
           <source id="4" type="key" trigger="note" linked="1" name="  My Keys  " bypassed="1" evolution="1" advance="wrap"
                   grainLength="0" wraps="8" sync="1" hz="2.5" division="9" smooth="0.25" colour="red">
             <shape name="ignored"><point x="0" y="0"/><point x="1" y="1"/></shape>
             <route target="material_1_probe" min="0.25" max="0.75"/>
           </source>
         </modulation>)",
      document ({ x0, y1, m2, m3,
                  R"(  <source id="4" type="key" trigger="note" linked="1" name="My Keys" bypassed="1" evolution="0" advance="wrap" grainLength="0" wraps="8" sync="1" hz="2.5" division="9" smooth="0.25">)"
                  "\n"
                  R"(    <route target="material_1_probe" min="0.25" max="0.75" unipolar="1" inverted="0" bypassed="0"/>)"
                  "\n  </source>",
                  vel5 }) },

    { "version 3 slots, duplicates and unknown types",
      R"(<modulation format="modulators" version="3">
           <source id="9" type="random"/>
           <source id="3" type="shape"/>
           <source id="5" type="macro1" name="wrong slot"/>
           <source id="6" type="shape"/>
           <source id="7" type="random" name="first"><route target="zoruvezi_density" min="0.5" max="0.5"/></source>
           <source id="7" type="shape" name="second"><route target="zoruvezi_width" max="1"/></source>
           <source id="8" type="lfo"/>
           <source id="8" type="Random"/>
           <source id="14" type="random"/>
           <source type="random"/>
           <source id="2" type="macro1" name="Macro Uno"/>
           <source id="2" type="macro1" name="again"/>
           <modulator id="10" type="random"/>
         </modulation>)",
      document ({ x0, y1, namedFixed (2, "macro1", "Macro Uno"), m3, key4, vel5, plainShape (6),
                  R"(  <source id="7" type="random" trigger="grain" linked="0" name="first" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0">)"
                  "\n"
                  R"(    <route target="zoruvezi_density" min="0.5" max="0.5" unipolar="1" inverted="0" bypassed="0"/>)"
                  "\n  </source>",
                  plain (9, "random") }) },

    { "version 2 renumbering",
      R"(<modulation format="modulators" version="2">
           <source id="2" type="random" name="two"/>
           <source id="0" type="random" name="zero"/>
           <source id="9" type="shape" name="nine"/>
           <source id="10" type="shape"/>
           <source id="1" type="random"/>
           <source id="0" type="macroX" name="cloud x"/>
           <source id="5" type="macroY" name="wrong id"/>
         </modulation>)",
      document ({ namedFixed (0, "macroX", "cloud x"), y1, m2, m3, key4, vel5, namedFixed (6, "random", "two"),
                  plainShape (13, "nine") }) },

    { "version 1 renumbering",
      R"(<modulation format="modulators" version="1">
           <source id="7" type="shape" name="seven"/>
           <source id="8" type="shape"/>
           <source id="0" type="random" name="zero"/>
           <source id="2" type="velocity" name="vel"/>
           <source id="20" type="key" name="no slot"/>
           <source id="3" type="velocity" name="second"/>
         </modulation>)",
      document ({ x0, y1, m2, m3, key4, namedFixed (5, "velocity", "vel"), namedFixed (6, "random", "zero"),
                  plainShape (13, "seven") }) },

    { "out-of-range values and unknown words",
      R"(<modulation format="modulators" version="3">
           <source id="10" type="shape" trigger="cyclic" linked="1" name="   " bypassed="true" evolution="yes" advance="Wrap"
                   grainLength="no" wraps="0" sync="1" hz="100" division="25" phase="-10" loop="ping-pong" grid="12"
                   step="yes" shapeLibraryKey="factory:shapes/Saw" smooth="0.5" extra="x">
             <point x="0" y="0"/>
             <shape name="Saw Up" version="7"><point x="0.5" y="0.25"/><point x="0" y="0"/><other/><point x="1" y="0.75"/></shape>
             <shape name="second shape"/>
           </source>
           <source id="11" type="shape" hz="0" phase="400" division="-3" wraps="500" loop="pingpong" trigger="grain" grid="32">
             <shape><point x="0" y="1"/><point x="1" y="0"/></shape>
           </source>
           <source id="12" type="random" trigger="off" hz="abc" smooth="2" division="18" wraps="1" advance="wrap"
                   evolution="1" grid="8" step="0" linked="yes" phase="90" loop="off">
             <shape name="Anything"><point x="0" y="0"/><point x="1" y="1"/></shape>
           </source>
           <source id="5" type="velocity" evolution="1" trigger="cyclic" name="123456789012345678901234567890123456789012345"/>
         </modulation>)",
      document ({ x0, y1, m2, m3, key4,
                  R"(  <source id="5" type="velocity" trigger="cyclic" linked="0" name="1234567890123456789012345678901234567890" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0"/>)",
                  lines ({ R"(  <source id="10" type="shape" trigger="off" linked="0" name="" bypassed="1" evolution="1" advance="lifetime" grainLength="0" wraps="1" sync="1" hz="40.0" division="18" phase="0.0" loop="on" grid="0" step="yes" shapeLibraryKey="factory:shapes/Saw">)",
                           R"(    <shape name="Saw Up" version="1">)",
                           R"(      <point x="0.0" y="0.0" bend="0.0" handleX="0.5"/>)",
                           R"(      <point x="0.5" y="0.25" bend="0.0" handleX="0.5"/>)",
                           R"(      <point x="1.0" y="0.75" bend="0.0" handleX="0.5"/>)",
                           R"(    </shape>)",
                           R"(  </source>)" }),
                  lines ({ R"(  <source id="11" type="shape" trigger="grain" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="128" sync="0" hz="0.009999999776482582" division="0" phase="360.0" loop="pingpong" grid="32" step="0" shapeLibraryKey="">)",
                           R"(    <shape name="Rise" version="1">)",
                           R"(      <point x="0.0" y="1.0" bend="0.0" handleX="0.5"/>)",
                           R"(      <point x="1.0" y="0.0" bend="0.0" handleX="0.5"/>)",
                           R"(    </shape>)",
                           R"(  </source>)" }),
                  lines ({ R"(  <source id="12" type="random" trigger="grain" linked="1" name="" bypassed="0" evolution="1" advance="wrap" grainLength="1" wraps="1" sync="0" hz="0.009999999776482582" division="18" smooth="1.0" grid="8" step="0">)",
                           R"(    <shape name="Probability" version="1">)",
                           R"(      <point x="0.0" y="0.0" bend="0.0" handleX="0.5"/>)",
                           R"(      <point x="1.0" y="1.0" bend="0.0" handleX="0.5"/>)",
                           R"(    </shape>)",
                           R"(  </source>)" }) }) },

    { "routes: duplicates, unknown targets, order and ranges",
      R"(<modulation format="modulators" version="3">
           <source id="6" type="random">
             <route target="zoruvezi_pitch" min="-100" max="30" unipolar="0"/>
             <route target="material_1_probe" min="0.75" max="-0.25"/>
             <route target="material_1_magnify" min="0.25" max="0.5" unipolar="0" inverted="1" bypassed="1" amount="3"/>
             <route target="material_1_probe" min="0.5" max="0.5"/>
             <route target="no_such_parameter" min="1" max="1"/>
             <route min="1"/>
             <marker target="fx_space_duck"/>
             <route target="fx_space_duck" min="0.5" max="1"/>
             <route target="MATERIAL_1_GAIN" max="1"/>
             <route target="material_2_pan" min="5" max="-7"/>
             <route target="material_3_gain"><route target="material_4_gain"/></route>
           </source>
         </modulation>)",
      document ({ x0, y1, m2, m3, key4, vel5,
                  lines ({ R"(  <source id="6" type="random" trigger="grain" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0">)",
                           R"(    <route target="material_1_probe" min="-0.25" max="0.75" unipolar="1" inverted="0" bypassed="0"/>)",
                           R"(    <route target="material_1_magnify" min="0.0" max="0.5" unipolar="0" inverted="1" bypassed="1"/>)",
                           R"(    <route target="zoruvezi_pitch" min="-48.0" max="30.0" unipolar="0" inverted="0" bypassed="0"/>)",
                           R"(    <route target="material_2_pan" min="-1.0" max="1.0" unipolar="1" inverted="0" bypassed="0"/>)",
                           R"(    <route target="material_3_gain" min="0.0" max="0.0" unipolar="1" inverted="0" bypassed="0"/>)",
                           R"(  </source>)" }) }) },

    { "a readable document without sources has no module",
      R"(<modulation format="modulators" version="2"><source id="1" type="random"/><source id="10" type="shape"/></modulation>)",
      document ({ x0, y1, m2, m3, key4, vel5 }) },
};

// Numbers outside their range are pulled to the nearest limit, so hz 100 becomes 40.0 and wraps
// 500 becomes 128, while a grid that isn't offered, such as 12, becomes 0. An hz of 0 prints as
// 0.009999999776482582 because the lower limit is a single-precision 0.01 widened to double.
TEST (ModulationCanonicalState, HandWrittenCorpusGivesItsExpectedDocuments)
{
    for (const auto& c : corpus)
    {
        SCOPED_TRACE (c.name);
        const auto input = treeFromXml (c.input);
        // Taken as text because a copied ValueTree is only another handle on the same data; a copy
        // would change along with the input and the check below could not fail.
        const auto before = xmlText (input);
        const auto canonical = ModulationModel::canonicalState (input);

        EXPECT_EQ (xmlText (canonical), c.expected);
        EXPECT_EQ (xmlText (input), before) << "the input must not change";
    }
}

// Fingerprints and stored files are only comparable if a second pass changes nothing. This also
// covers cases whose first pass renumbers: the output says version 3, so its ids must not be moved
// again.
TEST (ModulationCanonicalState, CanonicalFormIsAFixedPointOverTheCorpus)
{
    for (const auto& c : corpus)
    {
        SCOPED_TRACE (c.name);
        const auto canonical = ModulationModel::canonicalState (treeFromXml (c.input));
        const auto text = xmlText (canonical);

        // Both as the live tree holds it and as a stored file gives it back.
        EXPECT_EQ (xmlText (ModulationModel::canonicalState (canonical)), text);
        // XML attributes carry no types, so this pass gets text where the live tree holds ints,
        // doubles and bools, and must still reach the same document.
        EXPECT_EQ (xmlText (ModulationModel::canonicalState (treeFromXml (text))), text);
    }
}

// Six threads each run the whole corpus three times. A mismatch would point to state shared
// between calls, since each call gets a freshly parsed tree of its own.
TEST (ModulationCanonicalState, RunsOnManyThreadsAtOnceWithTheSameResults)
{
    // Preset preparation calls it on the worker while the message thread writes fingerprints.
    std::vector<std::string> expected;
    // Filled before the first thread starts and only read afterwards, so the threads need no lock.
    for (const auto& c : corpus)
        expected.push_back (c.expected);

    // One counter per thread. Distinct int elements may be written at the same time without a
    // race, and the vector must not be resized while threads hold a reference to it.
    std::vector<int> mismatches (6, 0);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes t while earlier threads are still
    // running; everything else is captured by reference and outlives the threads thanks to the
    // joins below.
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back ([&, t] {
            // Failures are counted rather than asserted here, which keeps the test framework's
            // checks on the main thread.
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < std::size (corpus); ++i)
                    mismatches[t] += xmlText (ModulationModel::canonicalState (treeFromXml (corpus[i].input))) != expected[i];
        });
    // Joining makes the counters' final values visible to this thread, and destroying a thread
    // that is still joinable would end the program.
    for (auto& thread : threads)
        thread.join();

    for (int m : mismatches)
        EXPECT_EQ (m, 0);
}

// Checks the type of each stored value, which the corpus cannot see: the text "1" and the bool
// true both print as 1.
TEST (ModulationCanonicalState, AShapeSourceKeepsItsSyncStepAndKeyAsGivenWhileOtherSourcesGetBooleans)
{
    // Finds a source by id, not position. If none matches it returns an invalid tree, whose
    // properties read as void, so the type checks below fail instead of passing by chance.
    const auto read = [] (const juce::ValueTree& doc, int id) {
        for (const auto& s : doc)
            if ((int) s["id"] == id)
                return s;
        return juce::ValueTree();
    };

    juce::ValueTree input ("modulation");
    // setProperty returns the tree, which allows the chaining; the nullptr means no undo manager
    // records the change.
    input.setProperty ("format", "modulators", nullptr).setProperty ("version", 3, nullptr);
    juce::ValueTree shape ("source"), random ("source");
    shape.setProperty ("id", 6, nullptr).setProperty ("type", "shape", nullptr);
    // Three types that differ from the defaults on purpose: text for sync, a double for step and
    // an int for the key. For a shape source each must come through unconverted.
    shape.setProperty ("sync", "1", nullptr).setProperty ("step", 2.5, nullptr).setProperty ("shapeLibraryKey", 42, nullptr);
    random.setProperty ("id", 7, nullptr).setProperty ("type", "random", nullptr);
    // The same text for sync and step, but on a random source, where both must become bools. The 3
    // in linked checks that a nonzero number counts as true.
    random.setProperty ("sync", "1", nullptr).setProperty ("step", "1", nullptr).setProperty ("linked", 3, nullptr);
    input.appendChild (shape, nullptr);
    input.appendChild (random, nullptr);

    const auto out = ModulationModel::canonicalState (input);
    const auto s = read (out, 6), r = read (out, 7);
    EXPECT_TRUE (s["sync"].isString());
    EXPECT_EQ (s["sync"].toString(), "1");
    // Were step turned into a bool, 2.5 would be reduced to true and the given value lost.
    EXPECT_TRUE (s["step"].isDouble());
    EXPECT_EQ ((double) s["step"], 2.5);
    EXPECT_TRUE (s["shapeLibraryKey"].isInt());
    // The input has no linked on the shape source, so this is the filled-in default, and it comes
    // as a bool.
    EXPECT_TRUE (s["linked"].isBool());

    // sync, step and linked were given in other types; bypassed, evolution and grainLength are
    // absent from the input and come from the defaults. Both routes must end in a bool.
    for (const char* p : { "sync", "step", "linked", "bypassed", "evolution", "grainLength" })
        EXPECT_TRUE (r[p].isBool()) << p;
    EXPECT_TRUE ((bool) r["sync"]);
    EXPECT_TRUE ((bool) r["step"]);
    EXPECT_TRUE ((bool) r["linked"]);
    // Only id was given, as an int; wraps and division are defaults.
    for (const char* p : { "id", "wraps", "division" })
        EXPECT_TRUE (r[p].isInt()) << p;
    EXPECT_FALSE (r.hasProperty ("grid")) << "a random source gets a grid only when it had one";
    for (const char* p : { "hz", "smooth" })
        EXPECT_TRUE (r[p].isDouble()) << p;
}

// Each row gives a route's limits and the range expected back. Limits in the wrong order are
// swapped, both are held within the target's own range, and a route that isn't unipolar is widened
// to include zero. For zoruvezi_probe, 3 and 1.5 become 1.5 to 3, the top is held to 2, and zero
// is included, giving 0 to 2.
TEST (ModulationCanonicalState, RangesFollowTheRangeRuleInSinglePrecision)
{
    // A limit that isn't finite counts as 0 rather than as the nearest end: infinity with -0.5
    // gives -0.5 to 0. The 1e300 rows behave alike, since that value is beyond single precision.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* target;
        // A var can hold a number, text or nothing at all; an empty one stands for a missing
        // attribute.
        juce::var min, max;
        bool unipolar;
        float expectedMin, expectedMax;
    } cases[] = {
        { "material_1_probe", 0.3, -0.2, true, -0.2f, 0.3f },
        { "material_1_probe", 0.3, -0.2, false, -0.2f, 0.3f },
        { "material_1_probe", 0.2, 0.5, false, 0.0f, 0.5f },
        { "material_1_probe", -0.5, -0.2, false, -0.5f, 0.0f },
        { "material_1_probe", 0.2, 0.5, true, 0.2f, 0.5f },
        { "material_1_probe", 1.5, 0.2, true, 0.2f, 1.0f },
        { "material_1_probe", -3, 0.1, true, -1.0f, 0.1f },
        { "material_1_probe", nan, 0.5, true, 0.0f, 0.5f },
        { "material_1_probe", inf, -0.5, true, -0.5f, 0.0f },
        { "material_1_probe", 1e300, -1e300, true, 0.0f, 0.0f },
        { "material_1_probe", "abc", "0.5", true, 0.0f, 0.5f },
        { "material_1_probe", {}, {}, true, 0.0f, 0.0f },
        { "material_1_probe", -0.0, -0.0, false, 0.0f, 0.0f },
        { "zoruvezi_pitch", -100, 30, true, -48.0f, 30.0f },
        { "zoruvezi_probe", 3, 1.5, false, 0.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.target) + " " + c.min.toString() + " " + c.max.toString());
        juce::ValueTree route ("route");
        route.setProperty ("target", c.target, nullptr).setProperty ("unipolar", c.unipolar, nullptr);
        // Leaves the property off entirely instead of storing a void value, so the row tests a
        // route that lacks the limit.
        if (! c.min.isVoid())
            route.setProperty ("min", c.min, nullptr);
        if (! c.max.isVoid())
            route.setProperty ("max", c.max, nullptr);
        juce::ValueTree source ("source");
        source.setProperty ("id", 6, nullptr).setProperty ("type", "random", nullptr).appendChild (route, nullptr);
        juce::ValueTree input ("modulation");
        input.setProperty ("format", "modulators", nullptr).setProperty ("version", 3, nullptr).appendChild (source, nullptr);

        // The fixed slots fill indexes 0 to 5, so the only module is child 6. A random source
        // without a shape has the route as its first child.
        const auto out = ModulationModel::canonicalState (input).getChild (6).getChild (0);
        // Must stop the test here: an invalid tree would read as 0 for both limits, and the rows
        // that expect 0 to 0 would pass without a route.
        ASSERT_TRUE (out.hasType ("route"));
        // Narrowed to float before comparing, because the expected 0.3f is not equal to the double
        // 0.3.
        EXPECT_EQ ((float) (double) out["min"], c.expectedMin);
        EXPECT_EQ ((float) (double) out["max"], c.expectedMax);
        // Needs signbit because -0.0 equals 0.0, so the comparisons above would accept it.
        EXPECT_FALSE (std::signbit ((double) out["min"]) && (double) out["min"] == 0.0) << "no negative zero";
    }
}

TEST (ModulationCanonicalState, MoreRoutesThanTargetsLeaveOneRoutePerTargetInTargetOrder)
{
    // Every target three times over, shuffled, among routes naming nothing: the
    // first route of each target wins.
    const auto& list = zorel::modulationTargets();
    // Holds indexes into the target list instead of names, so expected order and first copy can be
    // worked out with plain ints.
    std::vector<std::pair<int, int>> routes; // target, copy
    for (int copy = 0; copy < 3; ++copy)
        for (int t = 0; t < zorel::domain::kNumModulationTargets; ++t)
            routes.emplace_back (t, copy);
    // The fixed seed gives the same order on each run, so a failure can be repeated.
    juce::Random random (17);
    // A Fisher-Yates shuffle: nextInt (i) gives 0 to i - 1, so an entry may also stay in its
    // place.
    for (size_t i = routes.size(); i > 1; --i)
        std::swap (routes[i - 1], routes[(size_t) random.nextInt ((int) i)]);

    juce::ValueTree source ("source");
    source.setProperty ("id", 13, nullptr).setProperty ("type", "shape", nullptr);
    // -1 marks a target not met yet; otherwise it holds the copy number that came first after the
    // shuffle and so must win.
    std::vector<int> firstCopy (list.size(), -1);
    for (const auto& [t, copy] : routes)
    {
        if (firstCopy[(size_t) t] < 0)
            firstCopy[(size_t) t] = copy;
        juce::ValueTree route ("route");
        // The copy number is encoded in max: copies 0, 1 and 2 give 0.25, 0.5 and 0.75. These are
        // exact in binary, so the result can be compared without a tolerance, provided the
        // target's range reaches that far.
        route.setProperty ("target", list[(size_t) t].parameterId, nullptr).setProperty ("max", 0.25 * (copy + 1), nullptr);
        source.appendChild (route, nullptr);
        // An unknown target after each real one, so dropped routes are mixed in throughout and may
        // not disturb the order or the count.
        source.appendChild (juce::ValueTree ("route").setProperty ("target", "unknown_" + juce::String (t), nullptr), nullptr);
    }
    juce::ValueTree input ("modulation");
    input.setProperty ("format", "modulators", nullptr).setProperty ("version", 3, nullptr).appendChild (source, nullptr);

    // This is a position, not an id: empty slots write no element, so the source in slot 13
    // directly follows the six fixed ones.
    const auto out = ModulationModel::canonicalState (input).getChild (6);
    ASSERT_EQ ((int) out["id"], 13);
    // One shape plus one route per target. The shape is there although the input gave none, as a
    // shape source without one gets the default.
    ASSERT_EQ (out.getNumChildren(), 1 + zorel::domain::kNumModulationTargets);
    EXPECT_TRUE (out.getChild (0).hasType ("shape"));
    for (int t = 0; t < zorel::domain::kNumModulationTargets; ++t)
    {
        // Skips the shape at index 0, so route t must belong to target t whatever order the input
        // had.
        const auto route = out.getChild (t + 1);
        EXPECT_EQ (route["target"].toString(), list[(size_t) t].parameterId);
        EXPECT_EQ ((double) route["max"], 0.25 * (firstCopy[(size_t) t] + 1)) << "target " << t;
    }
}
} // namespace
