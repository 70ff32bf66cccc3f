/*
 * Turns a table of recipes into the preset documents of the factory library. makeFactoryPresets()
 * goes through the table in order, and makeDocument() writes one XML tree for each recipe: the
 * parameters first, then six material slots, then a modulation block if the recipe has any
 * modules. Nothing here checks the ids, sample names or ranges in the table; they go into the
 * document as they stand, so a misspelt one shows only when the preset is read.
 */
#include "FactoryPresets.h"

namespace zorel_factory
{
namespace
{
struct Marker
{
    double position; // in the material, 0 to 1
};

struct Layer
{
    // Counts from 0, while the parameter ids count from 1: layer 0 goes with material_1_root. Only
    // 0 to 5 are written, and a layer with another index is dropped without a message.
    int index;
    const char* material;
    // The empty default lets a recipe leave the markers out; such a layer gets no markers element.
    std::vector<Marker> markers {};
};

struct Setting
{
    const char* id;
    double value;
};

struct Route
{
    const char* target;
    double min, max;
    // The one route with a range below zero, the pan from -0.6 to 0.6, sets this to false.
    bool unipolar = true;
};

struct Point
{
    double x, y;
};

// One of the eight modules: a shape (with its curve) or a random source.
struct Source
{
    // Must not repeat within a recipe or fall below 6, because 0 to 5 are the ids of the fixed
    // sources.
    int slot; // 6-13
    // True writes a shape with its curve; false writes a random source triggered by each grain,
    // and the curve and its name are then not used.
    bool shape;
    std::vector<Route> routes;
    double hz = 1.0;
    bool evolution = false;
    const char* curveName = "Rise";
    // Points are written in the order given here, from x = 0 to x = 1.
    std::vector<Point> curve { { 0.0, 0.0 }, { 1.0, 1.0 } };
};

// The table fills these structs by position, so moving or inserting a field changes what the
// existing entries mean.
struct PresetRecipe
{
    const char* name;
    std::vector<Layer> layers;
    std::vector<Setting> settings;
    std::vector<Source> sources {};
};

// Only what differs from the defaults is stored; a preset reader gives every
// missing parameter its default.
const std::vector<PresetRecipe>& recipes()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. A source reads as slot, shape, routes, hz, evolution, curve name and curve: the
    // triangle in "Drifting Shapes" is slot 6, a shape, one route, 0.3, false, its name and three
    // points.
    static const std::vector<PresetRecipe> list {
        { "Bell Cloud",
          { { 0, "Glass Bell.wav" } },
          { { "scheduler_mode", 1 }, { "zoruvezi_density", 0.6 }, { "material_1_root", 60 },
            { "fx_space_enabled", 1 }, { "fx_space_size", 0.7 }, { "fx_space_mix", 0.35 } } },
        { "Pad Clock",
          { { 0, "Warm Pad.wav" } },
          { { "scheduler_mode", 0 }, { "zoruvezi_density", 0.55 }, { "material_1_root", 48 },
            { "fx_delay_enabled", 1 }, { "fx_delay_mix", 0.25 } } },
        { "Pluck Chain",
          { { 0, "Pluck Tone.wav" } },
          { { "scheduler_mode", 2 }, { "zoruvezi_density", 0.5 }, { "material_1_root", 57 },
            { "fx_space_enabled", 1 }, { "fx_space_mix", 0.2 } } },
        { "Weave of Breath",
          { { 0, "Breath Noise.wav" }, { 1, "Warm Pad.wav" } },
          { { "scheduler_mode", 3 }, { "zoruvezi_density", 0.65 }, { "material_randomness", 0.5 }, { "material_1_root", 60 },
            { "material_2_root", 48 }, { "material_2_gain", 0.5 },
            { "fx_space_enabled", 1 }, { "fx_space_size", 0.85 }, { "fx_space_mix", 0.4 } } },
        // Markers cut the chimes into their four tones; a random value for each
        // grain picks the section it plays.
        { "Chime Sections",
          { { 0, "Chime Steps.wav", { { 0.0 }, { 0.25 }, { 0.5 }, { 0.75 } } } },
          { { "scheduler_mode", 0 }, { "zoruvezi_density", 0.62 }, { "material_1_root", 67 }, { "material_1_fragment", 220 }, { "material_1_gain", 0.6 },
            { "fx_space_enabled", 1 }, { "fx_space_size", 0.5 }, { "fx_space_mix", 0.25 } },
          { { 6, false, { { "material_1_probe", 0.0, 1.0 } } } } },
        // A slow triangle opens and closes the filter; a random value per grain
        // scatters where the grains read and where they sit in the stereo field.
        { "Drifting Shapes",
          { { 0, "Warm Pad.wav" } },
          { { "scheduler_mode", 1 }, { "zoruvezi_density", 0.7 }, { "material_1_root", 48 }, { "material_1_gain", 0.4 },
            { "fx_ladder_enabled", 1 }, { "fx_ladder_cutoff", 500 }, { "fx_ladder_resonance", 0.45 },
            { "fx_space_enabled", 1 }, { "fx_space_mix", 0.3 } },
          { { 6, true, { { "fx_ladder_cutoff", 0.0, 0.45 } }, 0.3, false, "Triangle", { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } } },
            { 7, false, { { "material_1_pan", -0.6, 0.6, false }, { "zoruvezi_probe", 0.0, 0.3 } } } } },
        // Every grain rises a fifth over its own life.
        { "Evolving Pluck",
          { { 0, "Pluck Tone.wav" } },
          { { "scheduler_mode", 2 }, { "zoruvezi_density", 0.55 }, { "material_1_root", 57 }, { "material_1_fragment", 400 },
            { "fx_delay_enabled", 1 }, { "fx_delay_mix", 0.2 } },
          { { 6, true, { { "material_1_tune", 0.0, 7.0 } }, 1.0, true } } },
        // Bell, pad and pluck in three layers, each grain choosing one of them.
        { "Layered Glass Pad",
          { { 0, "Glass Bell.wav" }, { 1, "Warm Pad.wav" }, { 2, "Pluck Tone.wav" } },
          { { "scheduler_mode", 3 }, { "zoruvezi_density", 0.6 }, { "material_randomness", 1.0 },
            { "material_1_root", 60 }, { "material_2_root", 48 }, { "material_3_root", 57 },
            { "material_2_gain", 0.6 }, { "material_3_gain", 0.8 },
            { "fx_space_enabled", 1 }, { "fx_space_size", 0.75 }, { "fx_space_mix", 0.35 } } },
        // All five effects, the EQ and filter ahead of the compressor, delay and space.
        { "Pluck Through Everything",
          { { 0, "Pluck Tone.wav" } },
          { { "scheduler_mode", 0 }, { "zoruvezi_density", 0.5 }, { "material_1_root", 57 },
            { "fx_chain_order", 28 },
            { "fx_eq_enabled", 1 }, { "fx_eq_1_gain", 4 }, { "fx_eq_3_gain", -3 },
            { "fx_ladder_enabled", 1 }, { "fx_ladder_mode", 1 }, { "fx_ladder_cutoff", 1400 }, { "fx_ladder_resonance", 0.5 },
            { "fx_limiter_enabled", 1 }, { "fx_limiter_threshold", -12 }, { "fx_limiter_ratio", 4 },
            { "fx_delay_enabled", 1 }, { "fx_delay_feedback", 0.45 }, { "fx_delay_mix", 0.3 }, { "fx_delay_tone", -0.3 },
            { "fx_space_enabled", 1 }, { "fx_space_size", 0.6 }, { "fx_space_mix", 0.3 } } },
        // One long grain for each note, swelling in and out.
        { "Single Glass Swell",
          { { 0, "Glass Bell.wav" } },
          { { "scheduler_single", 1 }, { "material_1_root", 60 }, { "material_1_fragment", 1800 },
            { "material_1_fade_in", 0.3 }, { "material_1_fade_out", 0.4 },
            { "fx_space_enabled", 1 }, { "fx_space_size", 0.8 }, { "fx_space_mix", 0.4 } } },
    };
    return list;
}

