// The source tabs of the Mod Engine panel, the module menu with its rename
// dialog, and the look that draws the panel's text buttons.

#include <algorithm>

#include "panels/modengine/AssignmentRow.h"
#include "panels/modengine/ModEnginePanel.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;
using domain::ModulatorId;

// The fixed-source tab's short names of sources 0-5.
constexpr const char* macroTabNames[] { "X", "Y", "1", "2", "KEY", "VEL" };

// reconcileTabs sets this property on the tabs it makes. Buttons without it count as ordinary ones
// and get an outline.
bool isTab (const juce::Component& c)
{
    return (bool) c.getProperties().getWithDefault ("modulationTab", false);
}
} // namespace

//==============================================================================
ModEnginePanel::ModuleTab::~ModuleTab() = default;

// A context press or a shift press is handled here and not passed on, so the button does not enter
// its pressed state. The context test comes first and wins if both apply. pressTaken tells mouseUp
// to swallow the matching release.
void ModEnginePanel::ModuleTab::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    pressTaken = false;
    if (zorelui::isContextPress (mods))
    {
        pressTaken = true;
        if (onContextMenu)
            onContextMenu();
        return;
    }
    if (mods.shift)
    {
        pressTaken = true;
        if (onBypassToggle)
            onBypassToggle();
        return;
    }
    juce::TextButton::mouseDown (e);
}

void ModEnginePanel::ModuleTab::mouseUp (const juce::MouseEvent& e)
{
    // The release of a press the tab took itself never makes a click.
    if (pressTaken)
    {
        pressTaken = false;
        return;
    }
    juce::TextButton::mouseUp (e);
}

//==============================================================================
ModulatorId ModEnginePanel::actingId (const ModuleTab& tab) const noexcept
{
    // One tab serves all fixed sources. Its click, menu and bypass apply to the fixed source
    // selected last, while a module's tab acts on its own id.
    return tab.handle.id == ModulatorId::macroX ? lastMacroSource : tab.handle.id;
}

void ModEnginePanel::reconcileTabs()
{
    const auto ids = model.activeSources();

    const auto selected = selection.selectedSource();
    // The selection is repaired first, because the settings and rows refreshed below depend on it.
    // A source that is gone gives way to the first active one, or to none if the list is empty.
    if (! selected.has_value() || std::find (ids.begin(), ids.end(), *selected) == ids.end())
        selection.select (ids.empty() ? std::nullopt : std::optional<ModulatorId> (ids.front()));

    // Tabs are matched by handle, not id. A module removed and made again in the same slot loses
    // its old tab here and gets a new one in the loop below.
    tabs.erase (std::remove_if (tabs.begin(), tabs.end(), [this] (const auto& tab) { return ! isCurrent (tab->handle); }),
                tabs.end());

    for (const auto id : ids)
    {
        // The other fixed sources get no tab of their own, as the macroX tab covers them.
        if (id != ModulatorId::macroX && ! domain::isModuleSlot (id))
            continue;
        if (std::any_of (tabs.begin(), tabs.end(), [id] (const auto& tab) { return tab->handle.id == id; }))
            continue;
        const auto handle = model.handle (id);
        if (! handle.has_value())
            continue;

        auto tab = std::make_unique<ModuleTab> (*handle);
        const auto name = model.sourceName (id);
        tab->setButtonText (name);
        tab->setName (name);
        tab->getProperties().set ("modulationTab", true);
        // The callbacks below may hold a plain pointer because they are members of the tab itself
        // and go away with it. Moving the unique_ptr into the vector does not move the tab.
        auto* raw = tab.get();
        tab->onClick = [this, raw]
        {
            // A tab can outlive its source until the next reconcile, so a click on a stale one is
            // ignored.
            if (! isCurrent (raw->handle))
                return;
            selection.select (actingId (*raw));
            setAssignmentView (AssignmentView::targets);
        };
        tab->onContextMenu = [this, raw]
        {
            if (const auto current = model.handle (actingId (*raw)))
                moduleMenu (*current);
        };
        tab->onBypassToggle = [this, raw]
        {
            const auto acting = actingId (*raw);
            if (model.handle (acting).has_value())
                model.setSourceBypassed (acting, ! model.configuration (acting).bypassed);
        };
        // A notice about this source refreshes all labels, not just this tab's.
        tab->subscription = model.notifications.subscribeSource (id, [this] (const auto&) { refreshTabLabels(); });
        addAndMakeVisible (*tab);
        tabs.push_back (std::move (tab));
    }

    // New tabs were appended at the end; sorting returns them to slot order.
    std::stable_sort (tabs.begin(), tabs.end(), [] (const auto& a, const auto& b)
                      { return domain::slotIndex (a->handle.id) < domain::slotIndex (b->handle.id); });
    // The limit counts the active sources, fixed ones included, rather than the tabs.
    addModuleButton.setEnabled (ids.size() < (size_t) domain::kNumModulators);

    // The settings come before the labels because they update lastMacroSource, which names the
    // fixed-source tab.
    updateSourceSettings();
    reconcileRows();
    resized();
    repaint();
    refreshTabLabels();
}

