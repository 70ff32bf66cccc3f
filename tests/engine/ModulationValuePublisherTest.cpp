/*
 * Checks how modulation results travel from record() through flush() to read(). A record is
 * compared with what the target already holds and marks it dirty if something changed; flush()
 * publishes it and clears the mark. The tests look at which slots contribute and how much, how an
 * unmodulated target is shown, and what reset() leaves behind. The last one runs a writer and a
 * reader on two threads to show that a copy is either whole or refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "EngineDriver.h"
#include "engine/ModulationValuePublisher.h"

// The per-target slots the editor reads the modulated controls from.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulationSnapshot;
using zorel::domain::ModulationTargetValue;
using zorel::domain::ModulatorType;
using zorel::engine::ModulationValuePublisher;

constexpr int target = 17;

// A reset publisher with three active slots whose frames are current. Slots 0 and 2 are routed to
// the target; slot 1 is ready in the same way but unrouted, so only its missing route can keep it
// out.
struct Fixture
{
    Fixture()
    {
        publisher->reset();
        for (int c = 0; c < 3; ++c)
        {
            auto& m = snapshot.modulators[(size_t) c];
            m.config.active = true;
            m.config.type = ModulatorType::random;
            // The generations are 5, 6 and 7, so a test can tell which slot a published generation
            // came from. The frame gets the same number, because a frame with another one does not
            // contribute.
            m.config.generation = 5 + (std::uint32_t) c;
            frames[(size_t) c].valid = true;
            frames[(size_t) c].generation = m.config.generation;
            // Over slot 0's range of -1 to 1, 0.25 gives -1 + 2 x 0.25 = -0.5.
            frames[(size_t) c].values[target] = 0.25f;
        }
        EngineDriver::route (snapshot.modulators[0], target, -1.0f, 1.0f);
        EngineDriver::route (snapshot.modulators[2], target, 0.0f, 0.4f, true);
    }

    ModulationTargetValue published()
    {
        ModulationTargetValue value;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE (publisher->read (target, value));
        return value;
    }

    std::unique_ptr<ModulationValuePublisher> publisher = std::make_unique<ModulationValuePublisher>();
    ModulationSnapshot snapshot;
    ModulationValuePublisher::SlotFrames frames {};
};

TEST (ModulationValuePublisher, ATargetCarriesWhatEachContributingSlotAdds)
{
    Fixture f;
    // record() alone only marks the target dirty. The values become readable through flush(),
    // which is why published() is called after it.
    f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
    EXPECT_TRUE (f.publisher->isDirty (target));
    f.publisher->flush();
    EXPECT_FALSE (f.publisher->isDirty (target));

    const auto value = f.published();
    EXPECT_TRUE (value.valid);
    EXPECT_EQ (value.position, 0.6f);
    EXPECT_EQ (value.basePosition, 0.5f);
    EXPECT_EQ (value.sources, 0b101) << "slot 1 is not routed to the target";
    EXPECT_FLOAT_EQ (value.contributions[0], -0.5f);
    EXPECT_FLOAT_EQ (value.contributions[2], 0.3f) << "inverted: 0.4 x (1 - 0.25)";
    EXPECT_EQ (value.generations[0], 5u);
    EXPECT_EQ (value.generations[2], 7u);
}

TEST (ModulationValuePublisher, OnlyCurrentUnbypassedNonEvolvingSlotsContribute)
{
    // One change to the fixture, and the mask of slots that should still contribute. Bit n stands
    // for slot n, so 0b100 means slot 2 alone and 0b001 slot 0 alone. The changes are lambdas
    // without captures, so they convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*change) (Fixture&);
        std::uint16_t sources;
    };
    const Case cases[] = {
        { "slot 0 bypassed", [] (Fixture& f) { f.snapshot.modulators[0].config.bypassed = true; }, 0b100 },
        { "slot 0 evolving", [] (Fixture& f) { f.snapshot.modulators[0].config.evolution.enabled = true; }, 0b100 },
        { "slot 2's frame from an older configuration", [] (Fixture& f) { f.frames[2].generation = 6; }, 0b001 },
        { "slot 2's frame not valid", [] (Fixture& f) { f.frames[2].valid = false; }, 0b001 },
        { "slot 0 removed", [] (Fixture& f) { f.snapshot.modulators[0].config.active = false; }, 0b100 },
    };
    for (const auto& c : cases)
    {
        // A new fixture for each case keeps one change from leaking into the next.
        Fixture f;
        c.change (f);
        f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
        f.publisher->flush();
        EXPECT_EQ (f.published().sources, c.sources) << c.what;
    }
}

TEST (ModulationValuePublisher, ATargetNothingModulatesIsPublishedAsSuch)
{
    // Each case follows a modulated record, so the slot really has to change.
    for (const bool routed : { false, true })
    {
        Fixture f;
        f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
        f.publisher->flush();
        // Two ways to be unmodulated are tried: no route while modulation is enabled, and routes
        // in place while it is disabled. The last argument of the second record() is therefore the
        // opposite of routed.
        if (! routed)
            for (auto& m : f.snapshot.modulators)
                m.setRouted (target, false);
        // Routed but not enabled: the caller says modulation is off.
        f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, ! routed);
        f.publisher->flush();

        const auto value = f.published();
        EXPECT_TRUE (value.valid);
        // A position of -1 marks a target that nothing modulates. The 0.6 and 0.5 passed to
        // record() must not show through.
        EXPECT_EQ (value.position, -1.0f) << routed;
        EXPECT_EQ (value.basePosition, 0.0f) << routed;
        EXPECT_EQ (value.sources, 0) << routed;
    }
}

TEST (ModulationValuePublisher, AnUnchangedRecordLeavesTheTargetClean)
{
    Fixture f;
    f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
    f.publisher->flush();
    // Equal to what was just flushed, so there is nothing to publish.
    f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
    EXPECT_FALSE (f.publisher->isDirty (target));

    // Position and base stay the same here. Only slot 0's contribution moves, from -0.5 to -1 + 2
    // x 0.5 = 0, and that alone has to mark the target.
    f.frames[0].values[target] = 0.5f;
    f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
    EXPECT_TRUE (f.publisher->isDirty (target)) << "a contribution moved";

    // The neighbouring target has had no modulated record, and repeating its unmodulated state
    // must leave it clean too.
    f.publisher->recordNotModulated (target + 1);
    f.publisher->flush();
    f.publisher->recordNotModulated (target + 1);
    EXPECT_FALSE (f.publisher->isDirty (target + 1));
}

TEST (ModulationValuePublisher, ResetPublishesEveryTargetAsNotModulated)
{
    Fixture f;
    f.publisher->record (target, 0.5f, 0.6f, f.snapshot, f.frames, true);
    f.publisher->flush();
    // No flush() follows, so reset() itself has to make the new state readable and leave no target
    // dirty.
    f.publisher->reset();
    for (int t = 0; t < zorel::domain::kNumModulationTargets; ++t)
    {
        ModulationTargetValue value;
        ASSERT_TRUE (f.publisher->read (t, value));
        EXPECT_TRUE (value.valid);
        EXPECT_EQ (value.position, -1.0f) << t;
        EXPECT_EQ (value.sources, 0) << t;
        EXPECT_FALSE (f.publisher->isDirty (t));
    }
}

// Every record the writer makes has all its fields derived from one number, so
// any copy that mixes two publications shows. Run under ThreadSanitizer too.
TEST (ModulationValuePublisher, AReaderNeverAcceptsATornCopy)
{
    Fixture f;
    for (int c = 0; c < zorel::domain::kNumModulators; ++c)
    {
        auto& m = f.snapshot.modulators[(size_t) c];
        m.config.active = true;
        m.config.generation = 1;
        // With a range of 0 to 1 a slot contributes its frame value unchanged. Base, position and
        // all contributions then equal the same v.
        EngineDriver::route (m, target, 0.0f, 1.0f);
        // Clears what the fixture left in the first three frames. Generation 1 is then set on both
        // sides, so every slot counts as current.
        f.frames[(size_t) c] = {};
        f.frames[(size_t) c].valid = true;
        f.frames[(size_t) c].generation = 1;
    }

    // The writer goes on until the reader has taken a copy, so a loaded machine
    // that runs the writer to its end before the reader starts still checks a read.
    constexpr int publications = 20000;
    std::atomic<bool> done { false };
    std::atomic<int> acceptedSoFar { 0 };
    // Not atomic: only the writer touches it while the thread runs, and the test reads it after
    // join().
    float lastPublished = 0.0f;
    std::thread writer ([&] {
        for (int k = 1; k <= publications || acceptedSoFar.load() == 0; ++k)
        {
            // v grows with every publication, which lets the reader spot an older one coming back.
            const float v = (float) k / publications;
            for (auto& frame : f.frames)
                frame.values[target] = v;
            f.publisher->record (target, v, v, f.snapshot, f.frames, true);
            f.publisher->flush();
            lastPublished = v;
        }
        done = true;
    });

    int accepted = 0, refused = 0;
    float last = 0.0f;
    while (! done.load())
    {
        ModulationTargetValue value;
        if (! f.publisher->read (target, value))
        {
            // A refused read is allowed while the writer is busy. It is counted for the report and
            // tried again.
            ++refused;
            continue;
        }
        if (value.sources == 0)
            continue; // still the reset record
        ++accepted;
        // Lets the writer stop once it has made its 20,000 publications. Until this is above zero
        // it keeps going, so done cannot be set before one copy was checked.
        acceptedSoFar = accepted;
        // Fourteen set bits, one for each slot routed above.
        ASSERT_EQ (value.sources, 0x3fff);
        for (const float c : value.contributions)
            ASSERT_EQ (c, value.position);
        ASSERT_EQ (value.basePosition, value.position);
        ASSERT_GE (value.position, last) << "a slot never goes back to an older publication";
        last = value.position;
    }
    writer.join();
    EXPECT_GT (accepted, 0);
    ModulationTargetValue final;
    // Nothing is writing any more, so this read must succeed and return the last publication.
    ASSERT_TRUE (f.publisher->read (target, final));
    EXPECT_EQ (final.position, lastPublished);
    RecordProperty ("refused", refused);
}
} // namespace
