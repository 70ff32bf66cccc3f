#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DeviceScaleArt.h"
#include "ui/FineTuneSlider.h"
#include "ui/InvisibleSliderLookAndFeel.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
// Every rotary control of the editor: a dial drawn around an invisible rotary
// slider that holds the value, takes the mouse and carries the kit's modifier
// rules. Panels attach parameters to `primarySlider`. Subclasses draw the value
// arcs and give the pointer angle; the Ctrl-drag, Ctrl-wheel and Alt-click hooks
// do nothing until a subclass uses them. Message thread only.
class ZorelControlKnobBase : public juce::Component, public compat::SliderListener<juce::Slider>
{
public:
    // Where the dial sits and how large it is drawn, in component coordinates.
    struct KnobGeometry
    {
        juce::Rectangle<float> bounds; // the knob area
        juce::Rectangle<float> dial;
        juce::Point<float> centre;
        float diameter = 0.0f;
        float radius = 0.0f;
        float arcRadius = 0.0f;
        bool large = false;
        bool medium = false;

        bool heavy() const noexcept { return large || medium; }
    };

    // The whole layout of a knob of some size in a component of some size.
    struct Layout
    {
        KnobGeometry geometry;
        juce::Rectangle<int> knobArea;
        juce::Rectangle<int> caption; // empty without a caption
        juce::Rectangle<int> dialArea;
        juce::Rectangle<int> slider; // the primary slider's bounds
    };

    // knobSize 0 compact, 1 medium, 2 large (anything else: a 68 x 76 compact knob);
    // anchor 0..8 row by row from the top left (above 8: centred);
    // labelPlacement 0 caption above, 1 below, 2 none.
    static Layout layoutFor (int width, int height, int knobSize, int anchor, int labelPlacement);
    // The unscaled size the knob is drawn at.
    static juce::Point<int> designSize (int knobSize);

    class PrimarySlider : public FineTuneSlider
    {
    public:
        PrimarySlider (ZorelControlKnobBase& owner, const juce::String& name);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

        ZorelControlKnobBase* knob;
        bool secondaryDragActive = false;
        bool primaryDragActive = false;

    private:
        void stepByWheel (float deltaY);
    };

    explicit ZorelControlKnobBase (juce::String name);
    ~ZorelControlKnobBase() override;

    void setLabelText (const juce::String& text);
    void setKnobSize (int size);
    void setAnchor (int anchorIndex);
    void setLabelPlacement (int placement);
    void setDiscreteSteps (int steps);

    const juce::String& getLabelText() const noexcept { return labelText; }
    int getDiscreteSteps() const noexcept { return discreteSteps; }
    int getKnobSize() const noexcept { return knobSize; }

    juce::Point<float> dialCentre() const;
    juce::Rectangle<int> labelArea() const;
    KnobGeometry geometry() const { return currentLayout().geometry; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The caption, shadow and dial body are copied from images made at the
    // device's scale; off, every paint draws them directly.
    void setArtCached (bool shouldCache);
    // How often the cached art was drawn.
    int artCompositionCount() const noexcept { return artBelow.compositionCount(); }

    virtual void drawValueArc (juce::Graphics& g, const KnobGeometry& geometry) = 0;
    virtual float pointerAngle() const = 0;
    virtual bool isCenterTick (float angle) const;
    virtual bool beginSecondaryDrag (const juce::MouseEvent& e);
    virtual void dragSecondary (const juce::MouseEvent& e);
    virtual void endSecondaryDrag();
    virtual void secondaryWheel (float deltaY, bool fine);
    virtual void switchPolarity();
    virtual void showControlMenu();
    void sliderValueChanged (juce::Slider* slider) override;

private:
    juce::String labelText;
    int discreteSteps = 0;
    InvisibleSliderLookAndFeel invisibleLook;

public:
    PrimarySlider primarySlider;

protected:
    // Strokes one centred arc between two dial angles with round caps in the current colour.
    static void strokeKnobArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle,
                               float toAngle, float thickness);

    // The proportion as displayed: a stepped knob's proportion moved onto its nearest step.
    float snappedProportion() const;

    float displayedProportion = 0.0f;
    juce::Image shadowImage;
    float shadowDiameter = 0.0f;
    float shadowScale = 0.0f;

private:
    // Everything the art below and above the value arcs shows.
    struct ArtKey
    {
        int width = 0, height = 0, knobSize = 0, anchor = 0, labelPlacement = 0;
        juce::String label;
        bool shadows = false;
        std::array<juce::Colour, 7> colours {};

        bool operator== (const ArtKey&) const = default;
    };

    Layout currentLayout() const { return layoutFor (getWidth(), getHeight(), knobSize, anchor, labelPlacement); }
    float proportionOfValue();
    void paintShadow (juce::Graphics& g, const KnobGeometry& geometry);
    ArtKey artKey() const;
    void drawArtBelow (juce::Graphics& g, const Layout& layout);
    void drawArtAbove (juce::Graphics& g, const KnobGeometry& geometry);
    void drawPointer (juce::Graphics& g, const KnobGeometry& geometry);

    DeviceScaleArt<ArtKey> artBelow, artAbove;
    bool cachedArt = true;

    int knobSize = 2;
    int anchor = 4;
    int labelPlacement = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelControlKnobBase)
};

// The plain value knob: an arc from the start of the sweep to the pointer.
class ZorelControlKnobContinuous : public ZorelControlKnobBase
{
public:
    using ZorelControlKnobBase::ZorelControlKnobBase;

    void drawValueArc (juce::Graphics& g, const KnobGeometry& geometry) override;
    float pointerAngle() const override;
};
} // namespace zorel
