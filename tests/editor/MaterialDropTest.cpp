/*
 * Turns what a drag carries, text or a list of paths, into the audio files it names, and marks the
 * layers that a drop would fill. The text tests write small files into a temporary folder and
 * compare the full path names that come back, order and duplicates included. In text, filename
 * elements take precedence over loose paths, and a raw scan finds them where the XML cannot be
 * parsed. The layer marks are plain arithmetic and need no files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "editor/MaterialDrop.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
using materialdrop::collectAudioFiles;
using materialdrop::collectAudioFilesFromText;

struct DroppedText : ::testing::Test
{
    test::TempFolder folder;

    // The content is a single letter and no audio, so a file is accepted by its name and kind and
    // not by what it holds.
    juce::File touch (const juce::String& name)
    {
        const auto file = folder / name;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
        return file;
    }

    static juce::StringArray pathsOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getFullPathName());
        return paths;
    }
};

TEST_F (DroppedText, NamesOnlyTheAudioFilesItSpellsOut)
{
    const auto kick = touch ("kick.wav").getFullPathName();
    const auto spaced = touch ("a b.wav").getFullPathName();
    const auto snare = touch ("snare.FLAC").getFullPathName();
    const auto notes = touch ("notes.txt").getFullPathName();
    const auto base = folder.folder.getFullPathName();

    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray expected;
    };
    // The third row shows the precedence: the element names a text file, so the result is empty
    // even though a valid path follows. In the row with the same path twice, the file URL counts
    // as a repeat too, and one entry remains.
    const Case cases[] = {
        { "an XML filename element", "<list><item><FileName> " + kick + " </FileName></item></list>", { kick } },
        { "a raw tag in malformed XML", "<a><b><filename>" + kick + "</filename>", { kick } },
        { "a filename element naming no audio skips the paths",
          "<filename>" + notes + "</filename>\n" + snare, {} },
        { "lines keep their spaces, in line order", spaced + "\n" + kick + "\r\n" + snare, { spaced, kick, snare } },
        { "several paths on one line", kick + " " + snare, { kick, snare } },
        { "quoted tokens", "\"" + spaced + "\"\t'" + kick + "'", { spaced, kick } },
        { "an escaped space in a file URL", "file://" + base.replace (" ", "%20") + "/a%20b.wav", { spaced } },
        { "a localhost file URL", "file://localhost" + kick, { kick } },
        { "an upper-case scheme stays as written", "FILE://" + kick, {} },
        { "a URL of another host", "file://otherhost" + kick, {} },
        { "the same path twice", kick + "\n" + kick + "\nfile://" + kick, { kick } },
        { "relative words and the home folder", "kick.wav\n~/kick.wav\n./kick.wav", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pathsOf (collectAudioFilesFromText (c.text)), c.expected) << c.what;
}

TEST_F (DroppedText, RelativeWordsNeverReachTheWorkingFolderOrHome)
{
    touch ("kick.wav");
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.folder.setAsCurrentWorkingDirectory());
    // The working folder belongs to the whole process. The results are gathered into one flag and
    // checked after the old folder is back, so a failure cannot leave the other tests in the
    // temporary one.
    const bool relative = collectAudioFilesFromText ("kick.wav").isEmpty()
                          && collectAudioFilesFromText ("\"kick.wav\" and some words/about it").isEmpty()
                          && collectAudioFiles ({ "kick.wav" }).isEmpty();
    previous.setAsCurrentWorkingDirectory();
    EXPECT_TRUE (relative);
}

TEST_F (DroppedText, DraggedPathsKeepOnlyExistingRegularAudioFiles)
{
    const auto loud = touch ("X.WAV").getFullPathName();
    const auto text = touch ("read me.txt").getFullPathName();
    (folder / "folder.wav").createDirectory();
    const auto pipe = (folder / "pipe.wav").getFullPathName();
    // Opening a pipe that nobody writes to would block, so it has to be turned away by its kind,
    // whatever its extension.
    ASSERT_EQ (mkfifo (pipe.toRawUTF8(), 0600), 0);

    EXPECT_EQ (pathsOf (collectAudioFiles ({ loud, text, (folder / "folder.wav").getFullPathName(),
                                             (folder / "missing.ogg").getFullPathName(), pipe, loud })),
               (juce::StringArray { loud, loud }))
        << "duplicates stay; folders, missing files and pipes go";
}

TEST_F (DroppedText, TextBeyondItsLimitOrWithADocumentTypeIsNotParsed)
{
    const auto kick = touch ("kick.wav").getFullPathName();
    // The first line alone would give the file. Text over the limit is dropped as a whole and not
    // cut to size.
    EXPECT_TRUE (collectAudioFilesFromText (kick + "\n" + juce::String::repeatedString ("x", 1100000)).isEmpty());

    // The XML reader is refused, yet the raw scan still finds the element.
    const auto declared = "<!DOCTYPE a [<!ENTITY e \"" + kick + "\">]><a><filename>&e;</filename><filename>" + kick
                          + "</filename></a>";
    // The first element holds just the reference &e;, which spells out no path; the second one
    // gives the result.
    EXPECT_EQ (pathsOf (collectAudioFilesFromText (declared)), juce::StringArray { kick });

    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<n>";
    EXPECT_EQ (pathsOf (collectAudioFilesFromText (deep + "<filename>" + kick + "</filename>")),
               juce::StringArray { kick })
        << "deep nesting never reaches the recursive parser";
}

TEST (DropMarks, TheTargetAndTheFollowingLayersWrapAndNeverExceedSix)
{
    using Marks = std::array<bool, 6>;
    // Layer 5 is followed by (5 + 1) % 6 = 0. A count of 7 stops at six layers, while a count of 0
    // or a negative target marks nothing.
    EXPECT_EQ (materialdrop::markedLayers (5, 2), (Marks { true, false, false, false, false, true }));
    EXPECT_EQ (materialdrop::markedLayers (2, 1), (Marks { false, false, true, false, false, false }));
    EXPECT_EQ (materialdrop::markedLayers (4, 7), (Marks { true, true, true, true, true, true }));
    EXPECT_EQ (materialdrop::markedLayers (4, 0), Marks {});
    EXPECT_EQ (materialdrop::markedLayers (-1, 3), Marks {});
}
} // namespace
} // namespace zorel
