/*
 * Runs preset XML through the processor's canonicalPresetState, which either returns a complete
 * version 19 tree or an invalid tree plus an error sentence. The helpers wrap a fragment of XML in
 * valid surroundings, so a case differs from an accepted document only in the part under test. The
 * fixture tests share one processor, send the parsed tree through canonical and then read
 * parameters back by id or compare the serialised result. Refusals come first, then accepted
 * input, value correction and migration from older trees. The last two tests need no processor and
 * call readNumber, readMarkers and writeMarkers directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationTestTrees.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
using test::treeFromXml;

// Compared for exact equality in every version case, so a change to the wording in the processor
// has to be made here as well. The sentence names only 19, although the tests below show 16, 17
// and 18 being accepted and converted.
const juce::String unsupported = "Unsupported preset version. This beta requires schema 19.";

// One processor for the whole suite: validation only reads its parameter set.
class PresetValidation : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, not once per test. A test that changed a
    // parameter would therefore leave that change for the tests after it.
    static void SetUpTestSuite() { processor = std::make_unique<ZorelAudioProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    // For tests that expect a refusal, or that keep the input tree in order to compare it
    // afterwards. The caller receives the error text and does its own checking.
    static juce::ValueTree canonical (const juce::ValueTree& tree, juce::String& error)
    {
        return processor->canonicalPresetState (tree, error);
    }

    // For input that should be accepted. A refusal is recorded together with its error sentence,
    // but execution goes on, because gtest's fatal assertions cannot be used in a function that
    // returns a value. Callers that depend on a valid tree assert it again.
    static juce::ValueTree canonical (const std::string& xml)
    {
        juce::String error;
        auto result = canonical (treeFromXml (xml), error);
        EXPECT_TRUE (result.isValid()) << error;
        return result;
    }

    // Searches only the direct children of the root. A missing parameter yields an invalid tree
    // whose property converts to 0.0, so without the check on param an expected value of 0.0 would
    // pass for a parameter that is not there.
    static double value (const juce::ValueTree& tree, const juce::String& id)
    {
        const auto param = tree.getChildWithProperty ("id", id);
        EXPECT_TRUE (param.isValid()) << id;
        return static_cast<double> (param.getProperty ("value"));
    }

    // Null outside the suite's set-up and tear-down, so the helpers above work only inside TEST_F
    // bodies of this fixture. Being inline, it needs no separate definition outside the class.
    static inline std::unique_ptr<ZorelAudioProcessor> processor;
};

// The body is pasted in as it stands, without escaping, so it must already be well-formed XML for
// the children of the root.
std::string v19 (const std::string& body) { return R"(<PARAMETERS version="19">)" + body + "</PARAMETERS>"; }

// Puts the markers in slot 0 of a loaded material, so that a refusal can only come from the
// markers themselves.
std::string withMarkers (const std::string& markers)
{
    return v19 (R"(<materials><material index="0" loaded="1">)" + markers + "</material></materials>");
}

// The version argument belongs to the modulation element, while the document stays at 19. This
// lets the id and type rules of modulation versions 1, 2 and 3 be tested without any schema
// migration.
std::string withModulation (int version, const std::string& sources)
{
    return v19 (R"(<modulation format="modulators" version=")" + std::to_string (version) + R"(">)" + sources
                + "</modulation>");
}

// Builds markers that are valid apart from, possibly, their number. Positions are i / 1024, so 513
// points end at 512 / 1024 = 0.5, well below the refused position 1.0.
std::string manyPoints (int count)
{
    std::string points;
    // std::to_string writes six decimals. The step of about 0.000977 is far larger than that
    // rounding, so no two points fall on the same position and trigger the duplicate rule instead
    // of the count limit.
    for (int i = 0; i < count; ++i)
        points += R"(<point position=")" + std::to_string (i / 1024.0) + R"(" automatic="0"/>)";
    return R"(<markers version="1" threshold="1" enabled="1" fragmentLocked="0">)" + points + "</markers>";
}

// A refusal has three parts, checked for each row: an invalid result, exactly the expected
// sentence, and an input tree that is left as it was.
TEST_F (PresetValidation, RefusesWhatItCannotTrustWithOneSentence)
{
    // Complete, valid marker attributes. Rows that use them are refused because of the child
    // elements they add.
    const std::string goodMarkers = R"(version="1" threshold="0.5" enabled="1" fragmentLocked="0")";
    // Several rows hold numbers that would look valid after being cut to 32 bits: 4294967315 is
    // 2^32 + 19 and 4294967298 is 2^32 + 2. They must be refused as they stand, not wrapped to 19
    // or 2. Other rows sit just past a limit, such as slot 6 after the last slot 5, or 513 points
    // where 512 are allowed. The row with markers in an unloaded slot shows that markers are
    // checked even when the slot holds no sample.
    const struct
    {
        const char* name;
        std::string xml;
        // Parameter and modulation target errors end with the offending id, so their sentences
        // differ from row to row. The others are fixed texts that do not say which slot or source
        // was at fault.
        juce::String sentence;
    } cases[] = {
        { "another root", R"(<PRESET version="19"/>)", "Preset state is invalid." },
        { "version 15", R"(<PARAMETERS version="15"/>)", unsupported },
        { "version 20", R"(<PARAMETERS version="20"/>)", unsupported },
        { "no version", R"(<PARAMETERS/>)", unsupported },
        { "version 19 plus 2^32", R"(<PARAMETERS version="4294967315"/>)", unsupported },
        { "version with trailing text", R"(<PARAMETERS version="19abc"/>)", unsupported },
        { "modulation version 2 plus 2^32", v19 (R"(<modulation format="modulators" version="4294967298"/>)"),
          "Invalid modulation state." },
        { "library key longer than any path",
          v19 (R"(<materials><material index="0" loaded="1" libraryKey=")" + std::string (5000, 'k') + R"("/></materials>)"),
          "Invalid material library key." },
        { "value not a number", v19 (R"(<PARAM id="output_gain" value="abc"/>)"), "Invalid or duplicate parameter: output_gain" },
        { "value missing", v19 (R"(<PARAM id="output_gain"/>)"), "Invalid or duplicate parameter: output_gain" },
        { "value with trailing text", v19 (R"(<PARAM id="output_gain" value="1.5x"/>)"),
          "Invalid or duplicate parameter: output_gain" },
        { "value too large", v19 (R"(<PARAM id="output_gain" value="1e999"/>)"), "Invalid or duplicate parameter: output_gain" },
        { "value infinite", v19 (R"(<PARAM id="output_gain" value="inf"/>)"), "Invalid or duplicate parameter: output_gain" },
        { "unknown id", v19 (R"(<PARAM id="no_such_knob" value="1"/>)"), "Invalid or duplicate parameter: no_such_knob" },
        { "repeated id", v19 (R"(<PARAM id="drone_mode" value="1"/><PARAM id="drone_mode" value="0"/>)"),
          "Invalid or duplicate parameter: drone_mode" },
        { "slot 6", v19 (R"(<materials><material index="6"/></materials>)"), "Invalid or duplicate material slot." },
        { "slot -1", v19 (R"(<materials><material index="-1"/></materials>)"), "Invalid or duplicate material slot." },
        { "slot 2.5", v19 (R"(<materials><material index="2.5"/></materials>)"), "Invalid or duplicate material slot." },
        { "slot not a number", v19 (R"(<materials><material index="two"/></materials>)"), "Invalid or duplicate material slot." },
        { "slot repeated", v19 (R"(<materials><material index="3"/><material index="3"/></materials>)"),
          "Invalid or duplicate material slot." },
        { "not a material", v19 (R"(<materials><slot index="1"/></materials>)"), "Invalid or duplicate material slot." },
        { "markers version 2", withMarkers (R"(<markers version="2" threshold="1" enabled="1" fragmentLocked="0"/>)"),
          "Invalid material markers." },
        { "threshold 1.5", withMarkers (R"(<markers version="1" threshold="1.5" enabled="1" fragmentLocked="0"/>)"),
          "Invalid material markers." },
        { "enabled as a word", withMarkers (R"(<markers version="1" threshold="1" enabled="true" fragmentLocked="0"/>)"),
          "Invalid material markers." },
        { "minimum length 20",
          withMarkers (R"(<markers version="1" threshold="1" minimumLengthMs="20" enabled="1" fragmentLocked="0"/>)"),
          "Invalid material markers." },
        { "point at the end", withMarkers ("<markers " + goodMarkers + R"(><point position="1.0" automatic="0"/></markers>)"),
          "Invalid material markers." },
        { "two points at one position",
          withMarkers ("<markers " + goodMarkers
                       + R"(><point position="0.3" automatic="0"/><point position="0.3" automatic="1"/></markers>)"),
          "Invalid material markers." },
        { "513 points", withMarkers (manyPoints (513)), "Invalid material markers." },
        { "unknown marker child", withMarkers ("<markers " + goodMarkers + R"(><marker position="0.3"/></markers>)"),
          "Invalid material markers." },
        { "markers of an empty slot",
          v19 (R"(<materials><material index="2" loaded="0"><markers version="3"/></material></materials>)"),
          "Invalid material markers." },
        { "modulation format", v19 (R"(<modulation format="routes" version="3"/>)"), "Invalid modulation state." },
        { "modulation version 4", withModulation (4, ""), "Invalid modulation state." },
        { "v3 random in a fixed slot", withModulation (3, R"(<source id="4" type="random"/>)"), "Invalid or duplicate modulator." },
        { "v3 key off its slot", withModulation (3, R"(<source id="5" type="key"/>)"), "Invalid or duplicate modulator." },
        { "v3 type spelt differently", withModulation (3, R"(<source id="6" type="Random"/>)"), "Invalid or duplicate modulator." },
        { "v3 route under the document", withModulation (3, R"(<route target="zoruvezi_width"/>)"),
          "Invalid or duplicate modulator." },
        { "v3 repeated id", withModulation (3, R"(<source id="7" type="random"/><source id="7" type="shape"/>)"),
          "Invalid or duplicate modulator." },
        { "v3 id 14", withModulation (3, R"(<source id="14" type="random"/>)"), "Invalid or duplicate modulator." },
        { "v2 shape id 1", withModulation (2, R"(<source id="1" type="shape"/>)"), "Invalid or duplicate modulator." },
        { "v2 key", withModulation (2, R"(<source id="4" type="key"/>)"), "Invalid or duplicate modulator." },
        { "v1 id 8", withModulation (1, R"(<source id="8" type="random"/>)"), "Invalid or duplicate modulator." },
        { "v1 second macroX", withModulation (1, R"(<source id="5" type="macroX"/><source id="2" type="macroX"/>)"),
          "Duplicate macro axis." },
        { "route to no target",
          withModulation (3, R"(<source id="6" type="random"><route target="material_7_probe"/></source>)"),
          "Invalid or duplicate modulation target: material_7_probe" },
        { "one target twice in a source",
          withModulation (3, R"(<source id="6" type="random"><route target="zoruvezi_width"/><route target="zoruvezi_width"/></source>)"),
          "Invalid or duplicate modulation target: zoruvezi_width" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = treeFromXml (c.xml);
        // A typing mistake in the table would parse to an invalid tree, which is refused with
        // "Preset state is invalid." as well. Without this check the row with another root could
        // pass for the wrong reason.
        ASSERT_TRUE (input.isValid());
        // A ValueTree is a handle to shared data, so passing it by const reference does not
        // prevent changes to its properties or children. Comparing the serialised text before and
        // after reveals any edit.
        const auto before = input.toXmlString();
        // Starts with unrelated text so that a refusal which forgets to set the error, or appends
        // to it, fails the comparison.
        juce::String error = "left over";
        EXPECT_FALSE (canonical (input, error).isValid());
        EXPECT_EQ (error, c.sentence);
        EXPECT_EQ (input.toXmlString(), before);
    }

    // A default-constructed tree has no type at all. It gets the same sentence as a wrong root
    // element.
    juce::String error;
    EXPECT_FALSE (canonical (juce::ValueTree(), error).isValid());
    EXPECT_EQ (error, "Preset state is invalid.");
}

// Older versions, loosely written numbers and unknown content are all accepted, yet each result
// has the same shape: a version 19 root with a full set of children.
TEST_F (PresetValidation, AcceptsWhatTheOlderDocumentsAllow)
{
    // These rows mark the accepted side of limits tested above. A target may appear in two
    // different sources, though not twice in one, and a version 2 shape may use id 9 while id 1 is
    // refused. The PARAM with id x is nested in an unknown element, so it is dropped with its
    // parent and never checked as a parameter.
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        { "version 17", R"(<PARAMETERS version="17"/>)" },
        { "version 18 with kind and name", R"(<PARAMETERS version="18" kind="zorel-preset" name="Pad" colour="2"/>)" },
        { "numbers with spaces and exponents", v19 (R"(<PARAM id="output_gain" value=" 0.5 "/><PARAM id="zoruvezi_pitch" value="-2e1"/>)") },
        { "v2 shape in its last slot", withModulation (2, R"(<source id="9" type="shape"/>)") },
        { "v1 macroX anywhere", withModulation (1, R"(<source id="5" type="macroX"/>)") },
        { "two sources on one target",
          withModulation (3, R"(<source id="6" type="random"><route target="zoruvezi_width"/></source><source id="7" type="shape"><route target="zoruvezi_width"/></source>)") },
        { "modulation without format or version", v19 (R"(<modulation><source id="3" type="random"/></modulation>)") },
        { "unknown children dropped", v19 (R"(<extra/><PARAM id="drone_mode" value="1"/><other><PARAM id="x"/></other>)") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = canonical (c.xml);
        ASSERT_TRUE (result.isValid());
        // The version is the only root property that survives; kind, name and colour from the
        // version 18 row are gone.
        EXPECT_EQ (result.getNumProperties(), 1);
        EXPECT_EQ (static_cast<int> (result.getProperty ("version")), 19);
        // One child for each processor parameter, plus one materials and one modulation element.
        // All are present even when the input had no children.
        EXPECT_EQ (result.getNumChildren(), processor->getParameters().size() + 2);
    }
    // The loop only shows that the exponent form is accepted. This shows that it is also read
    // correctly, since -2e1 is -20.
    EXPECT_EQ (value (canonical (v19 (R"(<PARAM id="zoruvezi_pitch" value="-2e1"/>)")), "zoruvezi_pitch"), -20.0);
}

// Values that are valid numbers but do not fit the parameter are corrected rather than refused.
TEST_F (PresetValidation, ClampsSnapsAndFillsParameterValues)
{
    // Stepped parameters go to the nearest step: 1.4 becomes 1, 2.6 becomes 3 and the switch value
    // 0.7 becomes 1. The root of -20 is raised to its lower limit 0, 1000 is cut to the top of the
    // gain range, and 3.14159 is rounded to 3.14.
    const auto result = canonical (v19 (R"(<PARAM id="output_gain" value="1000"/>)"
                                        R"(<PARAM id="fx_ladder_mode" value="1.4"/>)"
                                        R"(<PARAM id="spawn_sync_rate" value="2.6"/>)"
                                        R"(<PARAM id="material_1_root" value="-20"/>)"
                                        R"(<PARAM id="drone_mode" value="0.7"/>)"
                                        R"(<PARAM id="zoruvezi_pitch" value="3.14159"/>)"));
    // The upper limit is taken from the parameter itself, so changing the gain range does not
    // break this test.
    auto* gain = processor->getParameterTree().getParameter ("output_gain");
    EXPECT_EQ (value (result, "output_gain"), (double) gain->getNormalisableRange().end);
    EXPECT_EQ (value (result, "fx_ladder_mode"), 1.0);
    EXPECT_EQ (value (result, "spawn_sync_rate"), 3.0);
    EXPECT_EQ (value (result, "material_1_root"), 0.0);
    EXPECT_EQ (value (result, "drone_mode"), 1.0);
    // Parameter ranges work in float, and 3.14 has no exact float form. A comparison with the
    // double 3.14 therefore needs a tolerance.
    EXPECT_NEAR (value (result, "zoruvezi_pitch"), 3.14, 1.0e-5);

    // Everything not stored is at its default, in the processor's order.
    int index = 0;
    for (auto* p : processor->getParameters())
    {
        // The result is used without a null check, so the loop relies on every processor parameter
        // being a RangedAudioParameter.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto child = result.getChild (index++);
        // Fatal, because once the order differs, every later comparison would pair a value with
        // the wrong parameter.
        ASSERT_EQ (child.getProperty ("id").toString(), ranged->getParameterID());
        // Holds the six ids stored above plus those whose value is settled by further rules when
        // the tree lacks them or needs its bands ordered. The filter model, auto gain and band
        // frequencies are checked in the two tests that follow.
        static const juce::StringArray stored { "output_gain", "fx_ladder_mode", "spawn_sync_rate", "material_1_root",
                                                "drone_mode", "zoruvezi_pitch", "fx_filter_model",
                                                "fx_compressor_auto_gain", "fx_eq_1_frequency", "fx_eq_2_frequency",
                                                "fx_eq_3_frequency" };
        if (! stored.contains (ranged->getParameterID()))
        {
            // getDefaultValue returns a normalised position between 0 and 1, while the tree stores
            // real units, so the default has to be converted before comparing.
            EXPECT_EQ ((double) child.getProperty ("value"), (double) ranged->convertFrom0to1 (ranged->getDefaultValue()))
                << ranged->getParameterID();
        }
    }
}

// What a tree lacks decides how its other values are read: the same limiter settings give
// different results in the first and last case.
TEST_F (PresetValidation, BringsInWhatOlderTreesLack)
{
    // Trees without the filter or compressor model were voiced with the dirty
    // filter and without auto gain, and their limit switch was the output limiter.
    const auto old = canonical (v19 (R"(<PARAM id="fx_limiter_limit" value="1"/><PARAM id="fx_limiter_enabled" value="1"/>)"
                                     R"(<PARAM id="fx_limiter_threshold" value="-3"/>)"));
    EXPECT_EQ (value (old, "fx_filter_model"), 1.0);
    EXPECT_EQ (value (old, "fx_compressor_model"), 0.0);
    EXPECT_EQ (value (old, "fx_compressor_auto_gain"), 0.0);
    // The old limiter moves over as a whole: with limit and enabled both 1, the output limiter is
    // switched on, its ceiling takes the threshold of -3, and the effect limiter is switched off.
    EXPECT_EQ (value (old, "output_limiter_enabled"), 1.0);
    EXPECT_EQ (value (old, "output_limiter_ceiling"), -3.0);
    EXPECT_EQ (value (old, "fx_limiter_enabled"), 0.0);

    // With no stored threshold there is nothing to carry over, and the ceiling becomes -1.
    const auto unthresholded = canonical (v19 (R"(<PARAM id="fx_limiter_limit" value="1"/><PARAM id="fx_limiter_enabled" value="1"/>)"));
    EXPECT_EQ (value (unthresholded, "output_limiter_ceiling"), -1.0);

    // With limit at 0 the switch belonged to the effect limiter, so it stays on there and the
    // output limiter stays off.
    const auto limitOff = canonical (v19 (R"(<PARAM id="fx_limiter_limit" value="0"/><PARAM id="fx_limiter_enabled" value="1"/>)"));
    EXPECT_EQ (value (limitOff, "output_limiter_enabled"), 0.0);
    EXPECT_EQ (value (limitOff, "fx_limiter_enabled"), 1.0);

    // Here both models are stored, so the tree counts as current. The stored filter model and auto
    // gain are kept, and limit at 1 no longer moves the limiter to the output.
    const auto current = canonical (v19 (R"(<PARAM id="fx_filter_model" value="0"/><PARAM id="fx_compressor_model" value="1"/>)"
                                         R"(<PARAM id="fx_compressor_auto_gain" value="1"/>)"
                                         R"(<PARAM id="fx_limiter_limit" value="1"/><PARAM id="fx_limiter_enabled" value="1"/>)"));
    EXPECT_EQ (value (current, "fx_filter_model"), 0.0);
    // The stored 1 is not kept: the compressor model comes out as 0, just as it does for a tree
    // without one.
    EXPECT_EQ (value (current, "fx_compressor_model"), 0.0);
    EXPECT_EQ (value (current, "fx_compressor_auto_gain"), 1.0);
    EXPECT_EQ (value (current, "output_limiter_enabled"), 0.0);
    EXPECT_EQ (value (current, "fx_limiter_enabled"), 1.0);
}

// The middle band is the fixed point. The low band is lowered to it and the high band raised to
// it, which keeps low <= mid <= high.
TEST_F (PresetValidation, OrdersTheEqBands)
{
    // In the first row 5000 is lowered to 1000 and 500 is raised to 1000. In the last row only the
    // middle is stored, at 50, so the default low of 80 comes down to 50 while the default high of
    // 8000 already fits. The empty row shows the defaults unchanged.
    const struct
    {
        std::string stored;
        double low, mid, high;
    } cases[] = {
        { R"(<PARAM id="fx_eq_1_frequency" value="5000"/><PARAM id="fx_eq_2_frequency" value="1000"/><PARAM id="fx_eq_3_frequency" value="500"/>)",
          1000, 1000, 1000 },
        { "", 80, 1000, 8000 },
        { R"(<PARAM id="fx_eq_2_frequency" value="50"/>)", 50, 50, 8000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const auto result = canonical (v19 (c.stored));
        EXPECT_EQ (value (result, "fx_eq_1_frequency"), c.low);
        EXPECT_EQ (value (result, "fx_eq_2_frequency"), c.mid);
        EXPECT_EQ (value (result, "fx_eq_3_frequency"), c.high);
    }
}

// The output always has six material entries in slot order, whatever order, gaps or extra
// attributes the input had.
TEST_F (PresetValidation, RebuildsMaterialEntriesAndMarkers)
{
    // Slots arrive as 4, 1, 2, 5, with 0 and 3 missing. Slot 1 is not loaded, so its path, name,
    // key and playback state are reset, but its markers stay. Playback state 7 becomes 0, and so
    // does 4294967299, which is 2^32 + 3 and must not wrap to 3. The second materials element is
    // ignored, which leaves slot 0 unloaded.
    const auto result = canonical (v19 (R"(<materials>)"
                                        R"(<material index="4" loaded="1" path="/a/b.wav" displayName="Bee" libraryKey="materials/b.wav" playbackState="7" extra="x"/>)"
                                        R"(<material index="1" loaded="0" path="/gone.wav" displayName="Gone" libraryKey="k" playbackState="3">)"
                                        R"(<markers version="1" threshold="0.25" enabled="0" fragmentLocked="1">)"
                                        R"(<suppressed position="0.5"/><point position="0.7" automatic="1"/><suppressed position="0.2"/>)"
                                        R"(<point position="0.1" automatic="0"/><suppressed position="0.5"/>)"
                                        R"(</markers></material>)"
                                        R"(<material index="2" loaded="true" playbackState="2"/>)"
                                        R"(<material index="5" loaded="1" playbackState="4294967299"/>)"
                                        R"(</materials><materials><material index="0" loaded="1"/></materials>)"));
    // The whole text is compared, so attribute order is part of what is checked. Points and
    // suppressed positions are sorted separately, with points first. The repeated suppressed 0.5
    // is merged into one, whereas two points at one position are refused in the first test. The
    // missing minimum length is written out as 25.0.
    const auto text = test::xmlText (result.getChildWithName ("materials"));
    EXPECT_EQ (text, R"(<materials>
  <material index="0" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="1" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0">
    <markers version="1" threshold="0.25" minimumLengthMs="25.0" enabled="0" fragmentLocked="1">
      <point position="0.1" automatic="0"/>
      <point position="0.7" automatic="1"/>
      <suppressed position="0.2"/>
      <suppressed position="0.5"/>
    </markers>
  </material>
  <material index="2" path="" displayName="Drop sample" libraryKey="" loaded="1" playbackState="2"/>
  <material index="3" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="4" path="/a/b.wav" displayName="Bee" libraryKey="materials/b.wav" loaded="1" playbackState="0"/>
  <material index="5" path="" displayName="Drop sample" libraryKey="" loaded="1" playbackState="0"/>
</materials>)");

    // A document without a materials element still gets all six slots.
    const auto none = canonical (v19 (""));
    EXPECT_EQ (none.getChildWithName ("materials").getNumChildren(), 6);
}

// Follows one complete file through every migration step at once, since the steps for limiter,
// filter and modulation all act on the same tree.
TEST_F (PresetValidation, MigratesSchemaSixteen)
{
    // A file as schema 16 wrote it: no fragment unification switch, the old
    // compressor limit, a file name and kind.
    const std::string file = R"(<?xml version="1.0" encoding="UTF-8"?>
<PARAMETERS version="16" kind="zorel-preset" name="Glass">
  <PARAM id="zoruvezi_density" value="0.75"/>
  <PARAM id="fx_limiter_limit" value="1.0"/>
  <PARAM id="fx_limiter_enabled" value="1.0"/>
  <PARAM id="fx_limiter_threshold" value="-6.0"/>
  <materials>
    <material index="0" path="/samples/glass.wav" displayName="glass.wav" libraryKey="" loaded="1" playbackState="1"/>
  </materials>
  <modulation format="modulators" version="1">
    <source id="0" type="random" name="Wobble">
      <route target="zoruvezi_density" min="0.0" max="0.5"/>
    </source>
    <source id="1" type="macroX"/>
  </modulation>
</PARAMETERS>)";
    const auto input = treeFromXml (file);
    // Migration renumbers sources and moves limiter values, so this confirms that the work happens
    // on a copy and not on the caller's tree.
    const auto before = input.toXmlString();
    juce::String error;
    const auto result = canonical (input, error);
    ASSERT_TRUE (result.isValid()) << error;
    EXPECT_EQ (input.toXmlString(), before);

    EXPECT_EQ (static_cast<int> (result.getProperty ("version")), 19);
    EXPECT_FALSE (result.hasProperty ("kind"));
    EXPECT_FALSE (result.hasProperty ("name"));
    // Absent in the file, so unification is off.
    EXPECT_EQ (value (result, "fragment_unified"), 0.0);
    EXPECT_EQ (value (result, "zoruvezi_density"), 0.75);
    // The stored limit, enabled and threshold values take the same route as in the test for older
    // trees, with -6 becoming the output ceiling.
    EXPECT_EQ (value (result, "output_limiter_enabled"), 1.0);
    EXPECT_EQ (value (result, "output_limiter_ceiling"), -6.0);
    EXPECT_EQ (value (result, "fx_limiter_enabled"), 0.0);
    EXPECT_EQ (value (result, "fx_filter_model"), 1.0);

    // Slots are written in index order, so child 0 is slot 0. It is loaded, so its path and
    // playback state are kept.
    const auto layer = result.getChildWithName ("materials").getChild (0);
    EXPECT_EQ (layer.getProperty ("path").toString(), "/samples/glass.wav");
    EXPECT_EQ (static_cast<int> (layer.getProperty ("playbackState")), 1);

    // The random module of the old numbering lives in the first module slot today.
    const auto modulation = result.getChildWithName ("modulation");
    EXPECT_EQ (static_cast<int> (modulation.getProperty ("version")), 3);
    // Looked up by name, because the id is exactly what migration changes: source 0 becomes 6. The
    // name and the route move along with the source.
    const auto wobble = modulation.getChildWithProperty ("name", "Wobble");
    ASSERT_TRUE (wobble.isValid());
    EXPECT_EQ (static_cast<int> (wobble.getProperty ("id")), 6);
    EXPECT_EQ (wobble.getChild (0).getProperty ("target").toString(), "zoruvezi_density");

    // A blank value counts as absent here and gives 0, instead of being refused like the missing
    // output_gain value in the first test. Any stored number is snapped as usual, so 0.8 becomes
    // 1.
    const struct
    {
        const char* unified;
        double expected;
    } unifiedCases[] = { { R"(<PARAM id="fragment_unified" value="  "/>)", 0.0 },
                         { R"(<PARAM id="fragment_unified" value="1"/>)", 1.0 },
                         { R"(<PARAM id="fragment_unified" value="0.8"/>)", 1.0 } };
    for (const auto& c : unifiedCases)
    {
        SCOPED_TRACE (c.unified);
        EXPECT_EQ (value (canonical (std::string (R"(<PARAMETERS version="16">)") + c.unified + "</PARAMETERS>"),
                          "fragment_unified"),
                   c.expected);
    }
}

// Defines which stored values count as numbers for readNumber. Text must be a finite number from
// start to end, with only surrounding spaces allowed.
TEST (PresetNumbers, AreReadStrictly)
{
    // Integers, doubles and booleans are accepted directly, with true read as 1. Text is refused
    // when something follows the number, as in "1.5x" and "1 2", when it overflows, as in 1e999,
    // and when it spells an infinity or nan.
    const struct
    {
        juce::var stored;
        bool accepted;
        double value;
    } cases[] = {
        { "0.5", true, 0.5 },     { " 3 ", true, 3.0 },   { "-2e1", true, -20.0 }, { 7, true, 7.0 },
        { 0.25, true, 0.25 },     { true, true, 1.0 },    { "", false, 0 },        { "abc", false, 0 },
        { "1.5x", false, 0 },     { "1e999", false, 0 },  { "inf", false, 0 },     { "-inf", false, 0 },
        { "nan", false, 0 },      { ".", false, 0 },      { juce::var(), false, 0 }, { "1 2", false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        // A value that no row expects, so returning true without writing the result would be
        // noticed.
        double result = -99.0;
        EXPECT_EQ (readNumber (c.stored, result), c.accepted);
        // After a refusal the result is not examined; callers should rely only on the return
        // value.
        if (c.accepted)
        {
            EXPECT_EQ (result, c.value);
        }
    }
}

// Writing and then reading has to restore every field, including the automatic flag of each
// marker.
TEST (PresetMarkers, ReadBackWhatIsWritten)
{
    domain::MaterialMarkerState state;
    // These positions are exact binary fractions, already sorted and without repeats. Sorting,
    // merging and rounding therefore leave them alone, and the states can be compared for
    // equality.
    state.markers = { { 0.125, false }, { 0.5, true }, { 0.875, false } };
    state.suppressed = { 0.25, 0.75 };
    state.threshold = 0.3f;
    state.minimumLengthMs = 80.0f;
    state.enabled = false;
    state.fragmentLocked = true;

    domain::MaterialMarkerState read;
    ASSERT_TRUE (readMarkers (writeMarkers (state), read));
    EXPECT_EQ (read, state);

    // Absent markers are the default state; a missing minimum length stays 25 ms.
    read.enabled = false;
    // An empty tree is a success, not an error, and it must overwrite the markers and settings
    // still held in read from the round trip.
    EXPECT_TRUE (readMarkers ({}, read));
    EXPECT_EQ (read, domain::MaterialMarkerState {});
    EXPECT_TRUE (readMarkers (treeFromXml (R"(<markers version="1" threshold="0" enabled="1" fragmentLocked="0"/>)"), read));
    EXPECT_EQ (read.minimumLengthMs, 25.0f);
    // Zero is the inclusive lower end of the threshold, so it is kept and not treated as missing.
    EXPECT_EQ (read.threshold, 0.0f);

    // The largest accepted count; one more point is refused in the first test.
    EXPECT_TRUE (readMarkers (treeFromXml (manyPoints (512)), read));
    EXPECT_EQ (read.markers.size(), 512u);
}
} // namespace
} // namespace zorel
