/*
 * Follows a material from its slot into the engine's bank and out again. Installing or changing a
 * slot publishes a bank whose staged asset, playable flag and markers can be read at once, before
 * a block is rendered. An asset that is replaced moves to the engine's retired list, and a later
 * cleanup, called directly or run by the processor's timer, lets it go once nothing uses it. The
 * tests combine these readings with rendered notes, where 440 Hz stands for the first material and
 * 660 Hz for the second.
 */
#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "domain/MarkerMap.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using juce::MidiMessage;

constexpr double rate = 48000.0;

struct BankFixture : ::testing::Test
{
    TempFolder folder;
    ProcessorRig rig { rate };
    std::shared_ptr<PreparedMaterial> first = decodeFile (writeSineWav (folder / "first.wav", 440.0, 2.0));
    std::shared_ptr<PreparedMaterial> second = decodeFile (writeSineWav (folder / "second.wav", 660.0, 2.0));

    engine::ZorelEngine& engine() { return rig->getEngine(); }

    // Compares addresses and does not dereference the pointer, so a caller may ask about an asset
    // that has already been freed. The list is read under the engine's bank lock.
    bool retired (const domain::MaterialAsset* asset)
    {
        const juce::ScopedLock lock (engine().getBankLock());
        for (const auto& r : engine().getRetiredMaterials())
            if (r.get() == asset)
                return true;
        return false;
    }
};

TEST_F (BankFixture, ADecodedMaterialInASlotPlaysAHeldNote)
{
    ASSERT_NE (first, nullptr);
    const auto revision = rig->getMaterialRevision();
    installMaterial (*rig, 0, first, folder / "first.wav");
    EXPECT_GT (rig->getMaterialRevision(), revision);
    EXPECT_EQ (engine().getStagedAsset (0), first->asset);
    EXPECT_TRUE (engine().getStagedPlayable (0));

    const auto out = rig.render ((int) rate, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_GT (peakOf (out, 12000, 20000), 0.01f);
    EXPECT_NEAR (dominantFrequency (out, 12000, rate), 440.0, 6.0);
}

TEST_F (BankFixture, ReplacedAudioIsFreedByTheFirstCleanupAfterNothingHoldsIt)
{
    // Raised around the cleanup call and lowered at once, which lets the watch tell an asset freed
    // inside the cleanup from one freed during a render. Both variables are declared before the
    // asset that reports to them.
    std::atomic<bool> cleaning { false };
    WatchedAsset::Watch watch;
    auto watched = watchedCopy (*first, watch, cleaning);
    // A plain pointer, because a counted one would keep the asset alive and it would not be
    // destroyed. The shared pointer is moved into the slot for the same reason.
    const auto* asset = watched->asset.get();
    installMaterial (*rig, 0, std::move (watched), folder / "first.wav");
    // Lets grains of the first material start sounding, so it is in use when it is replaced.
    rig.render (12000, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });

    installMaterial (*rig, 0, second, folder / "second.wav");
    EXPECT_TRUE (retired (asset));
    EXPECT_EQ (engine().getStagedAsset (0), second->asset);

    // The note is still held: grains of the old material play out while new
    // ones read the new one. No cleanup frees it while a grain or the block's
    // live bank still uses it; once neither does, the bank's older slots are
    // the last holders, and the next cleanups' republications let go of them.
    const auto usedByTheAudioThread = [&]
    {
        if (engine().getLiveAsset (0).get() == asset)
            return true;
        for (const auto& grain : engine().grains)
            if (grain.active && grain.asset.get() == asset)
                return true;
        return false;
    };
    int ticksWhileUsed = 0, ticksAfterUse = 0;
    // Each round looks at the use, runs a cleanup and, if the asset survived, renders 2,400
    // samples more to let its grains run out. Sixty rounds cover 144,000 samples, or three
    // seconds, which bounds the loop if the asset is not freed.
    for (int round = 0; round < 60 && ! watch.destroyed; ++round)
    {
        // Sampled before the cleanup, since the rule concerns the state the cleanup finds.
        const bool used = usedByTheAudioThread();
        ticksWhileUsed += used ? 1 : 0;
        ticksAfterUse += used ? 0 : 1;
        cleaning = true;
        rig->cleanupRetiredMaterials();
        cleaning = false;
        ASSERT_FALSE (used && watch.destroyed) << "round " << round;
        if (! watch.destroyed)
            rig.render (2400);
    }
    ASSERT_TRUE (watch.destroyed);
    EXPECT_TRUE (watch.duringCleanup);
    // The asset was destroyed on the thread that called the cleanup.
    EXPECT_EQ (watch.thread, std::this_thread::get_id());
    EXPECT_GE (ticksWhileUsed, 1) << "grains of the old material were still sounding";
    EXPECT_LE (ticksAfterUse, 2) << "two republications recycle every bank slot";

    // No new note-on is sent: the note from the first render is still held and has to carry on
    // with the second material.
    const auto out = rig.render (24000);
    EXPECT_GT (peakOf (out, 0, 24000), 0.01f) << "the held note goes on with the new material";
    EXPECT_NEAR (dominantFrequency (out, 4000, rate), 660.0, 6.0);
}

