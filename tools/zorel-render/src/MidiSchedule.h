#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zorel_render
{
struct NoteSpec
{
    int pitch = 60;
    int velocity = 100;
    double startSeconds = 0.0;
    double durationSeconds = 1.0;
    int channel = 1;
};

// Every MIDI event of a render, placed on an absolute sample position so that
// each block receives its events at exact offsets whatever the block sizes are.
class MidiSchedule
{
public:
    explicit MidiSchedule (double sampleRate);

    void addNote (const NoteSpec& note);

    // The file's timestamps must already be in seconds (convertTimestampTicksToSeconds).
    // A negative track merges all tracks.
    void addMidiFile (const juce::MidiFile& file, int track);

    void addMessage (const juce::MidiMessage& message, juce::int64 samplePosition);

    // Blocks must be asked for in order, starting at sample 0, without gaps.
    void fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& destination);

    void rewind() noexcept { cursor = 0; }

    size_t size() const noexcept { return events.size(); }

private:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    void sortIfNeeded();
    juce::int64 toSample (double seconds) const;

    double sampleRate;
    std::vector<Event> events;
    size_t cursor = 0;
    bool sorted = false;
};

// Reads a standard MIDI file and converts its timestamps to seconds.
juce::MidiFile readMidiFile (const juce::File& file);
} // namespace zorel_render
