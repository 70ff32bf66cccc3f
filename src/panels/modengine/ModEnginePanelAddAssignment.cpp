// The action under the assignment list: a menu of the targets the selected
// source may drive, grouped as the user knows them, or of the sources that may
// drive the focused target. What was routed already is listed greyed out; a
// choice that arrives after the model changed is checked again.

#include <array>

#include "domain/TargetDescriptors.h"
#include "panels/modengine/ModEnginePanel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/MenuHost.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
// groupOf returns an index into groupTitles, so the titles and the numbers in groupOf must change
// together. Indices 0 to 5 are the layers, and fxGroup alone gets a second level of menus.
constexpr int numTargetGroups = 11;
constexpr int numLayerGroups = 6;
constexpr int fxGroup = 7;
constexpr std::array<const char*, numTargetGroups> groupTitles { "M1", "M2", "M3", "M4", "M5", "M6", "Zoruvezi",
                                                                 "FX", "Conduit", "Rhythm", "Output" };
constexpr std::array<const char*, 6> fxPrefixes { "Filter", "EQ", "Delay", "Space", "Compressor", "Chain" };

// The first match wins. A target with a layer goes to that layer's group whatever its scope, and
// the tests on single indices stay ahead of the scope tests, which could otherwise claim those
// targets. The index is not checked here, so the caller must pass one inside targetDescriptors.
int groupOf (int target)
{
    const auto& d = domain::targetDescriptors[(size_t) target];
    if (d.layer >= 0 && d.layer < numLayerGroups)
        return d.layer;
    if (target == 70 || target == 71)
        return 10;
    if (target == 67)
        return 8;
    if (d.scope == domain::TargetScope::voice)
        return 9;
    if (d.scope == domain::TargetScope::global)
        return fxGroup;
    return 6;
}

// "Zoruvezi / Probe" gives "Probe".
juce::String shortLabel (const juce::String& label)
{
    // A label without a slash gives an empty string. With two slashes, everything after the first
    // is kept.
    return label.fromFirstOccurrenceOf ("/", false, false).trim();
}
} // namespace

void ModEnginePanel::addAssignment()
{
    if (assignmentView == AssignmentView::targets)
        addTargetMenu();
    else
        addSourceMenu();
}

void ModEnginePanel::addTargetMenu()
{
    const auto selected = selection.selectedSource();
    if (! selected.has_value())
        return;
    // The handle, unlike the bare id, lets the callback tell whether this very source still exists
    // when the choice arrives.
    const auto handle = model.handle (*selected);
    if (! handle.has_value())
        return;

    std::array<StylizedMenu, numTargetGroups> groups;
    std::array<StylizedMenu, fxPrefixes.size()> fx;
    const auto& labels = modulationTargets();
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
    {
        // Pairs the model does not allow are left out altogether; pairs already routed stay in the
        // menu, disabled.
        const ModulationAssignment a { *selected, static_cast<ModulationTarget> (t) };
        if (! model.allows (a))
            continue;
        const auto text = shortLabel (labels[(size_t) t].label);
        const bool free = ! model.contains (a);
        const int group = groupOf (t);
        if (group != fxGroup)
        {
            // Ids are the target index plus one, because the callback takes 0 and below as no
            // choice. Target 0 is item 1, and the callback subtracts one again.
            groups[(size_t) group].addItem (t + 1, text, free);
            continue;
        }
        for (size_t p = 0; p < fxPrefixes.size(); ++p)
        {
            // The added space makes the prefix match a whole word and is cut off with it, so "EQ
            // Gain" becomes "Gain" under EQ. An FX target shows up only if its short label starts
            // with one of fxPrefixes.
            const juce::String prefix = juce::String (fxPrefixes[p]) + " ";
            if (text.startsWith (prefix))
            {
                fx[p].addItem (t + 1, text.substring (prefix.length()), free);
                break;
            }
        }
    }
    // Effects without items get no submenu, whereas the loop after this one adds each group even
    // when it is empty.
    for (size_t p = 0; p < fxPrefixes.size(); ++p)
        if (fx[p].getNumItems() > 0)
            groups[fxGroup].addSubMenu (fxPrefixes[p], fx[p]);

    StylizedMenu menu;
    for (size_t g = 0; g < groups.size(); ++g)
        menu.addSubMenu (groupTitles[g], groups[g]);

    // The menu answers later, when the panel may be gone. The safe pointer then reads as null, and
    // the handle is captured by value, so the callback does not depend on this call's locals.
    const SafePointer<ModEnginePanel> safe (this);
    showMenu (menu, StylizedMenu::atPointer (&addAssignmentField), [safe, source = *handle] (int result)
    {
        if (safe == nullptr || result <= 0 || ! safe->model.valid (source))
            return;
        const auto target = toModulationTarget (result - 1);
        if (! target.has_value())
            return;
        // The menu may have stayed open while the model changed.
        const ModulationAssignment a { source.id, *target };
        if (safe->model.allows (a) && ! safe->model.contains (a))
            safe->model.add (a);
    });
}

void ModEnginePanel::addSourceMenu()
{
    const auto focused = selection.focusedTarget();
    if (! focused.has_value())
        return;

    // Indexed by slot and filled only for sources active now. The callback looks the chosen slot
    // up here to learn which source the user saw in it.
    std::array<std::optional<ModulatorHandle>, domain::kNumModulators> handles {};
    StylizedMenu menu;
    for (const auto id : model.activeSources())
    {
        const ModulationAssignment a { id, *focused };
        handles[(size_t) domain::slotIndex (id)] = model.handle (id);
        // Here a source that may not drive the target is still listed, only disabled, unlike in
        // the target menu.
        menu.addItem (domain::slotIndex (id) + 1, model.sourceName (id), model.allows (a) && ! model.contains (a));
    }

    const SafePointer<ModEnginePanel> safe (this);
    showMenu (menu, StylizedMenu::atPointer (&addAssignmentField), [safe, handles, target = *focused] (int result)
    {
        if (safe == nullptr)
            return;
        const auto slot = domain::toModulatorId (result - 1);
        if (! slot.has_value())
            return;
        // The slot may hold another module by now. The handle stored at opening fails the check
        // then, so the newcomer is not routed by mistake.
        const auto& handle = handles[(size_t) domain::slotIndex (*slot)];
        const ModulationAssignment a { *slot, target };
        if (handle.has_value() && safe->model.valid (*handle) && safe->model.allows (a) && ! safe->model.contains (a))
            safe->model.add (a);
    });
}
} // namespace zorel
