#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/material/MaterialSlotState.h"
#include "ui/FileDialogHost.h"
#include "ui/ZorelActionButton.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
class ZorelAudioProcessor;
struct MissingMediaSearch;

// Lists the layers whose media are missing and recovers them: one slot at a
// time from a chosen file, or all at once from a folder searched on the worker,
// either loading the files only or copying them into the library and repairing
// the preset file. It closes itself once the preset or a listed slot changes
// under it. Message thread only.
class MissingMediaDialog final : public ZorelModalDialog, private juce::Timer
{
public:
    // Opens over the editor that holds parent when some slot misses its media,
    // and takes the processor's missing-media note; otherwise shows nothing.
    static void show (juce::Component& parent, ZorelAudioProcessor& processor);

    ~MissingMediaDialog() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    juce::Rectangle<int> dialogBounds() const override;

    struct Row
    {
        juce::Label slotNumberLabel;
        juce::Label slotNameLabel;
        ZorelActionButton relocateButton { "Relocate" };
    };

    const Row& row (int slot) const { return slotRows[(size_t) slot]; }
    ZorelActionButton& getSearchButton() noexcept { return searchButton; }
    ZorelActionButton& getContinueButton() noexcept { return continueButton; }
    const juce::Label& getNoteLabel() const noexcept { return noteLabel; }
    bool isBusy() const noexcept { return busy; }

private:
    explicit MissingMediaDialog (ZorelAudioProcessor& processor);

    void timerCallback() override;
    void refreshRows();
    bool stillCurrent() const;
    int missingCount() const;
    void choose (int slot);
    void chosen (int slot, const juce::Array<juce::File>& files);
    void startSearch (const juce::File& folder);
    void takeSearchResult();
    void recover (std::vector<std::pair<int, juce::File>> relocations);
    void recovered (PreparationResult result, const juce::String& message);
    void setBusy (bool isBusy);
    void close();

    ZorelAudioProcessor& processor;
    juce::File presetFile;
    juce::String presetFingerprint;
    std::array<MaterialViewSnapshot, numMaterialSlots> views;
    std::array<Row, numMaterialSlots> slotRows;
    ZorelActionButton searchButton { "Search folder" };
    ZorelActionButton continueButton { "Continue" };
    juce::Label noteLabel;
    // The chooser last opened; opening another closes it.
    std::unique_ptr<FileDialogHost> chooser = FileDialogHost::create();
    std::shared_ptr<MissingMediaSearch> search;
    bool busy = false;

};
} // namespace zorel
