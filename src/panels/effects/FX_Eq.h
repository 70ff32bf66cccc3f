#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/effects/EffectPanelLook.h"
#include "panels/effects/EqResponse.h"
#include "ui/DeviceScaleArt.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelEffectGlyphToggleButton.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelValueDisplayKnob.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The three-band EQ's panel. One set of Frequency, Gain and Q knobs (with their
// read-outs and the Shelf LED) edits the selected band; they are attached, and
// bound to modulation, anew whenever the selection moves to another band. On the
// response curve each band has a handle that is dragged for frequency and gain,
// scrolled for Q and double-clicked to switch the band. A band's frequency is
// kept between its neighbours; stored frequencies out of order are shown in
// order and left for the processor to put right.
class FX_Eq : public juce::Component,
              public juce::AudioProcessorValueTreeState::Listener,
              public juce::AsyncUpdater
{
public:
    // The summed response of the three bands, with a handle per band.
    class Curve : public juce::Component, public juce::TooltipClient, public OpenGestureHolder
    {
    public:
        explicit Curve (FX_Eq& owner);
        ~Curve() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;
        juce::String getTooltip() override;
        void endOpenGestures() override;

        // Where a band's handle sits: at its frequency, on the summed curve.
        juce::Point<float> point (int band) const;
        // Recomputes the sections and the path at the processor's sample rate, then repaints.
        void rebuild();

        const juce::Path& getResponsePath() const noexcept { return responsePath; }
        double getCurveSampleRate() const noexcept { return curveSampleRate; }
        const eqresponse::BandCoefficients& getBandCoefficients() const noexcept { return bandCoefficients; }
        // The summed level the path shows at a frequency, from the last rebuild.
        double levelAt (double frequency) const;
        // The drawing area inside the 4-unit margin.
        float innerWidth() const noexcept;
        float innerHeight() const noexcept;
        float yOfLevel (double levelDb) const noexcept;
        // The band whose handle is closest (the lower band on a tie).
        int nearestBand (juce::Point<float> position) const;

        // Everything the grid under the curve shows besides its size.
        struct GridKey
        {
            juce::Colour line, rail, fill, shade;
            bool cutout = false;
            bool operator== (const GridKey&) const = default;
        };
        // The rail, the 0 dB line and the decade lines; the curve and handles are drawn over it.
        DeviceScaleArt<GridKey> grid;

    private:
        double processorSampleRate() const;
        void drawGrid (juce::Graphics& g) const;

        FX_Eq& owner;
        juce::Path responsePath;
        eqresponse::BandCoefficients bandCoefficients {};
        double curveSampleRate = 44100.0;
    };

    // Without a model or a selection the knobs are not bound to modulation.
    FX_Eq (juce::AudioProcessorValueTreeState& parameters, ModulationModel* model, ModulationSelection* selection);
    ~FX_Eq() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    void selectBand (int band);
    int getSelectedBand() const noexcept { return selectedBand; }
    void refresh();

    // The bands as shown, frequencies in order.
    eqresponse::Bands bandSnapshot() const;
    bool isEqEnabled() const;
    // The read-out texts of a frequency (Hz), a gain (dB) and a Q.
    static juce::String frequencyText (double hz);
    static juce::String gainText (double db);
    static juce::String qText (double q);

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // The curve's edits: each opens its host gestures before it names its undo
    // step, because an attachment opening a gesture begins a transaction of its
    // own, which would otherwise replace the name.
    void pressCurve (const juce::MouseEvent& e);
    void dragCurve (const juce::MouseEvent& e);
    void wheelCurve (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void doubleClickCurve (const juce::MouseEvent& e);
    void endCurveGestures();
    std::unique_ptr<juce::Slider::ScopedDragNotification> openCurveGesture (juce::Slider& slider);
    void nameStep (const juce::String& name);
    void updateFrequencyRange (const eqresponse::FrequencyLimits& limits);

    juce::AudioProcessorValueTreeState& state;
    ModulationModel* model;
    ModulationSelection* selection;

public:
    ZorelEffectGlyphToggleButton enableToggle { zorelui::EffectGlyphKind::eq };
    std::array<ZorelActivityLedButton, eqresponse::numBands> bandLeds { ZorelActivityLedButton { "1" },
                                                                        ZorelActivityLedButton { "2" },
                                                                        ZorelActivityLedButton { "3" } };
    ZorelActivityLedButton shelfLed { "Shelf" };
    ZorelModulationKnob frequencyKnob { "EQ Frequency", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob qKnob { "EQ Q", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob gainKnob { "EQ Gain", ZorelModulationKnob::ValueMode::Centred };
    ZorelValueDisplayKnob frequencyValue { "EQ Frequency value" };
    ZorelValueDisplayKnob gainValue { "EQ Gain value" };
    ZorelValueDisplayKnob qValue { "EQ Q value" };
    Curve curve { *this };

private:
    struct BandValues
    {
        std::atomic<float>* frequency = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* q = nullptr;
        std::atomic<float>* enabled = nullptr;
        std::atomic<float>* shelf = nullptr; // none for band 2
    };
    std::atomic<float>* eqEnabledValue = nullptr;
    std::array<BandValues, eqresponse::numBands> bandValues;

    std::unique_ptr<SliderAttachment> frequencyAttachment, gainAttachment, qAttachment;
    std::unique_ptr<ButtonAttachment> shelfAttachment, enableAttachment;
    std::array<std::unique_ptr<ButtonAttachment>, eqresponse::numBands> bandLedAttachments;

public:
    // The selected band's frequency, gain and Q bindings (while bound), walked by the live display.
    effectpanel::Bindings bandBindings;
    // The knobs' captions, copied from their cache at each paint.
    effectpanel::CaptionArt captions;

private:
    juce::StringArray listenedParameterIds;
    int selectedBand = 0;
    // Counts the layouts, so the cached captions follow the knobs they name.
    int layouts = 0;
    // Set while the curve opens a gesture on a knob, so the knob's own hook
    // leaves the step to the curve.
    bool curveOpensGesture = false;

    std::unique_ptr<juce::Slider::ScopedDragNotification> frequencyDrag, gainDrag;
    float dragStartFrequency = 0.0f;
    float dragStartGain = 0.0f;
    // On the screen: the rack may lay the panel out anew under a still pointer
    // (host automation of the effect order), which must not read as a drag.
    juce::Point<float> dragStartScreenPosition;
};
} // namespace zorel
