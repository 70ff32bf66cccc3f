/*
 * Drives a real processor through material loading and checks what a success, a failure or a
 * superseded load leaves in the layers, the undo history and the rendered sound. A request first
 * reserves its layers, a preparation then decodes the files, usually on a worker, and the finished
 * change is committed and reported while the test pumps the message loop. The fixture's load
 * helper covers that whole path; tests that must hold or watch the middle stage reserve and
 * enqueue by hand. A request loses its turn when a newer request or an undo touches the same layer
 * before it commits. The remaining tests cover commits from another thread, the size charged to an
 * undo step, destruction during a decode, and steps that carry parameter values.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/material/MaterialUndoAction.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using juce::MidiMessage;
using Result = PreparationResult;

constexpr double rate = 48000.0;


// The folder is declared before the rig, so it is destroyed after it and the files outlive the
// processor that may still be reading them.
struct LoadingFixture : ::testing::Test
{
    TempFolder folder;
    ProcessorRig rig { rate };

    juce::File sine (const char* name, double hz, double seconds = 1.0)
    {
        return writeSineWav (folder / name, hz, seconds);
    }

    // Compares against the earlier call count instead of zero, so one Outcome can serve several
    // loads in a row. The ASSERT leaves just this helper when the wait times out; the calling test
    // carries on and has to check the outcome itself.
    void load (int start, juce::Array<juce::File> files, Outcome& outcome)
    {
        const int before = outcome.calls;
        rig->loadMaterialFilesAsync (start, files, outcome.callback());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > before; }));
    }

    // Renders half a second (24000 of 48000 samples) with a note-on at sample 0 and no note-off.
    // The note is still held when this returns, so a test that renders again calls releaseAll
    // first.
    juce::AudioBuffer<float> note (int midiNote = 60)
    {
        return rig.render (24000, { { 0, MidiMessage::noteOn (1, midiNote, (juce::uint8) 100) } });
    }

    // Gives the voices 4800 samples, a tenth of a second, to fall silent, so that a later peak or
    // pitch check does not measure the previous note.
    void releaseAll() { rig.render (4800, { { 0, MidiMessage::allSoundOff (1) } }); }

    juce::StringArray steps() { return rig->getUndoManager().getUndoDescriptions(); }
};

TEST_F (LoadingFixture, ALoadedFileIsOneUndoStepThatPlays)
{
    Outcome outcome;
    load (0, { sine ("tone.wav", 440.0) }, outcome);
    EXPECT_EQ (outcome.result, Result::applied);
    EXPECT_EQ (outcome.message, "");
    EXPECT_EQ (steps(), juce::StringArray ("Load Material"));
    EXPECT_EQ (rig->materialView (0).displayName, "tone.wav");
    EXPECT_FALSE (rig->materialView (0).pending);

    auto out = note();
    // Measures the second half of the render, a quarter of a second after the note-on, where the
    // sustained tone has to be audible. The default note 60 plays the file at its own pitch, which
    // is why 440 Hz is expected below.
    EXPECT_GT (peakOf (out, 12000, 12000), 0.01f);
    EXPECT_NEAR (dominantFrequency (out, 6000, rate), 440.0, 6.0);
    releaseAll();

    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (rig->materialView (0).displayName, "Drop sample");
    EXPECT_EQ (rig->materialView (0).material, nullptr);
    // The layer is empty now, but the silence check below compares with exactly 0.0, so leftover
    // sound from earlier renders is flushed first.
    releaseAll();
    EXPECT_EQ (peakOf (note(), 0, 24000), 0.0f);
    releaseAll();

    ASSERT_TRUE (rig->getUndoManager().redo());
    EXPECT_EQ (rig->materialView (0).displayName, "tone.wav");
    EXPECT_GT (peakOf (note(), 12000, 12000), 0.01f);
}

TEST_F (LoadingFixture, ASecondLoadOfTheLayerSupersedesTheFirst)
{
    // Both loads are requested without pumping messages in between, so the first cannot commit
    // before the second has reserved the same layer. The longer first file, three seconds against
    // one, also gives its decode more work.
    Outcome first, second;
    rig->loadMaterialFilesAsync (0, { sine ("first.wav", 440.0, 3.0) }, first.callback());
    rig->loadMaterialFilesAsync (0, { sine ("second.wav", 660.0) }, second.callback());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.calls > 0 && second.calls > 0; }));

    EXPECT_EQ (first.result, Result::superseded);
    EXPECT_EQ (first.message, "");
    EXPECT_EQ (second.result, Result::applied);
    // Both counts are above zero after the wait, so a sum of 2 means that each completion ran
    // exactly once.
    EXPECT_EQ (first.calls + second.calls, 2);
    EXPECT_EQ (steps(), juce::StringArray ("Load Material")) << "the superseded load committed nothing";
    EXPECT_EQ (rig->materialView (0).displayName, "second.wav");
    EXPECT_NEAR (dominantFrequency (note(), 6000, rate), 660.0, 6.0);
}

TEST_F (LoadingFixture, SupersededAudioIsGoneBeforeTheNewerLoadCommits)
{
    // The first load's decoded material is watched as its preparation returns
    // it, and the second load is only asked for once the first has decoded.
    ZorelAudioProcessor::SlotFlags flags {};
    flags[0] = true;
    const juce::Array<juce::File> files { sine ("first.wav", 440.0, 2.0) };
    // Reserving and enqueuing by hand replaces loadMaterialFilesAsync here, because the test needs
    // its own code inside the preparation.
    auto* p = rig.processor.get();
    auto request = p->reserveMaterialRequest (flags);
    // A weak pointer lets the test see when the audio is freed without keeping it alive itself.
    std::weak_ptr<PreparedMaterial> firstAudio;
    Outcome first, second;
    juce::WaitableEvent decoded;
    p->enqueuePreparation (request,
                           [&, p, request]
                           {
                               auto change = p->prepareFiles (request, files, 0);
                               firstAudio = change.request.edit.slots[0].material;
                               // Signalled after firstAudio is written, so the test thread may
                               // read it once its wait returns.
                               decoded.signal();
                               return change;
                           },
                           first.callback());
    ASSERT_TRUE (decoded.wait (10000));
    // The first change is decoded but still waits for the message loop, which has not been pumped
    // yet, so its audio must still exist. Without this check the expiry seen later could mean that
    // nothing was ever decoded.
    ASSERT_FALSE (firstAudio.expired());
    bool goneAtSecondCommit = false;
    rig->loadMaterialFilesAsync (0, { sine ("second.wav", 660.0) },
                                 [&] (Result r, const juce::String& m)
                                 {
                                     // Sampled inside the second load's completion. Checking after
                                     // the pump would also pass if the old audio were freed late,
                                     // with both loads in memory at once.
                                     goneAtSecondCommit = firstAudio.expired();
                                     second.callback() (r, m);
                                 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.calls > 0 && second.calls > 0; }));
    EXPECT_EQ (first.result, Result::superseded);
    EXPECT_EQ (second.result, Result::applied);
    EXPECT_TRUE (goneAtSecondCommit);
}

// Superseding works per layer: requests for layers 0 and 1 overlap in time, yet both are applied
// and each records its own step.
TEST_F (LoadingFixture, LoadsOfDifferentLayersDoNotSupersedeEachOther)
{
    Outcome a, b;
    rig->loadMaterialFilesAsync (0, { sine ("a.wav", 440.0) }, a.callback());
    rig->loadMaterialFilesAsync (1, { sine ("b.wav", 660.0) }, b.callback());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return a.calls > 0 && b.calls > 0; }));
    EXPECT_EQ (a.result, Result::applied);
    EXPECT_EQ (b.result, Result::applied);
    EXPECT_EQ (steps().size(), 2);
}

TEST_F (LoadingFixture, EightFilesFromLayerFiveFillSixLayersInOneStep)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < 8; ++i)
        files.add (sine (("f" + juce::String (i) + ".wav").toRawUTF8(), 200.0 + 50 * i, 0.1));
    Outcome outcome;
    load (4, files, outcome);
    ASSERT_EQ (outcome.result, Result::applied);
    // Starting at index 4, files 0 and 1 fill slots 4 and 5, then the target wraps round and files
    // 2 to 5 fill slots 0 to 3. Files 6 and 7 would land on slots 4 and 5 again and are dropped
    // instead of replacing files 0 and 1.
    const int expected[] = { 2, 3, 4, 5, 0, 1 }; // file index per slot
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ (rig->materialView (slot).displayName, "f" + juce::String (expected[slot]) + ".wav") << slot;
    EXPECT_EQ (steps(), juce::StringArray ("Load Materials"));
}

TEST_F (LoadingFixture, AFailedLoadChangesNothingAndSaysWhy)
{
    Outcome outcome;
    load (0, { sine ("good.wav", 440.0) }, outcome);
    const auto bad = folder / "bad.wav";
    ASSERT_TRUE (bad.replaceWithText ("not audio at all"));
    // The good load has already recorded a step, so the failures are compared with this snapshot
    // and not with an empty history.
    const auto stepsBefore = steps();

    // The third case puts the unreadable file last, after two that decode, to show that a load of
    // several files is applied whole or not at all.
    const struct
    {
        int start;
        juce::Array<juce::File> files;
        juce::String sentence;
    } cases[] = {
        { 0, { bad }, "Unsupported audio file format: bad.wav" },
        { 0, { folder / "missing.wav" }, "Sample file does not exist: missing.wav" },
        { 1, { sine ("x.wav", 300.0, 0.1), sine ("y.wav", 300.0, 0.1), bad }, "Unsupported audio file format: bad.wav" },
    };
    for (const auto& c : cases)
    {
        load (c.start, c.files, outcome);
        EXPECT_EQ (outcome.result, Result::failed) << c.sentence;
        EXPECT_EQ (outcome.message, c.sentence);
        EXPECT_EQ (steps(), stepsBefore) << c.sentence;
        EXPECT_EQ (rig->materialView (0).displayName, "good.wav");
        EXPECT_EQ (rig->materialView (1).displayName, "Drop sample") << "the files before the bad one are not kept";
        // A failed load must also release the layers it reserved; a flag left set would show them
        // as still loading.
        for (const auto& view : rig->materialViews())
            EXPECT_FALSE (view.pending);
    }
    EXPECT_NEAR (dominantFrequency (note(), 6000, rate), 440.0, 6.0) << "the sound is unchanged";

    // The slots run from 0 to 5, so these are the first indexes outside either end. The completion
    // is called before loadMaterialFilesAsync returns, which is why no messages are pumped. The
    // message names the target and not the unreadable file, so the target is checked first.
    for (const int start : { -1, 6 })
    {
        Outcome refused;
        rig->loadMaterialFilesAsync (start, { bad }, refused.callback());
        EXPECT_EQ (refused.calls, 1) << "at once";
        EXPECT_EQ (refused.result, Result::failed);
        EXPECT_EQ (refused.message, "No valid material target or files.");
    }
    Outcome none;
    rig->loadMaterialFilesAsync (0, {}, none.callback());
    EXPECT_EQ (none.message, "No valid material target or files.");
}

TEST_F (LoadingFixture, UndoWhileALoadIsInFlightSupersedesTheLoad)
{
    Outcome first;
    load (0, { sine ("first.wav", 440.0) }, first);

    // A load held on the worker until undo has happened.
    juce::WaitableEvent started, release;
    const juce::Array<juce::File> files { sine ("second.wav", 660.0) };
    ZorelAudioProcessor::SlotFlags flags {};
    flags[0] = true;
    auto request = rig->reserveMaterialRequest (flags);
    // This request is reserved by hand, so the test supplies the undo name that the ordinary load
    // path would record.
    request.transactionName = "Load Material";
    auto* p = rig.processor.get();
    Outcome second;
    p->enqueuePreparation (request,
                           [&, p, request]
                           {
                               started.signal();
                               // Holds the worker with no timeout until the test signals release,
                               // so the undo is certain to happen while the load is in flight.
                               release.wait (-1);
                               return p->prepareFiles (request, files, 0);
                           },
                           second.callback());
    ASSERT_TRUE (started.wait (10000));
    // The undo restores layer 0, the same layer the held request has reserved, and that is what
    // makes the request stale.
    ASSERT_TRUE (rig->getUndoManager().undo());
    release.signal();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return second.calls > 0; }));

    EXPECT_EQ (second.result, Result::superseded);
    EXPECT_EQ (rig->materialView (0).displayName, "Drop sample") << "the undone state stays";
    // A load that committed here would have performed a new action, and the undo manager discards
    // redo steps when that happens.
    EXPECT_TRUE (rig->getUndoManager().canRedo());
}

// Follows the playback state a layer gets when material arrives, read as numbers from the view: 0
// active, 1 bypassed, 2 silenced by a solo, 3 solo.
TEST_F (LoadingFixture, NewMaterialJoinsTheSoloSituation)
{
    Outcome outcome;
    load (0, { sine ("a.wav", 440.0, 0.2) }, outcome);
    load (1, { sine ("b.wav", 440.0, 0.2) }, outcome);
    EXPECT_EQ (rig->materialView (1).playbackState, 0) << "no solo: active";

    setPlaybackState (*rig, 0, domain::MaterialPlaybackState::solo);
    setPlaybackState (*rig, 1, domain::MaterialPlaybackState::silencedBySolo);
    load (2, { sine ("c.wav", 440.0, 0.2) }, outcome);
    EXPECT_EQ (rig->materialView (2).playbackState, 2) << "a solo is in force: silenced";

    setPlaybackState (*rig, 1, domain::MaterialPlaybackState::bypassed);
    load (1, { sine ("d.wav", 440.0, 0.2) }, outcome);
    EXPECT_EQ (rig->materialView (1).playbackState, 1) << "a bypassed layer stays bypassed";

    // Emptying the solo layer lets every silenced layer play again, in one step.
    ZorelAudioProcessor::SlotFlags flags {};
    flags[0] = true;
    // The clear needs no decoding, so it skips the worker and is committed directly on this
    // thread, which yields the result at once.
    PreparedChange clear;
    clear.request = rig->reserveMaterialRequest (flags);
    clear.request.transactionName = "Clear Material";
    clear.request.edit.slots[0] = {};
    clear.request.edit.slots[0].displayName = "Drop sample";
    ASSERT_EQ (rig->commitPreparedChange (clear), Result::applied);
    // The request reserved layer 0 alone, yet the commit also frees layer 2 from silence because
    // no solo is left. Layer 1 was bypassed by choice and keeps its 1.
    EXPECT_EQ (rig->materialView (0).playbackState, 0);
    EXPECT_EQ (rig->materialView (2).playbackState, 0);
    EXPECT_EQ (rig->materialView (1).playbackState, 1);

    // The changed state of layer 2 belongs to the same step, so a single undo restores both the
    // solo and the silence it causes.
    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (rig->materialView (0).playbackState, 3) << "undo brings the solo back";
    EXPECT_EQ (rig->materialView (2).playbackState, 2);
}

TEST_F (LoadingFixture, ACommitOffTheMessageThreadLeavesNoStepAndClearsTheHistory)
{
    Outcome outcome;
    load (0, { sine ("a.wav", 440.0, 0.2) }, outcome);
    ASSERT_TRUE (rig->getUndoManager().canUndo());

    const auto file = sine ("b.wav", 550.0, 0.2);
    // Starts as failed so that the check after the join passes just when the thread has really
    // stored a success.
    Result result = Result::failed;
    std::thread host ([&]
                      {
                          ZorelAudioProcessor::SlotFlags flags {};
                          flags[1] = true;
                          auto request = rig->reserveMaterialRequest (flags);
                          juce::String message;
                          // The preparation reads its own copy, separate from the request handed
                          // to runPreparation.
                          auto copy = request;
                          result = rig->runPreparation (request, [&] { return rig->prepareFiles (copy, { file }, 1); },
                                                        message)
                                       ? Result::applied
                                       : Result::failed;
                      });
    // The test thread blocks here without pumping messages, so runPreparation has to finish its
    // commit on the calling thread. If it waited for the message loop, this join would never
    // return.
    host.join();
    EXPECT_EQ (result, Result::applied);
    EXPECT_EQ (rig->materialView (1).displayName, "b.wav");
    EXPECT_FALSE (rig->getUndoManager().canUndo()) << "the pending clear applies before the history is handed out";
}

TEST_F (LoadingFixture, RunPreparationReportsSupersededAndFailures)
{
    ZorelAudioProcessor::SlotFlags flags {};
    flags[2] = true;
    auto request = rig->reserveMaterialRequest (flags);
    juce::String message;
    // The preparation reserves the same layer again while it runs, so its own request is already
    // stale when it returns and the commit is refused.
    EXPECT_FALSE (rig->runPreparation (request,
                                       [&]
                                       {
                                           rig->reserveMaterialRequest (flags);
                                           return PreparedChange { request, {}, {}, {} };
                                       },
                                       message));
    EXPECT_EQ (message, "Material edit superseded by a newer request.");

    request = rig->reserveMaterialRequest (flags);
    // An exception from the preparation does not escape. It becomes a false return and a fixed
    // sentence, and the text "boom" does not reach the message.
    EXPECT_FALSE (rig->runPreparation (request, []() -> PreparedChange { throw std::runtime_error ("boom"); }, message));
    EXPECT_EQ (message, "Unable to prepare material; the current sound is unchanged.");
    EXPECT_FALSE (rig->materialView (2).pending);
}

TEST_F (LoadingFixture, AnUndoStepCountsTheAudioBothSidesKeep)
{
    Outcome outcome;
    load (0, { sine ("a.wav", 440.0) }, outcome);
    const auto material = rig->materialView (0).material;
    ASSERT_NE (material, nullptr);
    const auto bytes = retainedBytes (*material);
    // One second of two-channel float audio at 48000 Hz takes 4 x 2 x 48000 = 384000 bytes. This
    // is a lower bound, as the material may hold more than its samples.
    EXPECT_GE (bytes, 4u * 2u * 48000u);

    ZorelAudioProcessor::MaterialEditState with;
    with.affected[0] = true;
    with.slots[0].material = material;
    EXPECT_EQ (ZorelAudioProcessor::MaterialUndoAction::retainedSize (with), bytes);
    // Same audio, but the slot is no longer marked as affected, so it counts for nothing: the size
    // follows the flags and not the pointers present.
    auto unaffected = with;
    unaffected.affected[0] = false;
    EXPECT_EQ (ZorelAudioProcessor::MaterialUndoAction::retainedSize (unaffected), 0u);

    // Before and after hold the same material pointer. The step is charged for the audio once plus
    // the action object itself, not for twice the audio.
    ZorelAudioProcessor::MaterialUndoAction action (*rig, with, with);
    EXPECT_EQ ((std::uint64_t) action.getSizeInUnits(), bytes + sizeof (action)) << "shared audio counts once";
}

TEST (MaterialLoadingLifetime, DestroyingTheProcessorWhileADecodeRunsCallsNoCompletion)
{
    TempFolder folder;
    const auto file = writeSineWav (folder / "long.wav", 440.0, 30.0);
    // The first pass destroys the processor once the preparation has begun; the second does so
    // right after queuing it, when it may not have started.
    for (const bool waitForDecode : { true, false })
    {
        Outcome outcome;
        auto processor = std::make_unique<ZorelAudioProcessor>();
        auto* p = processor.get();
        juce::WaitableEvent started;
        ZorelAudioProcessor::SlotFlags flags {};
        flags[0] = true;
        auto request = p->reserveMaterialRequest (flags);
        // The job holds a raw processor pointer, so it relies on the destructor not returning
        // while the job is still running. The request and the file are captured by value.
        p->enqueuePreparation (request,
                               [&started, p, request, file]
                               {
                                   started.signal();
                                   return p->prepareFiles (request, { file }, 0);
                               },
                               outcome.callback());
        if (waitForDecode)
        {
            ASSERT_TRUE (started.wait (10000));
        }
        processor.reset();
        // Gives a completion that was already posted to the message queue the chance to arrive, so
        // that a count of 0 means it was really dropped.
        pumpMessageLoop (200);
        EXPECT_EQ (outcome.calls, 0) << waitForDecode;
    }
}
} // namespace

namespace
{
// A layer step that carries parameters, undone and redone through the history.
TEST (MaterialUndoSteps, ParameterValuesOfAStepGoBackAndForthWithoutNewSteps)
{
    ZorelAudioProcessor p;
    auto& undo = p.getUndoManager();
    const auto* start = p.getParameterTree().getRawParameterValue ("material_2_start");

    // The shape tells the capture what to read: slot 1 together with its parameters. The optional
    // must hold a value, whatever it is, for the parameters to be included.
    ZorelAudioProcessor::MaterialEditState shape;
    shape.affected[1] = true;
    shape.parameters[1] = LayerMaterialParameters {};
    const auto before = p.captureMaterialEditState (shape);
    auto after = before;
    auto values = *before.parameters[1];
    // Entry 0 is the layer's range start, the value read through "material_2_start": slots count
    // from 0 while the parameter names count from 1.
    values[0] = 0.4f;
    after.parameters[1] = values;

    // Flushes parameter values still waiting to enter the tree, so they are not recorded as part
    // of the step that begins next.
    p.getParameterTree().copyState();
    undo.beginNewTransaction ("Paste Layer");
    // The undo manager takes ownership of the action, hence the bare new.
    ASSERT_TRUE (undo.perform (new ZorelAudioProcessor::MaterialUndoAction (p, before, after)));
    p.getParameterTree().copyState();
    undo.beginNewTransaction();
    EXPECT_FLOAT_EQ (start->load(), 0.4f);

    ASSERT_TRUE (undo.undo());
    p.getParameterTree().copyState(); // what the tree's timer would flush
    EXPECT_FLOAT_EQ (start->load(), (*before.parameters[1])[0]);
    // If the flush had recorded the restored value as an edit, that new action would have wiped
    // the redo step.
    EXPECT_TRUE (undo.canRedo()) << "the restored values recorded no step of their own";

    ASSERT_TRUE (undo.redo());
    p.getParameterTree().copyState();
    EXPECT_FLOAT_EQ (start->load(), 0.4f);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ("Paste Layer"));
}
} // namespace
