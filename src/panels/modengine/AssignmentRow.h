#pragma once

#include <utility>

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/ModulationTargetValue.h"
#include "panels/modengine/ModEnginePanel.h"
#include "ui/ModulationRangeControl.h"
#include "ui/ZorelSettingField.h"

namespace zorel
{
// One assignment of the Mod Engine's list: the range bar with the target's
// values at both ends, the remove, polarity and bypass buttons, and the row's
// menu. The row never changes its assignment; it keeps the source's handle as
// it was when the row was made and does nothing through a stale one, until the
// panel's next reconcile removes it. Message thread only.
class ModEnginePanel::AssignmentRow : public juce::Component
{
public:
    AssignmentRow (ModEnginePanel& owner, juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                   ModulationSelection& selection, ModulationAssignment assignment, ModulatorHandle sourceHandle,
                   bool showsSource);
    ~AssignmentRow() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Name, button texts, fades and end texts from the range bar's display state.
    void refreshDisplay();

    // Takes the frame's live value of the row's target: shows the source's share
    // of it on the range bar, keeps what it shows through a frame without a
    // fresh value, and clears it when the value cannot be trusted.
    void applyLiveValue (const domain::ModulationTargetValue& value);

    ModulationAssignment assignment() const noexcept { return { source, target }; }
    ModulatorHandle handle() const noexcept { return sourceHandle; }
    bool isFocused() const noexcept { return focused; }
    const juce::String& lowValueText() const noexcept { return lowText; }
    const juce::String& highValueText() const noexcept { return highText; }
    // The end texts as the row draws them at its width: with the decimals their boxes have room for.
    std::pair<juce::String, juce::String> drawnValueTexts() const;
    // The boxes of the two end texts and of the name, in the row's upper half.
    struct TextBoxes
    {
        juce::Rectangle<int> low, high, name;
    };
    TextBoxes textBoxes() const noexcept;
    static juce::Font valueFont();

private:
    friend class ModEnginePanel;

    bool current() const { return model->valid (sourceHandle); }
    void openMenu();
    // The geometry every part of the row derives from; see resized.
    struct Cells
    {
        int square, buttons, polarity, half, inner;
    };
    Cells cells() const noexcept;

    ModEnginePanel* owner;
    ModulationModel* model;
    ModulationSelection* selection;
    ModulationTarget target;
    domain::ModulatorId source;
    ModulatorHandle sourceHandle;
    bool showsSource;
    bool focused = false;

public:
    ModulationRangeControl rangeControl;
    ZorelSettingAction removeButton { "Clear" };
    ZorelSettingAction polarityButton { "Polarity" };
    ZorelSettingAction bypassButton { "Bypass" };

private:
    juce::String lowText, highText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssignmentRow)
};
} // namespace zorel
