#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/OpenGestures.h"
#include "ui/ZorelSelectorStyle.h"

namespace zorel
{
// The stepper of choice parameters: a left arrow, the current choice and a right
// arrow, stepped by clicks, drags and the wheel, with a ticked menu of all
// choices. A hidden combo box holds the items and the selection, so panels
// attach the parameter to `choices` as to any combo box. Every step selects by
// item id with synchronous notification; stepping wraps around.
class ZorelModeSwitch : public juce::Component,
                        public juce::SettableTooltipClient,
                        public OpenGestureHolder,
                        private juce::ComboBox::Listener
{
public:
    ZorelModeSwitch (juce::String name, const juce::StringArray& items, bool unused = false);
    ~ZorelModeSwitch() override;

    // Arrows and text for a switch of this size.
    static ZorelSelectorStyle::Layout layoutFor (int width, int height);

    void setCutout (bool shouldUseCutout);
    // An unlit switch is drawn inactive while it still takes input; lit by default.
    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    // The selected position among the items with non-zero ids (-1: none), and their number.
    int selectedPosition() const;
    int numPositions() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    // A drag steps from where the press found the choice: after an undo or a new
    // state that origin is gone, so neither the drag nor the release steps again.
    void endOpenGestures() override { dragging = false; }

    juce::ComboBox choices;

    static constexpr int dragStepUnits = 11;

private:
    void comboBoxChanged (juce::ComboBox*) override { repaint(); }
    void showChoiceMenu();
    void selectPosition (int position);
    void step (int direction);

    bool cutout = false;
    bool lit = true;
    int dragStartIndex = 0;
    int dragSteps = 0;
    bool dragging = false;
    bool dragMoved = false;
};
} // namespace zorel
