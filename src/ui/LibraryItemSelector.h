#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/presets/ContentLibrary.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelSelectorStyle.h"

namespace zorel
{
// The small box through which an item of the content library is picked: the
// current item's name between two step arrows, optionally followed by a save
// icon. It steps by arrow clicks, wheel and drags and asks its owner for the
// menu by a click; it knows nothing of presets, materials or shapes, so every
// action goes back to the owner through the hooks. Message thread only.
class LibraryItemSelector : public juce::Component, public juce::SettableTooltipClient, public OpenGestureHolder
{
public:
    explicit LibraryItemSelector (const juce::String& componentName);
    ~LibraryItemSelector() override;

    void setItem (const juce::String& newText, bool isDirty);
    void setShowsSaveIcon (bool shows);
    void setCompact (bool isCompact);

    const juce::String& itemText() const noexcept { return text; }
    bool isDirty() const noexcept { return dirty; }

    // The box, its arrow and text zones, and the save icon's square (empty
    // without the icon), in local coordinates.
    struct Geometry
    {
        ZorelSelectorStyle::Layout layout;
        juce::Rectangle<int> saveIcon;
    };
    Geometry geometry() const;

    // Builds the library menu (save, import and init entries, then a folder tree
    // of the items) and shows it without waiting: at the click when called from
    // onMenuRequest, else at the pointer. The chosen entry calls one of the
    // functions, none once this selector is gone; any function may be empty.
    void showLibraryMenu (std::vector<LibraryItem> items, const juce::File& currentFile,
                          std::function<void (juce::File)> pick, std::function<void()> save,
                          std::function<void()> import, std::function<void()> init, LibraryContent kind);

    // The first item id of the folder tree; item i has id itemIdBase + i.
    static constexpr int itemIdBase = 100;

    std::function<void()> onMenuRequest;
    std::function<void()> onSaveClicked;
    std::function<void (int)> onStep;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    // The rest of the press neither steps nor asks for the menu.
    void endOpenGestures() override { dragArmed = false; }
    // A drag's steps load whole items, a preset step being itself a state
    // replacement, each counted from the item in force: the drag goes on.
    void stateReplacementBegins() override {}

private:
    // False when the hook deleted the selector.
    bool requestMenuAt (juce::Point<int> screenPosition);

    juce::String text;
    // Set only while onMenuRequest runs from a mouse event, so an owner that shows
    // the menu from there gets it at the click.
    std::optional<juce::Point<int>> menuAnchor;
    bool dirty = false;
    bool showsSaveIcon = false;
    bool dragArmed = false;
    bool pointerMoved = false; // since the press: a release there is no click
    bool compact = false;
    int dragSteps = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryItemSelector)
};
} // namespace zorel
