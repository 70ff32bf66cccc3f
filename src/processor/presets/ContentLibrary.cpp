#include "processor/presets/ContentLibrary.h"

#include "processor/material/PreparedMaterialFileTypes.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace zorel
{
namespace
{
juce::String libraryRootVariable()
{
    return juce::SystemStats::getEnvironmentVariable ("ZOREL_LIBRARY_ROOT", {});
}

juce::StringArray extensionsOf (LibraryContent kind)
{
    switch (kind)
    {
        case LibraryContent::presets: return { "zrpreset" };
        case LibraryContent::shapes: return { "zrshape" };
        case LibraryContent::materials: return materialFileExtensions();
    }
    return {};
}

bool hasExtensionOf (const juce::File& file, LibraryContent kind)
{
    const auto name = file.getFileName();
    for (const auto& extension : extensionsOf (kind))
        if (name.endsWithIgnoreCase ("." + extension))
            return true;
    return false;
}

// By the platform's letter-case rule, as juce::File compares paths, so on a
// case-sensitive system "a" and "A" stay different folders. One comparison of
// the path texts: walking up the parents costs the square of the path's length.
bool isInside (const juce::File& file, const juce::File& folder)
{
    const auto& folderPath = folder.getFullPathName();
    const auto& path = file.getFullPathName();
    if (folderPath.isEmpty())
        return false;
    const auto prefix = folderPath.endsWithChar (juce::File::getSeparatorChar())
                            ? folderPath
                            : folderPath + juce::File::getSeparatorChar();
    if (path.length() <= prefix.length())
        return false;
    return juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix);
}

bool isOrIsInside (const juce::File& file, const juce::File& folder)
{
    return file == folder || isInside (file, folder);
}

juce::String keyPath (const juce::File& file, const juce::File& folder)
{
    return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
}

bool looksAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/') || path.startsWithChar ('\\') || path.startsWithChar ('~')
           || juce::File::isAbsolutePath (path);
}

// A key's path with "." and empty steps dropped and ".." applied to the steps
// before it, or nothing when it climbs above its start or is absolute. The
// framework's child-file operation only handles leading steps, so a key such as
// "Mine/../../x" must be settled here before the containment test.
std::optional<juce::String> normalisedKeyPath (const juce::String& path)
{
    if (looksAbsolute (path))
        return std::nullopt;

    juce::StringArray steps;
    for (const auto& step : juce::StringArray::fromTokens (path, "/\\", {}))
    {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..")
        {
            if (steps.isEmpty())
                return std::nullopt;
            steps.remove (steps.size() - 1);
            continue;
        }
        steps.add (step);
    }

    const auto joined = steps.joinIntoString ("/");
    if (looksAbsolute (joined))
        return std::nullopt;
    return joined;
}

std::recursive_mutex& copyMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
} // namespace

// Identical path text, or two names of one existing file (hard links, or letter
// case on a case-insensitive volume): asks the file system, not a text rule.
bool ContentLibrary::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a.getFullPathName() == b.getFullPathName())
        return true;
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

ContentLibrary::ContentLibrary (juce::File rootFolder) : root (std::move (rootFolder)) {}

juce::File ContentLibrary::defaultRoot()
{
    const auto path = libraryRootVariable();
    if (path.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets").getChildFile ("Zorel");
}

juce::File ContentLibrary::factoryRoot()
{
    if (libraryRootVariable().isEmpty())
    {
        // The plug-in binary sits in <bundle>/Contents/<arch>/; its factory content
        // in <bundle>/Contents/Resources/Factory.
        const auto binary = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto bundled = binary.getParentDirectory().getParentDirectory().getChildFile ("Resources").getChildFile ("Factory");
        if (bundled.isDirectory())
            return bundled;
    }
    return defaultRoot().getChildFile ("Factory");
}

juce::String ContentLibrary::keyForFile (const juce::File& file)
{
    const auto factory = factoryRoot();
    if (isInside (file, factory))
        return "Factory/" + keyPath (file, factory);

    const auto userRoot = defaultRoot();
    if (! isInside (file, userRoot))
        return {};

    // Only reached when the factory content lies elsewhere: the root's own
    // "Factory" folder is then hidden and gets no keys.
    if (isInside (file, userRoot.getChildFile ("Factory")))
        return {};
    return keyPath (file, userRoot);
}

juce::File ContentLibrary::resolveKey (const juce::String& key)
{
    if (key.isEmpty() || key.length() > maxKeyLength || key.startsWithChar ('/') || key.startsWithChar ('~'))
        return {};

    const bool factory = key.startsWith ("Factory/");
    const auto base = factory ? factoryRoot() : defaultRoot();
    const auto path = normalisedKeyPath (factory ? key.substring (8) : key);
    if (! path)
        return {};

    // Without "..", a relative path names its base itself or something inside it.
    return path->isEmpty() ? juce::File() : base.getChildFile (*path);
}

void ContentLibrary::refresh (LibraryContent kind)
{
    items.clear();

    const auto userRoot = defaultRoot();
    const auto ownFactory = root.getChildFile ("Factory");
    const bool isDefaultRoot = root == userRoot;
    const auto factory = isDefaultRoot ? factoryRoot() : ownFactory;
    const bool separate = isDefaultRoot && factory != ownFactory;

    const auto scan = [&] (const juce::File& folder, const juce::String& prefix, bool factoryScan)
    {
        // A link back into a folder already walked is not followed again.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            const auto file = entry.getFile();
            if (! factoryScan && separate && isInside (file, ownFactory))
                continue;
            if (! hasExtensionOf (file, kind))
                continue;

            auto relative = keyPath (file.getParentDirectory(), folder);
            if (relative == ".")
                relative = {};

            LibraryItem item;
            item.file = file;
            item.name = kind == LibraryContent::materials ? file.getFileName() : file.getFileNameWithoutExtension();
            item.folder = prefix.isEmpty() ? relative : (relative.isEmpty() ? prefix : prefix + "/" + relative);
            item.factory = factoryScan || isInside (file, ownFactory);
            items.push_back (std::move (item));
        }
    };

    scan (root, {}, false);
    if (separate)
        scan (factory, "Factory", true);

    const auto sortText = [] (const LibraryItem& item) { return item.folder + "/" + item.file.getFileName(); };
    std::stable_sort (items.begin(), items.end(), [&] (const LibraryItem& a, const LibraryItem& b)
                      { return sortText (a).compareNatural (sortText (b), false) < 0; });
}

