#include "FactoryPresets.h"

namespace zorel_factory
{
namespace
{
struct Layer
{
    int index;
    const char* material;
};

struct Setting
{
    const char* id;
    double value;
};

struct PresetRecipe
{
    const char* name;
    std::vector<Layer> layers;
    std::vector<Setting> settings;
};

// Only what differs from the defaults is stored; a preset reader gives every
// missing parameter its default.
const std::vector<PresetRecipe>& recipes()
{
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
    };
    return list;
}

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
    for (const auto& s : recipe.settings)
        addParameter (s);

    auto* materials = root->createNewChildElement ("materials");
    for (int index = 0; index < 6; ++index)
    {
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
        material->setAttribute ("libraryKey", layer != nullptr ? "Factory/Materials/" + juce::String (layer->material) : juce::String());
        material->setAttribute ("loaded", layer != nullptr ? 1 : 0);
        material->setAttribute ("playbackState", 0);
    }
    return root;
}
} // namespace

std::vector<FactoryPreset> makeFactoryPresets()
{
    std::vector<FactoryPreset> presets;
    for (const auto& recipe : recipes())
        presets.push_back ({ recipe.name, makeDocument (recipe) });
    return presets;
}
} // namespace zorel_factory
