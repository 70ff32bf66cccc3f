#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/MaterialMarkerState.h"
#include "panels/PanelFrame.h"
#include "panels/performance/SelectorRingGeometry.h"
#include "processor/material/LayerEditingController.h"
#include "ui/ClippedArtCache.h"
#include "ui/InvisibleSliderLookAndFeel.h"
#include "ui/PaintCounter.h"
#include "ui/PointerModifiers.h"
#include "ui/ValueSlider.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelBeveledShape.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
// The material selector ring: which layer new grains take their material from,
// how randomly, and the drone switch; the glyphs choose the edited layer, switch
// a layer's bypass or solo and open its menu. Everything it displays is written
// into it by the editor; it only draws. Message thread only.
class SelectorPanel : public PanelFrame, public juce::SettableTooltipClient, private juce::Slider::Listener
{
public:
    static constexpr int numLayers = 6;
    static constexpr int triggerArcSteps = 91;

    // The hub's control: drawn entirely by its owner, which also shows its modulation.
    class SelectorSlider : public ZorelSettingValue
    {
    public:
        explicit SelectorSlider (SelectorPanel& ownerPanel);
        ~SelectorSlider() override;

        void paint (juce::Graphics&) override {}
        void repaintLiveModulationValue() override;
        void modulationDisplayChanged() override;

    private:
        SelectorPanel& owner;
    };

    SelectorPanel();
    ~SelectorPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // A press on the glyphs at a panel position with the given buttons and keys.
    void pressGlyphs (juce::Point<int> position, const zorelui::PointerModifiers& pressed);
    void dragGlyphs (int dy);

    // 0 to 5 for the first layer glyph whose centre lies within 20 pixels of the point, else -1.
    int hitLayerGlyph (juce::Point<int> position) const;
    juce::Point<float> glyphCentre (int layer) const;

    // Layer i holds material and plays (active or solo).
    std::array<bool, numLayers> availableMaterials() const;
    // The k-th available layer for a value in 0..1, or -1 when none is available.
    int layerForValue (double value) const;
    // The layer the selector points at: the layer for its value, else layer 0.
    int currentMaterialLayer() const;

    // How often the static ring art was drawn, for tests and diagnostics.
    int backgroundRenderCount() const noexcept { return backgroundRenders; }
    // How often a layer's token was drawn into its cached image.
    int tokenRenderCount() const noexcept { return tokenRenders; }
    // Draws every part directly on each paint instead of copying the cached art:
    // the drawing the cache is composed from, for comparing the two.
    void setArtDrawnDirectly (bool direct);

    // Repaints only what a layer's LED level changes: the LED on the track and
    // the glow round the layer's glyph.
    void repaintLayerLed (int layer);
    PaintCounter paints;

    SelectorSlider materialSelector { *this };
    ValueSlider randomnessSlider;
    ZorelActivityLedButton droneButton { "Drone" };
    float droneAnchorX = 29.0f;

    std::function<void (int layer, LayerAction)> onLayerAction;
    std::function<void (int layer, juce::Component& anchor)> onLayerMenu;
    // Called only when a gesture changes the selected layer.
    std::function<void (int layer)> onLayerSelected;

    std::array<float, triggerArcSteps> triggerArc {};
    std::array<float, numLayers> ledLevel {};
    std::array<double, numLayers> flashStartMs {};
    std::array<double, numLayers> flashDurationMs {};
    std::array<int, numLayers> playbackState {};
    std::array<bool, numLayers> loaded {};
    std::array<bool, numLayers> mediaMissing {};
    std::array<bool, numLayers> dropTargets {};
    int selectedLayer = 0;
    int dragStartLayer = -1;
    float randomnessPosition = 0.0f;
    int extraHeight = 0;

private:
    struct BackgroundKey
    {
        juce::Rectangle<float> ring;
        float pixelScale = 0.0f;
        int selectedLayer = -1;
        std::array<juce::Colour, 12> colours;
        ZorelBeveledShape::Style style = ZorelBeveledShape::sharedStyle();
        bool metalFrames = true;

        bool operator== (const BackgroundKey&) const = default;
    };

    // A layer's token as its cached image shows it, drawn again only when this
    // (or the device scale) changes.
    struct TokenKey
    {
        juce::Rectangle<float> square;
        int playbackState = 0;
        bool loaded = false, missing = false, dropTarget = false, current = false, selected = false;
        std::array<juce::Colour, 12> colours;

        bool operator== (const TokenKey&) const = default;
    };

    struct TokenArt
    {
        ClippedArtCache art;
        TokenKey key;
    };

    // The pointer and its fan on the hub, which change only with the current layer.
    struct PointerKey
    {
        juce::Rectangle<float> ring;
        int current = -1;
        std::array<juce::Colour, 12> colours;

        bool operator== (const PointerKey&) const = default;
    };

    void sliderValueChanged (juce::Slider*) override;
    void updateRandomnessPosition();
    void selectFromGesture (int layer);
    SelectorRingGeometry geometry() const { return { getWidth(), getHeight(), extraHeight }; }

    BackgroundKey backgroundKeyFor (const juce::Graphics& g, const SelectorRingGeometry& ring) const;
    void paintBackground (juce::Graphics& g, const SelectorRingGeometry& ring, const BackgroundKey& key);
    void drawStaticArt (juce::Graphics& g, const SelectorRingGeometry& ring);
    juce::Rectangle<float> tokenSquare (const SelectorRingGeometry& ring, int layer) const;
    void drawToken (juce::Graphics& g, juce::Rectangle<float> square, int layer, int current);
    void paintCachedToken (juce::Graphics& g, juce::Rectangle<float> square, int layer, int current,
                           const BackgroundKey& ringKey);
    void paintCachedPointer (juce::Graphics& g, const SelectorRingGeometry& ring, int current, const BackgroundKey& ringKey);
    void drawSelectorModulation (juce::Graphics& g, const SelectorRingGeometry& ring);
    void drawTriggerArc (juce::Graphics& g, const SelectorRingGeometry& ring);
    void drawLayers (juce::Graphics& g, const SelectorRingGeometry& ring, int current, const BackgroundKey* cacheKey);
    void drawPointerFan (juce::Graphics& g, const SelectorRingGeometry& ring, int current);
    void drawRandomnessArc (juce::Graphics& g, const SelectorRingGeometry& ring);
    void drawPointer (juce::Graphics& g, const SelectorRingGeometry& ring, int current);

    ClippedArtCache ringArt;
    BackgroundKey backgroundKey;
    int backgroundRenders = 0;
    std::array<TokenArt, numLayers> tokenArt;
    ClippedArtCache pointerArt;
    PointerKey pointerKey;
    int tokenRenders = 0;
    bool artDrawnDirectly = false;
    ZorelBeveledShape::Cache thumbCache;
    InvisibleSliderLookAndFeel sliderLook;
    juce::Point<int> pressPosition;
};
} // namespace zorel