// The six fixed sources, as a saved sound holds them: macros, key and velocity.
void addFixedSources (juce::XmlElement& modulation)
{
    // The position in this list becomes the source's id, so the order is part of the format: "key"
    // is 4 and "velocity" 5.
    const char* types[] = { "macroX", "macroY", "macro1", "macro2", "key", "velocity" };
    for (int slot = 0; slot < 6; ++slot)
    {
        auto* source = modulation.createNewChildElement ("source");
        source->setAttribute ("id", slot);
        source->setAttribute ("type", types[slot]);
        source->setAttribute ("trigger", "grain");
        source->setAttribute ("linked", 0);
        source->setAttribute ("name", juce::String());
        source->setAttribute ("bypassed", 0);
        source->setAttribute ("evolution", 0);
        source->setAttribute ("advance", "lifetime");
        source->setAttribute ("grainLength", 1);
        source->setAttribute ("wraps", 4);
        source->setAttribute ("sync", 0);
        source->setAttribute ("hz", 1.0);
        source->setAttribute ("division", 6);
        source->setAttribute ("smooth", 0.0);
    }
}

// Writes the same basic attributes as addFixedSources() does, then what only this kind of source
// has, and the routes last.
void addModule (juce::XmlElement& modulation, const Source& module)
{
    auto* source = modulation.createNewChildElement ("source");
    source->setAttribute ("id", module.slot);
    source->setAttribute ("type", module.shape ? "shape" : "random");
    // A shape is not tied to a trigger, while a random source takes a new value for each grain.
    source->setAttribute ("trigger", module.shape ? "off" : "grain");
    source->setAttribute ("linked", 0);
    source->setAttribute ("name", juce::String());
    source->setAttribute ("bypassed", 0);
    source->setAttribute ("evolution", module.evolution ? 1 : 0);
    source->setAttribute ("advance", "lifetime");
    source->setAttribute ("grainLength", 1);
    source->setAttribute ("wraps", 4);
    source->setAttribute ("sync", 0);
    source->setAttribute ("hz", module.hz);
    source->setAttribute ("division", 6);
    if (module.shape)
    {
        source->setAttribute ("phase", 0.0);
        source->setAttribute ("loop", "on");
        source->setAttribute ("grid", 16);
        source->setAttribute ("step", 0);
        source->setAttribute ("shapeLibraryKey", juce::String());
        auto* shape = source->createNewChildElement ("shape");
        shape->setAttribute ("name", module.curveName);
        shape->setAttribute ("version", 1);
        // A recipe gives only x and y; the other two values are the same for every point.
        // "Triangle" becomes (0, 0), (0.5, 1) and (1, 0).
        for (const auto& p : module.curve)
        {
            auto* point = shape->createNewChildElement ("point");
            point->setAttribute ("x", p.x);
            point->setAttribute ("y", p.y);
            point->setAttribute ("bend", 0.0);
            point->setAttribute ("handleX", 0.5);
        }
    }
    else
    {
        source->setAttribute ("smooth", 0.0);
    }
    // The target is a parameter id like those in the settings, and a source may have several: slot
    // 7 of "Drifting Shapes" moves both the pan and a second parameter.
    for (const auto& r : module.routes)
    {
        auto* route = source->createNewChildElement ("route");
        route->setAttribute ("target", r.target);
        route->setAttribute ("min", r.min);
        route->setAttribute ("max", r.max);
        route->setAttribute ("unipolar", r.unipolar ? 1 : 0);
        route->setAttribute ("inverted", 0);
        route->setAttribute ("bypassed", 0);
    }
}

