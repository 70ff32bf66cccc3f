#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// What one file dialog asks for. `flags` are the framework's
// FileBrowserComponent flags (openMode or saveMode, canSelectFiles or
// canSelectDirectories, canSelectMultipleItems, warnAboutOverwriting).
struct FileDialogRequest
{
    juce::String title;
    // A file or folder to start at; an empty File leaves it to the platform.
    juce::File initialFile;
    // ";"-separated wildcards such as "*.wav;*.flac"; empty or "*" shows everything.
    juce::String patterns;
    int flags = 0;

    static FileDialogRequest openFiles (juce::String title, juce::String patterns, juce::File initialFile = {},
                                        bool severalFiles = false);
    static FileDialogRequest openFolder (juce::String title, juce::File initialFile = {});
    static FileDialogRequest save (juce::String title, juce::File initialFile, juce::String patterns);

    bool isSave() const { return (flags & juce::FileBrowserComponent::saveMode) != 0; }
    bool choosesFolders() const
    {
        return (flags & juce::FileBrowserComponent::canSelectDirectories) != 0
               && (flags & juce::FileBrowserComponent::canSelectFiles) == 0;
    }
    bool choosesSeveral() const { return (flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0; }
};

// The asynchronous file dialogs of one owner (the editor, a dialog, a view).
// An owner shows at most one at a time: opening another closes the one still
// open, and a closed dialog never answers, so an answer always belongs to the
// last request. The answer arrives later, on the message thread, never inside
// `open`; a dialog that is closed, replaced or outlived by its host stays silent.
// The host itself keeps no pointer to its owner: completions that reach the
// owner hold safe pointers of their own.
class FileDialogHost
{
public:
    // The chosen files in the dialog's order; empty when the user cancelled.
    using Completion = std::function<void (const juce::Array<juce::File>& chosen)>;

    virtual ~FileDialogHost() = default;

    virtual void open (const FileDialogRequest& request, Completion onChosen) = 0;
    // Closes the open dialog, if any, without an answer.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Makes the hosts that `create` hands out; tests install one of their own.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        virtual std::unique_ptr<FileDialogHost> make() = 0;
    };

    // A host for one owner: the installed factory's while one lives, else the platform's.
    static std::unique_ptr<FileDialogHost> create();

    // Makes `factory` the one `create` asks for as long as the object lives.
    class ScopedFactory
    {
    public:
        explicit ScopedFactory (Factory& factory);
        ~ScopedFactory();

        ScopedFactory (const ScopedFactory&) = delete;
        ScopedFactory& operator= (const ScopedFactory&) = delete;

    private:
        Factory* previous;
    };
};

// The platform's dialogs through the framework's asynchronous chooser, as a
// value of its own (what `create` returns when no factory is installed).
std::unique_ptr<FileDialogHost> makePlatformFileDialogHost();
} // namespace zorel
