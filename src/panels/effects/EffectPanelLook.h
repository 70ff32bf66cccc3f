#pragma once

#include <array>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/DeviceScaleArt.h"
#include "ui/ModulationTargetBinding.h"

namespace zorel
{
class ZorelModulationKnob;

// What every panel of the effects rack shares: the dark body it stands on, the
// enable toggle at its foot, the dimming of its controls while the effect is
// bypassed and the modulation bindings of its knobs.
namespace effectpanel
{
// Controls of a bypassed effect stay editable but fade to this opacity.
inline constexpr float bypassedAlpha = 0.34f;
// A control that does nothing in the current mode (the filter's Drive while Clean).
inline constexpr float unavailableAlpha = 0.18f;

inline constexpr int toggleTop = 121;
inline constexpr int toggleSize = 34;

// The horizontal band a panel draws in: `width` units wide, `offset` in from the
// panel's left edge, with its centre line at `centre` (integer halvings).
struct DrawingBand
{
    int offset = 0;
    int width = 0;
    int centre = 0;

    bool operator== (const DrawingBand&) const = default;
};

// At most `maximumWidth` of the panel, centred; content beyond it stays this wide.
DrawingBand centredBand (int panelWidth, int maximumWidth);
// The whole width of the panel.
DrawingBand fullBand (int panelWidth);

// The rounded body behind the controls, 132 high from y 6, with its hairline frame.
void paintBody (juce::Graphics& g, const DrawingBand& band);

// Everything a panel's cached body shows besides its size: the band, its
// colours and the captions the panel engraves on it (their colours, and a count
// of the layouts that placed them).
struct BodyKey
{
    DrawingBand band;
    juce::Colour fill, frame;
    std::array<juce::Colour, 3> captions {};
    int layout = 0;

    bool operator== (const BodyKey&) const = default;
};
using BodyArt = DeviceScaleArt<BodyKey>;

// The key of a body in the current theme, without captions.
BodyKey bodyKey (const DrawingBand& band);
// The part of a panel the body and its captions cover, from the panel's origin
// so that the copy lies on the panel's own pixel grid.
juce::Rectangle<int> bodyArea (int panelWidth);
// A body without captions, copied from its cache.
void paintCachedBody (juce::Graphics& g, BodyArt& art, int panelWidth, const DrawingBand& band);

// Where the enable toggle sits: centred under the controls.
juce::Rectangle<int> toggleBounds (const DrawingBand& band);

inline float alphaFor (bool effectOn) { return effectOn ? 1.0f : bypassedAlpha; }

// Sets a component's opacity only when it differs, so an unchanged look repaints nothing.
void setAlpha (juce::Component& component, float alpha);

// Marks a read-out as standing for a modulation target (the target highlight reads it).
void setDiscoveryTarget (juce::Component& component, int target);

using Bindings = std::vector<std::unique_ptr<ModulationTargetBinding>>;

// Binds a knob to its target's modulation.
std::unique_ptr<ModulationTargetBinding> bindKnob (juce::AudioProcessorValueTreeState& parameters,
                                                   ModulationModel& model, ModulationSelection& selection,
                                                   ZorelModulationKnob& knob, int target);

// The undo manager's next step gets this name; pending parameter values are
// written into the tree first, so they stay with the step before.
void beginNamedStep (juce::AudioProcessorValueTreeState& parameters, const juce::String& name);
} // namespace effectpanel
} // namespace zorel
