/*
 * Lets the user find replacements for material slots whose media is unavailable, one file at a
 * time or by searching a folder. Both routes start in choose(), pass through chosen(), and meet in
 * recover(), which asks for confirmation before the processor relocates anything; recovered() then
 * rereads the slots. Each asynchronous step returns through a SafePointer or is polled by the
 * timer, and stillCurrent() is asked again before its result is used. That check compares the
 * processor with the snapshot taken by refreshRows(), so the snapshot must be renewed after the
 * dialog's own changes.
 */
#include "panels/workbench/MissingMediaDialog.h"

#include <algorithm>

#include "processor/material/MissingMediaSearch.h"
#include "processor/PluginProcessor.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;
using SafeDialog = juce::Component::SafePointer<MissingMediaDialog>;

constexpr int rowHeight = 36;
// The timer notices both a finished search and an outside edit, so either can wait about this long
// before the dialog reacts.
constexpr int timerMs = 100;

const juce::String audioPatterns { "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg" };

compat::FontOptions bodyFont()
{
    return compat::FontOptions (13.0f, juce::Font::plain);
}

void style (juce::Label& label)
{
    label.setFont (bodyFont());
    label.setColour (juce::Label::textColourId, color::textPrimary);
}

// Decides whether a stored path may become a juce::File, which expects an absolute path. Callers
// fall back to an empty File or the display name otherwise.
bool isAbsolute (const juce::String& path)
{
    return path.startsWithChar ('~') || path.startsWithChar ('/');
}

juce::String shownPath (const MaterialViewSnapshot& view)
{
    return view.mediaPath.isNotEmpty() ? view.mediaPath : view.displayName;
}
} // namespace

// The constructor takes the snapshot, so the missing count is known before anything is shown. With
// nothing missing, the unique_ptr destroys the unused dialog on return.
void MissingMediaDialog::show (juce::Component& parent, ZorelAudioProcessor& processor)
{
    std::unique_ptr<MissingMediaDialog> dialog (new MissingMediaDialog (processor));
    if (dialog->missingCount() == 0)
        return;
    // The result is dropped, as this dialog takes the place of the warnings. It comes after the
    // early return, so warnings stay pending when no dialog appears.
    processor.takePendingLoadWarnings();
    dialog.release()->showOver (parent);
}

MissingMediaDialog::MissingMediaDialog (ZorelAudioProcessor& owner) : ZorelModalDialog ("Missing files"), processor (owner)
{
    for (int i = 0; i < numMaterialSlots; ++i)
    {
        auto& r = slotRows[(size_t) i];
        r.slotNumberLabel.setText (juce::String (i + 1), juce::dontSendNotification);
        r.slotNameLabel.setName ("Missing file slot " + juce::String (i + 1));
        r.relocateButton.setName ("Relocate slot " + juce::String (i + 1));
        r.relocateButton.onClick = [this, i] { choose (i); };
        style (r.slotNumberLabel);
        style (r.slotNameLabel);
        addAndMakeVisible (r.slotNumberLabel);
        addAndMakeVisible (r.slotNameLabel);
        addAndMakeVisible (r.relocateButton);
    }
    style (noteLabel);
    noteLabel.setText ("Available layers still play. Missing slots keep all their settings.", juce::dontSendNotification);
    addAndMakeVisible (noteLabel);
    addAndMakeVisible (searchButton);
    addAndMakeVisible (continueButton);
    // Slot -1 stands for a folder search over all missing slots; 0 and up relocate that one slot.
    searchButton.onClick = [this] { choose (-1); };
    continueButton.onClick = [this] { close(); };

    refreshRows();
    startTimer (timerMs);
}

// The search object is shared with the processor's job, so destroying the dialog does not end the
// search by itself; the flag asks it to stop.
MissingMediaDialog::~MissingMediaDialog()
{
    stopTimer();
    if (search != nullptr)
        search->cancelRequested.store (true);
    chooser.reset();
}

int MissingMediaDialog::missingCount() const
{
    return (int) std::count_if (views.begin(), views.end(), [] (const MaterialViewSnapshot& v) { return v.unavailable; });
}

