/*
 * Checks how the content library maps files to portable keys and back, lists presets, materials
 * and shapes, and copies files in without touching factory content. Most cases run on a fixture
 * that points ZOREL_LIBRARY_ROOT at a fresh folder; the others unset the variable and move HOME,
 * so that the default root and the bundled factory folder come into play. The library reads the
 * environment at every call, which lets a test switch roots by opening a scope. Cases that depend
 * on the bundle folder share real disk state with other test processes and therefore hold an
 * inter-process lock for their whole length.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "processor/presets/ContentLibrary.h"
#include "support/TestSupport.h"

namespace
{
using zorel::ContentLibrary;
using zorel::LibraryContent;
using zorel::LibraryItem;
using namespace zorel::test;

// Creates missing parent folders first, so tests can name deep paths directly. It returns the
// file, which lets a call stand as the initialiser of a constant or as an argument. A failed write
// is reported but does not stop the test.
juce::File write (const juce::File& file, const juce::String& content = "data")
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (content)) << file.getFullPathName();
    return file;
}

// Looks at one level only and counts folders as well as files, so an unexpected leftover of either
// sort shows up. Sorting makes the result independent of the order in which the file system lists
// entries.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

// The content library with ZOREL_LIBRARY_ROOT on a fresh folder: the root is
// that folder and the factory folder its "Factory" child.
class LibraryRoot : public ::testing::Test
{
protected:
    TempFolder temp;
    // Must stay declared after the temporary folder, whose path it reads. Members are destroyed in
    // reverse order, so the variable is also put back before that folder object goes away.
    ScopedEnv rootVariable { "ZOREL_LIBRARY_ROOT", temp.folder.getFullPathName().toRawUTF8() };
    TempFolder outside;

    juce::File root() const { return temp.folder; }
};

TEST_F (LibraryRoot, RootsFollowTheEnvironmentAtEveryCall)
{
    EXPECT_EQ (ContentLibrary::defaultRoot(), root());
    EXPECT_EQ (ContentLibrary::factoryRoot(), root().getChildFile ("Factory"));
    EXPECT_EQ (ContentLibrary().root, root());

    {
        ScopedEnv other ("ZOREL_LIBRARY_ROOT", outside.folder.getFullPathName().toRawUTF8());
        EXPECT_EQ (ContentLibrary::defaultRoot(), outside.folder);
        EXPECT_EQ (ContentLibrary::factoryRoot(), outside.folder.getChildFile ("Factory"));
    }
    {
        // A relative value is taken from the current working directory, not from the home folder
        // or the earlier root.
        ScopedEnv relative ("ZOREL_LIBRARY_ROOT", "some/library");
        EXPECT_EQ (ContentLibrary::defaultRoot(), juce::File::getCurrentWorkingDirectory().getChildFile ("some/library"));
    }
    // Both inner scopes have ended, so the fixture's value applies again. A root remembered from
    // an earlier call would fail here.
    EXPECT_EQ (ContentLibrary::defaultRoot(), root());
}

// The factory folder of a bundle is looked for two levels above the binary,
// here the test executable, where every test binary of the build looks too.
juce::File bundledFactoryFolder()
{
    // For a binary at build/tests/bin/run, the two parent steps give build/tests, and the result
    // is build/tests/Resources/Factory.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile ("Resources/Factory");
}

// Held by a case while it relies on what sits in that folder, so that a case
// making the folder in another process (ctest runs them side by side) waits
// for one reading it to end, and the other way round.
class BundledFactoryFolderLock
{
public:
    BundledFactoryFolderLock() { lock.enter(); }
    ~BundledFactoryFolderLock() { lock.exit(); }

private:
    // The name is derived from the folder's path, so test binaries that look at the same folder
    // contend for one lock, while a build tree elsewhere normally gets a different one.
    juce::InterProcessLock lock { "zorel-tests-" + juce::String::toHexString (bundledFactoryFolder().hashCode64()) };
};

TEST (LibraryDefaultRoot, IsInTheDocumentsFolderWhenTheVariableIsUnsetOrEmpty)
{
    // Declared first so that it is released last, also when the assertion below leaves the test
    // early.
    const BundledFactoryFolderLock noBundleMadeMeanwhile;
    TempFolder home;
    ScopedEnv homeVariable ("HOME", home.folder.getFullPathName().toRawUTF8());
    const auto expected = home.folder.getChildFile ("Documents/VST3 Presets/Zorel");
    // An existing bundle folder would take the place of the root's own "Factory" child, and the
    // expectations below would not hold. The assertion ends the case rather than letting it report
    // misleading failures.
    ASSERT_FALSE (bundledFactoryFolder().getParentDirectory().exists()) << "left behind by an earlier run";

    // The cast gives both list entries the same type; a bare nullptr next to a string literal
    // would not compile in this loop.
    for (const char* value : { static_cast<const char*> (nullptr), "" })
    {
        ScopedEnv rootVariable ("ZOREL_LIBRARY_ROOT", value);
        EXPECT_EQ (ContentLibrary::defaultRoot(), expected);
        EXPECT_EQ (ContentLibrary::factoryRoot(), expected.getChildFile ("Factory"));
    }
}

TEST_F (LibraryRoot, KeysNameFilesRelativeToTheirBaseAndResolveBack)
{
    struct Case
    {
        juce::File file;
        juce::String key;
    };
    // Covers both bases, a file directly in the root, and three paths that have no key: a file
    // elsewhere, the root itself and its parent.
    const Case cases[] = {
        { root().getChildFile ("Factory/Pads/Soft.zrpreset"), "Factory/Pads/Soft.zrpreset" },
        { root().getChildFile ("Factory/Init.zrpreset"), "Factory/Init.zrpreset" },
        { root().getChildFile ("Mine/A.zrpreset"), "Mine/A.zrpreset" },
        { root().getChildFile ("materials/kick.wav"), "materials/kick.wav" },
        { root().getChildFile ("top.zrshape"), "top.zrshape" },
        { outside.folder.getChildFile ("A.zrpreset"), "" },
        { root(), "" },
        { root().getParentDirectory(), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        EXPECT_EQ (ContentLibrary::keyForFile (c.file), c.key);
        // A file without a key has nothing to resolve back, so only the first direction is checked
        // for it.
        if (c.key.isNotEmpty())
        {
            EXPECT_EQ (ContentLibrary::resolveKey (c.key), c.file);
        }
    }
    EXPECT_FALSE (root().getChildFile ("Mine").exists()); // neither direction needs the file
}

TEST_F (LibraryRoot, AcceptableKeysResolveInsideTheirBase)
{
    // Keys are normalised before they are joined to their base: single dots and doubled slashes
    // vanish, and ".." is accepted as long as the path stays below the base.
    // "Mine/Old/../A.zrpreset" therefore becomes "Mine/A.zrpreset". A "~" in the middle of a user
    // key is an ordinary folder name.
    const std::pair<const char*, const char*> cases[] = {
        { "Mine/A.zrpreset", "Mine/A.zrpreset" },
        { "factory/x.wav", "factory/x.wav" }, // only the exact "Factory/" selects the factory base
        { "./Mine/A.zrpreset", "Mine/A.zrpreset" },
        { "Mine/./A.zrpreset", "Mine/A.zrpreset" },
        { "Mine//A.zrpreset", "Mine/A.zrpreset" },
        { "Mine/Old/../A.zrpreset", "Mine/A.zrpreset" },
        { "Mine/../A.zrpreset", "A.zrpreset" },
        { "Factory/Pads/../Soft.zrpreset", "Factory/Soft.zrpreset" },
        { "Mine/~/A.zrpreset", "Mine/~/A.zrpreset" },
    };
    for (const auto& [key, relative] : cases)
        EXPECT_EQ (ContentLibrary::resolveKey (key), root().getChildFile (relative)) << key;

    // Builds a key just under the limit. For an even limit N, the repeats give 2 * (N / 2 - 8) = N
    // - 16 characters and "x.wav" adds 5, which makes N - 11.
    const auto deep = juce::String::repeatedString ("a/", ContentLibrary::maxKeyLength / 2 - 8) + "x.wav";
    EXPECT_EQ (ContentLibrary::resolveKey (deep), root().getChildFile (deep));
    EXPECT_EQ (ContentLibrary::keyForFile (root().getChildFile (deep)), deep);
}

TEST_F (LibraryRoot, KeysThatLeaveTheirBaseOrAreAbsoluteResolveToNothing)
{
    // Lies inside the root, yet must be refused as a key because it is absolute: the form of the
    // key counts, not only where it leads.
    const juce::String sensitive = root().getChildFile ("secret.wav").getFullPathName();
    // Besides plain escapes, the list holds keys that end on the base itself ("." and "Mine/.."
    // and "Factory/"), since a key has to name something below it. After "Factory/" the rest is
    // judged like a key of its own, so an absolute path or a leading "~" is refused there too. The
    // last entry is 2 * 20000 + 5 = 40005 characters long.
    const juce::String cases[] = {
        "",
        "/etc/passwd",
        "~/x.wav",
        "~root/x.wav",
        sensitive,
        "../x.wav",
        "..",
        ".",
        "Mine/..",
        "Mine/../../x.wav",
        "Mine/../../../x.wav",
        "Mine/./../../x.wav",
        "Mine\\..\\..\\x.wav",
        "Factory/",
        "Factory/..",
        "Factory/../../x.wav",
        "Factory/../Mine/A.zrpreset", // inside the root, but outside the factory base
        "Factory//etc/passwd",
        "Factory/~/x.wav",
        "Factory/" + sensitive,
        "./~/x.wav",
        juce::String::repeatedString ("a/", 20000) + "x.wav", // longer than any path
    };
    for (const auto& key : cases)
        EXPECT_EQ (ContentLibrary::resolveKey (key), juce::File()) << key;
}

TEST_F (LibraryRoot, LetterCaseOfPathsFollowsTheFileSystem)
{
    // Where names ignore case, "factory" and "Factory" are one folder and "a.wav" and "A.wav" one
    // file, so the expectations below would contradict the file system.
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "case-insensitive file names";

    // "factory" is an ordinary user folder beside "Factory".
    const auto user = write (root().getChildFile ("factory/Soft.zrpreset"));
    EXPECT_EQ (ContentLibrary::keyForFile (user), "factory/Soft.zrpreset");
    juce::String error;
    EXPECT_TRUE (ContentLibrary::writableDestination (user, error));
    EXPECT_TRUE (error.isEmpty());

    // Two names that differ in case are two files: the copy must happen.
    const auto lower = write (outside / "a.wav", "lower");
    const auto upper = outside / "A.wav";
    ASSERT_TRUE (ContentLibrary::copyFile (lower, upper, error)) << error;
    EXPECT_EQ (upper.loadFileAsString(), "lower");
    EXPECT_EQ (lower.loadFileAsString(), "lower");
}

TEST_F (LibraryRoot, RefreshListsOneKindInNaturalOrder)
{
    // Mixes wanted files with near misses: a wanted extension followed by another one, a plain
    // text file, and a folder whose own name ends in ".zrpreset". That folder must not be listed
    // as a preset.
    for (const auto* path : { "Pad 10.zrpreset", "Pad 2.zrpreset", "._Soft.zrpreset", "Bank/Soft.zrpreset",
                              "Factory/Pads/Warm.zrpreset", "Factory/Init.zrpreset", "notes.txt", "Pad.zrpreset.bak",
                              "Drums/Kick.WAV", "Drums/snare.aiff", "Drums/loop.Ogg", "Drums/hat.wav.txt", "a.zrshape",
                              "Folder.zrpreset/inner.txt" })
        write (root().getChildFile (path));

    struct Expected
    {
        const char* name;
        const char* folder;
        bool factory;
        const char* path;
    };
    const auto check = [&] (LibraryContent kind, std::vector<Expected> expected)
    {
        ContentLibrary library;
        library.refresh (kind);
        library.refresh (kind); // a second scan replaces the first
        // Has to be an assertion that returns, because the loop below indexes the items by the
        // expected count.
        ASSERT_EQ (library.items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE (expected[i].path);
            EXPECT_EQ (library.items[i].name, expected[i].name);
            EXPECT_EQ (library.items[i].folder, expected[i].folder);
            EXPECT_EQ (library.items[i].factory, expected[i].factory);
            EXPECT_EQ (library.items[i].file, root().getChildFile (expected[i].path));
        }
    };

    // Items are ordered by folder first, with the root's own files in front, then by name. Numbers
    // inside names compare by value, so "Pad 2" comes before "Pad 10". Preset names drop their
    // extension, and a leading "._" does not hide a file.
    check (LibraryContent::presets, { { "._Soft", "", false, "._Soft.zrpreset" },
                                      { "Pad 2", "", false, "Pad 2.zrpreset" },
                                      { "Pad 10", "", false, "Pad 10.zrpreset" },
                                      { "Soft", "Bank", false, "Bank/Soft.zrpreset" },
                                      { "Init", "Factory", true, "Factory/Init.zrpreset" },
                                      { "Warm", "Factory/Pads", true, "Factory/Pads/Warm.zrpreset" } });
    // Materials keep their extension in the name, unlike presets and shapes. Extensions match in
    // any letter case, as "Kick.WAV" and "loop.Ogg" show.
    check (LibraryContent::materials, { { "Kick.WAV", "Drums", false, "Drums/Kick.WAV" },
                                        { "loop.Ogg", "Drums", false, "Drums/loop.Ogg" },
                                        { "snare.aiff", "Drums", false, "Drums/snare.aiff" } });
    check (LibraryContent::shapes, { { "a", "", false, "a.zrshape" } });
    // A kind outside the three used above gives an empty list rather than the items of some
    // default kind.
    check (static_cast<LibraryContent> (7), {});
}

TEST_F (LibraryRoot, RefreshOfAnotherFolderUsesItsOwnFactoryChild)
{
    const auto other = outside.folder;
    write (other.getChildFile ("Factory/Bass/Deep.zrpreset"));
    write (other.getChildFile ("Mine.zrpreset"));
    write (root().getChildFile ("Elsewhere.zrpreset"));

    // The root passed in wins over the environment variable, which still points at the fixture's
    // folder. "Elsewhere.zrpreset" must therefore stay out, and the factory flag follows the
    // "Factory" child of the given folder.
    ContentLibrary library (other);
    library.refresh (LibraryContent::presets);
    ASSERT_EQ (library.items.size(), 2u);
    EXPECT_EQ (library.items[0].name, "Mine");
    EXPECT_FALSE (library.items[0].factory);
    EXPECT_EQ (library.items[1].folder, "Factory/Bass");
    EXPECT_TRUE (library.items[1].factory);

    // A root that does not exist is an empty library, not an error.
    ContentLibrary missing (other.getChildFile ("absent"));
    missing.refresh (LibraryContent::presets);
    EXPECT_TRUE (missing.items.empty());
}

TEST_F (LibraryRoot, UniqueDestinationCountsOnInBrackets)
{
    const auto folder = outside.folder;
    const auto source = write (root().getChildFile ("Lead.zrpreset"));
    // Only the file name of the source matters, and it is kept while it is free in the target
    // folder.
    EXPECT_EQ (ContentLibrary::uniqueDestination (folder, source), folder.getChildFile ("Lead.zrpreset"));

    write (folder.getChildFile ("Lead.zrpreset"));
    // Counting starts at 2 because the unnumbered file counts as the first.
    EXPECT_EQ (ContentLibrary::uniqueDestination (folder, source), folder.getChildFile ("Lead(2).zrpreset"));
    write (folder.getChildFile ("Lead(2).zrpreset"));
    EXPECT_EQ (ContentLibrary::uniqueDestination (folder, source), folder.getChildFile ("Lead(3).zrpreset"));

    // A number already at the end of the name is counted on, not wrapped in another pair:
    // "Lead(4)" leads to "Lead(5)" and not to "Lead(4)(2)". The gap left at "Lead(3)" is not
    // filled.
    const auto numbered = write (folder.getChildFile ("Lead(4).zrpreset"));
    EXPECT_EQ (ContentLibrary::uniqueDestination (folder, numbered), folder.getChildFile ("Lead(5).zrpreset"));
}

TEST_F (LibraryRoot, FactoryContentIsNotWritable)
{
    const juce::String readOnly = "Factory content is read-only. Save into a user bank.";
    // None of these paths exists, so the refusal rests on the location alone. The factory folder
    // itself is refused as well as anything below it.
    for (const auto& destination : { root().getChildFile ("Factory"), root().getChildFile ("Factory/x.zrpreset"),
                                     root().getChildFile ("Factory/Deep/x.zrpreset") })
    {
        juce::String error;
        EXPECT_FALSE (ContentLibrary::writableDestination (destination, error)) << destination.getFullPathName();
        EXPECT_EQ (error, readOnly);
    }

    // Filled in beforehand to show that a successful check leaves the caller's text alone.
    juce::String error = "untouched";
    EXPECT_TRUE (ContentLibrary::writableDestination (root().getChildFile ("Mine/x.zrpreset"), error));
    EXPECT_TRUE (ContentLibrary::writableDestination (outside / "x.zrpreset", error));
    EXPECT_EQ (error, "untouched");

    const auto source = write (outside / "x.wav");
    EXPECT_FALSE (ContentLibrary::copyFile (source, root().getChildFile ("Factory/New/x.wav"), error));
    EXPECT_EQ (error, readOnly);
    // The refusal must come before any folder is created, or a rejected copy would leave an empty
    // factory folder behind.
    EXPECT_FALSE (root().getChildFile ("Factory").exists());
}

TEST_F (LibraryRoot, CopyFileCopiesReplacesOrRecognisesItself)
{
    const auto source = write (outside / "src.wav", "new");
    juce::String error;

    // Neither "a" nor "a/b" exists yet; the copy has to create the folders on the way.
    const auto nested = root().getChildFile ("a/b/c.wav");
    ASSERT_TRUE (ContentLibrary::copyFile (source, nested, error)) << error;
    EXPECT_EQ (nested.loadFileAsString(), "new");

    const auto existing = write (root().getChildFile ("old.wav"), "old content");
    ASSERT_TRUE (ContentLibrary::copyFile (source, existing, error));
    EXPECT_EQ (existing.loadFileAsString(), "new");

    // Copying a file onto itself succeeds without work. Clearing the destination first would
    // destroy the only content there is.
    EXPECT_TRUE (ContentLibrary::copyFile (source, source, error));
    EXPECT_EQ (source.loadFileAsString(), "new");

    // A second name of the same file is the same file: nothing is deleted or copied.
    const auto link = outside / "link.wav";
    // The two paths differ but lead to the same data, so comparing path texts is not enough to
    // recognise the file. The equivalence check afterwards proves that the link was not replaced
    // by a separate copy.
    std::filesystem::create_hard_link (source.getFullPathName().toStdString(), link.getFullPathName().toStdString());
    EXPECT_TRUE (ContentLibrary::copyFile (source, link, error));
    EXPECT_TRUE (std::filesystem::equivalent (source.getFullPathName().toStdString(), link.getFullPathName().toStdString()));
    EXPECT_TRUE (error.isEmpty());

    const auto missing = outside / "missing.wav";
    // Source and destination are the same path here, but a missing source still fails: existence
    // is needed even where nothing would be copied.
    EXPECT_FALSE (ContentLibrary::copyFile (missing, missing, error));
    EXPECT_FALSE (ContentLibrary::copyFile (missing, root().getChildFile ("m.wav"), error));
    EXPECT_EQ (error, "Could not import missing.wav");
    EXPECT_FALSE (root().getChildFile ("m.wav").exists());

    // A plain file stands where the destination needs a folder, so the folder cannot be created
    // and the import fails.
    const auto blocked = write (root().getChildFile ("plain-file"));
    // Cleared so that the message checked below can only come from the next call.
    error.clear();
    EXPECT_FALSE (ContentLibrary::copyFile (source, blocked.getChildFile ("x.wav"), error));
    EXPECT_EQ (error, "Could not import src.wav");
}

TEST_F (LibraryRoot, StoreMaterialImportsAnOutsideFileOnce)
{
    const auto source = write (outside / "kick.wav", "kick bytes");
    juce::String error;

    // The second import finds the first copy with equal bytes and returns it, so repeated imports
    // do not pile up numbered files.
    const auto first = ContentLibrary::storeMaterial (source, error);
    const auto second = ContentLibrary::storeMaterial (source, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (first, root().getChildFile ("materials/kick.wav"));
    EXPECT_EQ (second, first);
    EXPECT_EQ (first.loadFileAsString(), "kick bytes");
    EXPECT_EQ (namesIn (root().getChildFile ("materials")), juce::StringArray ("kick.wav")); // no temporary left
    EXPECT_EQ (ContentLibrary::keyForFile (first), "materials/kick.wav");
    EXPECT_EQ (ContentLibrary::resolveKey (ContentLibrary::keyForFile (first)), first);

    // A file already in the library is its own home.
    const auto inside = write (root().getChildFile ("Mine/snare.flac"));
    // Files under the user root and under the factory root are both returned as they are. The
    // count below stays at 1 because neither is copied into "materials".
    const auto inFactory = write (root().getChildFile ("Factory/hat.mp3"));
    EXPECT_EQ (ContentLibrary::storeMaterial (inside, error), inside);
    EXPECT_EQ (ContentLibrary::storeMaterial (inFactory, error), inFactory);
    EXPECT_EQ (namesIn (root().getChildFile ("materials")).size(), 1);
}

TEST_F (LibraryRoot, StoreMaterialNumbersNamesTakenByOtherContent)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> present; // name in "materials", content ("" = a folder)
        const char* expected;
        int entriesAfter;
    };
    // Names are tried in turn until one is free or already holds the same bytes. With "other" in
    // kick.wav and "kick!" in kick_2.wav, both differ from "kick", so the copy becomes kick_3.wav.
    // "kack" has the same length as "kick", so sizes alone cannot decide.
    const Case cases[] = {
        { "empty folder", {}, "kick.wav", 1 },
        { "same bytes", { { "kick.wav", "kick" } }, "kick.wav", 1 },
        { "same bytes under the second name", { { "kick.wav", "other" }, { "kick_2.wav", "kick" } }, "kick_2.wav", 2 },
        { "both names taken", { { "kick.wav", "other" }, { "kick_2.wav", "kick!" } }, "kick_3.wav", 3 },
        { "same size, other bytes", { { "kick.wav", "kack" } }, "kick_2.wav", 2 },
        { "a folder of that name", { { "kick.wav", "" } }, "kick_2.wav", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder library;
        // Overrides the fixture's root for one round, so that files of one case cannot influence
        // the names chosen in the next.
        ScopedEnv rootVariable ("ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8());
        const auto materials = library / "materials";
        for (const auto& [name, content] : c.present)
        {
            if (juce::String (content).isEmpty())
                materials.getChildFile (name).createDirectory();
            else
                write (materials.getChildFile (name), content);
        }
        const auto source = write (outside / "kick.wav", "kick");

        juce::String error;
        const auto stored = ContentLibrary::storeMaterial (source, error);
        EXPECT_EQ (stored, materials.getChildFile (c.expected)) << error;
        EXPECT_EQ (stored.loadFileAsString(), "kick");
        // Counts folders too. A higher number would mean an extra copy or a leftover temporary
        // file.
        EXPECT_EQ (namesIn (materials).size(), c.entriesAfter) << namesIn (materials).joinIntoString (", ");
    }
}

TEST_F (LibraryRoot, StoreMaterialRefusesMissingFoldersAndOtherTypes)
{
    // Carries a supported extension but is a folder, so the extension alone must not be enough.
    const auto folder = outside / "folder.wav";
    folder.createDirectory();
    const auto text = write (outside / "notes.txt");

    for (const auto& source : { outside / "missing.wav", folder, text })
    {
        juce::String error;
        EXPECT_EQ (ContentLibrary::storeMaterial (source, error), juce::File());
        EXPECT_EQ (error, "Material source is missing or unsupported: " + source.getFileName());
    }
    // The source is checked before anything is created, so refused imports leave no empty
    // "materials" folder.
    EXPECT_FALSE (root().getChildFile ("materials").exists());

    // "materials" taken by a plain file: the copy cannot create its folder.
    write (root().getChildFile ("materials"));
    juce::String error;
    EXPECT_EQ (ContentLibrary::storeMaterial (write (outside / "kick.wav"), error), juce::File());
    EXPECT_EQ (error, "Could not import kick.wav");
}

TEST_F (LibraryRoot, ConcurrentImportsOfOneFileShareOneCopy)
{
    // 4 * 100000 characters give the copy some length, which leaves room for the threads to
    // overlap.
    const auto source = write (outside / "loop.wav", juce::String::repeatedString ("loop", 100000));
    constexpr int threadCount = 8;
    // Sized before the threads start; each one writes only its own element, so the results need no
    // lock.
    std::vector<juce::File> results (threadCount);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back ([&, i]
                                  {
                                      juce::String error;
                                      results[(size_t) i] = ContentLibrary::storeMaterial (source, error);
                                  });
        for (auto& t : threads)
            t.join();
    }
    for (const auto& result : results)
        EXPECT_EQ (result, root().getChildFile ("materials/loop.wav"));
    // One entry means that no thread took a half-written copy for other content and moved on to a
    // numbered name, and that no temporary file stayed behind.
    EXPECT_EQ (namesIn (root().getChildFile ("materials")), juce::StringArray ("loop.wav"));
}

// The factory folder inside the plug-in bundle, made for the test and removed
// afterwards; the user root lives in a temporary home.
class BundledFactory : public ::testing::Test
{
protected:
    // The first member, so it is taken before the folder is looked at and released only after
    // TearDown has removed it.
    const BundledFactoryFolderLock folderIsOurs;
    TempFolder home;
    ScopedEnv homeVariable { "HOME", home.folder.getFullPathName().toRawUTF8() };
    ScopedEnv rootVariable { "ZOREL_LIBRARY_ROOT", nullptr };
    juce::File bundle = bundledFactoryFolder();
    juce::File userRoot = home.folder.getChildFile ("Documents/VST3 Presets/Zorel");
    // Set only once this fixture has made the folder. TearDown also runs after a skipped or failed
    // SetUp, and without the flag it would delete a folder that belongs to someone else.
    bool created = false;

    void SetUp() override
    {
        // Tests the parent "Resources" and not just "Factory", because TearDown deletes the whole
        // parent.
        if (bundle.getParentDirectory().exists())
            GTEST_SKIP() << "a Resources folder already sits beside the test binaries";
        ASSERT_TRUE (bundle.createDirectory());
        created = true;
    }

    void TearDown() override
    {
        if (created)
            bundle.getParentDirectory().deleteRecursively();
    }
};

TEST_F (BundledFactory, HidesTheRootsOwnFactoryFolder)
{
    // Both roots are confirmed before any write, so that a wrong root ends the test instead of
    // scattering files elsewhere.
    ASSERT_EQ (ContentLibrary::defaultRoot(), userRoot);
    ASSERT_EQ (ContentLibrary::factoryRoot(), bundle);

    const auto shipped = write (bundle.getChildFile ("Pads/Soft.zrpreset"));
    const auto top = write (bundle.getChildFile ("Init.zrpreset"));
    const auto hidden = write (userRoot.getChildFile ("Factory/Old.zrpreset"));
    const auto mine = write (userRoot.getChildFile ("Mine/A.zrpreset"));

    EXPECT_EQ (ContentLibrary::keyForFile (shipped), "Factory/Pads/Soft.zrpreset");
    EXPECT_EQ (ContentLibrary::resolveKey ("Factory/Pads/Soft.zrpreset"), shipped);
    // Its natural key, "Factory/Old.zrpreset", would resolve into the bundle and name a different
    // file, so it gets none.
    EXPECT_EQ (ContentLibrary::keyForFile (hidden), "");
    EXPECT_EQ (ContentLibrary::keyForFile (mine), "Mine/A.zrpreset");

    ContentLibrary library;
    library.refresh (LibraryContent::presets);
    // Four presets were written; the one in the root's own factory folder is left out.
    ASSERT_EQ (library.items.size(), 3u);
    // Factory items do not always come last: folders sort by name, so "Factory" and "Factory/Pads"
    // precede "Mine".
    EXPECT_EQ (library.items[0].file, top);
    EXPECT_EQ (library.items[0].folder, "Factory");
    EXPECT_TRUE (library.items[0].factory);
    EXPECT_EQ (library.items[1].file, shipped);
    EXPECT_EQ (library.items[1].folder, "Factory/Pads");
    EXPECT_TRUE (library.items[1].factory);
    EXPECT_EQ (library.items[2].file, mine);
    EXPECT_FALSE (library.items[2].factory);

    // The hidden folder stays read-only although it is not listed, since anything saved there
    // would not show up in the library.
    for (const auto& destination : { shipped, hidden, bundle.getChildFile ("New.zrpreset") })
    {
        juce::String error;
        EXPECT_FALSE (ContentLibrary::writableDestination (destination, error)) << destination.getFullPathName();
        EXPECT_EQ (error, "Factory content is read-only. Save into a user bank.");
    }

    // A bundled material needs no copy; one from the hidden folder is imported.
    const auto sample = write (bundle.getChildFile ("Kits/kick.wav"));
    const auto stray = write (userRoot.getChildFile ("Factory/snare.wav"));
    juce::String error;
    EXPECT_EQ (ContentLibrary::storeMaterial (sample, error), sample);
    // The stray file has no key where it lies; importing it into "materials" gives it a place that
    // a key can name.
    EXPECT_EQ (ContentLibrary::storeMaterial (stray, error), userRoot.getChildFile ("materials/snare.wav"));
}
} // namespace
