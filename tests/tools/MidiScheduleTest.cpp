/*
 * Checks at which sample each MIDI event leaves the schedule, independent of how the render is cut
 * into blocks. The tests fill a MidiSchedule with single notes or a MIDI file, and deliver plays
 * it block by block and turns block offsets back into absolute positions. The resulting list is
 * compared whole, so a missing, repeated, late or misordered event fails. Several tests use a rate
 * of 1000 Hz, where one sample is one millisecond.
 */
#include "MidiSchedule.h"

#include <gtest/gtest.h>

#include <vector>

using zorel_render::MidiSchedule;
using zorel_render::NoteSpec;

namespace
{
// Velocity is not recorded, so these tests do not notice a wrong one. Anything other than a
// note-on counts as noteOn false, so a stray event of another kind would show up as an extra
// entry.
struct Delivered
{
    juce::int64 sample;
    bool noteOn;
    int pitch;
    int channel;

    bool operator== (const Delivered&) const = default;
};

// Lets GoogleTest print readable lists when a comparison fails, such as "on 60/1 @0".
std::ostream& operator<< (std::ostream& os, const Delivered& d)
{
    return os << (d.noteOn ? "on " : "off ") << d.pitch << "/" << d.channel << " @" << d.sample;
}

// Plays the schedule through blocks of the given sizes (repeating the pattern)
// and records where each event arrived in absolute samples.
std::vector<Delivered> deliver (MidiSchedule& schedule, const std::vector<int>& pattern, juce::int64 totalSamples)
{
    std::vector<Delivered> result;
    juce::MidiBuffer block;
    // Starts from the beginning again, so one schedule can be delivered several times with
    // different patterns.
    schedule.rewind();

    size_t next = 0;
    for (juce::int64 position = 0; position < totalSamples;)
    {
        // The last block is cut to what remains: 30000 samples in blocks of 512 end with one of
        // 304. The pattern must not be empty and needs a size above zero, or the loop could not
        // advance.
        const auto size = (int) std::min<juce::int64> (pattern[next++ % pattern.size()], totalSamples - position);
        // The buffer is not emptied here between blocks, so fillBlock has to replace its content;
        // leftovers would be recorded a second time.
        schedule.fillBlock (position, size, block);

        for (const auto metadata : block)
        {
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, size) << "an event outside its block";
            const auto message = metadata.getMessage();
            result.push_back ({ position + metadata.samplePosition, message.isNoteOn(), message.getNoteNumber(), message.getChannel() });
        }

        position += size;
    }

    return result;
}
} // namespace

TEST (RenderMidiSchedule, NotesArriveAtTheirExactSampleWhateverTheBlocks)
{
    MidiSchedule schedule (48000.0);
    schedule.addNote ({ 60, 100, 0.0, 0.5, 1 });          // on at 0, off at 24000
    schedule.addNote ({ 62, 90, 0.25, 0.01, 3 });         // on at 12000, off at 12480
    schedule.addNote ({ 64, 80, 1.0 / 48000.0, 1.0, 1 }); // on at 1, off after the render

    const std::vector<Delivered> expected {
        { 0, true, 60, 1 }, { 1, true, 64, 1 }, { 12000, true, 62, 3 }, { 12480, false, 62, 3 }, { 24000, false, 60, 1 },
    };

    // The last two patterns aim at the edges. With blocks of 12000, the events at 12000 and 24000
    // fall on the first sample of a block. With 11999 and 2, the event at 12000 is the last sample
    // of the short block.
    const std::vector<std::vector<int>> blockPatterns {
        { 512 }, { 1 }, { 4096 }, { 48000 }, { 7, 1, 300, 2048 }, { 12000 }, { 11999, 2 },
    };

    for (const auto& pattern : blockPatterns)
    {
        SCOPED_TRACE ("first block " + std::to_string (pattern.front()));
        EXPECT_EQ (deliver (schedule, pattern, 30000), expected);
    }
}