// Takes the snapshot that stillCurrent() compares against and shows only the rows of missing
// slots. Call it after a successful recovery, or the dialog's own change would count as an outside
// edit.
void MissingMediaDialog::refreshRows()
{
    views = processor.materialViews();
    // File and fingerprint are read under one lock, so they belong to the same preset state.
    processor.runUnderMaterialLock ([this]
    {
        const auto record = processor.getCurrentPreset();
        presetFile = record.file;
        presetFingerprint = record.cleanFingerprint;
    });

    for (size_t i = 0; i < slotRows.size(); ++i)
    {
        auto& r = slotRows[i];
        const bool missing = views[i].unavailable;
        r.slotNumberLabel.setVisible (missing);
        r.slotNameLabel.setVisible (missing);
        r.relocateButton.setVisible (missing);
        r.slotNameLabel.setText (shownPath (views[i]), juce::dontSendNotification);
        r.slotNameLabel.setTooltip (shownPath (views[i]));
    }
    // During construction the dialog has no size yet, so layout waits for the first resized().
    if (getWidth() > 0)
    {
        resized();
        repaint();
    }
}

// True while the preset file, its clean fingerprint and the revision of each slot that was missing
// match the snapshot. Edits to slots that were available are not compared by revision, so they do
// not by themselves make the dialog stale.
bool MissingMediaDialog::stillCurrent() const
{
    ZorelAudioProcessor::CurrentPreset record;
    processor.runUnderMaterialLock ([&] { record = processor.getCurrentPreset(); });
    if (! record.file.getFullPathName().equalsIgnoreCase (presetFile.getFullPathName())
        || record.cleanFingerprint != presetFingerprint)
        return false;
    for (int i = 0; i < numMaterialSlots; ++i)
        if (views[(size_t) i].unavailable && processor.materialView (i).revision != views[(size_t) i].revision)
            return false;
    return true;
}

//==============================================================================
juce::Rectangle<int> MissingMediaDialog::dialogBounds() const
{
    const int W = getWidth(), H = getHeight();
    const int bw = std::min (W, 830) - 40;
    // The 226 covers everything but the rows: two missing slots give 2 * 36 + 226 = 298 pixels.
    const int bh = rowHeight * missingCount() + 226;
    return { W / 2 - bw / 2, H / 2 - bh / 2, bw, bh };
}

void MissingMediaDialog::resized()
{
    const auto box = dialogBounds();
    const int bx = box.getX(), by = box.getY(), bw = box.getWidth(), bh = box.getHeight();
    // paint() derives the same two widths for the column headings, so change both together. A 790
    // pixel box gives rw 614, a 65 pixel number column and 549 for the name.
    const int rw = std::max (bw - 176, 0);
    const int numberWidth = std::min (rw, 65);

    // Rows start where the 30 pixel heading drawn at by + 73 ends. Hidden rows take no height, so
    // the missing slots close up.
    int y = by + 103;
    for (auto& r : slotRows)
    {
        if (! r.relocateButton.isVisible())
            continue;
        r.slotNumberLabel.setBounds (bx + 32, y, numberWidth, rowHeight);
        r.slotNameLabel.setBounds (bx + 32 + numberWidth, y + 2, std::max (rw - numberWidth, 0), 32);
        r.relocateButton.setBounds (bx + bw - 122, y + 3, 100, 30);
        y += rowHeight;
    }

    const int cw = std::max (bw - 44, 0), ch = std::max (bh - 44, 0);
    // The footer is measured from the bottom of the box. At height 298 the note starts at by +
    // 194, below the table's end at by + 182, and the buttons fill by + 241 to by + 273.
    const int top = by + ch - std::min (ch, 82);
    noteLabel.setBounds (bx + 22, top + 22, cw, std::min (ch, 44));
    const int buttonsY = top + std::min (ch, 44) + 25;
    const int buttonsH = std::max (std::min (ch, 82) - std::min (ch, 44) - 6, 0);
    const int searchWidth = std::min (cw, 155);
    searchButton.setBounds (bx + 22 + cw - searchWidth, buttonsY, searchWidth, buttonsH);
    continueButton.setBounds (bx + 22, buttonsY, std::max (std::min (cw - searchWidth, 120), 0), buttonsH);
}

