// What the editor shows on its own when it opens: the update notice, then the
// quick-start tutorial once per process; and the tutorial on demand.

#include <atomic>
#include <utility>

#include "editor/PluginEditor.h"
#include "editor/TutorialPanel.h"
#include "editor/UpdateChecker.h"
#include "ui/SystemOpener.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelOverlayHost.h"

namespace zorel
{
namespace
{
// Set once the start-up decision about the tutorial has been taken, or any
// tutorial was shown; never cleared (only a test's ScopedFreshStartup sets it
// aside for a while). Message thread only.
bool startupDecided = false;
// Set by the first editor that shows the update notice.
std::atomic<bool> updateNoticeShown { false };
} // namespace

// Saves both flags and resets them to false in one step, so code run during this object's lifetime
// sees a process that has shown nothing yet. The destructor puts the saved values back,
// overwriting whatever was set in between.
ZorelAudioProcessorEditor::ScopedFreshStartup::ScopedFreshStartup()
    : decided (std::exchange (startupDecided, false)), noticeShown (updateNoticeShown.exchange (false))
{
}

ZorelAudioProcessorEditor::ScopedFreshStartup::~ScopedFreshStartup()
{
    startupDecided = decided;
    updateNoticeShown = noticeShown;
}

void ZorelAudioProcessorEditor::showTutorial()
{
    // Opening the tutorial by hand counts as the start-up decision, so runStartupCheck will not
    // bring it up a second time.
    startupDecided = true;
    auto* panel = new TutorialPanel (TutorialPanel::defaultPages(), programSettings.tooltipsEnabled,
                                     programSettings.tutorialOnStartup,
                                     [safe = juce::Component::SafePointer<ZorelAudioProcessorEditor> (this)] (bool tooltips, bool startup)
                                     {
                                         auto* editor = safe.getComponent();
                                         if (editor == nullptr)
                                             return;
                                         // Both choices go into the record first; applying and
                                         // saving then read them from there.
                                         editor->programSettings.tooltipsEnabled = tooltips;
                                         editor->programSettings.tutorialOnStartup = startup;
                                         editor->applyTooltipsSetting();
                                         editor->saveProgramSettings();
                                     });
    panel->showOver (*this);
}

// Can be called repeatedly, as the flags keep the notice and the tutorial from coming up twice. It
// returns false while the editor is not showing, something modal or an overlay is open, or the
// notice is up, and true once the start-up decision is made and no full-width overlay covers the
// editor.
bool ZorelAudioProcessorEditor::runStartupCheck()
{
    if (startupNoticeShown || ! showsNow() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;
    if (auto* host = ZorelOverlayHost::findIn (*this); host != nullptr && host->topOverlay() != nullptr)
        return false;

    showUpdateIfNeeded (UpdateChecker::latestResult());
    // Set by the call above if it opened the notice. The tutorial then waits for a later call,
    // after the notice has been closed.
    if (startupNoticeShown)
        return false;

    if (! startupDecided)
    {
        // Set before the setting is looked at, so a tutorial that is switched off counts as
        // decided too. Switching it on later does not make it pop up in this process.
        startupDecided = true;
        if (programSettings.tutorialOnStartup)
            showTutorial();
    }
    return ZorelFullWidthOverlay::currentFor (*this) == nullptr;
}

void ZorelAudioProcessorEditor::showUpdateIfNeeded (const versioncheck::UpdateCheckResult& result)
{
    // These tests must come before the exchange below: a return here leaves the once-per-process
    // flag unused, so a result that arrives later can still be shown.
    if (! programSettings.checkForUpdatesOnStartup || ! result.updateAvailable || result.latestVersion.isEmpty())
        return;
    // exchange returns the old value, so only the first caller sees false and goes on; every later
    // one returns.
    if (updateNoticeShown.exchange (true))
        return;
    startupNoticeShown = true;

    const juce::Component::SafePointer<ZorelAudioProcessorEditor> safe (this);
    auto* dialog = ZorelModalDialog::showAsync (
        *this, "Update available!",
        "to download the latest version: " + result.latestVersion + "\n(current version: "
            + versioncheck::currentVersion + ")",
        { "OK" },
        [safe] (int)
        {
            // Clears the mark set when the dialog opened, which lets runStartupCheck go on to the
            // tutorial.
            if (auto* editor = safe.getComponent())
                editor->startupNoticeShown = false;
        },
        false);

    const auto page = UpdateChecker::productPage();
    dialog->setLink ("Visit " + page.toString (false), page);
    if (auto* link = dialog->getLink())
    {
        link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        link->setTooltip (page.toString (false));
        link->setFont (compat::FontOptions (13.0f, juce::Font::plain), false, juce::Justification::centred);
    }
    dialog->setCheckbox ("Check for updates on startup", programSettings.checkForUpdatesOnStartup, [safe] (bool on)
    {
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;
        // All open editors get the new value, since each has its own record, but the file is
        // written once, by the editor that showed the dialog.
        for (auto* open : openEditorList())
        {
            open->programSettings.checkForUpdatesOnStartup = on;
            if (open->performancePanel != nullptr)
                open->performancePanel->setupPanel.menuCheckForUpdates = on;
        }
        editor->saveProgramSettings();
    });
}
} // namespace zorel
