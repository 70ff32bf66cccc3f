/*
 * Applies note events to three sets of state that must agree: the held-key counts behind keyState,
 * the modulation runtime, and the voices with their scheduler handles. A note-on marks the key and
 * runs modulation first, and only then tries to start a voice. Every release goes through
 * releaseVoice before the voice is erased, because that call needs the voice's own modulation
 * state and handle.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>

// Note events as the audio callback applies them between rendered spans: the
// held keys the editor's keyboard shows, the key and velocity sources, and the
// voices with their scheduler slots.
namespace zorel::engine
{
namespace
{
constexpr int kindNoteOn = 0;
constexpr int kindNoteOff = 1;
constexpr int numChannels = 16;
constexpr int numNotes = 128;

bool isChannel (int channel) noexcept
{
    return channel >= 1 && channel <= numChannels;
}

bool isNote (int note) noexcept
{
    return note >= 0 && note < numNotes;
}
} // namespace

domain::ModulationProcessContext ZorelEngine::noteContext (int kind, int note, int channel, float velocity) const noexcept
{
    return { kind, 1, clockSeconds, sampleRate, parameters.tempo, note, channel, velocity };
}

void ZorelEngine::noteOn (int channel, int note, float velocity)
{
    const auto context = noteContext (kindNoteOn, note, channel, velocity);
    if (isNote (note) && isChannel (channel))
    {
        auto& count = heldNoteCounts[(size_t) channel - 1][(size_t) note];
        // The sum is made in int and capped, so a count at 65535 stays there instead of wrapping
        // to 0 and showing a held key as free.
        count = (std::uint16_t) std::min (count + 1, 65535);
        keyState.held[(size_t) note] = true;
        keyState.lastNote = note;
        keyState.lastVelocity = std::min (1.0f, velocity);
        publishKeyState();

        // Key and velocity follow every note, also one that starts no voice.
        modulationRuntime.processNoteOn (modulationSnapshot, context);
        refreshGlobalModulation();
    }

    if (parameters.droneMode)
        return;

    domain::Voice voice;
    voice.schedulerHandle = scheduler.beginVoice (sampleClock);
    // Handle 0 means the scheduler gave no voice. The key stays marked as held, and its note-off
    // then finds no voice to release.
    if (voice.schedulerHandle == 0)
        return;
    voice.note = note;
    voice.channel = channel;
    voice.velocity = velocity;
    voice.active = true;
    // The event must fill voice.modulationState before updateSchedulerControls reads the voice's
    // frames from it.
    modulationRuntime.processEvent (modulationSnapshot, context, voice.modulationState);
    refreshGlobalModulation();
    updateSchedulerControls (voice);
    voices.push_back (voice);
}

void ZorelEngine::noteOff (int channel, int note)
{
    if (isNote (note) && isChannel (channel))
    {
        auto& count = heldNoteCounts[(size_t) channel - 1][(size_t) note];
        // A note-off without a matching note-on leaves the count at 0; an unsigned decrement would
        // wrap to 65535.
        if (count > 0)
            --count;
        refreshHeldKey (note);
        publishKeyState();
    }

    // One note-off releases one voice, the first match, so a key struck twice needs two.
    const auto found = std::find_if (voices.begin(), voices.end(), [channel, note] (const domain::Voice& v) {
        return ! v.drone && v.note == note && v.channel == channel;
    });
    if (found == voices.end())
        return;
    releaseVoice (*found);
    voices.erase (found);
}

void ZorelEngine::allNotesOff (int channel, bool soundOff)
{
    if (isChannel (channel))
    {
        heldNoteCounts[(size_t) channel - 1].fill (0);
        for (int note = 0; note < numNotes; ++note)
            refreshHeldKey (note);
        publishKeyState();
    }

    for (auto& voice : voices)
    {
        // The drone voice is created on channel 1, so the flag, not the channel, is what keeps it
        // sounding here.
        if (voice.drone || voice.channel != channel)
            continue;
        releaseVoice (voice);
        voice.active = false;
    }
    voices.eraseIf ([] (const domain::Voice& v) { return ! v.active; });

    if (! soundOff)
        return;
    // Drone grains carry channel 0, so no channel's All Sound Off reaches them.
    for (int i = 0; i < numGrains; ++i)
        if (grains[(size_t) i].active && grains[(size_t) i].channel == channel)
            endGrain (i);
}

void ZorelEngine::releaseVoice (domain::Voice& voice)
{
    modulationRuntime.processEvent (modulationSnapshot, noteContext (kindNoteOff, voice.note, voice.channel, 0.0f),
                                    voice.modulationState);
    scheduler.endVoice (voice.schedulerHandle);
}

void ZorelEngine::refreshHeldKey (int note) noexcept
{
    // A key is held while any channel holds it: with note 60 down on channels 1 and 2, releasing
    // channel 1 leaves it held.
    keyState.held[(size_t) note] = std::any_of (heldNoteCounts.begin(), heldNoteCounts.end(),
                                                [note] (const auto& channelCounts) { return channelCounts[(size_t) note] > 0; });
}
} // namespace zorel::engine
