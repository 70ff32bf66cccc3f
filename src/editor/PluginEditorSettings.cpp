// The setup menu's commands: the handlers of the setup panel, writing the
// settings file, opening the user manual and the instance colour.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/SystemOpener.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Valid colour numbers run from 0 to 7; -1 stands for no colour.
constexpr int numInstanceColours = 8;

juce::Random& colourRandom()
{
    // A function-local static, so all editors in the process draw from one generator instead of
    // starting a new one at each click.
    static juce::Random random;
    return random;
}

void showMessage (juce::Component& parent, const juce::String& title, const juce::String& message)
{
    ZorelModalDialog::showAsync (parent, title, message, { "OK" }, {}, false);
}
} // namespace

void ZorelAudioProcessorEditor::connectSetupPanel()
{
    auto& setup = performancePanel->setupPanel;
    setup.onThemeSelected = [this] (zorelui::ThemeId theme)
    {
        // The theme must be in force before refreshSharedAppearance runs, so that the refresh
        // works with the new colours.
        zorelui::applyTheme (theme);
        programSettings.theme = static_cast<int> (theme);
        refreshSharedAppearance();
        saveProgramSettings();
    };
    setup.onScaleSelected = [this] (int percent)
    {
        programSettings.editorScalePercent = percent;
        performancePanel->setupPanel.menuScalePercent = percent;
        // Only the size is clamped; the record and the menu keep the percentage as passed. The
        // division turns percent into a factor, so 150, when within the limits, gives 1.5.
        resizeForWings (static_cast<float> (juce::jlimit (ZorelSettings::minimumScalePercent,
                                                          ZorelSettings::maximumScalePercent, percent))
                            / 100.0f,
                        false);
        saveProgramSettings();
    };
    setup.onRefreshRateSelected = [this] (int hz)
    {
        applyAnimationRefreshSetting (hz);
        saveProgramSettings();
    };
    setup.onTooltipsToggled = [this] (bool enabled)
    {
        programSettings.tooltipsEnabled = enabled;
        applyTooltipsSetting();
        saveProgramSettings();
    };
    setup.onTutorialOnStartupToggled = [this] (bool enabled)
    {
        programSettings.tutorialOnStartup = enabled;
        // Called for the tutorial setting too, because it also updates that setting's tick in the
        // menu.
        applyTooltipsSetting();
        saveProgramSettings();
    };
    setup.onCheckForUpdatesToggled = [this] (bool enabled)
    {
        // Every open editor has its own programSettings, and saving writes the whole record.
        // Updating them all keeps a later save from another editor from putting the old value
        // back.
        for (auto* editor : openEditorList())
        {
            editor->programSettings.checkForUpdatesOnStartup = enabled;
            if (editor->performancePanel != nullptr)
                editor->performancePanel->setupPanel.menuCheckForUpdates = enabled;
        }
        saveProgramSettings();
    };
    setup.onSaveSettings = [this] { saveProgramSettings(); };
    setup.onShowManual = [this] { openUserManual(); };
    setup.undoButton.onClick = [this] { performUndo(); };
    setup.redoButton.onClick = [this] { performRedo(); };
    setup.onOpenTutorial = [this] { showTutorial(); };

    auto& header = performancePanel->headerPanel;
    header.onColourOrnamentClick = [this] { pickRandomInstanceColour(); };
    header.onColourOrnamentContextClick = [this] { clearInstanceColour(); };
}

// The tooltip window and both menu ticks follow the record; the tip on screen goes.
void ZorelAudioProcessorEditor::applyTooltipsSetting()
{
    tooltipWindow.tooltipsActive = programSettings.tooltipsEnabled;
    tooltipWindow.hideTip();
    if (performancePanel != nullptr)
    {
        performancePanel->setupPanel.menuTooltips = programSettings.tooltipsEnabled;
        performancePanel->setupPanel.menuTutorialOnStartup = programSettings.tutorialOnStartup;
    }
}

void ZorelAudioProcessorEditor::saveProgramSettings()
{
    juce::String error;
    if (! programSettings.save (ZorelSettings::settingsFile(), error))
        showMessage (*this, "Settings", "Could not save Zorel settings.");
}

juce::File ZorelAudioProcessorEditor::pluginExecutableFile() const
{
    // In a plug-in this location names the plug-in's own binary rather than the host's, which is
    // why the manual can be searched for from here.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

void ZorelAudioProcessorEditor::openUserManual()
{
    const auto executable = pluginExecutableFile();
    // The first guess is a manual right beside the binary. It stands when no parent folder has the
    // vst3 extension.
    auto manual = executable.getSiblingFile ("Zorel_User_Manual.pdf");
    // Inside a bundle the binary sits some folders down; the manual lies beside the bundle.
    for (auto folder = executable.getParentDirectory(); ! folder.isRoot() && folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        if (folder.hasFileExtension ("vst3"))
        {
            // The walk starts at the binary's parent folder, so the binary's own extension plays
            // no part. For /p/Zorel.vst3/Contents/x86_64-win/Zorel.vst3 it passes x86_64-win and
            // Contents, stops at the bundle folder and gives /p/Zorel_User_Manual.pdf.
            manual = folder.getSiblingFile ("Zorel_User_Manual.pdf");
            break;
        }

    if (! manual.existsAsFile())
    {
        showMessage (*this, "User Manual", "The manual is missing. Reinstall ZOREL to restore it.");
        return;
    }
    SystemOpener::current().openDocument (manual, [safe = juce::Component::SafePointer<ZorelAudioProcessorEditor> (this)] (bool opened)
    {
        if (auto* editor = safe.getComponent(); editor != nullptr && ! opened)
            showMessage (*editor, "User Manual", "Could not open the manual. Choose a default PDF viewer and try again.");
    });
}

void ZorelAudioProcessorEditor::pickRandomInstanceColour()
{
    auto& random = colourRandom();
    int next = random.nextInt (numInstanceColours);
    // Draws again until the number differs from the current one, so a click visibly changes the
    // colour. With no colour set (-1) the first draw is taken.
    while (next == processor.getInstanceColourId())
        next = random.nextInt (numInstanceColours);
    setInstanceColour (next);
}

void ZorelAudioProcessorEditor::clearInstanceColour()
{
    setInstanceColour (-1);
}

void ZorelAudioProcessorEditor::setInstanceColour (int index)
{
    // Anything outside 0 to 7 becomes -1: 3 stays 3, 8 turns into -1.
    const auto wanted = index >= 0 && index < numInstanceColours ? index : -1;
    // The exchange returns the previous number, so the host hears of a change only when there was
    // one. The colour is not a parameter, so the host is told that other state has changed.
    if (processor.exchangeInstanceColourId (wanted) != wanted)
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));

    // The property is set before sendLookAndFeelChange so that components reacting to that call
    // already find the new colour.
    getProperties().set (zorelui::instanceColourProperty, processor.getInstanceColourId());
    sendLookAndFeelChange();
    repaint();
}
} // namespace zorel
