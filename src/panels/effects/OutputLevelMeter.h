#pragma once

#include <array>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/OpenGestures.h"
#include "ui/DeviceScaleArt.h"
#include "ui/PaintCounter.h"
#include "ui/ZorelActivityLedButton.h"

namespace zorel
{
// A narrow stereo peak meter that also edits one dynamics stage: the output
// (gain, limiter ceiling, limiter switch) or the compressor (input gain,
// threshold, compressor switch). It never touches parameters: its owner attaches
// the three child controls, and every edit is a host gesture on one of them.
// Message thread only.
class OutputLevelMeter : public juce::Component, public juce::TooltipClient, public OpenGestureHolder
{
public:
    enum class Role : int
    {
        output = 0,
        compressor = 1
    };

    explicit OutputLevelMeter (Role role = Role::output);
    ~OutputLevelMeter() override;

    // Called whenever a gain or threshold edit begins, so the owner can name the
    // undo step. Each is called before the control's host gesture opens and once
    // more after it (with isNamingAgain() set), since the gesture's attachment
    // starts an unnamed transaction of its own; the threshold hook is called again
    // in the same way after an edit or the menu switched the stage, whose button
    // attachment does the same.
    std::function<void()> onGainEditStart;
    std::function<void()> onThresholdEditStart;

    // Once per display frame: the peaks since the last call (linear) and the
    // current gain reduction in dB.
    void updateLevels (float peakLeft, float peakRight, float reductionDb);

    void beginEdit();
    void beginThresholdEdit();
    // Ends the open host gesture, if any; owners call it before their attachments go.
    void endOpenGestures() override;
    bool isEditOpen() const noexcept { return gainGesture != nullptr || thresholdGesture != nullptr; }
    // True while a hook is called again to give back the name of a step that has
    // already begun: the owner must then not start anything new (no flush).
    bool isNamingAgain() const noexcept { return namingAgain; }

    void setThresholdControl (float position);
    float thresholdMarkerY() const;
    float gainControlPosition() const;

    Role getRole() const noexcept { return role; }
    juce::Slider& gain() noexcept { return gainControl; }
    juce::Slider& threshold() noexcept { return thresholdControl; }
    juce::ToggleButton& stageSwitch() noexcept { return enableToggle; }
    bool stageSwitchState() const noexcept { return enableToggle.getToggleState(); }

    // Display state, for the views and tests that read it.
    float heldPeak (int channel) const noexcept { return peakHold[(size_t) channel]; }
    bool isClipLit (int channel) const;
    float displayedReductionDb() const noexcept { return gainReductionDb; }

    // The scale: top F and span S of the role, the height H of the scale for a
    // component height, and the mappings between decibels and positions.
    float scaleTop() const noexcept { return role == Role::output ? 16.0f : 4.0f; }
    float topSpanDb() const noexcept { return role == Role::output ? 6.0f : 24.0f; }
    float scaleHeight() const noexcept;
    float yOfPosition (float position) const noexcept;
    int dotCount() const noexcept;
    float positionOfGain (double value) const;
    float positionOfThreshold (double db) const;
    float positionOfPeak (float amplitude) const;
    double dbAtPosition (float position) const;
    double gainAtPosition (float position) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTooltip() override;

    PaintCounter paints;

    // Paints every element anew instead of copying the cached art over: the
    // reference the cached drawing is compared with.
    void setDrawnDirectly (bool direct);
    // How often the art under the levels and the markings over them were composed.
    int artCompositions() const noexcept { return art.compositions; }
    int markingCompositions() const noexcept { return markings.compositions; }

private:
    // What the meter shows of its levels: a frame repaints only when this changed.
    struct ShownLevels
    {
        std::array<float, 2> fill {};
        std::array<bool, 2> clip {};
        float reductionDb = 0.0f;

        bool operator== (const ShownLevels&) const = default;
    };
    ShownLevels shownLevels() const;
    juce::Rectangle<int> columnArea (int channel, bool withClipDot) const;
    juce::Rectangle<int> reductionArea() const;

    static constexpr int maxDots = 41;

    // What the art under the levels shows: the fill, the rails, the unlit dots and
    // the centre line under the reduction bar, in device pixels; and the dots in
    // their band colours at full strength, split by parity so that a dot's box
    // holds no part of another dot of its image.
    struct ArtKey
    {
        int width = 0, height = 0;
        float marker = 0.0f;
        std::array<juce::Colour, 7> colours;

        bool operator== (const ArtKey&) const = default;
    };
    struct Art
    {
        ArtKey key;
        DeviceScaleArtImage::Placement placement; // the grid it was composed on
        juce::Image bare, unlit; // the fill, rails and centre line; and with the unlit dots
        std::array<juce::Image, 2> litDots, unlitDots; // by the parity of the dot's index
        juce::Image frame; // the unlit art with the columns of the last paint drawn in
        std::array<std::array<juce::Rectangle<int>, maxDots>, 2> litBoxes {}, unlitBoxes {}; // by channel
        std::array<juce::Rectangle<int>, 2> columns {}; // the device columns a channel's dots lie in
        int compositions = 0;
    };
    // What is drawn over the levels: the threshold line and tab, the 0 dB ticks and
    // the gain handle.
    struct MarkingKey
    {
        ArtKey art;
        bool stageOn = false;
        juce::Rectangle<float> handle;

        bool operator== (const MarkingKey&) const = default;
    };
    struct Markings
    {
        MarkingKey key;
        DeviceScaleArtImage::Placement placement;
        juce::Image image, drawn; // the whole, and the part of it that holds anything
        juce::Rectangle<int> area; // where that part lies in the whole
        int compositions = 0;
    };

    std::array<float, 2> columnCentres() const noexcept;
    juce::Colour litColour (int dot) const;
    void paintDirectly (juce::Graphics&);
    ArtKey artKey() const;
    void paintCached (juce::Graphics&, const ArtKey&, const DeviceScaleArtImage::Placement&);
    void composeArt (const ArtKey&, const DeviceScaleArtImage::Placement&);
    void composeMarkings (const MarkingKey&, const DeviceScaleArtImage::Placement&);
    void drawMarkings (juce::Graphics&);
    // The reduction bar hanging from the threshold marker at `marker`, centred on `cx`.
    void drawReductionBar (juce::Graphics&, float cx, float marker) const;

    enum class Pick
    {
        gain,
        threshold
    };

    Pick pick (juce::Point<float> point) const;
    juce::Rectangle<float> gainHandle() const;
    void setGainDb (double db);
    void resetSelected();
    void showResetMenu();
    void callHook (const std::function<void()>& hook, bool again);

    Role role;
    juce::Slider gainControl;
    juce::Slider thresholdControl;
    ZorelActivityLedButton enableToggle { {} }; // the LED alone, no caption
    std::unique_ptr<juce::Slider::ScopedDragNotification> gainGesture, thresholdGesture;
    std::array<float, 2> peakHold {};
    std::array<double, 2> clipHoldUntilMs {};
    double lastUpdateMs = 0.0;
    float dragStartY = 0.0f;
    float dragStartPosition = 0.0f;
    bool thresholdSelected = false;
    float gainReductionDb = 0.0f;
    bool namingAgain = false;
    ShownLevels lastShown;
    bool drawnDirectly = false;
    Art art;
    Markings markings;
    DeviceScaleArtImage::Motion motion;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OutputLevelMeter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputLevelMeter)
};
} // namespace zorel