void ModEnginePanel::refreshTabLabels()
{
    for (auto& tab : tabs)
    {
        if (! isCurrent (tab->handle))
            continue;
        const bool fixedGroup = tab->handle.id == ModulatorId::macroX;
        const auto id = actingId (*tab);
        // The name table has six entries, so lastMacroSource must be a fixed source with slot
        // index 0 to 5. Index 2 gives "M 1" and index 4 gives "M KEY".
        const auto caption = fixedGroup ? juce::String ("M ") + macroTabNames[domain::slotIndex (lastMacroSource)]
                                        : model.sourceName (id);
        if (caption != tab->getButtonText())
        {
            tab->setButtonText (caption);
            tab->repaint();
        }
        tab->setName (fixedGroup ? juce::String ("Macro") : caption);
        // A bypassed source is shown by a faded tab. For the shared tab this is the state of the
        // source it acts on, not of the whole fixed group.
        const auto alpha = model.configuration (id).bypassed ? 0.35f : 1.0f;
        if (tab->getAlpha() != alpha)
            tab->setAlpha (alpha);
    }
    // Rows of the sources view are named after their sources, which a rename
    // or a mode change renames without touching the rows' display state.
    if (assignmentView == AssignmentView::sources)
        for (auto& row : rows)
            row->refreshDisplay();
}

//==============================================================================
void ModEnginePanel::moduleMenu (ModulatorHandle handle)
{
    if (! isCurrent (handle))
        return;

    // A fixed source can be bypassed but not renamed or removed, so its menu has a single item.
    const bool module = domain::isModuleSlot (handle.id);
    StylizedMenu menu;
    menu.addItem (1, "Bypass Module", true, model.configuration (handle.id).bypassed);
    if (module)
    {
        menu.addItem (2, "Rename...");
        menu.addItem (3, "Automatic Name");
        menu.addSeparator();
        menu.addItem (4, "Remove");
    }

    const juce::Component::SafePointer<ModEnginePanel> safe (this);
    showMenu (menu, StylizedMenu::atPointer (this), [safe, handle] (int result)
    {
        // Checked again because the module may have been removed or replaced while the menu was
        // open. A dismissed menu matches no case below and changes nothing.
        if (safe == nullptr || ! safe->isCurrent (handle))
            return;
        auto& m = safe->model;
        switch (result)
        {
            // Flips the state as it is now, which may differ from the tick shown when the menu
            // opened.
            case 1: m.setSourceBypassed (handle.id, ! m.configuration (handle.id).bypassed); break;
            case 2: safe->renameModule (handle); break;
            case 3: m.setSourceName (handle.id, {}); break;
            case 4:
                if (domain::isModuleSlot (handle.id))
                    m.removeSource (handle.id);
                break;
            default: break;
        }
    });
}

// Returns at once; the name is set later in the callback, and only if the dialog was confirmed.
void ModEnginePanel::renameModule (ModulatorHandle handle)
{
    const juce::Component::SafePointer<ModEnginePanel> safe (this);
    ZorelModalDialog::showInputAsync (
        *this, "Rename Modulator", "An empty name restores automatic naming.", "Name",
        [safe, handle] (int result, juce::String text)
        {
            // A module removed or replaced while the dialog was open keeps its name.
            if (result == 1 && safe != nullptr && safe->isCurrent (handle))
                safe->model.setSourceName (handle.id, text);
        },
        model.sourceName (handle.id));
}

//==============================================================================
ModEnginePanel::PanelLookAndFeel::~PanelLookAndFeel() = default;

void ModEnginePanel::PanelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                             const juce::Colour&, bool highlighted, bool down)
{
    const bool tab = isTab (button), on = button.getToggleState();
    // The half-pixel inset centres a thin outline on pixels instead of on the edge between them.
    // The lower bounds keep a button without size from giving a negative rectangle.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, std::max ((float) button.getWidth() - 1.0f, 0.0f),
                                           std::max ((float) button.getHeight() - 1.0f, 0.0f));
    const auto accent = zorelui::instanceAccent (&button, color::accentPrimary);
    // A selected tab is not filled for being selected, since its underline shows that. Pressing
    // gives a stronger fill than hovering.
    if (highlighted || down || (on && ! tab))
    {
        g.setColour (accent.withAlpha ((juce::uint8) (down ? 0x2e : 0x14)));
        g.fillRect (r);
    }
    g.setColour (accent.withAlpha ((juce::uint8) (on ? 0xf2 : 0x66)));
    if (tab)
    {
        if (on)
        {
            const auto line = std::min (r.getHeight(), 2.0f);
            // The line sits on the lower edge of r: for a button 24 high, r is 23 high and the
            // line runs from 21.5 to 23.5.
            g.fillRect (juce::Rectangle<float> (0.5f, r.getHeight() + 0.5f - line, r.getWidth(), line));
        }
        return;
    }
    g.drawRoundedRectangle (r, 2.0f, 0.7f);
}

void ModEnginePanel::PanelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.getToggleState() ? zorelui::instanceAccent (&button, color::accentPrimary) : color::textPrimary);
    g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
    // Text is held to one line with three pixels free on each side, so a long module name is
    // squeezed or shortened instead of wrapped.
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<int> (3, 0, std::max (button.getWidth() - 6, 0), std::max (button.getHeight(), 0)),
                      juce::Justification::centred, 1);
}
} // namespace zorel