juce::File ContentLibrary::uniqueDestination (const juce::File& folder, const juce::File& source)
{
    return folder.getNonexistentChildFile (source.getFileNameWithoutExtension(), source.getFileExtension(), true);
}

bool ContentLibrary::writableDestination (const juce::File& destination, juce::String& error)
{
    if (isOrIsInside (destination, defaultRoot().getChildFile ("Factory")) || isOrIsInside (destination, factoryRoot()))
    {
        error = "Factory content is read-only. Save into a user bank.";
        return false;
    }
    return true;
}

bool ContentLibrary::copyFile (const juce::File& source, const juce::File& destination, juce::String& error)
{
    if (! writableDestination (destination, error))
        return false;

    if (isSameFile (source, destination))
        return source.existsAsFile();

    const auto failed = [&]
    {
        error = "Could not import " + source.getFileName();
        return false;
    };

    if (! destination.getParentDirectory().createDirectory())
        return failed();

    // The framework's own copy skips the work when the two paths match by its
    // text rule, which on a case-sensitive volume can be two different files.
    if (! source.existsAsFile() || ! destination.deleteFile())
        return failed();

    std::error_code copyError;
    std::filesystem::copy_file (source.getFullPathName().toStdString(), destination.getFullPathName().toStdString(),
                                copyError);
    if (copyError)
    {
        destination.deleteFile();
        return failed();
    }
    return true;
}

juce::File ContentLibrary::storeMaterial (const juce::File& source, juce::String& error)
{
    // Held across the choice of a free name and the copy, so two imports of the
    // process cannot claim the same name.
    const std::scoped_lock lock (copyMutex());

    if (! source.existsAsFile() || ! hasExtensionOf (source, LibraryContent::materials))
    {
        error = "Material source is missing or unsupported: " + source.getFileName();
        return {};
    }

    if (keyForFile (source).isNotEmpty())
        return source;

    const auto folder = defaultRoot().getChildFile ("materials");
    auto candidate = folder.getChildFile (source.getFileName());
    for (int n = 2;; ++n)
    {
        if (! candidate.exists())
        {
            const juce::TemporaryFile temporary (candidate);
            if (! copyFile (source, temporary.getFile(), error))
                return {};
            if (! temporary.overwriteTargetFileWithTemporary())
            {
                error = "Could not add material to the bank: " + source.getFileName();
                return {};
            }
            return candidate;
        }

        if (candidate.existsAsFile() && (isSameFile (candidate, source) || candidate.hasIdenticalContentTo (source)))
            return candidate;

        candidate = folder.getChildFile (source.getFileNameWithoutExtension() + "_" + juce::String (n)
                                         + source.getFileExtension());
    }
}
juce::File ContentLibrary::stepFrom (const juce::File& current, int delta) const
{
    const int n = (int) items.size();
    if (n == 0)
        return {};
    const auto path = current.getFullPathName();
    const auto found = std::find_if (items.begin(), items.end(), [&] (const LibraryItem& item)
                                     { return item.file.getFullPathName().equalsIgnoreCase (path); });
    const int next = found != items.end() ? ((int) std::distance (items.begin(), found) + delta % n + n) % n
                                          : (delta > 0 ? 0 : n - 1);
    return items[(size_t) next].file;
}
} // namespace zorel
