/*
 * Compares the processor's host parameters with a handwritten table and with the functions that
 * build their identifiers. Row builders fill three partial lists, goldenTable joins and sorts them
 * by host position, and a parameterized test checks one row at a time against a fresh processor.
 * Ranges with their own mapping are probed at known points from pointsFor. A second fixture looks
 * at the list as a whole: its size, order, grouping, texts and typed input. Positions in the
 * tables count from one, while JUCE's parameter list is indexed from zero.
 */
#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The host sees the parameters in creation order and addresses them by index, and
// saved sessions, presets and automation lanes address them by identifier. Any
// change in this table breaks existing sessions, so every row is written out here by
// hand instead of being derived from the catalog.

namespace
{
using Builder = juce::String (*) (int);

// Tells which JUCE parameter class a row expects, and so which branch of MatchesTable checks its
// range and default.
enum class Kind
{
    floatParam,
    intParam,
    boolParam,
    choiceParam
};

// Plain ranges are linear (or framework-skewed) with an interval; the others carry
// their own mapping functions and are checked at a few known points.
enum class Curve
{
    plain,
    gain,
    cutoff,
    fragment,
    limiterRelease,
    eqFrequency,
    eqQ,
    delayTime
};

// Expected properties of one host parameter. The builder functions below fill only the fields that
// suit their kind; the rest keep these defaults, some of which are checked as well, such as a
// version hint of 0 for switches and choices.
struct Row
{
    // Code that reads the processor's list has to subtract one from this.
    int position = 0; // 1-based host position
    std::string id;
    std::string name;
    Kind kind = Kind::floatParam;
    Curve curve = Curve::plain;
    // Bool and choice rows leave both limits at 0, and the test does not compare them for those
    // kinds.
    float start = 0.0f;    // float start, int minimum
    float end = 0.0f;      // float end, int maximum
    float interval = 0.0f; // plain float ranges only
    float skew = 1.0f;     // plain float ranges only
    std::vector<std::string> choices;
    double defaultValue = 0.0; // plain value, choice index, or 0/1 for bools
    // Compared for each kind of parameter. The bool and choice builders have no argument for it,
    // so those parameters must carry hint 0.
    int versionHint = 0;
    // The complete text the parameter shows at its default, with its unit, such as "0.0 st" or
    // "18.00 kHz".
    std::string defaultText;
    bool automatable = true;
};

// Keeps failure reports readable instead of dumping the row's bytes.
void PrintTo (const Row& row, std::ostream* os)
{
    *os << "#" << row.position << " " << row.id;
}

// Leaves the curve at plain, so the interval, the skew and the middle of the range are all
// checked. The default is a plain value, not a proportion.
Row floatRow (int position, std::string id, std::string name, float start, float end, float step,
              double def, int hint, std::string text, float skew = 1.0f)
{
    Row r;
    r.position = position;
    r.id = std::move (id);
    r.name = std::move (name);
    r.kind = Kind::floatParam;
    r.start = start;
    r.end = end;
    r.interval = step;
    r.skew = skew;
    r.defaultValue = def;
    r.versionHint = hint;
    r.defaultText = std::move (text);
    return r;
}

// For float ranges with their own mapping. Interval and skew have no argument because such ranges
// must report 0 and 1, and the shape is checked through the points of the given curve instead.
Row curveRow (int position, std::string id, std::string name, Curve curve, float start, float end,
              double def, int hint, std::string text)
{
    Row r;
    r.position = position;
    r.id = std::move (id);
    r.name = std::move (name);
    r.kind = Kind::floatParam;
    r.curve = curve;
    r.start = start;
    r.end = end;
    r.defaultValue = def;
    r.versionHint = hint;
    r.defaultText = std::move (text);
    return r;
}

// The limits share the float fields with the other kinds and are cast back to int when compared.
// Whole numbers as small as 127 survive that exactly.
Row intRow (int position, std::string id, std::string name, int minimum, int maximum, int def, int hint,
            std::string text)
{
    Row r;
    r.position = position;
    r.id = std::move (id);
    r.name = std::move (name);
    r.kind = Kind::intParam;
    r.start = (float) minimum;
    r.end = (float) maximum;
    r.defaultValue = def;
    r.versionHint = hint;
    r.defaultText = std::move (text);
    return r;
}

// The default is stored as 1 or 0 to match the proportion the host sees, and the expected text
// follows from it.
Row boolRow (int position, std::string id, std::string name, bool def)
{
    Row r;
    r.position = position;
    r.id = std::move (id);
    r.name = std::move (name);
    r.kind = Kind::boolParam;
    r.defaultValue = def ? 1.0 : 0.0;
    r.defaultText = def ? "On" : "Off";
    return r;
}

Row choiceRow (int position, std::string id, std::string name, std::vector<std::string> choices, int def)
{
    Row r;
    r.position = position;
    r.id = std::move (id);
    r.name = std::move (name);
    r.kind = Kind::choiceParam;
    // Must come before the move in the next statement, which leaves the argument unspecified. The
    // at() call also throws if the default index lies outside the list, so a mistyped row does not
    // go unnoticed.
    r.defaultText = choices.at ((size_t) def);
    r.choices = std::move (choices);
    r.defaultValue = def;
    return r;
}

// The order is part of the contract, since a choice is addressed by index: the default 3 of the
// spawn rate means "1/4".
const std::vector<std::string> syncRates { "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };

// Three runs of seven in the same order: plain at 0..6, with D at 7..13 and with T at 14..20.
// Index 3 is therefore "1/4" and index 20 is "1/32T", the last entry.
const std::vector<std::string> delayDivisions {
    "2/1",  "1/1",  "1/2",  "1/4",  "1/8",  "1/16",  "1/32",  //
    "2/1D", "1/1D", "1/2D", "1/4D", "1/8D", "1/16D", "1/32D", //
    "2/1T", "1/1T", "1/2T", "1/4T", "1/8T", "1/16T", "1/32T",
};

// Shared by the global shape, which defaults to index 0, "OFF", and the layer shapes, which
// default to index 3, "Hann".
const std::vector<std::string> windowShapes { "OFF", "Gaussian", "Falling Saw", "Hann", "Triangle", "Rising Saw" };

// Covers positions 1..6, 8..13, 115..123 and 153..156. The gaps belong to the layer and effect
// rows, so a position added here must not be taken there.
std::vector<Row> globalRows()
{
    return {
        floatRow (1, "material_selector", "Material Selector", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"),
        floatRow (2, "material_randomness", "Material Randomness", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"),
        floatRow (3, "zoruvezi_probe", "Probe Macro", -1.0f, 1.0f, 0.0001f, 0.0, 1, "0.0%"),
        floatRow (4, "zoruvezi_magnify", "Mag Macro", -1.0f, 1.0f, 0.0001f, 0.0, 1, "0.0%"),
        floatRow (5, "zoruvezi_fragment", "Fragment Macro", -1.0f, 1.0f, 0.0001f, 0.0, 1, "0.0%"),
        floatRow (6, "zoruvezi_pitch", "Pitch Macro", -24.0f, 24.0f, 0.01f, 0.0, 1, "0.0 st"),
        floatRow (8, "zoruvezi_density", "Density", 0.0f, 1.0f, 0.0001f, 0.5, 0, "0.5000"),
        choiceRow (9, "spawn_sync_rate", "Spawn Sync Rate", syncRates, 3),
        floatRow (10, "zoruvezi_width", "Width", 0.0f, 2.0f, 0.0001f, 1.0, 0, "1.0000"),
        boolRow (11, "drone_mode", "Drone Mode", false),
        floatRow (12, "zoruvezi_drift", "Drift", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"),
        boolRow (13, "spawn_sync_mode", "Spawn Sync", false),
        floatRow (115, "zoruvezi_fade_in", "Zoruvezi Fade In", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0 ms"),
        floatRow (116, "zoruvezi_fade_out", "Zoruvezi Fade Out", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0 ms"),
        choiceRow (117, "zoruvezi_shape", "Zoruvezi Shape", windowShapes, 0),
        choiceRow (118, "scheduler_mode", "Scheduler Mode", { "Clock", "Cloud", "Chain", "Weave" }, 0),
        floatRow (119, "scheduler_character", "Character", 0.0f, 1.0f, 0.0001f, 0.5, 0, "0.5000"),
        choiceRow (120, "scheduler_quantize", "Scheduler Quantize", { "Normal", "Dotted", "Triplet" }, 0),
        floatRow (121, "grain_cloud_x", "Macro X", 0.0f, 1.0f, 0.0001f, 0.5, 0, "50.0%"),
        floatRow (122, "grain_cloud_y", "Macro Y", 0.0f, 1.0f, 0.0001f, 0.5, 0, "50.0%"),
        floatRow (123, "zoruvezi_pan", "Pan Macro", -1.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"),
        boolRow (153, "fragment_unified", "Fragment Unified", false),
        boolRow (154, "scheduler_single", "Scheduler Single", false),
        floatRow (155, "macro_1", "Macro 1", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0%"),
        floatRow (156, "macro_2", "Macro 2", 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0%"),
    };
}

// Six layers; the first loop creates eight parameters per layer, the second six, so
// a layer's parameters are split into two runs.
std::vector<Row> layerRows()
{
    std::vector<Row> rows;

    for (int i = 0; i < 6; ++i)
    {
        const auto n = std::to_string (i + 1);
        const auto id = [&] (const char* suffix) { return "material_" + n + "_" + suffix; };
        const auto name = [&] (const char* label) { return "Material " + n + " " + label; };
        // First position of this layer's run of eight: layer 1 takes 31..38 and layer 6 takes
        // 71..78, directly before the second set of runs.
        const int p = 31 + 8 * i;

        rows.push_back (floatRow (p + 0, id ("start"), name ("Start"), 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"));
        rows.push_back (floatRow (p + 1, id ("end"), name ("End"), 0.0f, 1.0f, 0.0001f, 1.0, 0, "1.0000"));
        rows.push_back (floatRow (p + 2, id ("probe"), name ("Probe"), 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"));
        rows.push_back (floatRow (p + 3, id ("magnify"), name ("Magnify"), 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"));
        // The upper limit is +6 dB as a linear factor: 10 to the power 6/20 is 1.995262. The
        // default of 1 is therefore 0 dB.
        rows.push_back (curveRow (p + 4, id ("gain"), name ("Gain"), Curve::gain, 0.0f, 1.995262f, 1.0, 1, "+0.0 dB"));
        rows.push_back (floatRow (p + 5, id ("tune"), name ("Pitch"), -24.0f, 24.0f, 0.01f, 0.0, 1, "0.0 st"));
        rows.push_back (intRow (p + 6, id ("root"), name ("Root"), 0, 127, 60, 0, "60"));
        rows.push_back (choiceRow (p + 7, id ("play_style"), name ("Play Style"),
                                   { "One Shot", "Wrap Loop", "Ping Pong Loop" }, 1));
    }

    for (int i = 0; i < 6; ++i)
    {
        const auto n = std::to_string (i + 1);
        const auto id = [&] (const char* suffix) { return "material_" + n + "_" + suffix; };
        const auto name = [&] (const char* label) { return "Material " + n + " " + label; };
        // First position of this layer's run of six: layer 1 takes 79..84 and layer 6 takes
        // 109..114. The global rows go on at 115.
        const int p = 79 + 6 * i;

        rows.push_back (choiceRow (p + 0, id ("shape"), name ("Shape"), windowShapes, 3));
        rows.push_back (floatRow (p + 1, id ("fade_in"), name ("Fade In"), 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"));
        rows.push_back (floatRow (p + 2, id ("fade_out"), name ("Fade Out"), 0.0f, 1.0f, 0.0001f, 0.0, 0, "0.0000"));
        rows.push_back (floatRow (p + 3, id ("pan"), name ("Pan"), -1.0f, 1.0f, 0.01f, 0.0, 0, "C"));
        rows.push_back (choiceRow (p + 4, id ("direction"), name ("Direction"), { "FWD", "BACK" }, 0));
        // The default is the geometric middle of the range: the square root of 5 * 5000 is
        // 158.11388, which lies at proportion 0.5 on this curve. The text shows it without
        // decimals.
        rows.push_back (curveRow (p + 5, id ("fragment"), name ("Fragment"), Curve::fragment, 5.0f, 5000.0f,
                                  158.11388, 1, "158 ms"));
    }

    return rows;
}

// Grouped by effect and not by position, so neighbours here can be far apart in the host list. For
// example, the filter's cutoff is at 7 and its model at 136. The sort in goldenTable puts them in
// order.
std::vector<Row> effectRows()
{
    // Built apart from the list because choiceRow has no argument for automation. Both choices
    // carry the same text, so the text alone can't tell index 0 from index 1.
    auto model = choiceRow (131, "fx_compressor_model", "Compressor Model (legacy)", { "Original", "Original" }, 0);
    model.automatable = false;

    return {
        // Filter
        curveRow (7, "fx_ladder_cutoff", "FilterCutoff", Curve::cutoff, 20.0f, 18000.0f, 18000.0, 1, "18.00 kHz"),
        boolRow (14, "fx_ladder_enabled", "FilterFilter", false),
        floatRow (15, "fx_ladder_resonance", "FilterResonance", 0.0f, 1.0f, 0.0001f, 0.1, 0, "0.1000"),
        floatRow (16, "fx_ladder_drive", "FilterDrive", 1.0f, 8.0f, 0.0001f, 1.0, 0, "1.0000", 0.55f),
        choiceRow (17, "fx_ladder_mode", "FilterMode", { "HP", "BP", "LP" }, 2),
        choiceRow (18, "fx_ladder_slope", "FilterSlope", { "12 dB", "24 dB" }, 1),
        choiceRow (136, "fx_filter_model", "Filter Model", { "Clean", "Dirty" }, 0),

        // Delay
        boolRow (19, "fx_delay_enabled", "Delay", false),
        choiceRow (20, "fx_delay_time_left", "Delay Time L", delayDivisions, 3),
        choiceRow (21, "fx_delay_time_right", "Delay Time R", delayDivisions, 3),
        boolRow (22, "fx_delay_ping_pong", "Delay Ping Pong", false),
        floatRow (23, "fx_delay_feedback", "Delay Feedback", 0.0f, 1.0f, 0.0001f, 0.35, 0, "0.3500"),
        floatRow (24, "fx_delay_tone", "Delay Tone", -1.0f, 1.0f, 0.01f, 0.0, 1, "0.00"),
        floatRow (25, "fx_delay_mix", "Delay Mix", 0.0f, 1.0f, 0.0001f, 0.22, 0, "0.2200"),
        boolRow (130, "fx_delay_link", "Delay Link", false),
        boolRow (157, "fx_delay_sync", "Delay Sync", true),
        curveRow (158, "fx_delay_time_left_ms", "Delay Time L (ms)", Curve::delayTime, 5.0f, 5000.0f, 500.0, 1, "500 ms"),
        curveRow (159, "fx_delay_time_right_ms", "Delay Time R (ms)", Curve::delayTime, 5.0f, 5000.0f, 500.0, 1, "500 ms"),

        // Space
        boolRow (26, "fx_space_enabled", "Space", false),
        floatRow (27, "fx_space_size", "Space Size", 0.0f, 1.0f, 0.0001f, 0.65, 0, "0.6500"),
        floatRow (28, "fx_space_color", "Space Color", -1.0f, 1.0f, 0.01f, 0.0, 1, "0.00"),
        floatRow (29, "fx_space_mix", "Space Mix", 0.0f, 1.0f, 0.0001f, 0.25, 0, "0.2500"),
        floatRow (161, "fx_space_duck", "Space Duck", 0.0f, 1.0f, 0.0001f, 0.0, 1, "0%"),

        // Compressor
        boolRow (124, "fx_limiter_enabled", "FX Compressor", false),
        floatRow (125, "fx_limiter_threshold", "Compressor Threshold", -24.0f, 0.0f, 0.1f, -1.0, 1, "-1.0 dB"),
        curveRow (126, "fx_limiter_release", "Compressor Release", Curve::limiterRelease, 1.0f, 1000.0f, 100.0, 1, "100 ms"),
        floatRow (127, "fx_limiter_ratio", "Dynamics Ratio", 1.0f, 20.0f, 0.1f, 4.0, 1, "4.0:1"),
        // The skewed round trip of the default comes back as 9.999999 in single precision,
        // which the millisecond text shows with one decimal.
        floatRow (128, "fx_limiter_attack", "Dynamics Attack", 0.001f, 100.0f, 0.0f, 10.0, 1, "10.0 ms", 0.3f),
        boolRow (129, "fx_limiter_limit", "Dynamics Limit", false),
        model,
        floatRow (132, "fx_compressor_input", "Compressor Input", -24.0f, 24.0f, 0.1f, 0.0, 1, "0.0 dB"),
        boolRow (133, "fx_compressor_auto_gain", "Compressor Auto Gain", true),
        choiceRow (160, "fx_compressor_mode", "Compressor Mode", { "Peak", "Glue" }, 1),

        // EQ
        boolRow (137, "fx_eq_enabled", "FX EQ", false),
        curveRow (138, "fx_eq_1_frequency", "EQ 1 Frequency", Curve::eqFrequency, 20.0f, 20000.0f, 80.0, 1, "80 Hz"),
        floatRow (139, "fx_eq_1_gain", "EQ 1 Gain", -18.0f, 18.0f, 0.1f, 0.0, 1, "0.0 dB"),
        curveRow (140, "fx_eq_1_q", "EQ 1 Q", Curve::eqQ, 0.25f, 12.0f, 0.70710677, 1, "0.71"),
        boolRow (141, "fx_eq_1_shelf", "EQ 1 Shelf", true),
        curveRow (142, "fx_eq_2_frequency", "EQ 2 Frequency", Curve::eqFrequency, 20.0f, 20000.0f, 1000.0, 1, "1000 Hz"),
        floatRow (143, "fx_eq_2_gain", "EQ 2 Gain", -18.0f, 18.0f, 0.1f, 0.0, 1, "0.0 dB"),
        curveRow (144, "fx_eq_2_q", "EQ 2 Q", Curve::eqQ, 0.25f, 12.0f, 1.0, 1, "1.00"),
        curveRow (145, "fx_eq_3_frequency", "EQ 3 Frequency", Curve::eqFrequency, 20.0f, 20000.0f, 8000.0, 1, "8000 Hz"),
        floatRow (146, "fx_eq_3_gain", "EQ 3 Gain", -18.0f, 18.0f, 0.1f, 0.0, 1, "0.0 dB"),
        curveRow (147, "fx_eq_3_q", "EQ 3 Q", Curve::eqQ, 0.25f, 12.0f, 0.70710677, 1, "0.71"),
        boolRow (148, "fx_eq_3_shelf", "EQ 3 Shelf", true),
        boolRow (149, "fx_eq_1_enabled", "EQ 1 Enabled", true),
        boolRow (150, "fx_eq_2_enabled", "EQ 2 Enabled", true),
        boolRow (151, "fx_eq_3_enabled", "EQ 3 Enabled", true),

        // Output and order
        curveRow (30, "output_gain", "Gain", Curve::gain, 0.0f, 1.995262f, 1.0, 1, "+0.0 dB"),
        boolRow (134, "output_limiter_enabled", "Output Limiter", false),
        floatRow (135, "output_limiter_ceiling", "Output Ceiling", -24.0f, 0.0f, 0.1f, -1.0, 1, "-1.0 dBFS"),
        intRow (152, "fx_chain_order", "FX Order", 0, 119, 0, 1, "Filter > EQ > Delay > Space > Compressor"),
    };
}

// Joins the three partial lists into one table in host order. It is built anew on each call, and
// both the parameterized test and the layout test use it.
std::vector<Row> goldenTable()
{
    std::vector<Row> rows;

    for (auto part : { globalRows(), layerRows(), effectRows() })
        rows.insert (rows.end(), part.begin(), part.end());

    // The order of rows with equal positions would be unspecified, but
    // HostOrderHoldsExactlyTheTabulatedParameters fails on a duplicate or a gap.
    std::sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.position < b.position; });
    return rows;
}

//==============================================================================
// Known points of the custom ranges: proportion to value, value to proportion, and
// typed or stored values to the value the range accepts.
struct Point
{
    // The unit depends on the list that holds the point: a proportion in from0to1, a plain value
    // in the other two. The result is a proportion only in to0to1.
    float in;
    float out;
};

// Expected points for one curve. An empty list means that this direction is not probed, as with
// the snap list of the cutoff.
struct CurvePoints
{
    std::vector<Point> from0to1;
    std::vector<Point> to0to1;
    std::vector<Point> snap;
};

// The numbers are constants and not results of the catalog's own mapping functions, so a change to
// a curve shows up as a failure here.
CurvePoints pointsFor (Curve curve)
{
    switch (curve)
    {
        // Proportion 0.5 is two thirds of the way from -60 to 0 dB, which is -20 dB or 0.1, and
        // 0.875 is +3 dB. Zero is true silence, so the curve jumps: just above it, the value is
        // already 0.001. In the other direction, 0.0005 lies below -60 dB and gives 0, and 4.0 is
        // held at the top.
        case Curve::gain:
            // The lower three quarters cover -60..0 dB, the top quarter 0..+6 dB.
            return { { { 0.0f, 0.0f },
                       { 1.0e-6f, 0.001f },
                       { 0.25f, 0.01f },
                       { 0.5f, 0.1f },
                       { 0.75f, 1.0f },
                       { 0.875f, 1.4125375f },
                       { 1.0f, 1.995262f } },
                     { { 0.0f, 0.0f },
                       { 0.0005f, 0.0f },
                       { 0.1f, 0.5f },
                       { 0.5f, 0.6747425f },
                       { 1.0f, 0.75f },
                       { 1.995262f, 1.0f },
                       { 4.0f, 1.0f } },
                     { { -6.0f, 0.0f }, { 0.5f, 0.5f }, { 3.0f, 1.995262f } } };

        case Curve::cutoff:
            // Logarithmic: 20 * 900^p, so 0.5 gives 20 * 30 = 600. Values outside the range, such
            // as 10 and 20000, map to the nearest end.
            return { { { 0.0f, 20.0f }, { 0.25f, 109.54451f }, { 0.5f, 600.0f }, { 1.0f, 18000.0f } },
                     { { 10.0f, 0.0f }, { 20.0f, 0.0f }, { 600.0f, 0.5f }, { 1000.0f, 0.57509497f },
                       { 18000.0f, 1.0f }, { 20000.0f, 1.0f } },
                     {} };

        case Curve::fragment:
            // Logarithmic: 5 * 1000^p, so 0.25 gives 5 * 5.6234 = 28.117. Snapping only limits the
            // value to 5..5000 and leaves 250 as it is.
            return { { { 0.0f, 5.0f }, { 0.25f, 28.117066f }, { 0.5f, 158.11388f }, { 1.0f, 5000.0f } },
                     { { 1.0f, 0.0f }, { 5.0f, 0.0f }, { 158.11388f, 0.5f }, { 1000.0f, 0.76701f },
                       { 5000.0f, 1.0f }, { 9000.0f, 1.0f } },
                     { { 1.0f, 5.0f }, { 250.0f, 250.0f }, { 6000.0f, 5000.0f } } };

        // At p = 0.5 the formula gives 1 + 999 * 0.17678 = 177.6, which becomes 178. In reverse,
        // 100 ms is (99 / 999)^0.4 = 0.39667. Snapping rounds as well as limits: 32.5 goes up to
        // 33 and 0.2 is raised to 1.
        case Curve::limiterRelease:
            // Whole milliseconds only: 1 + 999 * p^2.5, rounded.
            return { { { 0.0f, 1.0f }, { 0.25f, 32.0f }, { 0.5f, 178.0f }, { 1.0f, 1000.0f } },
                     { { 1.0f, 0.0f }, { 100.0f, 0.39666865f }, { 1000.0f, 1.0f } },
                     { { 0.2f, 1.0f }, { 32.5f, 33.0f }, { 177.6f, 178.0f }, { 2000.0f, 1000.0f } } };

        case Curve::eqFrequency:
            // Logarithmic over three decades: 20 * 1000^p. The default of band 1, 80 Hz, lies at
            // log(4) / log(1000) = 0.20069.
            return { { { 0.0f, 20.0f }, { 0.5f, 632.45553f }, { 1.0f, 20000.0f } },
                     { { 20.0f, 0.0f }, { 80.0f, 0.20068666f }, { 1000.0f, 0.56632333f },
                       { 8000.0f, 0.86735333f }, { 20000.0f, 1.0f } },
                     {} };

        case Curve::eqQ:
            // Logarithmic: 0.25 * 48^p, so the middle is the geometric mean of 0.25 and 12. A Q of
            // 1 lies at log(4) / log(48) = 0.3581.
            return { { { 0.0f, 0.25f }, { 0.5f, 1.7320508f }, { 1.0f, 12.0f } },
                     { { 0.25f, 0.0f }, { 0.70710677f, 0.26857834f }, { 1.0f, 0.35810446f }, { 12.0f, 1.0f } },
                     {} };

        case Curve::delayTime:
            // Logarithmic between the same ends as the fragment curve. The default of 500 ms is
            // two of the three decades above 5, hence 0.6666667.
            return { { { 0.0f, 5.0f }, { 0.5f, 158.11388f }, { 1.0f, 5000.0f } },
                     { { 5.0f, 0.0f }, { 200.0f, 0.534020f }, { 500.0f, 0.6666667f }, { 5000.0f, 1.0f } },
                     {} };

        case Curve::plain:
            break;
    }

    // Reached for plain ranges, which have no points: MatchesTable checks their interval, skew and
    // middle instead.
    return {};
}

// Allows one part in ten thousand, and at least 0.00001 so that an expected 0 still has some room.
// For 18000 this is 1.8, for 1.0 it is 0.0001, and the lower bound takes over below 0.1.
double valueTolerance (double expected)
{
    return std::max (1.0e-5, std::abs (expected) * 1.0e-4);
}

//==============================================================================
class ParameterCatalogRow : public ::testing::TestWithParam<Row>
{
protected:
    // GoogleTest builds a new fixture for each row, so each row sees a processor in its initial
    // state and no other row can have changed it.
    zorel::ZorelAudioProcessor processor;
};

// Checks one row in three stages: the properties that each parameter has, then the text at the
// default, then the range and default value in the branch for its kind.
TEST_P (ParameterCatalogRow, MatchesTable)
{
    const auto& row = GetParam();
    const auto& params = processor.getParameters();
    // The list must reach this far before it is indexed, so a short list fails here instead of
    // reading past its end.
    ASSERT_GE (params.size(), row.position);

    auto* param = params[row.position - 1];
    ASSERT_NE (param, nullptr);

    // The identifier and the version hint belong to this derived class, not to the base class that
    // the processor's list holds.
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
    ASSERT_NE (withId, nullptr);
    EXPECT_EQ (withId->paramID.toStdString(), row.id);
    EXPECT_EQ (withId->getVersionHint(), row.versionHint);
    EXPECT_EQ (param->getName (1024).toStdString(), row.name);

    // Units live in the value texts, never in a separate label.
    EXPECT_TRUE (param->getLabel().isEmpty());
    EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_FALSE (param->isMetaParameter());
    EXPECT_FALSE (param->isOrientationInverted());
    // Expected to be true for each row except the compressor model, whose flag effectRows clears.
    EXPECT_EQ (param->isAutomatable(), row.automatable);

    // The derived parameter kinds hide getDefaultValue; the host asks the base.
    const float defaultProportion = param->getDefaultValue();
    // The text function takes a proportion, not a plain value. The limit of 1024 characters is far
    // above the longest text, so nothing is cut off.
    EXPECT_EQ (param->getText (defaultProportion, 1024).toStdString(), row.defaultText);

    switch (row.kind)
    {
        case Kind::floatParam:
        {
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (param);
            ASSERT_NE (p, nullptr) << "expected a float parameter";
            const auto& range = p->range;

            EXPECT_FLOAT_EQ (range.start, row.start);
            EXPECT_FLOAT_EQ (range.end, row.end);
            // The default reaches the host as a proportion and is mapped back here, so this also
            // tests that the range's two directions agree at that point. The tolerance allows for
            // single precision.
            EXPECT_NEAR (p->convertFrom0to1 (defaultProportion), row.defaultValue,
                         valueTolerance (row.defaultValue));

            if (row.curve == Curve::plain)
            {
                EXPECT_FLOAT_EQ (range.interval, row.interval);
                EXPECT_FLOAT_EQ (range.skew, row.skew);
                EXPECT_FALSE (range.symmetricSkew);

                // JUCE's skew raises the proportion to 1 / skew. The filter drive, with 1..8 and
                // skew 0.55, has its middle at 1 + 7 * 0.2836 = 2.985. With skew 1 the result is
                // the plain midpoint.
                const double expectedMiddle = row.start + (row.end - row.start) * std::pow (0.5, 1.0 / row.skew);
                EXPECT_NEAR (range.convertFrom0to1 (0.5f), expectedMiddle, valueTolerance (expectedMiddle));
            }
            else
            {
                // A range with its own functions keeps JUCE's neutral interval and skew. These two
                // numbers say nothing about its shape, so the curve is tested by the points below.
                EXPECT_EQ (range.interval, 0.0f);
                EXPECT_EQ (range.skew, 1.0f);

                const auto points = pointsFor (row.curve);

                for (const auto& pt : points.from0to1)
                    EXPECT_NEAR (range.convertFrom0to1 (pt.in), pt.out, valueTolerance (pt.out))
                        << "from 0..1 of " << pt.in;

                // Results here are proportions in 0..1, so a fixed tolerance fits. The other two
                // loops yield plain values up to 20000 and need one that grows with the value.
                for (const auto& pt : points.to0to1)
                    EXPECT_NEAR (range.convertTo0to1 (pt.in), pt.out, 1.0e-5) << "to 0..1 of " << pt.in;

                for (const auto& pt : points.snap)
                    EXPECT_NEAR (range.snapToLegalValue (pt.in), pt.out, valueTolerance (pt.out))
                        << "snap of " << pt.in;
            }
            break;
        }

        case Kind::intParam:
        {
            auto* p = dynamic_cast<juce::AudioParameterInt*> (param);
            ASSERT_NE (p, nullptr) << "expected an int parameter";
            EXPECT_EQ (p->getRange().getStart(), (int) row.start);
            EXPECT_EQ (p->getRange().getEnd(), (int) row.end);
            // Mapping 60 to 60 / 127 and back may miss the whole number by a tiny amount, so the
            // result is rounded before it is compared.
            EXPECT_EQ (juce::roundToInt (p->convertFrom0to1 (defaultProportion)), (int) row.defaultValue);
            break;
        }

        case Kind::boolParam:
        {
            auto* p = dynamic_cast<juce::AudioParameterBool*> (param);
            ASSERT_NE (p, nullptr) << "expected a bool parameter";
            // The first check reads the default the way a switch does, with 0.5 and above as on.
            // The second insists on exactly 0 or 1, so a default in between can't pass by
            // rounding.
            EXPECT_EQ (defaultProportion >= 0.5f, row.defaultValue != 0.0);
            EXPECT_EQ (defaultProportion == 0.0f || defaultProportion == 1.0f, true);
            break;
        }

        case Kind::choiceParam:
        {
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (param);
            ASSERT_NE (p, nullptr) << "expected a choice parameter";

            std::vector<std::string> actual;
            for (const auto& choice : p->choices)
                actual.push_back (choice.toStdString());

            // Compares the number, spelling and order of the choices. Order matters as much as
            // text, because a choice is addressed by its index.
            EXPECT_EQ (actual, row.choices);
            EXPECT_EQ (juce::roundToInt (p->convertFrom0to1 (defaultProportion)), (int) row.defaultValue);
            break;
        }
    }
}

// Builds a test name such as p007_fx_ladder_cutoff. The zeros make names sort by position. The
// padding is an unsigned subtraction, so a position may have at most three digits. GoogleTest also
// wants names unique and free of punctuation, which the identifiers satisfy.
std::string rowName (const ::testing::TestParamInfo<Row>& info)
{
    auto position = std::to_string (info.param.position);
    position.insert (0, 3 - position.size(), '0');
    return "p" + position + "_" + info.param.id;
}

// Registers one test per row, so a changed parameter is reported under its own name and the
// remaining rows still run.
INSTANTIATE_TEST_SUITE_P (AllHostParameters, ParameterCatalogRow, ::testing::ValuesIn (goldenTable()), rowName);

//==============================================================================
class ParameterCatalogLayout : public ::testing::Test
{
protected:
    // Returns null for an unknown identifier. Several tests rely on this to show that a parameter
    // does not exist.
    juce::RangedAudioParameter* find (const juce::String& id)
    {
        return processor.getParameterTree().getParameter (id);
    }

    // Returns an empty string for null or for a parameter without an identifier, so callers can
    // compare the result directly.
    static std::string idAt (const juce::AudioProcessorParameter* param)
    {
        auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (param);
        return withId != nullptr ? withId->paramID.toStdString() : std::string {};
    }

    zorel::ZorelAudioProcessor processor;
};

// Compares the sizes first, then the table with itself, then the identifiers and indices of the
// real list. MatchesTable only looks up positions that are in the table, so an extra parameter at
// the end of the list would show up just here.
TEST_F (ParameterCatalogLayout, HostOrderHoldsExactlyTheTabulatedParameters)
{
    const auto& params = processor.getParameters();
    const auto golden = goldenTable();

    EXPECT_EQ (params.size(), 161);
    EXPECT_EQ (zorel::params::numParameters, 161);
    ASSERT_EQ ((int) golden.size(), 161);

    // The table is sorted, so row i having position i + 1 throughout proves that 1..161 each occur
    // once. A failure here points to the table and not to the catalog.
    for (int i = 0; i < (int) golden.size(); ++i)
        ASSERT_EQ (golden[(size_t) i].position, i + 1) << "golden table has a gap or a duplicate position";

    std::set<std::string> ids;
    for (auto* param : params)
    {
        const auto id = idAt (param);
        EXPECT_FALSE (id.empty());
        // The result of the insertion is false if the identifier was already in the set.
        EXPECT_TRUE (ids.insert (id).second) << "duplicate identifier " << id;
        // Each new identifier grows the set by one, so its size minus one is the zero-based index
        // this parameter must report.
        EXPECT_EQ (param->getParameterIndex(), (int) ids.size() - 1);
    }
}

// Fixes the borders of the runs by hand, without the arithmetic of layerRows: 31 and 78 enclose
// the first layer run, 79 and 114 the second, and 161 is the end of the list. A mistake in a
// stride there can't hide here.
TEST_F (ParameterCatalogLayout, LandmarkPositions)
{
    struct Landmark
    {
        int position;
        const char* id;
    };

    const Landmark landmarks[] = {
        { 1, "material_selector" },        { 30, "output_gain" },        { 31, "material_1_start" },
        { 38, "material_1_play_style" },   { 39, "material_2_start" },   { 78, "material_6_play_style" },
        { 79, "material_1_shape" },        { 114, "material_6_fragment" }, { 137, "fx_eq_enabled" },
        { 149, "fx_eq_1_enabled" },        { 151, "fx_eq_3_enabled" },   { 161, "fx_space_duck" },
    };

    const auto& params = processor.getParameters();
    // The landmarks index the list directly, up to its last entry, so the size has to be settled
    // first.
    ASSERT_EQ (params.size(), 161);

    for (const auto& landmark : landmarks)
        EXPECT_EQ (idAt (params[landmark.position - 1]), landmark.id) << "position " << landmark.position;
}

TEST_F (ParameterCatalogLayout, ParametersFormAFlatListWithoutGroups)
{
    // The processor has its own getParameterTree, which returns the value tree state and hides the
    // one in JUCE's base class. The cast reaches the base version, which returns the group tree.
    const auto& tree = static_cast<juce::AudioProcessor&> (processor).getParameterTree();
    EXPECT_TRUE (tree.getSubgroups (false).isEmpty());
    // Passing false leaves out parameters in nested groups, so the full count shows that they all
    // sit at the top level.
    EXPECT_EQ (tree.getParameters (false).size(), 161);
}

// Bands 1 and 3 have a shelf switch and band 2 does not, which is why the second band has one
// parameter fewer in the table. The two positive lookups show that the identifier pattern is right
// and the null is meaningful.
TEST_F (ParameterCatalogLayout, MiddleEqBandHasNoShelf)
{
    EXPECT_EQ (find ("fx_eq_2_shelf"), nullptr);
    EXPECT_NE (find ("fx_eq_1_shelf"), nullptr);
    EXPECT_NE (find ("fx_eq_3_shelf"), nullptr);
}

TEST_F (ParameterCatalogLayout, BandSwitchesFollowEveryBandParameter)
{
    int lastBandParameter = -1;
    // Starts above any index in a list of 161, so the first switch found replaces it.
    int firstBandSwitch = 1000;

    for (auto* param : processor.getParameters())
    {
        const juce::String id = idAt (param);
        // The switch for the whole EQ also ends in _enabled but comes before the bands, so
        // counting it would pull the first switch index down to 136.
        if (! id.startsWith ("fx_eq_") || id == "fx_eq_enabled")
            continue;

        if (id.endsWith ("_enabled"))
            firstBandSwitch = std::min (firstBandSwitch, param->getParameterIndex());
        else
            lastBandParameter = std::max (lastBandParameter, param->getParameterIndex());
    }

    // Indices count from zero here: 147 is the shelf of band 3 at host position 148, and 148 is
    // the switch of band 1 at position 149.
    EXPECT_EQ (lastBandParameter, 147);
    EXPECT_EQ (firstBandSwitch, 148);
}

TEST_F (ParameterCatalogLayout, OnlyTheLegacyCompressorModelIsHiddenFromAutomation)
{
    // Collecting the identifiers rather than counting them makes a failure show which parameter
    // changed.
    std::vector<std::string> notAutomatable;
    for (auto* param : processor.getParameters())
        if (! param->isAutomatable())
            notAutomatable.push_back (idAt (param));

    EXPECT_EQ (notAutomatable, std::vector<std::string> { "fx_compressor_model" });
}

TEST_F (ParameterCatalogLayout, ValueTextsAwayFromDefaults)
{
    // A plain value and the exact text expected for it. The value is turned into a proportion
    // first, since that is what the text function takes.
    struct Case
    {
        const char* id;
        float value; // plain value
        const char* text;
    };

    // Texts depend on the parameter and not just on the unit. A global fade of 0..1 reads as
    // 0..500 ms, so 0.5 is "250 ms". A release of 1000 ms turns into "1.00 s", while a fragment of
    // 5000 stays "5000 ms". Pan drops its sign and names the side, so -0.5 is "50 L".
    const Case cases[] = {
        { "zoruvezi_probe", -1.0f, "-100.0%" },
        { "zoruvezi_pitch", 12.0f, "12.0 st" },
        { "zoruvezi_fade_in", 0.5f, "250 ms" },
        { "zoruvezi_fade_in", 1.0f, "500 ms" },
        { "zoruvezi_fade_in", 0.01f, "5.0 ms" },
        { "zoruvezi_width", 2.0f, "2.0000" },
        { "material_1_pan", -0.5f, "50 L" },
        { "material_1_pan", 1.0f, "100 R" },
        { "material_1_fragment", 5000.0f, "5000 ms" },
        { "material_1_gain", 1.995262f, "+6.0 dB" },
        { "material_1_gain", 0.0f, "-INF dB" },
        { "output_gain", 0.5f, "-6.0 dB" },
        { "material_1_root", 127.0f, "127" },
        { "fx_ladder_cutoff", 440.0f, "440 Hz" },
        { "fx_space_duck", 0.5f, "50%" },
        { "fx_limiter_release", 1000.0f, "1.00 s" },
        { "fx_limiter_release", 1.0f, "1.0 ms" },
        { "fx_delay_time_left_ms", 1500.0f, "1.50 s" },
        { "fx_eq_2_gain", -18.0f, "-18.0 dB" },
        { "fx_eq_3_frequency", 20000.0f, "20000 Hz" },
        { "fx_chain_order", 1.0f, "Filter > EQ > Delay > Compressor > Space" },
        { "fx_chain_order", 119.0f, "Compressor > Space > Delay > EQ > Filter" },
        { "fx_delay_time_right", 20.0f, "1/32T" },
        { "fx_compressor_auto_gain", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        auto* param = find (c.id);
        ASSERT_NE (param, nullptr) << c.id;
        EXPECT_EQ (param->getText (param->convertTo0to1 (c.value), 1024).toStdString(), c.text)
            << c.id << " at " << c.value;
    }
}

TEST_F (ParameterCatalogLayout, LimiterReleaseTakesWholeMilliseconds)
{
    auto* release = find ("fx_limiter_release");
    ASSERT_NE (release, nullptr);

    // Goes through the parameter found by identifier, not the bare range, and shows that value and
    // text agree: 177.6 is rounded to 178 before the text is made.
    EXPECT_FLOAT_EQ (release->convertFrom0to1 (0.5f), 178.0f);
    EXPECT_FLOAT_EQ (release->convertFrom0to1 (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (release->convertFrom0to1 (1.0f), 1000.0f);
    EXPECT_EQ (release->getText (0.5f, 1024), "178 ms");
}

TEST_F (ParameterCatalogLayout, TypedTextIsReadInEachParametersOwnUnits)
{
    // Text as a user would type it, and the plain value it should select.
    struct Case
    {
        const char* id;
        const char* typed;
        float value; // plain value the typed text selects
    };

    // The unit may be left out, and spaces around the number do no harm. Text without a number
    // reads as 0. A number above the range ends at its limit, which is why "50" gives 1 for a
    // macro that reads plain values.
    const Case cases[] = {
        // The percent macros read typed numbers as percent.
        { "grain_cloud_x", "75", 0.75f },
        { "grain_cloud_x", "75%", 0.75f },
        { "grain_cloud_y", " 12.5 %", 0.125f },
        { "macro_1", "50", 0.5f },
        { "macro_2", "abc", 0.0f },
        // The bipolar Zoruvezi macros show percent but read plain values.
        { "zoruvezi_probe", "0.5", 0.5f },
        { "zoruvezi_probe", "50", 1.0f },
        // Gain is typed as linear amplitude, so a negative number means silence.
        { "output_gain", "-6", 0.0f },
        { "output_gain", "0.5", 0.5f },
        { "fx_eq_1_frequency", "440 Hz", 440.0f },
    };

    for (const auto& c : cases)
    {
        auto* param = find (c.id);
        ASSERT_NE (param, nullptr) << c.id;
        // Parsing returns a proportion, so it is mapped back to a plain value before the
        // comparison.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText (c.typed)), c.value, valueTolerance (c.value))
            << c.id << " typed \"" << c.typed << "\"";
    }
}

//==============================================================================
struct BuilderCase
{
    // Appears only in failure messages, to tell which builder was being called.
    const char* label;
    // The function under test. It takes a zero-based index and returns the identifier, in which
    // the number counts from one.
    Builder build;
    std::string prefix;
    std::string suffix;
    std::vector<int> positions; // per index, 0 where the index names no parameter
};

// Host positions of one kind of parameter over the six layers. A start of 31 and a stride of 8
// give 31, 39, 47, 55, 63 and 71. The stride is the number of parameters per layer in that run, 8
// in the first and 6 in the second.
std::vector<int> layerPositions (int first, int stride)
{
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i)
        positions.push_back (first + stride * i);
    return positions;
}

std::vector<BuilderCase> builderCases()
{
    using namespace zorel::params;
    // Lists the builders with the positions they must lead to. The EQ positions are written out
    // because the bands differ in length: frequency moves from 138 to 142 but then to 145, as band
    // 2 has no shelf. That missing shelf is the 0 in its row.
    return {
        { "materialRangeStart", materialRangeStart, "material_", "start", layerPositions (31, 8) },
        { "materialRangeEnd", materialRangeEnd, "material_", "end", layerPositions (32, 8) },
        { "materialProbe", materialProbe, "material_", "probe", layerPositions (33, 8) },
        { "materialMagnify", materialMagnify, "material_", "magnify", layerPositions (34, 8) },
        { "materialGain", materialGain, "material_", "gain", layerPositions (35, 8) },
        { "materialTune", materialTune, "material_", "tune", layerPositions (36, 8) },
        { "materialRoot", materialRoot, "material_", "root", layerPositions (37, 8) },
        { "materialPlayStyle", materialPlayStyle, "material_", "play_style", layerPositions (38, 8) },
        { "materialShape", materialShape, "material_", "shape", layerPositions (79, 6) },
        { "materialFadeIn", materialFadeIn, "material_", "fade_in", layerPositions (80, 6) },
        { "materialFadeOut", materialFadeOut, "material_", "fade_out", layerPositions (81, 6) },
        { "materialPan", materialPan, "material_", "pan", layerPositions (82, 6) },
        { "materialDirection", materialDirection, "material_", "direction", layerPositions (83, 6) },
        { "materialFragment", materialFragment, "material_", "fragment", layerPositions (84, 6) },
        { "fxEqFrequency", fxEqFrequency, "fx_eq_", "frequency", { 138, 142, 145 } },
        { "fxEqGain", fxEqGain, "fx_eq_", "gain", { 139, 143, 146 } },
        { "fxEqQ", fxEqQ, "fx_eq_", "q", { 140, 144, 147 } },
        { "fxEqShelf", fxEqShelf, "fx_eq_", "shelf", { 141, 0, 148 } },
        { "fxEqBandEnabled", fxEqBandEnabled, "fx_eq_", "enabled", { 149, 150, 151 } },
    };
}

// The position lists hold six entries per layer builder and three per EQ builder. A changed count
// has to fail here, because the tests below take their limits from those lists.
TEST (ParameterCatalogIds, CountsOfLoopedParameters)
{
    EXPECT_EQ (zorel::params::numLayers, 6);
    EXPECT_EQ (zorel::params::numEqBands, 3);
}

// Links the builders to the real list in both ways: the string must have the expected form, and
// the parameter at the tabulated position must carry that string.
TEST_F (ParameterCatalogLayout, BuildersNameTheParameterAtEachHostPosition)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 161);

    for (const auto& c : builderCases())
    {
        for (int i = 0; i < (int) c.positions.size(); ++i)
        {
            const auto id = c.build (i).toStdString();
            // Index 0 gives number 1, so materialRangeStart (0) must be "material_1_start".
            EXPECT_EQ (id, c.prefix + std::to_string (i + 1) + "_" + c.suffix) << c.label << " (" << i << ")";

            const int position = c.positions[(size_t) i];
            // The builder still returns a regular name for the middle shelf, and it is the lookup
            // that must come back empty.
            if (position == 0)
                EXPECT_EQ (find (id), nullptr) << id;
            else
                EXPECT_EQ (idAt (params[position - 1]), id) << c.label << " (" << i << ")";
        }

        // Indices outside the valid range build well-formed names of no parameter.
        const int count = (int) c.positions.size();
        // One step outside on either side: for the layers these are the numbers 0 and 7, for the
        // EQ bands 0 and 4. The builders don't clamp, which would make a bad index reach a real
        // parameter.
        for (int i : { -1, count })
        {
            const auto id = c.build (i).toStdString();
            EXPECT_EQ (id, c.prefix + std::to_string (i + 1) + "_" + c.suffix) << c.label << " (" << i << ")";
            EXPECT_EQ (find (id), nullptr) << id;
        }
    }
}

// The number is simply index + 1, without padding, clamping or a lower limit. Index 9 gives "10"
// with two digits, and index -3 gives "-2" with its sign.
TEST (ParameterCatalogIds, IndexNumberIsPlainDecimal)
{
    struct Case
    {
        Builder build;
        int index;
        const char* id;
    };

    using namespace zorel::params;
    // The second and third rows lie just past either end of the six layers and must not fall back
    // to layer 6 or layer 1.
    const Case cases[] = {
        { materialRangeStart, 5, "material_6_start" },
        { materialRangeStart, 6, "material_7_start" },
        { materialRangeStart, -1, "material_0_start" },
        { materialRangeStart, -3, "material_-2_start" },
        { materialRangeStart, 9, "material_10_start" },
        { materialTune, 0, "material_1_tune" },
        { fxEqShelf, 1, "fx_eq_2_shelf" },
        { fxEqBandEnabled, 2, "fx_eq_3_enabled" },
        { fxEqQ, 11, "fx_eq_12_q" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.build (c.index).toStdString(), c.id);
}

// The identifier ends in "tune" while the host shows "Pitch". Sessions refer to the identifier, so
// changing it to match the label would break them.
TEST_F (ParameterCatalogLayout, TuneIdentifierDiffersFromItsDisplayName)
{
    auto* tune = find (zorel::params::materialTune (0));
    ASSERT_NE (tune, nullptr);
    EXPECT_EQ (tune->getName (1024), "Material 1 Pitch");

    // A second layer shows that the number in the name follows the index: 2 becomes "Material 3".
    auto* third = find (zorel::params::materialTune (2));
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->getName (1024), "Material 3 Pitch");
}
} // namespace