// Always adds the element, even for an empty list, so the caller has to check first that there are
// markers.
void addMarkers (juce::XmlElement& material, const std::vector<Marker>& positions)
{
    auto* markers = material.createNewChildElement ("markers");
    markers->setAttribute ("version", 1);
    markers->setAttribute ("threshold", 1.0);
    markers->setAttribute ("minimumLengthMs", 25.0);
    markers->setAttribute ("enabled", 1);
    markers->setAttribute ("fragmentLocked", 0);
    for (const auto& m : positions)
    {
        auto* point = markers->createNewChildElement ("point");
        // A fraction of the material and not a time, so 0.25 cuts at a quarter of the sample
        // whatever its length.
        point->setAttribute ("position", m.position);
        point->setAttribute ("automatic", 0);
    }
}

// The caller owns the returned root and through it all the elements below; the plain pointers used
// while building belong to the tree and must not be deleted.
std::unique_ptr<juce::XmlElement> makeDocument (const PresetRecipe& recipe)
{
    auto root = std::make_unique<juce::XmlElement> ("PARAMETERS");
    root->setAttribute ("version", 19);
    root->setAttribute ("kind", "zorel-preset");
    root->setAttribute ("name", recipe.name);

    const auto addParameter = [&root] (const Setting& s)
    {
        auto* param = root->createNewChildElement ("PARAM");
        param->setAttribute ("id", s.id);
        param->setAttribute ("value", s.value);
    };
    // A preset without these is read as one from before they existed, whose
    // filter and compressor sounded different; stating them keeps today's sound.
    for (const auto& s : { Setting { "fx_filter_model", 0 }, Setting { "fx_compressor_model", 0 },
                           Setting { "fx_compressor_auto_gain", 1 } })
        addParameter (s);
    // No recipe sets one of the three ids above. One that did would put two PARAM elements with
    // the same id into the document.
    for (const auto& s : recipe.settings)
        addParameter (s);

    auto* materials = root->createNewChildElement ("materials");
    // All six slots are written, the empty ones too, with "loaded" at 0 and a placeholder name, so
    // a slot's position always equals its index.
    for (int index = 0; index < 6; ++index)
    {
        // Finds the layer for this slot, or null if the recipe has none. If two layers had the
        // same index, the first would be used and the other lost.
        const auto* layer = [&]() -> const Layer* {
            for (const auto& l : recipe.layers)
                if (l.index == index)
                    return &l;
            return nullptr;
        }();

        auto* material = materials->createNewChildElement ("material");
        material->setAttribute ("index", index);
        material->setAttribute ("path", juce::String());
        material->setAttribute ("displayName", layer != nullptr ? juce::String (layer->material) : juce::String ("Drop sample"));
        // The sample is referred to by its place in the library, for example
        // "Factory/Materials/Glass Bell.wav", so the name in the recipe must match the file's name
        // with its extension.
        material->setAttribute ("libraryKey", layer != nullptr ? "Factory/Materials/" + juce::String (layer->material) : juce::String());
        material->setAttribute ("loaded", layer != nullptr ? 1 : 0);
        material->setAttribute ("playbackState", 0);
        if (layer != nullptr && ! layer->markers.empty())
            addMarkers (*material, layer->markers);
    }

    // Seven of the ten recipes have no modules and get no modulation element at all, not even one
    // with the fixed sources.
    if (! recipe.sources.empty())
    {
        auto* modulation = root->createNewChildElement ("modulation");
        modulation->setAttribute ("format", "modulators");
        modulation->setAttribute ("version", 3);
        // Comes before the modules so that the ids rise through the block: "Drifting Shapes" holds
        // 0 to 5, then 6 and 7.
        addFixedSources (*modulation);
        for (const auto& source : recipe.sources)
            addModule (*modulation, source);
    }
    return root;
}
} // namespace

// Builds new documents on every call, and each preset takes over the one made for it. The name is
// stored twice, beside the document and inside it, both times from the recipe.
std::vector<FactoryPreset> makeFactoryPresets()
{
    std::vector<FactoryPreset> presets;
    for (const auto& recipe : recipes())
        presets.push_back ({ recipe.name, makeDocument (recipe) });
    return presets;
}
} // namespace zorel_factory
