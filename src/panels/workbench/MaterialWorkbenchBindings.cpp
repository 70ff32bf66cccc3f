/*
 * Ties a panel's controls to the parameters and modulation targets of one layer, and works out how
 * far modulation can carry the probe and magnify values. bind dismantles the previous layer's
 * objects, builds the new ones and ends with onChanged, after which the owner can read
 * waveformOverlay. That method computes base values and reach through spanOf on each call, so no
 * cached copy can go stale. resetToDefault and setLoopMode bypass the attachments made by bind and
 * flush the parameter tree themselves to keep undo steps apart.
 */
#include "panels/workbench/MaterialWorkbenchBindings.h"

#include <algorithm>

#include "domain/TargetDescriptors.h"
#include "params/ParameterIds.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
namespace
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using Parameter = domain::LayerParameter;

// Back to the parameter's default as one complete gesture through the tree's
// undo manager; a parameter already at its default sends nothing.
void resetToDefault (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    // copyState is called for its side effect: it writes pending parameter values into the tree,
    // so an earlier change doesn't slip into this reset's undo step.
    juce::ignoreUnused (parameters.copyState());
    if (auto* parameter = parameters.getParameter (id))
    {
        juce::ParameterAttachment attachment (*parameter, [] (float) {}, parameters.undoManager);
        attachment.setValueAsCompleteGesture (parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    juce::ignoreUnused (parameters.copyState());
}

// The base value of a target with the ends its effective assignments reach, in
// normalised units.
struct TargetSpan
{
    float base = 0.0f, low = 0.0f, high = 0.0f;
};

// Each assignment widens the span by its own range, as if all reached their extremes together.
// With a base of 0.4, a depth scale of 2 and a range of -0.2 to 0.6, the span is 0.3 to 0.7. The
// ends aren't clamped here.
TargetSpan spanOf (const ModulationModel& model, int target)
{
    const auto t = modulationTargetOrFirst (target);
    const auto& descriptor = domain::targetDescriptors[(size_t) targetIndex (t)];
    TargetSpan span;
    if (auto* parameter = model.parameters.getParameter (describeTarget (t).parameterId))
        span.base = parameter->getValue();
    span.low = span.high = span.base;

    // A depth scale of zero is taken as 1 to avoid dividing by zero below.
    const float depth = descriptor.mapping.depthScale != 0.0f ? descriptor.mapping.depthScale : 1.0f;
    for (const auto a : model.assignmentsForTarget (t))
    {
        if (model.bypassed (a) || model.configuration (a.source).bypassed || ! model.allows (a))
            continue;
        const auto range = model.range (a);
        span.low += range.min / depth;
        span.high += range.max / depth;
    }
    return span;
}
} // namespace

MaterialWorkbenchBindings::MaterialWorkbenchBindings (juce::AudioProcessorValueTreeState& parameterTree,
                                                      ModulationModel& modulationModel,
                                                      ModulationSelection& modulationSelection)
    : model (modulationModel), selection (modulationSelection), parameters (parameterTree)
{
}

MaterialWorkbenchBindings::~MaterialWorkbenchBindings()
{
    // Popping from the back destroys the newest object first, an order that vector::clear doesn't
    // promise.
    while (! modulationBindings.empty())
        modulationBindings.pop_back();
    playStyleAttachment.reset();
    while (! sliderAttachments.empty())
        sliderAttachments.pop_back();
}

void MaterialWorkbenchBindings::bind (LayerId newLayer, const Controls& controls)
{
    // Subscriptions go first, so no model notification can call onChanged while the layer is half
    // replaced.
    while (! subscriptions.empty())
        subscriptions.pop_back();
    globalSubscription.clear();
    // Set before the attachments exist: creating one pushes its parameter's value into the slider,
    // and a slider callback may ask for waveformOverlay, which reads this layer.
    layer = newLayer;

    while (! modulationBindings.empty())
        modulationBindings.pop_back();
    playStyleAttachment.reset();
    while (! sliderAttachments.empty())
        sliderAttachments.pop_back();

    const auto addBinding = [this] (ModulationControlView& view, int target) {
        modulationBindings.push_back (std::make_unique<ModulationTargetBinding> (
            parameters, model, selection, view, modulationTargetOrFirst (target)));
    };
    const auto attach = [this] (juce::Slider& slider, const juce::String& id) {
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (parameters, id, slider));
    };

    addBinding (controls.probe, probeTarget (newLayer));
    addBinding (controls.magnify, magnifyTarget (newLayer));

    attach (controls.rangeStart, params::materialRangeStart (newLayer));
    attach (controls.rangeEnd, params::materialRangeEnd (newLayer));
    attach (controls.probe.primarySlider, params::materialProbe (newLayer));
    attach (controls.magnify.primarySlider, params::materialMagnify (newLayer));

    const std::pair<ZorelSettingValue*, juce::String> fields[] = {
        { &controls.gain, params::materialGain (newLayer) },       { &controls.fragment, params::materialFragment (newLayer) },
        { &controls.pitch, params::materialTune (newLayer) },      { &controls.root, params::materialRoot (newLayer) },
        { &controls.shape, params::materialShape (newLayer) },     { &controls.fadeIn, params::materialFadeIn (newLayer) },
        { &controls.fadeOut, params::materialFadeOut (newLayer) }, { &controls.pan, params::materialPan (newLayer) },
        { &controls.direction, params::materialDirection (newLayer) },
    };
    for (const auto& [field, id] : fields)
    {
        attach (*field, id);
        // The id is captured by value because the array it comes from ends with this call.
        // Rebinding replaces the callback, so a reset follows the bound layer.
        field->onReset = [this, parameterId = id] { resetToDefault (parameters, parameterId); };
    }

    // Root is absent here: it has an attachment above but gets no modulation binding.
    const std::pair<ZorelSettingValue*, Parameter> modulated[] = {
        { &controls.gain, Parameter::gain },           { &controls.fragment, Parameter::fragment },
        { &controls.pitch, Parameter::tune },          { &controls.pan, Parameter::pan },
        { &controls.direction, Parameter::direction }, { &controls.shape, Parameter::shape },
        { &controls.fadeIn, Parameter::fadeIn },       { &controls.fadeOut, Parameter::fadeOut },
    };
    for (const auto& [field, parameter] : modulated)
        addBinding (*field, fieldTarget (newLayer, static_cast<int> (parameter)));

    playStyleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        parameters, params::materialPlayStyle (newLayer), controls.playStyle);

    const auto changed = [this] (const ModulationNotifications::Change&) {
        if (onChanged)
            onChanged();
    };
    // The shared probe target is watched as well, since waveformOverlay adds its value to the
    // layer's own probe.
    for (const int target : { probeTarget (newLayer), magnifyTarget (newLayer), zoruveziProbeTarget })
        subscriptions.push_back (model.notifications.subscribeTarget (modulationTargetOrFirst (target), changed));
    globalSubscription = model.notifications.subscribe (changed);

    if (onChanged)
        onChanged();
}