// Were the new note-on sent first, the old note's release would end the new note at once, as both
// share pitch and channel.
TEST (RenderMidiSchedule, ANoteEndingWhereTheSamePitchStartsIsReleasedFirst)
{
    MidiSchedule schedule (1000.0);
    // Added in the "wrong" order on purpose: the second note first.
    schedule.addNote ({ 60, 100, 0.1, 0.1, 1 });
    schedule.addNote ({ 60, 100, 0.0, 0.1, 1 });

    const std::vector<Delivered> expected {
        { 0, true, 60, 1 }, { 100, false, 60, 1 }, { 100, true, 60, 1 }, { 200, false, 60, 1 },
    };
    // Blocks of 64 put both events at offset 36 of the second block; blocks of 100 put them at
    // offset 0.
    EXPECT_EQ (deliver (schedule, { 64 }, 1000), expected);
    EXPECT_EQ (deliver (schedule, { 100 }, 1000), expected) << "the pair falls on a block boundary";
}

TEST (RenderMidiSchedule, ANoteShorterThanASampleStillEndsAfterItStarts)
{
    MidiSchedule schedule (1000.0);
    // The length is a tenth of a sample, so on and off would both round to 500. The off must move
    // to 501, which one-sample blocks place in a block of its own.
    schedule.addNote ({ 70, 100, 0.5, 0.0001, 1 });

    const std::vector<Delivered> expected { { 500, true, 70, 1 }, { 501, false, 70, 1 } };
    EXPECT_EQ (deliver (schedule, { 1 }, 1000), expected);
}

TEST (RenderMidiSchedule, AMidiFileFollowsItsTempoMapAndTrackSelection)
{
    // Track 0: a tempo change to 60 BPM at beat 1; track 1 and 2: notes.
    juce::MidiMessageSequence tempo, melody, bass;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);  // 120 BPM
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 480.0); // 60 BPM from beat 1
    melody.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 240.0); // half a beat at 120: 0.25 s
    melody.addEvent (juce::MidiMessage::noteOff (1, 72), 960.0);                   // 0.5 s + 1 beat at 60: 1.5 s
    bass.addEvent (juce::MidiMessage::noteOn (2, 36, (juce::uint8) 100), 480.0);   // 0.5 s
    bass.addEvent (juce::MidiMessage::noteOff (2, 36), 720.0);                     // 1.0 s

    juce::MidiFile written;
    written.setTicksPerQuarterNote (480);
    for (auto* track : { &tempo, &melody, &bass })
        written.addTrack (*track);

    const auto file = juce::File::createTempFile (".mid");
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk() && written.writeTo (stream));
    }
    const auto midi = zorel_render::readMidiFile (file);
    // The events are already in midi, so the file is not needed any more.
    file.deleteFile();

    const std::vector<Delivered> all {
        { 250, true, 72, 1 }, { 500, true, 36, 2 }, { 1000, false, 36, 2 }, { 1500, false, 72, 1 },
    };
    const std::vector<Delivered> melodyOnly { { 250, true, 72, 1 }, { 1500, false, 72, 1 } };

    // Track -1 takes every track. Track 1 alone must still follow the tempo from track 0: without
    // the change to 60 BPM its note would end at sample 1000 instead of 1500. Track 0 holds only
    // tempo events, so a null list stands for no events at all.
    const std::pair<int, const std::vector<Delivered>*> table[] = { { -1, &all }, { 1, &melodyOnly }, { 0, nullptr } };

    for (const auto& [track, expected] : table)
    {
        SCOPED_TRACE ("track " + std::to_string (track));
        MidiSchedule schedule (1000.0);
        schedule.addMidiFile (midi, track);
        const auto delivered = deliver (schedule, { 128 }, 2000);

        if (expected == nullptr)
        {
            EXPECT_TRUE (delivered.empty()) << "meta events are not sent to the plug-in";
        }
        else
        {
            EXPECT_EQ (delivered, *expected);
        }
    }
}

TEST (RenderMidiSchedule, ReadingSomethingElseThanAMidiFileFails)
{
    const auto file = juce::File::createTempFile (".mid");
    // Begins with the four letters of a real MIDI header, so recognising those alone is not enough
    // to reject it.
    file.replaceWithText ("MThd? no");
    EXPECT_THROW (zorel_render::readMidiFile (file), std::runtime_error);
    file.deleteFile();
    // With the file deleted, the same call covers a path that does not exist.
    EXPECT_THROW (zorel_render::readMidiFile (file), std::runtime_error);
}
