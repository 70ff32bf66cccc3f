#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/ModulatorHistoryRecord.h"
#include "panels/modengine/ShapeModulationView.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationSelection.h"

namespace zorel
{
// What the selected random source drew during the last two seconds, per target:
// traces for cyclic and evolving sources, dots for grain and note draws, the
// focused target on top. The probability editor lies transparently over it.
//
// Draws arrive stamped with the engine clock; the view places them on the frame
// clock through an anchor that only moves forward, so a stalled engine freezes
// nothing in the future and ageing runs on the frame clock alone. Storage is one
// fixed block allocated at construction. Message thread only.
class RandomModulationView : public juce::Component, private ModulationSelection::Listener
{
public:
    static constexpr int historyCapacity = 512;
    static constexpr double historySeconds = 2.0;

    struct HistoryEntry
    {
        domain::ModulatorHistoryRecord record;
        double displayTime = 0.0; // frame clock, seconds
    };

    // A ring of the newest draws of one slot.
    struct History
    {
        std::array<HistoryEntry, historyCapacity> entries {};
        std::uint64_t head = 0;
        std::uint64_t count = 0;
        std::uint32_t generation = 0; // the source configuration the entries belong to

        // Entry i of the valid ones, oldest first.
        const HistoryEntry& at (std::uint64_t i) const noexcept
        {
            return entries[(size_t) ((head + historyCapacity - count + i) % historyCapacity)];
        }
    };

    RandomModulationView (ModulationModel& model, ModulationSelection& selection);
    ~RandomModulationView() override;

    // Once per display frame, before the drained records: the engine clock at
    // the end of the last rendered block and the frame time, both in seconds.
    void advanceTime (double engineTime, double frameTime);
    // One drained record, in queue order, with the frame time it was read at.
    void appendHistory (const domain::ModulatorHistoryRecord& record, double frameTime);

    void paint (juce::Graphics& g) override;
    void resized() override;

    ShapeModulationView& probabilityView() noexcept { return probabilityEditor; }
    const History& history (domain::ModulatorId slot) const noexcept
    {
        return (*histories)[(size_t) domain::slotIndex (slot)];
    }
    // The frame time of the latest frame, which the plot's right edge stands for.
    double frameTime() const noexcept { return lastFrameTime; }
    // The plot area and the region the frame-by-frame repaints cover.
    juce::Rectangle<int> plotArea() const noexcept;
    juce::Rectangle<int> plotRegion() const noexcept;

private:
    void selectedSourceChanged() override;
    void focusedTargetChanged() override;
    void followFocus();
    void syncHistory (int slot);
    double displayTimeOf (double engineTime) const noexcept;
    bool selectedHasEntries() const noexcept;

    // Painting.
    float xOf (const HistoryEntry& entry) const noexcept;
    float yOf (float value, ModulationPolarity polarity) const noexcept;
    void paintScale (juce::Graphics& g, bool unipolar) const;
    void paintTraces (juce::Graphics& g, const History& h, domain::ModulatorId source, bool steps) const;
    void paintDots (juce::Graphics& g, const History& h, domain::ModulatorId source) const;
    juce::Colour accent (juce::Colour paletteColour, juce::uint8 alpha) const;

    ModulationModel& model;
    ModulationSelection& selection;
    ShapeModulationView probabilityEditor;
    std::unique_ptr<std::array<History, domain::kNumModulators>> histories;
    std::array<ModulationNotifications::Subscription, domain::kNumModulators> sourceSubscriptions;
    ModulationNotifications::Subscription globalSubscription;
    ModulationNotifications::Subscription targetSubscription;
    double lastFrameTime = 0.0;
    double anchorEngineTime = 0.0;
    double anchorFrameTime = 0.0;
    bool hasAnchor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomModulationView)
};
} // namespace zorel