void MaterialWorkbenchBindings::setLoopMode (LayerId target, int mode)
{
    juce::ignoreUnused (parameters.copyState());
    if (parameters.undoManager != nullptr)
        parameters.undoManager->beginNewTransaction ("Change Material Loop");
    if (auto* parameter = parameters.getParameter (params::materialPlayStyle (target)))
    {
        // Without an undo manager the attachment can't open an unnamed transaction of its own,
        // which would split the change from the name given above.
        juce::ParameterAttachment attachment (*parameter, [] (float) {}, nullptr);
        attachment.setValueAsCompleteGesture ((float) mode);
        // Writes the new value into the tree while the named transaction is still current.
        juce::ignoreUnused (parameters.copyState());
    }
}

MaterialWorkbenchBindings::WaveformOverlay MaterialWorkbenchBindings::waveformOverlay() const
{
    if (! layer.has_value())
        return {};

    const auto probe = spanOf (model, probeTarget (*layer));
    const auto zoruvezi = spanOf (model, zoruveziProbeTarget);
    const auto magnify = spanOf (model, magnifyTarget (*layer));
    const auto& mapping12 = domain::targetDescriptors[(size_t) zoruveziProbeTarget].mapping;
    // Clamped before mapping, so modulation past the ends adds no more than the mapping's limits.
    const auto map12 = [&mapping12] (float x) { return mapping12.fromNormalised (std::clamp (x, 0.0f, 1.0f)); };
    const auto unit = [] (float x) { return std::clamp (x, 0.0f, 1.0f); };

    WaveformOverlay overlay;
    // probe stays the layer's own base, while the next three add the shared target's mapped value.
    // These sums may leave 0 to 1 because the window wraps them: 0.9 plus 0.3 gives 1.2, shown at
    // 0.2 without marker sections. Magnify is clamped instead.
    overlay.probe = probe.base;
    overlay.probeDisplay = probe.base + map12 (zoruvezi.base);
    overlay.probeLow = probe.low + map12 (zoruvezi.low);
    overlay.probeHigh = probe.high + map12 (zoruvezi.high);
    overlay.magnify = unit (magnify.base);
    overlay.magnifyLow = unit (magnify.low);
    overlay.magnifyHigh = unit (magnify.high);
    return overlay;
}
} // namespace zorel
