#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/OpenGestures.h"
#include "ui/ZorelActivityLedButton.h"

namespace zorel
{
// The filter's mode (HP, BP, LP) and slope (12, 24) as two columns of LEDs. The
// values live in two hidden combo boxes that the parameter attachments drive;
// the LEDs take no clicks themselves: a press or a drag in a column picks the
// row nearest the pointer, a context press offers the column's choices.
class FX_FilterModeComponent : public juce::Component, public OpenGestureHolder
{
public:
    FX_FilterModeComponent();
    ~FX_FilterModeComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void endOpenGestures() override { draggedCombo = nullptr; }
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Selects the item of `box` whose LED row lies nearest `position.y`.
    void selectAtPosition (juce::ComboBox& box, juce::Point<int> position);
    // Lights the LEDs of the selected items, without notification.
    void updateLeds();

    juce::ComboBox modeCombo;
    juce::ComboBox slopeCombo;

    std::array<ZorelActivityLedButton, 3> modeLeds { ZorelActivityLedButton ("HP"), ZorelActivityLedButton ("BP"),
                                                     ZorelActivityLedButton ("LP") };
    std::array<ZorelActivityLedButton, 2> slopeLeds { ZorelActivityLedButton ("12"), ZorelActivityLedButton ("24") };

    // The hit zones of the two columns.
    static constexpr int modeZoneEnd = 34;
    static constexpr int slopeZoneStart = 38;
    static constexpr int slopeZoneEnd = 62;

private:
    juce::ComboBox* columnAt (juce::Point<int> position);
    void showChoices (juce::ComboBox& box);

    juce::ComboBox* draggedCombo = nullptr;
};
} // namespace zorel
