#include "MidiSchedule.h"

#include "ToolError.h"

#include <algorithm>
#include <cmath>

namespace zorel_render
{
MidiSchedule::MidiSchedule (double rate) : sampleRate (rate) {}

juce::int64 MidiSchedule::toSample (double seconds) const
{
    return (juce::int64) std::llround (seconds * sampleRate);
}

void MidiSchedule::addMessage (const juce::MidiMessage& message, juce::int64 samplePosition)
{
    sorted = false;
    events.push_back ({ std::max<juce::int64> (0, samplePosition), message });
}

void MidiSchedule::addNote (const NoteSpec& note)
{
    const auto on = toSample (note.startSeconds);
    // A note that rounds to zero length would have its note-off sorted before its
    // note-on and hang; it keeps at least one sample.
    const auto off = std::max (on + 1, toSample (note.startSeconds + note.durationSeconds));

    addMessage (juce::MidiMessage::noteOn (note.channel, note.pitch, (juce::uint8) note.velocity), on);
    addMessage (juce::MidiMessage::noteOff (note.channel, note.pitch), off);
}

void MidiSchedule::addMidiFile (const juce::MidiFile& file, int track)
{
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        if (track >= 0 && t != track)
            continue;

        for (const auto* holder : *file.getTrack (t))
            if (! holder->message.isMetaEvent())
                addMessage (holder->message, toSample (holder->message.getTimeStamp()));
    }
}

void MidiSchedule::sortIfNeeded()
{
    if (sorted)
        return;

    // At one sample a note-off goes first, so a note that ends where the same
    // pitch starts again is not cut off by its own release.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;

        return a.message.isNoteOff() && ! b.message.isNoteOff();
    });
    sorted = true;
}

void MidiSchedule::fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& destination)
{
    sortIfNeeded();
    destination.clear();

    const auto blockEnd = blockStart + numSamples;

    while (cursor < events.size() && events[cursor].sample < blockEnd)
    {
        const auto& event = events[cursor++];
        destination.addEvent (event.message, (int) (std::max (event.sample, blockStart) - blockStart));
    }
}

juce::MidiFile readMidiFile (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        throw ToolError ("cannot open MIDI file " + file.getFullPathName());

    juce::MidiFile midi;

    if (! midi.readFrom (stream, true))
        throw ToolError (file.getFullPathName() + " is not a standard MIDI file");

    midi.convertTimestampTicksToSeconds();
    return midi;
}
} // namespace zorel_render
