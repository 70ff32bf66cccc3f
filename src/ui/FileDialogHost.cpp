/*
 * Runs one owner's file dialogs through the framework's asynchronous chooser, and builds the
 * requests that describe them. `open` closes the previous dialog, launches a new chooser and
 * passes its result on in a posted message, which is dropped if the host has gone or the count has
 * moved on. `create` picks the installed factory or the platform host, and ScopedFactory swaps
 * that choice for its own lifetime.
 */
#include "ui/FileDialogHost.h"

namespace zorel
{
namespace
{
using Flags = juce::FileBrowserComponent::FileChooserFlags;

class PlatformFileDialogHost final : public FileDialogHost
{
public:
    ~PlatformFileDialogHost() override { close(); }

    void open (const FileDialogRequest& request, Completion onChosen) override
    {
        // Closing first makes an earlier answer stale, even one already posted. From a count of 0,
        // `close` makes it 1 and this dialog's ticket is 2; a later `close` makes it 3, so ticket
        // 2 no longer matches.
        close();
        activeFileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.patterns);
        // The answer is handed on from a message of its own: the owner may open
        // the next dialog from it, and the chooser must not be destroyed while it
        // is still delivering. The count tells a stale answer from the current one.
        const auto ticket = ++dialogCount;
        activeFileChooser->launchAsync (request.flags,
                                        [alive = std::weak_ptr<int> (token), ticket, this,
                                         onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                                        {
                                            // The results are copied out here because the chooser
                                            // may be gone by the time the posted message runs.
                                            auto chosen = chooser.getResults();
                                            juce::MessageManager::callAsync (
                                                [alive, ticket, this, onChosen, chosen = std::move (chosen)]
                                                {
                                                    // The token is tested first: once it has expired,
                                                    // `this` dangles and `dialogCount` must not be read.
                                                    if (alive.expired() || ticket != dialogCount)
                                                        return;
                                                    // Set before the completion runs, so `isOpen` is
                                                    // already false inside it and a dialog it opens is
                                                    // not marked answered afterwards. Nothing touches
                                                    // the host after the call, so the completion may
                                                    // also destroy it.
                                                    answered = true;
                                                    if (onChosen)
                                                        onChosen (chosen);
                                                });
                                        });
        answered = false;
    }

    void close() override
    {
        ++dialogCount;
        answered = true;
        activeFileChooser.reset();
    }

    // An answered chooser stays allocated until the next `open` or `close`, so the pointer alone
    // does not tell whether a dialog is open.
    bool isOpen() const override { return activeFileChooser != nullptr && ! answered; }

private:
    // The one chooser this owner keeps alive; destroying it drops its answer.
    std::unique_ptr<juce::FileChooser> activeFileChooser;
    // Only the host owns this for its lifetime; callbacks hold it weakly, and its expiry tells
    // them the host is gone.
    std::shared_ptr<int> token = std::make_shared<int> (0);
    unsigned dialogCount = 0;
    bool answered = true;
};

FileDialogHost::Factory* installed = nullptr;
} // namespace

FileDialogRequest FileDialogRequest::openFiles (juce::String title, juce::String patterns, juce::File initialFile,
                                                bool severalFiles)
{
    int flags = Flags::openMode | Flags::canSelectFiles;
    if (severalFiles)
        flags |= Flags::canSelectMultipleItems;
    // The fields follow the struct's order, with the initial file before the patterns, unlike the
    // parameters.
    return { std::move (title), std::move (initialFile), std::move (patterns), flags };
}

FileDialogRequest FileDialogRequest::openFolder (juce::String title, juce::File initialFile)
{
    return { std::move (title), std::move (initialFile), "*", Flags::openMode | Flags::canSelectDirectories };
}

FileDialogRequest FileDialogRequest::save (juce::String title, juce::File initialFile, juce::String patterns)
{
    return { std::move (title), std::move (initialFile), std::move (patterns),
             Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting };
}

std::unique_ptr<FileDialogHost> FileDialogHost::create()
{
    return installed != nullptr ? installed->make() : makePlatformFileDialogHost();
}

// Remembers the factory it replaces so that scopes can nest; they must end in reverse order, and
// `factory` must outlive the scope.
FileDialogHost::ScopedFactory::ScopedFactory (Factory& factory) : previous (installed)
{
    installed = &factory;
}

FileDialogHost::ScopedFactory::~ScopedFactory()
{
    installed = previous;
}

std::unique_ptr<FileDialogHost> makePlatformFileDialogHost()
{
    return std::make_unique<PlatformFileDialogHost>();
}
} // namespace zorel
