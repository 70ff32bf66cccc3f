/*
 * Checks how the processor decides which of several competing material edits still counts. A
 * reservation raises the generation of the slots it names, and a request is current while the
 * generations it recorded still match. The tests follow that rule through overlapping
 * reservations, cancelling, shutdown and queued changes, whose audio must be released as soon as
 * they go stale. The last two cover undo clearing requested from another thread, and rendering,
 * publishing and reserving at the same time.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/material/MaterialSlotFixtures.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using Processor = ZorelAudioProcessor;

// Turns slot indices into the flag array that a reservation takes. Slots not listed stay false,
// and an index is used as given, so it must name an existing slot.
Processor::SlotFlags slotsOf (std::initializer_list<int> indices)
{
    Processor::SlotFlags flags {};
    for (const int i : indices)
        flags[(size_t) i] = true;
    return flags;
}

// The generations trace the rule: slot 0 goes to 1 with the first request and to 2 with the
// overlapping one, so the first no longer matches. The pair becomes stale through slot 2 although
// slot 1 has not moved, because one outdated slot is enough.
TEST (MaterialReservation, ANewerReservationOfASlotMakesOlderRequestsForItStale)
{
    Processor p;
    const auto revision = p.getMaterialRevision();
    const auto first = p.reserveMaterialRequest (slotsOf ({ 0 }));
    EXPECT_EQ (p.getMaterialRevision(), revision + 1);
    EXPECT_EQ (first.generations[0], 1u);
    EXPECT_EQ (first.generations[1], 0u);
    EXPECT_TRUE (first.edit.affected[0]);
    EXPECT_EQ (first.edit.slots[0].displayName, "Drop sample");
    EXPECT_TRUE (p.materialView (0).pending);

    const auto pair = p.reserveMaterialRequest (slotsOf ({ 1, 2 }));
    EXPECT_TRUE (p.isMaterialRequestCurrent (first)) << "another slot's reservation leaves it current";
    EXPECT_TRUE (p.isMaterialRequestCurrent (pair));

    const auto overlapping = p.reserveMaterialRequest (slotsOf ({ 2, 0 }));
    EXPECT_FALSE (p.isMaterialRequestCurrent (first));
    EXPECT_FALSE (p.isMaterialRequestCurrent (pair)) << "one of its slots moved on";
    EXPECT_TRUE (p.isMaterialRequestCurrent (overlapping));
    EXPECT_EQ (overlapping.generations[0], 2u);

    // Cancelling outdates even the newest request without making a new one, and takes the pending
    // mark off the slots.
    p.cancelPendingMaterialEdits();
    EXPECT_FALSE (p.isMaterialRequestCurrent (overlapping));
    for (const auto& view : p.materialViews())
        EXPECT_FALSE (view.pending);
    // With no slots there is no generation that could differ, so an empty request is current until
    // shutdown, which the next test covers.
    EXPECT_TRUE (p.isMaterialRequestCurrent (MaterialRequest {})) << "a request of no slots";
}

TEST (MaterialReservation, EveryRequestIsStaleOnceShutdownBegins)
{
    auto processor = std::make_unique<Processor>();
    // The job needs its own pointer, since reset() clears the unique_ptr before it runs the
    // destructor, and the job looks at the processor during that time.
    auto* p = processor.get();
    const auto request = p->reserveMaterialRequest (slotsOf ({ 3 }));
    ASSERT_TRUE (p->isMaterialRequestCurrent (request));

    // currentAfterShutdown starts as true so that the test fails if the job does not reach its
    // check.
    std::atomic<bool> started { false }, currentAfterShutdown { true };
    p->getWorkerPool().addJob ([&, p]
                               {
                                   started = true;
                                   while (! p->isShuttingDown())
                                       juce::Thread::sleep (1);
                                   currentAfterShutdown = p->isMaterialRequestCurrent (request)
                                                          || p->isMaterialRequestCurrent (MaterialRequest {});
                               });
    // The job has to be running before destruction begins; one still waiting in the pool might not
    // get to run its check.
    while (! started)
        juce::Thread::sleep (1);
    // The destructor must announce shutdown and then wait for the job, which uses both the
    // processor and the local flags. The value read on the next line depends on that wait.
    processor.reset();
    EXPECT_FALSE (currentAfterShutdown);
}

TEST (MaterialReservation, StaleQueuedChangesLetGoOfTheirAudioAtOnce)
{
    TempFolder folder;
    Processor p;
    const auto file = writeSineWav (folder / "a.wav", 300.0, 0.2);

    // Queues a freshly decoded material for one slot and returns a weak pointer to it. The change
    // holds the strong reference, so the weak pointer expires when the queue lets go.
    const auto queue = [&] (int slot)
    {
        PreparedChange change;
        change.request = p.reserveMaterialRequest (slotsOf ({ slot }));
        change.request.edit.slots[(size_t) slot].material = decodeFile (file);
        std::weak_ptr<PreparedMaterial> watch = change.request.edit.slots[(size_t) slot].material;
        EXPECT_TRUE (p.queuePreparedChange (std::move (change)));
        return watch;
    };

    const auto slot0 = queue (0);
    const auto slot1 = queue (1);
    EXPECT_FALSE (slot0.expired());
    // The returned request is ignored, because reserving is enough to outdate the queued change.
    // No message loop runs in between, so the release must happen inside this call.
    p.reserveMaterialRequest (slotsOf ({ 0 }));
    EXPECT_TRUE (slot0.expired()) << "the reserving thread drops it";
    EXPECT_FALSE (slot1.expired());

    const auto slot2 = queue (2);
    const auto revision = p.getMaterialRevision();
    p.cancelPendingMaterialEdits();
    EXPECT_TRUE (slot1.expired());
    EXPECT_TRUE (slot2.expired());
    // Cancelling advances the revision once, although two queued changes were dropped.
    EXPECT_EQ (p.getMaterialRevision(), revision + 1);

    // Already stale when queued: dropped by the queueing thread.
    PreparedChange late;
    late.request = p.reserveMaterialRequest (slotsOf ({ 5 }));
    late.request.edit.slots[5].material = decodeFile (file);
    std::weak_ptr<PreparedMaterial> lateWatch = late.request.edit.slots[5].material;
    // This second reservation outdates the change before it is queued, so the queue has to turn it
    // away instead of storing it.
    p.reserveMaterialRequest (slotsOf ({ 5 }));
    std::thread worker ([&] { p.queuePreparedChange (std::move (late)); });
    worker.join();
    EXPECT_TRUE (lateWatch.expired());
}

TEST (MaterialReservation, AnUndoClearOffTheMessageThreadWaitsForIt)
{
    Processor p;
    auto* macro = p.getParameterTree().getParameter ("macro_1");
    p.getUndoManager().beginNewTransaction ("Edit");
    macro->setValueNotifyingHost (0.5f);
    // copyState is called for its side effect: it flushes changed parameter values into the tree,
    // which is where the undo manager records them.
    p.getParameterTree().copyState();
    ASSERT_TRUE (p.getUndoManager().canUndo());

    std::thread other ([&] { p.clearUndoHistory(); p.clearUndoHistory(); });
    other.join();
    EXPECT_FALSE (p.getUndoManager().canUndo()) << "handed out only after the pending clear";

    // This edit is made after the pending clear has run. Had the two requests left a second clear
    // waiting, it would wipe this step as well.
    p.getUndoManager().beginNewTransaction ("Edit again");
    macro->setValueNotifyingHost (0.25f);
    p.getParameterTree().copyState();
    EXPECT_TRUE (p.getUndoManager().canUndo()) << "the two requests made one pending clear";
}

// Audio thread rendering, message thread publishing and cleaning up, and a
// worker reserving and testing, all at once. Meant for the thread sanitizer.
TEST (MaterialReservation, AudioMessageAndWorkerThreadsRunTogether)
{
    TempFolder folder;
    ProcessorRig rig (48000.0, 256);
    const std::array<std::shared_ptr<PreparedMaterial>, 2> materials {
        decodeFile (writeSineWav (folder / "a.wav", 300.0, 0.5)), decodeFile (writeSineWav (folder / "b.wav", 500.0, 0.5))
    };
    installMaterial (*rig, 0, materials[0], folder / "a.wav");

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, staleSeen { 0 };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           // The note-on goes into the first block alone, since midi is cleared
                           // after rendering, and the note is then held while the material changes
                           // under it.
                           midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                           while (! stop)
                           {
                               buffer.clear();
                               rig->processBlock (buffer, midi);
                               midi.clear();
                               ++blocks;
                           }
                       });
    std::thread worker ([&]
                        {
                            while (! stop)
                            {
                                // The second reservation shares slot 4 with the first, so the
                                // first is stale by the time it is tested. The main thread
                                // reserves slot 0 and does not disturb this.
                                const auto older = rig->reserveMaterialRequest (slotsOf ({ 4 }));
                                rig->reserveMaterialRequest (slotsOf ({ 4, 5 }));
                                staleSeen += rig->isMaterialRequestCurrent (older) ? 0 : 1;
                            }
                        });

    for (int round = 0; round < 300; ++round)
    {
        installMaterial (*rig, 0, materials[(size_t) round % 2], folder / "x.wav");
        // The bypass lasts until the next round, where installMaterial sets the slot active again,
        // so both states meet the running audio thread.
        if (round % 7 == 0)
            setPlaybackState (*rig, 0, domain::MaterialPlaybackState::bypassed);
        rig->cleanupRetiredMaterials();
        // Pauses of 0, 1 and 2 ms in turn vary how the three threads interleave.
        juce::Thread::sleep (round % 3);
    }
    stop = true;
    audio.join();
    worker.join();

    // Both counts guard against a run that passes because a thread did no work.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (staleSeen.load(), 0);
}
} // namespace
