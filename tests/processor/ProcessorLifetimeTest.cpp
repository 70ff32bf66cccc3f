/*
 * Checks what a processor does from construction to destruction: which preset it starts from, what
 * it takes from the environment, how it waits for its own jobs, and how the message thread is kept
 * still while another thread builds or destroys it. Folders and environment variables are prepared
 * first, because the start-up preset is chosen during construction. The threaded tests pass
 * results through atomics and wait for the other thread before reading them. The last test follows
 * the update check's gate while a settings file changes under it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "editor/UpdateChecker.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

namespace
{
using zorel::ZorelAudioProcessor;
using namespace zorel::test;

// Root and kind are parameters so that a case can get just one of them wrong while the rest stays
// a well-formed preset. The macro value acts as a fingerprint: reading it back from the processor
// tells which file was applied.
juce::String presetXml (const char* root, const char* kind, float macro1)
{
    return juce::String ("<?xml version=\"1.0\"?>\n<") + root + " version=\"19\" kind=\"" + kind + "\">"
           + "<PARAM id=\"macro_1\" value=\"" + juce::String (macro1) + "\"/></" + root + ">";
}

// One library on disk and what a processor built on it must show. A refused or absent preset
// leaves macro_1 at 0.0 and the initial name, so those cases expect the same state and differ in
// the log line alone.
struct StartupCase
{
    const char* what;
    std::vector<std::pair<const char*, juce::String>> files; // path below Factory, content
    const char* expectedLine;                                 // nullptr: no start-up preset line
    float expectedMacro1;
    const char* expectedName;
};

class StartupPreset : public ::testing::TestWithParam<StartupCase> {};

TEST_P (StartupPreset, IsChosenAndAppliedOrRefusedWithItsSentence)
{
    const auto& c = GetParam();
    TempFolder library;
    // The variable must be set before the processor is constructed and stay set while it is; the
    // declaration order here also restores it before the temporary folder goes.
    ScopedEnv root ("ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8());
    for (const auto& [path, content] : c.files)
    {
        const auto file = library / ("Factory/" + juce::String (path));
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (content));
    }

    CapturingLogger log;
    ZorelAudioProcessor processor;

    EXPECT_EQ (log.count ("Processor constructed"), 1);
    if (c.expectedLine == nullptr)
    {
        EXPECT_FALSE (log.containsStartingWith ("Loaded startup preset"));
        EXPECT_FALSE (log.containsStartingWith ("Could not load startup preset"));
    }
    else
    {
        // The count must be exactly one: a missing line and a repeated line both fail, and the
        // captured log is printed to show which it was.
        EXPECT_EQ (log.count (c.expectedLine), 1) << log.lines().joinIntoString ("\n");
    }
    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue ("macro_1")->load(), c.expectedMacro1);
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String (c.expectedName));
}

// Natural order compares digit runs as numbers: a2 comes before a10 because 2 is less than 10,
// though character by character a10 would come first. Folders take part in the order too, so
// Bass/Deep 9 wins over Bass/Deep 10 and over Pads/Soft. The files are listed out of order on
// purpose, and each has its own macro value, so a wrong choice shows in the value as well as the
// name.
INSTANTIATE_TEST_SUITE_P (
    FactoryFolders, StartupPreset,
    ::testing::Values (
        StartupCase { "no factory folder", {}, nullptr, 0.0f, "INIT MATERIAL STUDY" },
        StartupCase { "natural order",
                      { { "b.zrpreset", presetXml ("PARAMETERS", "zorel-preset", 0.1f) },
                        { "a10.zrpreset", presetXml ("PARAMETERS", "zorel-preset", 0.2f) },
                        { "a2.zrpreset", presetXml ("PARAMETERS", "zorel-preset", 0.3f) } },
                      "Loaded startup preset: a2.zrpreset", 0.3f, "a2" },
        StartupCase { "natural order across folders",
                      { { "Pads/Soft.zrpreset", presetXml ("PARAMETERS", "zorel-preset", 0.1f) },
                        { "Bass/Deep 10.zrpreset", presetXml ("PARAMETERS", "zorel-preset", 0.2f) },
                        { "Bass/Deep 9.zrpreset", presetXml ("PARAMETERS", "zorel-preset", 0.4f) } },
                      "Loaded startup preset: Deep 9.zrpreset", 0.4f, "Deep 9" },
        StartupCase { "wrong root", { { "a.zrpreset", presetXml ("SOUND", "zorel-preset", 0.5f) } },
                      "Could not load startup preset: Preset file is invalid.", 0.0f, "INIT MATERIAL STUDY" },
        StartupCase { "wrong kind", { { "a.zrpreset", presetXml ("PARAMETERS", "host-state", 0.5f) } },
                      "Could not load startup preset: Preset file is invalid.", 0.0f, "INIT MATERIAL STUDY" },
        StartupCase { "malformed", { { "a.zrpreset", "not a preset <<" } },
                      "Could not load startup preset: Could not read preset file.", 0.0f, "INIT MATERIAL STUDY" },
        StartupCase { "only other files", { { "readme.txt", "hello" } }, nullptr, 0.0f, "INIT MATERIAL STUDY" }));

TEST (EngineBypassSwitch, OnlyTheExactTextOneBypasses)
{
    // A null value stands for the variable being unset, which is why the failure message below
    // tests for it before printing.
    const std::pair<const char*, bool> cases[] = { { "1", true },    { "true", false }, { "yes", false },
                                                   { "01", false },  { "", false },     { nullptr, false } };
    for (const auto& [value, bypassed] : cases)
    {
        ScopedEnv env ("ZOREL_BYPASS_ENGINE", value);
        ZorelAudioProcessor processor;
        EXPECT_EQ (processor.isEngineBypassed(), bypassed) << (value ? value : "(unset)");
    }
}

TEST (ProcessorLifetime, SlotsStartEmptyWithTheirDropName)
{
    ZorelAudioProcessor processor;
    for (int i = 0; i < ZorelAudioProcessor::numSlots; ++i)
    {
        const auto slot = processor.captureMaterialSlotState (i);
        EXPECT_EQ (slot.displayName, "Drop sample");
        EXPECT_FALSE (slot.loaded);
        EXPECT_EQ (slot.material, nullptr);
        EXPECT_EQ (slot.markers, zorel::domain::MaterialMarkerState {});
    }
    EXPECT_EQ (processor.getCurrentPresetName(), "INIT MATERIAL STUDY");
}

TEST (ProcessorLifetime, DestructionWaitsForARunningJobAndQueuesNothingFromIt)
{
    // queued starts as true, the opposite of what is expected at the end, so the test passes only
    // if the job really ran that far and was refused.
    std::atomic<bool> jobStarted { false }, jobFinished { false }, queued { true };
    auto processor = std::make_unique<ZorelAudioProcessor>();
    // The job uses a plain pointer because the unique_ptr itself is being reset on this thread
    // while the job still runs.
    auto* p = processor.get();
    p->getWorkerPool().addJob ([&, p]
                               {
                                   jobStarted = true;
                                   while (! p->isShuttingDown())
                                       juce::Thread::sleep (1);
                                   juce::Thread::sleep (100); // still working while the destructor waits
                                   queued = p->queuePreparedChange ({});
                                   jobFinished = true;
                               });
    // Without this wait the destructor could begin before the job has started, and the test would
    // no longer cover a job that is already running.
    while (! jobStarted)
        juce::Thread::sleep (1);

    processor.reset();
    EXPECT_TRUE (jobFinished);
    EXPECT_FALSE (queued);
}

TEST (ProcessorLifetime, EveryParameterChangeIsCountedOnceFromAnyThread)
{
    ZorelAudioProcessor processor;
    auto* macro = processor.getParameterTree().getParameter ("macro_2");
    const auto before = processor.parameterChangeCounter.load();
    macro->setValueNotifyingHost (0.25f);
    EXPECT_EQ (processor.parameterChangeCounter.load(), before + 1);

    // The join comes before the counter is read, so the second change has certainly been made by
    // then. Exactly one more is expected, the same as for the change made on this thread.
    std::thread other ([macro] { macro->setValueNotifyingHost (0.75f); });
    other.join();
    EXPECT_EQ (processor.parameterChangeCounter.load(), before + 2);
}

TEST (ProcessorLifetime, ManyInstancesComeAndGo)
{
    for (int round = 0; round < 5; ++round)
    {
        // Two instances are alive together in each round, so state they might share is used by
        // both and then released five times over.
        ZorelAudioProcessor a, b;
        EXPECT_EQ (a.getName(), "Zorel");
    }
}

// Counts what the message thread dispatches, every millisecond it is let.
struct Ticker : juce::Timer
{
    // Atomic because the timer callback raises it on the message thread while the host thread
    // reads it.
    std::atomic<int> ticks { 0 };
    void timerCallback() override { ++ticks; }
};

// A host's own thread builds and destroys instances while the message thread runs
// on: nothing is dispatched while one is built or torn down, and a message thread
// that never answers is waited for only up to the limit.
TEST (ProcessorLifetime, BuiltOrDestroyedOffTheMessageThreadItHoldsThatThreadStill)
{
    zorel::MessageThreadHold onMessageThread;
    EXPECT_FALSE (onMessageThread.isHeld()) << "on the message thread there is nothing to hold";

    Ticker ticker;
    ticker.startTimer (1);
    std::atomic<bool> done { false }, held { false };
    // The start value -1 cannot be mistaken for a measurement: the 0 expected later must have been
    // stored by the host thread.
    std::atomic<int> ticksWhileHeld { -1 }, built { 0 };
    std::thread host ([&]
    {
        {
            // The hold lives only in this inner block. It ends before the processors below are
            // built, so each of them has to obtain the message thread for itself. With a tick due
            // every millisecond, 100 ms without one shows that dispatching really stopped.
            zorel::MessageThreadHold hold;
            held = hold.isHeld();
            const int before = ticker.ticks;
            juce::Thread::sleep (100);
            ticksWhileHeld = ticker.ticks - before;
        }
        for (int i = 0; i < 3; ++i)
        {
            auto processor = std::make_unique<ZorelAudioProcessor>();
            built += processor->getParameters().size() > 0 ? 1 : 0;
        }
        done = true;
    });
    // This thread has to pump messages here rather than join at once: the host thread's hold needs
    // an answer from the message thread, and nothing would give one while it sat in join. The join
    // follows once done is set.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 60000));
    host.join();
    EXPECT_TRUE (held);
    EXPECT_EQ (ticksWhileHeld, 0);
    EXPECT_EQ (built, 3);
    const int afterwards = ticker.ticks;
    pumpMessageLoop (50);
    EXPECT_GT (ticker.ticks, afterwards) << "let go again";
    ticker.stopTimer();

    // Nobody dispatches now: the hold gives up.
    std::thread unanswered ([&] { held = zorel::MessageThreadHold (200).isHeld(); });
    // Joining straight away keeps this thread from dispatching, so the hold runs into its limit of
    // 200 ms. held was true from the first part, so false can only come from this attempt.
    unanswered.join();
    EXPECT_FALSE (held);
    pumpMessageLoop (20);
}
} // namespace

namespace
{
TEST (UpdateCheckGate, ReadsTheSettingsFileEachTimeItIsAsked)
{
    TempFolder temp;
    const auto settings = temp / "settings.xml";
    ScopedEnv file ("ZOREL_SETTINGS_FILE", settings.getFullPathName().toRawUTF8());

    // The processor must come before the call to shared below, because the first gate handed over
    // is the one that counts. The later gate returns false, so the first true answer already
    // proves it is not in use.
    ZorelAudioProcessor first;
    // A later caller's gate is dropped: the first processor's stays in charge.
    const auto checker = zorel::UpdateChecker::shared ([] { return false; });

    EXPECT_TRUE (checker->checkAllowed()); // no file: on
    ASSERT_TRUE (settings.replaceWithText ("<ZorelSettings version=\"1\" checkForUpdatesOnStartup=\"0\"/>"));
    EXPECT_FALSE (checker->checkAllowed());
    ASSERT_TRUE (settings.replaceWithText ("<zorelsettings checkForUpdatesOnStartup=\"1\"/>"));
    EXPECT_TRUE (checker->checkAllowed());
    // The attribute says 0 here as it did in the first file, yet the check stays allowed: a root
    // element of another name does not count as settings.
    ASSERT_TRUE (settings.replaceWithText ("<OtherRoot checkForUpdatesOnStartup=\"0\"/>"));
    EXPECT_TRUE (checker->checkAllowed());
    ASSERT_TRUE (settings.replaceWithText ("not xml"));
    EXPECT_TRUE (checker->checkAllowed());
}
} // namespace