void MissingMediaDialog::paint (juce::Graphics& g)
{
    ZorelModalDialog::paint (g);

    const auto box = dialogBounds();
    const int bx = box.getX(), by = box.getY(), bw = box.getWidth();
    const int n = missingCount();
    const auto table = juce::Rectangle<int> (bx + 22, by + 66, std::max (bw - 156, 0), rowHeight * n + 44).toFloat();
    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (table, 2.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (table.reduced (0.25f), 2.0f, 0.5f);

    const int rw = std::max (bw - 176, 0);
    const int numberWidth = std::min (rw, 65);
    g.setColour (zorelui::instanceAccent (this, color::accentPrimary));
    g.setFont (bodyFont());
    g.drawText ("Slot ID", bx + 32, by + 73, numberWidth, 30, juce::Justification::centredLeft, true);
    g.drawText ("Filepath", bx + 32 + numberWidth, by + 73, rw - numberWidth, 30, juce::Justification::centredLeft, true);
}

// style() stores font and colour in each label, so they must be applied again when the look
// changes.
void MissingMediaDialog::lookAndFeelChanged()
{
    ZorelModalDialog::lookAndFeelChanged();
    for (auto& r : slotRows)
    {
        style (r.slotNumberLabel);
        style (r.slotNameLabel);
    }
    style (noteLabel);
}

bool MissingMediaDialog::keyPressed (const juce::KeyPress& key)
{
    const auto m = zorelui::readModifiers (key.getModifiers());
    const bool plain = ! (m.shift || m.ctrl || m.alt || m.command);
    const int code = key.getKeyCode();
    // Return and Escape both act as Continue, and do nothing while that button is disabled during
    // a recovery.
    if (plain && (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
        && continueButton.isEnabled())
    {
        close();
        return true;
    }
    return false;
}

//==============================================================================
void MissingMediaDialog::setBusy (bool isBusy)
{
    // Continue is left alone here, so a running search can still be cancelled. The flag also keeps
    // the timer from closing the dialog as stale while a file chooser or prompt is open.
    busy = isBusy;
    searchButton.setEnabled (! isBusy);
    for (auto& r : slotRows)
        r.relocateButton.setEnabled (! isBusy);
}

void MissingMediaDialog::choose (int slot)
{
    if (busy || ! stillCurrent())
        return;

    FileDialogRequest request;
    if (slot < 0)
    {
        request = FileDialogRequest::openFolder ("Search folder for missing media");
    }
    else
    {
        const auto path = views[(size_t) slot].mediaPath;
        request = FileDialogRequest::openFiles ("Relocate missing media", audioPatterns,
                                                isAbsolute (path) ? juce::File (path) : juce::File());
    }
    setBusy (true);
    chooser->open (request, [safe = SafeDialog (this), slot] (const juce::Array<juce::File>& files)
                   {
                       // The chooser may answer after the dialog has gone; the SafePointer is then
                       // null and the answer is ignored.
                       if (auto* dialog = safe.getComponent())
                           dialog->chosen (slot, files);
                   });
}

void MissingMediaDialog::chosen (int slot, const juce::Array<juce::File>& files)
{
    // Cleared before the checks, so a cancelled chooser leaves the buttons usable. If the preset
    // changed meanwhile, the next timer tick closes the dialog.
    setBusy (false);
    if (files.isEmpty() || ! stillCurrent())
        return;
    if (slot >= 0)
        recover ({ { slot, files[0] } });
    else
        startSearch (files[0]);
}

void MissingMediaDialog::startSearch (const juce::File& folder)
{
    search = std::make_shared<MissingMediaSearch>();
    // Names are stored by slot index, which ties the candidates back to their slots. A path such
    // as "/audio/kick.wav" is searched for as "kick.wav".
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].unavailable)
            search->wantedNames[i] = isAbsolute (views[i].mediaPath) ? juce::File (views[i].mediaPath).getFileName()
                                                                     : views[i].displayName;
    noteLabel.setText ("Searching subfolders... Continue cancels the search.", juce::dontSendNotification);
    setBusy (true);
    processor.searchMissingMediaAsync (folder, search);
}

void MissingMediaDialog::timerCallback()
{
    // A running search is abandoned as soon as the preset changes, although the dialog is busy.
    // Without a search, the next check waits until the dialog is idle.
    if (search != nullptr && ! stillCurrent())
        return close();
    if (! busy && ! stillCurrent())
        return close();
    if (search == nullptr || ! search->finished.load())
        return;
    takeSearchResult();
}

