/*
 * Runs the tool and checks the parameter list a host would see, then checks that parameter changes
 * persist. The list tests share one listing, read once per test process, and look entries up by
 * position or by id. The state tests start runs of their own because they change values: one saves
 * a state file and loads it in a second run, the other sets a value and lists it in the same run.
 * Values in the list are compared as normalised numbers, next to the text shown for them.
 */
#include "ToolRunner.h"

#include <gtest/gtest.h>

using namespace zorel_render_test;

namespace
{
// The list tests use this as the border between the plug-in's own parameters and the wrapper's. It
// equals the last position checked in the catalog order test, so the two have to change together.
constexpr int pluginParameterCount = 161;

const juce::Array<juce::var>& listedParameters()
{
    // Listing changes nothing, so the cases of one test process share a run.
    static const auto run = runTool ({ "--list-params" });
    // Initialised after run, which it reads. The checks inside execute once, so a failed listing
    // is reported in whichever test asks first; later tests notice it only through their own size
    // or entry checks.
    static const auto list = [] {
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_FALSE (run.reportedProblems()) << run.err;
        return parseParameterList (run);
    }();
    return list;
}
} // namespace

TEST (HostParameterList, ListsThePluginsParametersFirstThenTheWrappers)
{
    const auto& list = listedParameters();
    // Strictly greater, because the wrapper's own parameters must follow the plug-in's.
    ASSERT_GT (list.size(), pluginParameterCount);

    juce::StringArray ids;
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& entry = list.getReference (i);
        EXPECT_EQ ((int) entry["index"], i);

        for (const auto* key : { "index", "id", "name", "default", "value", "text", "automatable" })
            EXPECT_TRUE (entry.hasProperty (key)) << "entry " << i << " has no " << key;

        ids.add (entry["id"].toString());
    }

    // The comparison is case-sensitive. Any duplicate shortens ids, so equal sizes mean that all
    // ids differ.
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), list.size()) << "two parameters share a VST3 id";
}

// A parameter inserted or removed early in the catalog shifts those behind it, so a few spread
// positions are enough to notice. They include neighbours such as 30 and 31 or 78 and 79, and the
// last one, 161.
TEST (HostParameterList, PublishesTheHashedStringIdsInCatalogOrder)
{
    const auto& list = listedParameters();
    ASSERT_GE (list.size(), pluginParameterCount);

    const std::pair<int, const char*> positions[] = {
        { 1, "material_selector" },      { 7, "fx_ladder_cutoff" },    { 30, "output_gain" },
        { 31, "material_1_start" },      { 78, "material_6_play_style" }, { 79, "material_1_shape" },
        { 114, "material_6_fragment" },  { 152, "fx_chain_order" },    { 161, "fx_space_duck" },
    };

    // Positions count from 1 and the list from 0: fx_ladder_cutoff at position 7 is read from
    // list[6]. The listed id is the hashed one, so the string id goes through vst3IdOf first.
    for (const auto& [position, id] : positions)
        EXPECT_EQ (list[position - 1]["id"].toString(), vst3IdOf (id)) << "position " << position << " should be " << id;
}

TEST (HostParameterList, ShowsNamesTextsAndFlagsThroughTheWrapper)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* text;
        bool automatable;
    };

    const Expected table[] = {
        { "fx_ladder_cutoff", "FilterCutoff", "18.00 kHz", true },
        { "output_gain", "Gain", "+0.0 dB", true },
        { "material_1_fragment", "Material 1 Fragment", "158 ms", true },
        { "fx_chain_order", "FX Order", "Filter > EQ > Delay > Space > Compressor", true },
        { "fx_compressor_model", "Compressor Model (legacy)", "Original", false },
        { "fx_ladder_mode", "FilterMode", "LP", true },
    };

    const auto& list = listedParameters();

    for (const auto& expected : table)
    {
        SCOPED_TRACE (expected.id);
        const auto entry = findEntry (list, expected.id);
        // Stops here when the id is not in the list, before properties are read from an empty var.
        ASSERT_TRUE (entry.isObject());
        EXPECT_EQ (entry["name"].toString(), expected.name);
        EXPECT_EQ (entry["text"].toString(), expected.text);
        EXPECT_EQ ((bool) entry["automatable"], expected.automatable);
        EXPECT_DOUBLE_EQ ((double) entry["value"], (double) entry["default"]) << "a fresh instance is at its defaults";
    }
}

TEST (HostParameterState, SetValuesSurviveSaveStateAndLoadState)
{
    ScratchFolder scratch;
    const auto state = scratch.path ("state.bin");

    const auto saved = runTool ({ "--set", "fx_delay_mix=0.25", "--set", "fx_ladder_mode=BP",
                                  "--set-normalised", "fx_space_duck=0.5", "--seconds", "0.1", "--save-state", state });
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    EXPECT_FALSE (saved.reportedProblems()) << saved.err;
    EXPECT_GT (scratch.file ("state.bin").getSize(), 0);

    struct Restored
    {
        // Value is the normalised one, whatever form the option used: BP was set as text and is
        // expected as 0.5. A null text leaves the shown text unchecked.
        const char* id;
        double value;
        const char* text;
    };
    const Restored table[] = {
        { "fx_delay_mix", 0.25, nullptr },
        { "fx_ladder_mode", 0.5, "BP" },
        { "fx_space_duck", 0.5, "50%" },
    };

    // A run without the state gives the values to compare against, so that a default equal to the
    // expected value cannot pass for a restored one.
    const auto fresh = runTool ({ "--list-params" });
    const auto loaded = runTool ({ "--load-state", state, "--list-params" });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.err;
    EXPECT_FALSE (loaded.reportedProblems()) << loaded.err;

    const auto freshList = parseParameterList (fresh);
    const auto loadedList = parseParameterList (loaded);

    for (const auto& expected : table)
    {
        SCOPED_TRACE (expected.id);
        const auto before = findEntry (freshList, expected.id);
        const auto after = findEntry (loadedList, expected.id);
        ASSERT_TRUE (before.isObject() && after.isObject());

        EXPECT_NE ((double) before["value"], expected.value) << "the case would pass without the state";
        EXPECT_NEAR ((double) after["value"], expected.value, 1.0e-4);
        if (expected.text != nullptr)
        {
            EXPECT_EQ (after["text"].toString(), expected.text);
        }
    }
}

// The set has to take effect before the list is printed. HP is at 0.0 while a fresh instance shows
// LP, so a set that did nothing would fail both checks.
TEST (HostParameterState, SetIsVisibleToTheListInTheSameRun)
{
    const auto run = runTool ({ "--set", "fx_ladder_mode=HP", "--list-params" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("set fx_ladder_mode")) << run.err;

    const auto entry = findEntry (parseParameterList (run), "fx_ladder_mode");
    ASSERT_TRUE (entry.isObject());
    EXPECT_EQ ((double) entry["value"], 0.0);
    EXPECT_EQ (entry["text"].toString(), "HP");
}
