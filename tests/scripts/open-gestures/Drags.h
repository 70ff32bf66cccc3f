// Input for the drag-ending check's own test, never compiled: of these classes
// the check must name Unjoined alone.

class Holder : public juce::Component, public OpenGestureHolder
{
    void mouseDrag (const juce::MouseEvent& e) override;
    void endOpenGestures() override {}

    // A listener of a slider is no slider; the drag is its own, not its owner's.
    class Unjoined : public juce::Component, private juce::Slider::Listener
    {
        void mouseDrag (const juce::MouseEvent& e) override { owner->mouseDrag (e); }
        Holder* owner = nullptr;
    };
};

struct FromAHolder final : public zorel::Holder
{
    void mouseDrag (const juce::MouseEvent& e) override;
};

class Knob : public juce::Slider
{
    void mouseDrag (const juce::MouseEvent& e) override { juce::Slider::mouseDrag (e); }
};

enum class Mode { idle, dragging };

class Quiet : public juce::Component
{
    // void mouseDrag (const juce::MouseEvent& e) override;
    /* void mouseDrag (const juce::MouseEvent& e) override; */
    const char* text = "void mouseDrag (const juce::MouseEvent& e) override; {";
    char brace = '{';
    void mouseUp (const juce::MouseEvent&) override { forward.mouseDrag (event); }
};
