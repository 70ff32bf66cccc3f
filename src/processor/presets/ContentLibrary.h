#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace zorel
{
// The kind of content a scan lists. Stored as its number; any other number
// lists nothing.
enum class LibraryContent : int
{
    presets = 0,   // "zrpreset"
    shapes = 1,    // "zrshape"
    materials = 2, // "wav", "aif", "aiff", "flac", "mp3", "ogg"
};

// One listed file.
struct LibraryItem
{
    juce::File file;
    juce::String name;   // without extension, except for materials
    juce::String folder; // parent folder relative to the scanned one, "/"-separated
    bool factory = false;
};

// The on-disk home of presets, shapes and materials: a user root and a
// read-only factory folder. Every static call reads the environment afresh, so
// results follow a changed ZOREL_LIBRARY_ROOT at once. The static functions may
// run on any thread; an object and its items belong to the thread that owns it.
class ContentLibrary
{
public:
    explicit ContentLibrary (juce::File rootFolder = defaultRoot());

    juce::File root;
    std::vector<LibraryItem> items;

    // Rebuilds items with every file of that kind under the root (and under a
    // factory folder that lies elsewhere), in natural, case-insensitive order of
    // folder + "/" + file name.
    void refresh (LibraryContent kind);

    // The item delta places from current in the list as last refreshed,
    // wrapping; from a file the list does not hold, the first item for a step
    // forward and the last for a step back. Paths match whatever their case.
    // None for an empty list.
    juce::File stepFrom (const juce::File& current, int delta) const;

    // ZOREL_LIBRARY_ROOT when set and not empty, else "VST3 Presets/Zorel" in the
    // user's documents folder.
    static juce::File defaultRoot();

    // "Factory" under ZOREL_LIBRARY_ROOT when that is set; else the bundle's
    // "Resources/Factory" when it exists; else "Factory" under the root.
    static juce::File factoryRoot();

    // "Factory/..." for files in the factory folder, the path relative to the root
    // for other files in it, "" for everything else. The file need not exist.
    static juce::String keyForFile (const juce::File& file);

    // Identical path text, or two names the file system says are one file.
    static bool isSameFile (const juce::File& a, const juce::File& b);

    // No path a file system accepts is longer.
    static constexpr int maxKeyLength = 4096;

    // The file a key names, or the empty file when the key is empty, longer than
    // maxKeyLength, absolute or would leave its base folder. The file need not exist.
    static juce::File resolveKey (const juce::String& key);

    // A file in folder that does not exist yet, named after source: "Lead.x", then
    // "Lead(2).x", "Lead(3).x" and so on.
    static juce::File uniqueDestination (const juce::File& folder, const juce::File& source);

    // False, with the read-only sentence in error, when destination is factory content.
    static bool writableDestination (const juce::File& destination, juce::String& error);

    // Copies source over destination, creating its folder; copying a file onto
    // itself succeeds without touching it.
    static bool copyFile (const juce::File& source, const juce::File& destination, juce::String& error);

    // The library file holding the audio file source: source itself when it is in
    // the library already, else a copy in "materials", shared with an earlier
    // import of the same bytes. The empty file, with a sentence in error, on failure.
    static juce::File storeMaterial (const juce::File& source, juce::String& error);
};
} // namespace zorel
