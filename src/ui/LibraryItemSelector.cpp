/*
 * Draws a one-line picker and turns clicks, drags and wheel turns into calls to its owner's hooks.
 * geometry() supplies the zones for both painting and hit testing, so what is drawn is what
 * reacts. A press arms the text zone, a drag turns travel into steps, and a release without
 * movement asks for the menu. The owner can answer with showLibraryMenu, which builds a folder
 * tree from the item list and maps the chosen id back to an item. Hooks may delete the selector,
 * so code that continues after one checks that it still exists.
 */
#include "ui/LibraryItemSelector.h"

#include <algorithm>
#include <cmath>

#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelSetupIcons.h"

namespace zorel
{
namespace
{
// These ids must stay below itemIdBase (100) and off 0, which reports a dismissed menu.
constexpr int saveId = 1, importId = 2, initId = 3;
constexpr int stepPixels = 18;

bool isFolderToHide (const juce::String& component)
{
    return component.equalsIgnoreCase ("materials") || component.equalsIgnoreCase ("shapes");
}

// Imported materials and shapes sit in the library's own "materials" and "shapes"
// folders; the menu lists them as if those folders were not there.
juce::String withoutContentFolders (const juce::String& folder)
{
    // "materials/Pads/Warm" becomes "Pads/Warm", and plain "shapes" becomes the empty folder,
    // which puts the item at the top level. A matching name is dropped at any depth, not just in
    // front.
    juce::StringArray parts;
    parts.addTokens (folder, "/", "");
    juce::StringArray kept;
    for (const auto& part : parts)
        if (! isFolderToHide (part))
            kept.add (part);
    return kept.joinIntoString ("/");
}

// The trailing slash makes prefix tests stop at whole folder names: "Bass/" does not match "Bass
// 2/". Items without a folder get the empty key, which equals the top level's prefix.
juce::String keyOf (const LibraryItem& item)
{
    return item.folder.isEmpty() ? juce::String() : item.folder + "/";
}

// Adds one level of the tree: subfolders first, then the items directly in `prefix`. The whole
// list is scanned at each level, so an index means the same item at any depth and can serve as its
// menu id.
void addLevel (juce::PopupMenu& menu, const std::vector<LibraryItem>& items, const juce::File& currentFile,
               const juce::String& prefix)
{
    std::vector<juce::String> folders;
    std::vector<int> entries;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto key = keyOf (items[i]);
        if (! key.startsWith (prefix))
            continue;
        if (key == prefix)
        {
            entries.push_back ((int) i);
            continue;
        }
        // With prefix "Bass/" the key "Bass/Deep/Sub/" yields "Deep"; the deeper part is left to
        // the recursive call.
        const auto child = key.substring (prefix.length()).upToFirstOccurrenceOf ("/", false, false);
        if (std::find (folders.begin(), folders.end(), child) == folders.end())
            folders.push_back (child);
    }

    // Natural order puts "Pad 2" before "Pad 10". Items are not sorted here and keep the order of
    // the list.
    std::stable_sort (folders.begin(), folders.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false) < 0; });

    auto addFolder = [&] (const juce::String& name, const juce::String& label) {
        StylizedMenu sub;
        addLevel (sub, items, currentFile, prefix + name + "/");
        menu.addSubMenu (label, sub);
    };

    // Only at the top does a factory folder go ahead of the others; it is then erased so that the
    // loop below does not add it again.
    if (prefix.isEmpty())
    {
        const auto isFactory = [] (const juce::String& name) { return name.compareNatural ("Factory", false) == 0; };
        for (const auto& name : folders)
            if (isFactory (name))
                addFolder (name, "Factory");
        folders.erase (std::remove_if (folders.begin(), folders.end(), isFactory), folders.end());
    }

    for (const auto& name : folders)
        addFolder (name, name);

    for (const int i : entries)
    {
        const auto& item = items[(size_t) i];
        menu.addItem (LibraryItemSelector::itemIdBase + i, item.name, true,
                      item.file.getFullPathName().equalsIgnoreCase (currentFile.getFullPathName()));
    }
}
StylizedMenu buildLibraryMenu (const std::vector<LibraryItem>& items, const juce::File& currentFile,
                              bool canSave, bool canImport, bool canInit)
{
    StylizedMenu menu;
    menu.addItem (saveId, "Save...", canSave);
    menu.addItem (importId, "Import...", canImport);
    menu.addSeparator();
    if (canInit)
    {
        menu.addItem (initId, "INIT MATERIAL STUDY", true);
        menu.addSeparator();
    }
    addLevel (menu, items, currentFile, {});
    return menu;
}
} // namespace

LibraryItemSelector::LibraryItemSelector (const juce::String& componentName) : juce::Component (componentName) {}

LibraryItemSelector::~LibraryItemSelector() = default;

void LibraryItemSelector::setItem (const juce::String& newText, bool isDirty)
{
    if (newText == text && isDirty == dirty)
        return;
    text = newText;
    dirty = isDirty;
    repaint();
}

void LibraryItemSelector::setShowsSaveIcon (bool shows)
{
    showsSaveIcon = shows;
    repaint();
}

void LibraryItemSelector::setCompact (bool isCompact)
{
    compact = isCompact;
    repaint();
}

