#pragma once

#include <array>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ZorelEngineKeyState.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationSelection.h"
#include "ui/ZorelControlKnob.h"

namespace zorel
{
// The Mod Engine's left area for the six fixed sources: the four macro knobs
// with their editable names, and the key and velocity strip. Pressing a knob or
// a name chooses that macro; the strip chooses key or velocity. Message thread only.
class MacroModulationView : public juce::Component
{
public:
    // The incoming notes on a 128-key keyboard and the last note-on velocity. The
    // editor's display refresh copies the processor's held-key record into
    // `keyState`; the strip never reads the processor itself.
    class MidiInputs : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        static constexpr int velocityWidth = 46;

        MidiInputs();
        ~MidiInputs() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        std::function<void (int)> onChoose; // 4 key, 5 velocity
        int highlightedSource = -1;
        engine::keyStateRecord keyState {};
    };

    static constexpr int nameLength = 10;

    MacroModulationView (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                         ModulationSelection& selection);
    ~MacroModulationView() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the model's name of macro i, unless its name is being edited.
    void refreshName (int index);
    // Chooses a source as a press on the view would; ids outside 0-13 become 0.
    void chooseSource (int id);

    ZorelControlKnobContinuous& knob (int index) noexcept { return *knobs[(size_t) index]; }
    juce::Label& nameLabel (int index) noexcept { return nameLabels[(size_t) index]; }

    std::function<void (domain::ModulatorId)> onSourceChosen;
    MidiInputs midiInputs;

private:
    void normaliseEditor (juce::TextEditor& editor);
    void commitName (int index);

    ModulationModel& model;
    ModulationSelection& selection;
    std::array<std::unique_ptr<ZorelControlKnobContinuous>, 4> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> attachments;
    std::array<juce::Label, 4> nameLabels;
    std::array<ModulationNotifications::Subscription, 4> subscriptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroModulationView)
};
} // namespace zorel
