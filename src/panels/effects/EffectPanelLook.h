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
};

// At most `maximumWidth` of the panel, centred; content beyond it stays this wide.
DrawingBand centredBand (int panelWidth, int maximumWidth);
// The whole width of the panel.
DrawingBand fullBand (int panelWidth);

// The rounded body behind the controls, 132 high from y 6, with its hairline
// frame. It is drawn directly: two solid fills cost less than blending an image
// of them.
void paintBody (juce::Graphics& g, const DrawingBand& band);

// The captions a panel engraves on its body are copied from an image of the
// strip they occupy; besides its area, the image shows their colours and the
// layout that placed them (a count the panel raises at each layout).
struct CaptionKey
{
    std::array<juce::Colour, 3> colours {};
    int layout = 0;

    bool operator== (const CaptionKey&) const = default;
};
using CaptionArt = DeviceScaleArt<CaptionKey>;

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