void MissingMediaDialog::takeSearchResult()
{
    // Emptying the member first means this result is handled once and the next tick finds no
    // search.
    const auto done = std::exchange (search, nullptr);
    setBusy (false);
    if (! stillCurrent())
        return close();
    noteLabel.setText (done->status, juce::dontSendNotification);
    if (! done->completed)
        return;

    std::vector<std::pair<int, juce::File>> relocations;
    for (int i = 0; i < numMaterialSlots; ++i)
    {
        const auto& found = done->candidates[(size_t) i];
        // A single candidate goes on to confirmation. Two leave the choice to the user through
        // Relocate, and none leaves the row as it was.
        if (found.size() == 1)
            relocations.emplace_back (i, found.getFirst());
        else if (found.size() == 2)
            slotRows[(size_t) i].slotNameLabel.setText (
                "Multiple matches: " + views[(size_t) i].displayName + " - use Relocate", juce::dontSendNotification);
    }
    if (! relocations.empty())
        recover (std::move (relocations));
}

// Confirms the slot and file pairs, then hands them to the processor. Button 1 copies and repairs,
// 2 only uses the files, and any other result counts as cancel.
void MissingMediaDialog::recover (std::vector<std::pair<int, juce::File>> relocations)
{
    if (! stillCurrent())
        return;

    juce::String prompt = "Use these replacement files? Folder matches use filenames; verify the paths.\n";
    for (const auto& [slot, file] : relocations)
        prompt << "\nSlot " << (slot + 1) << ": " << file.getFullPathName();
    prompt << "\n\nCopy and repair adds files to your media library and updates only the saved references. "
              "Use files only leaves the preset file unchanged.";

    setBusy (true);
    ZorelModalDialog::showAsync (
        *this, "Recover media", prompt, { "Copy and repair", "Use files only", "Cancel" },
        [safe = SafeDialog (this), relocations] (int result)
        {
            auto* dialog = safe.getComponent();
            if (dialog == nullptr)
                return;
            // The prompt is asynchronous, so the preset may have changed since it opened; the
            // confirmed slots are then no longer valid.
            if ((result != 1 && result != 2) || ! dialog->stillCurrent())
            {
                dialog->setBusy (false);
                return;
            }
            dialog->noteLabel.setText ("Preparing replacement audio...", juce::dontSendNotification);
            // Continue is blocked only for this stage, which also disables the Return and Escape
            // shortcuts until recovered() enables it again.
            dialog->continueButton.setEnabled (false);
            dialog->processor.relocateMissingMaterialsAsync (
                relocations, result == 1,
                [safe] (PreparationResult outcome, const juce::String& message)
                {
                    if (auto* d = safe.getComponent())
                        d->recovered (outcome, message);
                });
        },
        true);
}

void MissingMediaDialog::recovered (PreparationResult result, const juce::String& message)
{
    continueButton.setEnabled (true);
    setBusy (false);
    // Nothing is reread on failure, so the rows stay and the user can try again. An empty message
    // is replaced by a general one.
    if (result != PreparationResult::applied)
    {
        noteLabel.setText (message.isNotEmpty() ? message : juce::String ("Recovery superseded by another edit."),
                           juce::dontSendNotification);
        return;
    }

    refreshRows();
    const bool remaining = missingCount() > 0;
    if (remaining)
        noteLabel.setText ("Selected files recovered. Relocate or search for the remaining media.",
                           juce::dontSendNotification);
    if (message.isNotEmpty())
    {
        // The note is taken here because its message is shown just below.
        processor.takePendingRecoveryNote();
        // When nothing remains, this dialog closes straight after, so the message must sit on the
        // parent instead.
        auto* over = remaining ? static_cast<juce::Component*> (this) : getParentComponent();
        if (over != nullptr)
            ZorelModalDialog::showAsync (*over, "Files recovered; preset needs saving",
                                         message + "\nUse Save As to keep this recovered preset.", { "OK" }, {}, false);
    }
    if (! remaining)
        close();
}

// Cancels any search and stops the timer before dismissing, so no further tick acts on a closing
// dialog.
void MissingMediaDialog::close()
{
    if (search != nullptr)
        search->cancelRequested.store (true);
    stopTimer();
    dismissOverlay ({});
}
} // namespace zorel