// For a width of 200 and a height of 24 with the icon, not compact: side 24 and gap 7 leave a box
// of 169, the arrows start at 2 and 151, the text at 18 and the icon at 176.
LibraryItemSelector::Geometry LibraryItemSelector::geometry() const
{
    const int w = getWidth(), h = getHeight();
    const int side = showsSaveIcon ? std::min (compact ? 18 : 24, h) : 0;
    const int gap = showsSaveIcon ? (compact ? 3 : 7) : 0;
    const int arrow = compact ? 11 : 16;

    const int boxWidth = showsSaveIcon ? std::max (w - gap - side, 0) : w;
    const int inner = std::max (boxWidth - 4, 0);
    // When space runs short the text goes first, then the right arrow: an inner width of 20 gives
    // 16 to the left arrow and 4 to the right one.
    const int left = std::min (inner, arrow);
    const int right = std::max (std::min (inner - left, arrow), 0);

    Geometry g;
    g.layout.boxArea = { 0, 0, boxWidth, h };
    g.layout.leftArrow = { 2, 0, left, h };
    g.layout.textArea = { 2 + left, 0, inner - left - right, h };
    g.layout.rightArrow = { 2 + inner - right, 0, right, h };
    if (showsSaveIcon)
        g.saveIcon = { w >= side ? w - side : (w - side) / 2, (h - side) / 2, side, side };
    return g;
}

bool LibraryItemSelector::requestMenuAt (juce::Point<int> screenPosition)
{
    // The owner may replace or delete the selector from the hook.
    const juce::Component::SafePointer<LibraryItemSelector> safe (this);
    menuAnchor = screenPosition;
    if (onMenuRequest)
        onMenuRequest();
    if (safe == nullptr)
        return false;
    menuAnchor.reset();
    return true;
}

void LibraryItemSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto g = geometry();
    const auto at = e.getPosition();
    dragSteps = 0;
    dragArmed = g.layout.textArea.contains (at);
    pointerMoved = false;

    if (zorelui::isContextPress (zorelui::readModifiers (e)))
    {
        // Disarmed so that the release of this press does not ask for the menu a second time.
        dragArmed = false;
        requestMenuAt (e.getScreenPosition());
        return;
    }

    if (g.layout.leftArrow.contains (at))
    {
        if (onStep)
            onStep (-1);
    }
    else if (g.layout.rightArrow.contains (at))
    {
        if (onStep)
            onStep (+1);
    }
    else if (showsSaveIcon && g.saveIcon.contains (at) && onSaveClicked)
    {
        onSaveClicked();
    }
}

void LibraryItemSelector::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.position - e.mouseDownPosition;
    // Sticks once set, so a drag that comes back to its starting point still does not count as a
    // click.
    pointerMoved = pointerMoved || ! offset.isOrigin();
    if (! dragArmed || ! zorelui::readModifiers (e).left)
        return;

    // Right and up count as positive: 30 pixels right and 10 up give 40, hence target 2. Division
    // truncates toward zero, so travel under 18 pixels either way gives no step.
    const int v = (int) std::lround (offset.x) - (int) std::lround (offset.y);
    const int target = v / stepPixels;

    if (! onStep)
    {
        dragSteps = target;
        return;
    }
    // The hook may delete or rearrange the owner, so each step re-checks this selector.
    juce::Component::SafePointer<LibraryItemSelector> safe (this);
    while (safe != nullptr && dragSteps != target)
    {
        const int direction = target > dragSteps ? 1 : -1;
        // Counted before the call, because the selector may be gone after it.
        dragSteps += direction;
        if (onStep)
            onStep (direction);
    }
}

void LibraryItemSelector::mouseUp (const juce::MouseEvent& e)
{
    if (dragArmed && ! pointerMoved && (e.position - e.mouseDownPosition).isOrigin())
    {
        dragArmed = false;
        requestMenuAt (e.getScreenPosition());
        return;
    }
    dragArmed = false;
}

void LibraryItemSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // An event counts as one step whatever its size; inertial events are dropped so that the list
    // does not run on after the fingers lift.
    if (wheel.isInertial || wheel.deltaY == 0.0f || ! onStep)
        return;
    onStep (wheel.deltaY > 0.0f ? 1 : -1);
}

void LibraryItemSelector::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const bool enabled = isEnabled();
    ZorelSelectorStyle::draw (this, g, geo.layout, dirty ? text + "*" : text, compat::FontOptions (12.0f, juce::Font::plain),
                              enabled, false);
    if (showsSaveIcon)
    {
        ZorelSetupIconState state;
        state.active = dirty;
        state.enabled = enabled;
        drawZorelSetupIcon (this, g, geo.saveIcon, ZorelSetupIcon::disk, state);
    }
}

void LibraryItemSelector::showLibraryMenu (std::vector<LibraryItem> items, const juce::File& currentFile,
                                           std::function<void (juce::File)> pick, std::function<void()> save,
                                           std::function<void()> import, std::function<void()> init,
                                           LibraryContent kind)
{
    if (kind != LibraryContent::presets)
        for (auto& item : items)
            item.folder = withoutContentFolders (item.folder);

    // Must come before the lambda below, which moves the items and functions that are read here.
    const auto menu = buildLibraryMenu (items, currentFile, save != nullptr, import != nullptr, init != nullptr);

    showMenu (menu, StylizedMenu::atPointer (this, menuAnchor),
              [safe = juce::Component::SafePointer<LibraryItemSelector> (this), items = std::move (items),
               pick = std::move (pick), save = std::move (save), import = std::move (import),
               init = std::move (init)] (int result) {
                  if (safe == nullptr)
                      return;
                  // A result of 0 matches no branch. Id 105 picks items[5], the same index that
                  // addLevel used, as the captured list keeps its order.
                  if (result == saveId && save)
                      save();
                  else if (result == importId && import)
                      import();
                  else if (result == initId && init)
                      init();
                  else if (result >= itemIdBase && result - itemIdBase < (int) items.size() && pick)
                      pick (items[(size_t) (result - itemIdBase)].file);
              });
}
} // namespace zorel
