#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"
#include "panels/effects/OutputLevelMeter.h"
#include "panels/performance/CloudTickSlider.h"
#include "panels/performance/GrainCloudPanWidthBar.h"
#include "panels/performance/GrainCloudView.h"
#include "processor/modulation/ModulationNotifications.h"
#include "processor/modulation/ModulationSelection.h"
#include "ui/ClippedArtCache.h"
#include "ui/ZorelControlKnob.h"

namespace zorel
{
class ModulationModel;

// The lowest panel of the performance column: the XY pad with its Macro X and Y
// rails, the macro knobs M1 and M2, the four macro name markers, the output pan
// and width bar and the output meter. A plain click on any macro control asks
// the owner to select that macro's modulation source. Message thread only.
class GrainCloudPanel : public PanelFrame, private ModulationSelection::Listener
{
public:
    // A macro; the numbers are the modulation source slots of the four macros.
    enum class MacroAxis : int
    {
        x = 0,
        y = 1,
        macro1 = 2,
        macro2 = 3
    };

    // A macro's name under the pad: a painted prefix ("X:") and the editable name.
    class MacroMarker : public juce::Component
    {
    public:
        MacroMarker();
        ~MacroMarker() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Colour textColour() const;

        juce::String defaultName;
        juce::Label nameLabel;
        std::function<void()> onSelect;
        bool selected = false;
    };

    GrainCloudPanel();
    ~GrainCloudPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Keeps the four markers in step with the names of sources 0 to 3 and the
    // selection's colour; call once, after setting onMacroSelected.
    void bindMacroNames (ModulationModel& model, ModulationSelection& selection);

    // Draws the art under and over the children directly on each paint instead of
    // copying the cached art: the drawing the cache is composed from, for comparing the two.
    void setArtDrawnDirectly (bool direct);
    // How often the art under and over the children was composed, for tests and diagnostics.
    int artCompositionCount() const noexcept { return under.compositionCount() + over.compositionCount(); }

    std::function<void (MacroAxis)> onMacroSelected;
    std::function<void (int, const juce::String&)> onMacroRenamed;
    ModulationSelection* selection = nullptr;
    std::array<MacroMarker, 4> markers;
    std::array<ModulationNotifications::Subscription, 4> macroNameSubscriptions;
    ZorelControlKnobContinuous macroKnob1 { "M1" };
    ZorelControlKnobContinuous macroKnob2 { "M2" };
    juce::Slider widthSlider;
    juce::Slider panSlider;
    CloudTickSlider macroXRail { "Macro X", false };
    CloudTickSlider macroYRail { "Macro Y", true };
    GrainCloudView cloudView { macroXRail, macroYRail };
    GrainCloudPanWidthBar panWidthBar { panSlider, widthSlider };
    OutputLevelMeter outputMeter { OutputLevelMeter::Role::output };

    // The name a marker shows for a model name: empty for the default, else the
    // name in upper case cut to 10 characters.
    static juce::String shownName (const juce::String& name, const juce::String& defaultName);
    // Typed or committed text as it is kept: upper case, at most 10 characters.
    static juce::String keptName (const juce::String& text);

private:
    // Everything the panel's own art shows: it is composed again only when this changes.
    struct ArtKey
    {
        int width = 0, height = 0;
        juce::Rectangle<int> bar, pad;
        juce::Point<float> knob1, knob2;
        std::array<juce::Colour, 5> colours;

        bool operator== (const ArtKey&) const = default;
    };

    ArtKey artKey() const;
    void drawUnder (juce::Graphics& g);
    void drawOver (juce::Graphics& g);

    void selectedSourceChanged() override;
    void refreshMarker (int index, ModulationModel& model);
    void commitRename (int index);
    void selectMacro (MacroAxis axis);

    ClippedArtCache under, over;
    ArtKey underKey, overKey;
    bool artDrawnDirectly = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainCloudPanel)
};
} // namespace zorel
