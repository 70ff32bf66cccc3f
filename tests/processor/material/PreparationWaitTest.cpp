#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "processor/material/MaterialFileStream.h"
#include "processor/material/PreparedMaterialFixtures.h"
#include "processor/PluginProcessor.h"
#include "processor/StalledWorkers.h"

namespace zorel
{
namespace
{
// A preparation a host waits for gives the thread back when its reading never ends.
TEST (PreparationWait, GivesTheWaitingThreadBackWhenReadingNeverEnds)
{
    ZorelAudioProcessor processor;
    processor.preparationWaitLimitMs = 200;
    const auto before = processor.createPresetFingerprint();

    ZorelAudioProcessor::SlotFlags all {};
    all.fill (true);
    auto request = processor.reserveMaterialRequest (all);
    auto released = std::make_shared<juce::WaitableEvent>();
    std::atomic<bool> sawItselfStale { false };
    juce::String message;
    const bool applied = processor.runPreparation (request,
                                                   [&, released, request]
                                                   {
                                                       released->wait (-1);
                                                       sawItselfStale = ! processor.isMaterialRequestCurrent (request);
                                                       ZorelAudioProcessor::PreparedChange change;
                                                       change.request = request;
                                                       return change;
                                                   },
                                                   message);
    EXPECT_FALSE (applied);
    EXPECT_EQ (message, "Preparing the material took too long; the current sound is unchanged.");
    EXPECT_EQ (processor.createPresetFingerprint(), before);

    released->signal();
    processor.getWorkerPool().removeAllJobs (false, 5000);
    EXPECT_TRUE (sawItselfStale);
}

// A volume that stops answering: every read waits until the test lets it go on.
struct StalledVolume
{
    static inline juce::WaitableEvent readBegan { false };
    static inline juce::WaitableEvent answer { true };
    static inline std::atomic<int> openStreams { 0 };

    class Stream final : public juce::InputStream
    {
    public:
        explicit Stream (const juce::File& file) : inner (file) { ++openStreams; }
        ~Stream() override { --openStreams; }

        juce::int64 getTotalLength() override { return inner.getTotalLength(); }
        bool isExhausted() override { return inner.isExhausted(); }
        juce::int64 getPosition() override { return inner.getPosition(); }
        bool setPosition (juce::int64 position) override { return inner.setPosition (position); }
        int read (void* destination, int bytes) override
        {
            readBegan.signal();
            answer.wait (-1);
            return inner.read (destination, bytes);
        }

    private:
        juce::FileInputStream inner;
    };

    static std::unique_ptr<juce::InputStream> open (const juce::File& file) { return std::make_unique<Stream> (file); }
};

// The host deletes an instance whose worker is held up in such a read: the
// deletion returns, and the read, once it does end, reaches nothing of the
// deleted instance (AddressSanitizer watches) and delivers nothing.
TEST (PreparationWait, DeletingTheProcessorDoesNotWaitForAReadThatNeverReturns)
{
    test::TempFolder temp;
    const auto file = temp / "clicks.wav";
    ASSERT_TRUE (test::writeWav (file, test::ThreeClicks::audio(), test::ThreeClicks::rate));

    struct ScopedVolume
    {
        ScopedVolume() { replaceMaterialFileStreamOpener (&StalledVolume::open); }
        ~ScopedVolume()
        {
            StalledVolume::answer.signal();
            replaceMaterialFileStreamOpener (nullptr);
        }
    } volume;
    StalledVolume::answer.reset();

    const int heldBefore = stalledworkers::freeFinished();
    auto processor = std::make_unique<ZorelAudioProcessor>();
    std::atomic<bool> completed { false };
    processor->loadMaterialFilesAsync (0, { file }, [&] (PreparationResult, const juce::String&) { completed = true; });
    ASSERT_TRUE (StalledVolume::readBegan.wait (10000));

    // Should the deletion wait for the read after all, the volume answers in
    // the end, so that the test fails rather than hangs.
    std::atomic<bool> deleted { false }, answeredForTheDeletion { false };
    std::thread watchdog ([&]
                          {
                              for (int i = 0; i < 600 && ! deleted; ++i)
                                  juce::Thread::sleep (100);
                              if (! deleted)
                              {
                                  answeredForTheDeletion = true;
                                  StalledVolume::answer.signal();
                              }
                          });
    processor.reset();
    deleted = true;
    watchdog.join();
    EXPECT_FALSE (answeredForTheDeletion);
    EXPECT_EQ (stalledworkers::freeFinished(), heldBefore + (answeredForTheDeletion ? 0 : 1));

    // The read ends; the decoding finds its instance gone and stops.
    StalledVolume::answer.signal();
    for (int i = 0; i < 1000 && stalledworkers::freeFinished() > heldBefore; ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (stalledworkers::freeFinished(), heldBefore);
    EXPECT_EQ (StalledVolume::openStreams.load(), 0);
    EXPECT_FALSE (completed);
}
} // namespace
} // namespace zorel