TEST_F (BankFixture, TheProcessorTimerCleansUp)
{
    installMaterial (*rig, 0, first, folder / "first.wav");
    const auto* asset = first->asset.get();
    // Keeps the asset alive while first is dropped, so the check for its retirement does not
    // depend on who else holds it. Once the probe lets go as well, the test holds no reference.
    juce::ReferenceCountedObjectPtr<domain::MaterialAsset> probe (first->asset);
    installMaterial (*rig, 0, second, folder / "second.wav");
    first.reset();
    ASSERT_TRUE (retired (asset));
    probe = nullptr;

    // No cleanup is called here. Pumping messages is what gives the timer its turn.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! retired (asset); }));
}

TEST_F (BankFixture, ABypassedSlotIsSilentAndKeepsItsAsset)
{
    installMaterial (*rig, 0, first, folder / "first.wav");
    setPlaybackState (*rig, 0, domain::MaterialPlaybackState::bypassed);
    EXPECT_EQ (engine().getStagedAsset (0), first->asset);
    EXPECT_FALSE (engine().getStagedPlayable (0));

    const auto out = rig.render (24000, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    // Exactly zero, not merely quiet: a bypassed slot adds nothing to the output even though its
    // asset is still staged.
    EXPECT_EQ (peakOf (out, 0, 24000), 0.0f);

    setPlaybackState (*rig, 0, domain::MaterialPlaybackState::active);
    EXPECT_TRUE (engine().getStagedPlayable (0));
    EXPECT_FALSE (retired (first->asset.get())) << "un-bypassing retires nothing";
    // Uses another key, because note 60 was not released and is still down.
    const auto again = rig.render (24000, { { 0, MidiMessage::noteOn (1, 62, (juce::uint8) 100) } });
    EXPECT_GT (peakOf (again, 12000, 12000), 0.01f);
}

TEST_F (BankFixture, PlayabilityFollowsThePlaybackState)
{
    installMaterial (*rig, 0, first, folder / "first.wav");
    const std::pair<int, bool> cases[] = { { domain::MaterialPlaybackState::active, true },
                                           { domain::MaterialPlaybackState::bypassed, false },
                                           { domain::MaterialPlaybackState::silencedBySolo, false },
                                           { domain::MaterialPlaybackState::solo, true } };
    // The four states are set one after another on the same slot. The flag changes with them while
    // the asset stays, so silencing a layer does not unload it.
    for (const auto& [state, playable] : cases)
    {
        setPlaybackState (*rig, 0, state);
        EXPECT_EQ (engine().getStagedPlayable (0), playable) << state;
        EXPECT_EQ (engine().getStagedAsset (0), first->asset) << state;
    }
}

TEST_F (BankFixture, UnavailableMediaPublishesNoAsset)
{
    ZorelAudioProcessor::SlotFlags flags {};
    flags[2] = true;
    auto request = rig->reserveMaterialRequest (flags);
    // Loaded, with a path but no material, is how a slot looks whose file could not be found.
    request.edit.slots[2].loaded = true;
    request.edit.slots[2].path = "/nowhere/gone.wav";
    rig->restoreMaterialEditState (request.edit, false);
    EXPECT_EQ (engine().getStagedAsset (2), nullptr);
    EXPECT_FALSE (engine().getStagedPlayable (2));
    EXPECT_TRUE (rig->materialView (2).unavailable);
}

TEST_F (BankFixture, OnlyTheFirst512MarkersArePublishedSorted)
{
    ZorelAudioProcessor::SlotFlags flags {};
    flags[1] = true;
    auto request = rig->reserveMaterialRequest (flags);
    auto& slot = request.edit.slots[1];
    slot.material = first;
    // Positions are stored in descending order, from 599/600 down to 0. The first 512 end at i =
    // 511 with (599 - 511) / 600 = 88/600, so after sorting the map runs from 88/600 to 599/600.
    // Sorting before the cut would have given 0 to 511/600 instead.
    for (int i = 0; i < 600; ++i)
        slot.markers.markers.push_back ({ (599 - i) / 600.0, false });
    slot.markers.fragmentLocked = true;
    rig->restoreMaterialEditState (request.edit, false);

    const auto& map = engine().getStagedMarkers (1);
    EXPECT_EQ (map.count, 512);
    EXPECT_TRUE (map.fragmentLock);
    EXPECT_DOUBLE_EQ (map.positions[0], 88 / 600.0) << "the first 512 stored, not the lowest 512";
    EXPECT_DOUBLE_EQ (map.positions[511], 599 / 600.0);
    EXPECT_TRUE (std::is_sorted (map.positions.begin(), map.positions.begin() + 512));
}

TEST_F (BankFixture, RepeatedPublicationsStillMoveTheRevisions)
{
    installMaterial (*rig, 0, first, folder / "first.wav");
    const auto material = rig->getMaterialRevision();
    const auto parameters = rig->parameterChangeCounter.load();
    // Nothing changes between the two calls, yet each moves both counters by one. The slot keeps
    // its asset, so nothing is retired.
    rig->publishMaterialBank();
    rig->publishMaterialBank();
    EXPECT_EQ (rig->getMaterialRevision(), material + 2);
    EXPECT_EQ (rig->parameterChangeCounter.load(), parameters + 2);
    EXPECT_EQ (engine().getRetiredMaterials().size(), 0u);
}
} // namespace
