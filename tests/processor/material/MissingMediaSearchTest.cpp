/*
 * Runs MissingMediaSearch on the test's own thread over real temporary folders and checks the
 * status, the completed flag and the candidates for the different ways a search can end. The
 * Search wrapper fills the wanted names by slot, runs the record and expects it to be marked
 * finished whatever the outcome. Expected matches and entry counts come from a separate walk of
 * the same tree, because the file system decides the order. The tests that stop a search part way
 * rely on when, and how often, the stop function is called.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "processor/material/MissingMediaSearch.h"
#include "support/TestSupport.h"

namespace
{
using zorel::MissingMediaSearch;
using namespace zorel::test;

// These sentences are compared in full with the status, so a change of wording in the search has
// to be repeated here.
const juce::String cancelled = "Search cancelled.";
const juce::String gaveWay = "Search stopped to let a load or restore go first; no matches were applied.";
const juce::String limitReached = "Search limit reached. Choose a smaller folder; no matches were applied.";
const juce::String unavailable = "Folder is unavailable.";
const juce::String searchFinished = "Search finished. Unmatched or ambiguous files can be relocated individually.";

juce::File touch (const TempFolder& root, const juce::String& relative)
{
    const auto file = root / relative;
    // A new parent folder is an entry of its own: touching a/kick.wav in an empty root adds two
    // entries to the walk.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

// Every entry of the tree in the order the walk meets them.
juce::Array<juce::File> walkOrder (const juce::File& folder)
{
    juce::Array<juce::File> all;
    // Folders are listed and links are not followed, to match what the search counts as entries;
    // other options would upset the number of stop checks expected below.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                             juce::File::FollowSymlinks::no))
        all.add (entry.getFile());
    return all;
}

// Owns one search record. The slot number indexes both wantedNames and candidates, so { 2,
// "KICK.WAV" } puts its matches in candidates[2].
struct Search
{
    MissingMediaSearch record;

    explicit Search (std::initializer_list<std::pair<int, const char*>> wanted)
    {
        for (const auto& [slot, name] : wanted)
            record.wantedNames[(size_t) slot] = name;
    }

    // The returned reference points into this object, so the Search has to outlive the result.
    MissingMediaSearch& run (const juce::File& folder, const std::function<bool()>& shouldStop = {})
    {
        record.run (folder, shouldStop);
        EXPECT_TRUE (record.finished.load());
        return record;
    }

    // Sums over every slot, so a match placed in a slot that did not ask for it is noticed too. A
    // file that serves two slots counts twice.
    int totalCandidates() const
    {
        int n = 0;
        for (const auto& list : record.candidates)
            n += list.size();
        return n;
    }
};

TEST (MissingMediaSearch, TakesTheFirstTwoMatchesInWalkOrderIgnoringCase)
{
    TempFolder root;
    touch (root, "a/kick.wav");
    touch (root, "b/deeper/kick.wav");
    touch (root, "c/kick.wav");
    touch (root, "c/snare.wav");
    // Begins with the wanted name but is not equal to it, so it must not match.
    touch (root, "kick.wav.bak");

    Search search ({ { 2, "KICK.WAV" } });
    const auto& result = search.run (root.folder);

    // Three files match and two are expected. Which two depends on the file system's order, so
    // they are taken from the walk rather than written down.
    juce::Array<juce::File> expected;
    for (const auto& f : walkOrder (root.folder))
        if (f.getFileName() == "kick.wav" && expected.size() < 2)
            expected.add (f);

    EXPECT_TRUE (result.completed);
    EXPECT_EQ (result.status, searchFinished);
    EXPECT_EQ (result.candidates[2], expected);
    EXPECT_EQ (search.totalCandidates(), 2);
}

TEST (MissingMediaSearch, AFolderIsNeverACandidateButIsSearched)
{
    TempFolder root;
    (root / "hat.wav").createDirectory();
    // The outer snare.wav is a folder and is passed over as a match, yet the walk goes into it and
    // finds the file of the same name.
    const auto inner = touch (root, "snare.wav/snare.wav");

    Search search ({ { 0, "hat.wav" }, { 1, "snare.wav" } });
    const auto& result = search.run (root.folder);

    EXPECT_TRUE (result.completed);
    EXPECT_TRUE (result.candidates[0].isEmpty());
    EXPECT_EQ (result.candidates[1], juce::Array<juce::File> { inner });
}

TEST (MissingMediaSearch, OneFileCanServeSeveralSlotsAndEmptyNamesAreNotSearched)
{
    TempFolder root;
    const auto pad = touch (root, "x/Pad.wav");
    touch (root, "other.wav");

    Search search ({ { 0, "pad.wav" }, { 4, "PAD.WAV" } });
    const auto& result = search.run (root.folder);

    EXPECT_TRUE (result.completed);
    EXPECT_EQ (result.candidates[0], juce::Array<juce::File> { pad });
    EXPECT_EQ (result.candidates[4], juce::Array<juce::File> { pad });
    // One file in slots 0 and 4 gives 2. A higher total would mean that a slot with an empty name
    // had picked something up.
    EXPECT_EQ (search.totalCandidates(), 2);
}

TEST (MissingMediaSearch, DoesNotFollowALinkToAFolder)
{
    TempFolder root, elsewhere;
    touch (elsewhere, "kick.wav");
    touch (root, "real/other.wav");
    ASSERT_TRUE (elsewhere.folder.createSymbolicLink (root / "linked", true));
    // This link bears the wanted name itself, so it would show up if a link to a folder were taken
    // for a file.
    ASSERT_TRUE (elsewhere.folder.createSymbolicLink (root / "kick.wav", true));
    // Proves that the link resolves; with a broken link, an empty result would say nothing about
    // following it.
    ASSERT_TRUE ((root / "linked/kick.wav").existsAsFile());

    Search search ({ { 3, "kick.wav" } });
    const auto& result = search.run (root.folder);

    EXPECT_TRUE (result.completed);
    EXPECT_EQ (result.status, searchFinished);
    EXPECT_TRUE (result.candidates[3].isEmpty()) << result.candidates[3][0].getFullPathName();
}

TEST (MissingMediaSearch, AFolderThatIsNotThereOrIsAFileIsUnavailable)
{
    TempFolder root;
    const auto file = touch (root, "kick.wav");

    // A missing path, a path to a file and a default File with an empty path. The file even has
    // the wanted name, but it is not a folder to search.
    for (const auto& folder : { root / "gone", file, juce::File() })
    {
        Search search ({ { 0, "kick.wav" } });
        const auto& result = search.run (folder);
        EXPECT_EQ (result.status, unavailable) << folder.getFullPathName();
        EXPECT_FALSE (result.completed);
    }
}

TEST (MissingMediaSearch, CancellingBeforeDuringOrAtTheEndLeavesItIncomplete)
{
    TempFolder root;
    touch (root, "a/kick.wav");
    touch (root, "b/kick.wav");
    touch (root, "c/d.wav");
    const int entries = walkOrder (root.folder).size();
    // Three folders and one file in each make 6, so an undisturbed search makes 8 stop checks: the
    // first before the walk, 2 to 7 before the entries and the eighth after it.
    ASSERT_EQ (entries, 6);

    {
        Search search ({ { 0, "kick.wav" } });
        // Set before the run, so the search ends without a candidate and with a different sentence
        // from the one for giving way.
        search.record.cancelRequested = true;
        const auto& result = search.run (root.folder);
        EXPECT_EQ (result.status, cancelled);
        EXPECT_FALSE (result.completed);
        EXPECT_EQ (search.totalCandidates(), 0);
    }

    // One check before the walk, one before each entry and one after the walk;
    // the stop may come at any of them.
    for (int stopAt = 1; stopAt <= entries + 2; ++stopAt)
    {
        Search search ({ { 0, "kick.wav" } });
        int calls = 0;
        const auto& result = search.run (root.folder, [&] { return ++calls == stopAt; });
        // An equal count shows that the search asked no more once it had been told to stop.
        EXPECT_EQ (calls, stopAt);
        EXPECT_EQ (result.status, gaveWay) << stopAt;
        EXPECT_FALSE (result.completed) << stopAt;
    }

    // Stopped only at the check after the walk: the matches are all there, yet the
    // search does not count as complete.
    Search search ({ { 0, "kick.wav" } });
    int calls = 0;
    const auto& result = search.run (root.folder, [&] { return ++calls == entries + 2; });
    EXPECT_EQ (result.candidates[0].size(), 2);
    EXPECT_FALSE (result.completed);
}

struct LimitCase
{
    int entries; // files directly in the folder, the wanted one among them
    // Reaching this number is allowed and going past it is not: 5 entries with a limit of 5
    // complete, 6 do not.
    int maxEntries;
    bool completes;
};

class MissingMediaSearchEntryLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P (MissingMediaSearchEntryLimit, ExaminesAtMostTheLimitThenStopsWithTheLimitSentence)
{
    const auto c = GetParam();
    TempFolder root;
    const auto wanted = c.entries > 0 ? touch (root, "kick.wav") : juce::File();
    // Starts at 1 because kick.wav is already one of the entries: 5 entries means kick.wav and
    // other1 to other4.
    for (int i = 1; i < c.entries; ++i)
        touch (root, "other" + juce::String (i) + ".wav");

    Search search ({ { 0, "kick.wav" } });
    // Calls the record directly, since the wrapper's run takes no limits; finished is therefore
    // checked by hand below.
    search.record.run (root.folder, {}, c.maxEntries, MissingMediaSearch::timeLimitMs);
    const auto& result = search.record;

    EXPECT_TRUE (result.finished.load());
    EXPECT_EQ (result.completed, c.completes);
    EXPECT_EQ (result.status, c.completes ? searchFinished : limitReached);
    // When the limit is hit, whether kick.wav was met first depends on the walk order, so the
    // candidates are not checked.
    if (c.completes && c.entries > 0)
    {
        EXPECT_EQ (result.candidates[0], juce::Array<juce::File> { wanted });
    }
}

// The cases sit on both sides of the limit. An empty folder completes even with a limit of 0, as
// there is no entry to exceed it.
INSTANTIATE_TEST_SUITE_P (Entries, MissingMediaSearchEntryLimit,
                          ::testing::Values (LimitCase { 1, 1, true }, LimitCase { 1, 0, false },
                                             LimitCase { 5, 5, true }, LimitCase { 6, 5, false },
                                             LimitCase { 0, 0, true }));

TEST (MissingMediaSearch, RunningPastTheTimeLimitStopsWithTheLimitSentence)
{
    TempFolder root;
    touch (root, "kick.wav");

    Search search ({ { 0, "kick.wav" } });
    int calls = 0;
    search.record.run (
        root.folder,
        [&]
        {
            ++calls;
            // Sleeps for 20 ms against a limit of 10 ms, so the time is already up when the first
            // check returns. That calls stays at 1 shows the search ends before asking a second
            // time.
            juce::Thread::sleep (20);
            return false;
        },
        MissingMediaSearch::entryLimit, 10.0);

    EXPECT_TRUE (search.record.finished.load());
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (search.record.status, limitReached);
    EXPECT_FALSE (search.record.completed);
}

TEST (MissingMediaSearch, AFailureDuringTheWalkIsReportedAndStillFinishes)
{
    TempFolder root;
    touch (root, "a/kick.wav");

    Search search ({ { 0, "kick.wav" } });
    int calls = 0;
    const auto& result = search.run (root.folder,
                                     [&]
                                     {
                                         // Call 1 comes before the walk, so throwing on call 2
                                         // places the failure at the first entry. The exception
                                         // must end up as a status and not escape from run.
                                         if (++calls == 2)
                                             throw std::runtime_error ("volume went away");
                                         return false;
                                     });

    EXPECT_EQ (result.status, juce::String ("Unable to search the folder."));
    EXPECT_FALSE (result.completed);
}
} // namespace
