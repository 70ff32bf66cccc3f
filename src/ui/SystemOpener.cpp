#include "ui/SystemOpener.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace zorel
{
namespace
{
#if JUCE_MAC
constexpr const char* platformProgram = "open";
#else
constexpr const char* platformProgram = "xdg-open";
#endif

void post (SystemOpener::Completion onDone, bool opened)
{
    if (onDone)
        juce::MessageManager::callAsync ([onDone = std::move (onDone), opened] { onDone (opened); });
}

// Reaps the opener's children on a thread of its own, so that a program that
// stays in the foreground never holds up the message thread, and posts each
// exit status back to it. Idle while nothing is pending.
class ChildWaiter final : private juce::Thread
{
public:
    ChildWaiter() : juce::Thread ("Opener") {}

    ~ChildWaiter() override
    {
        {
            const std::lock_guard lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        // Children still running are left to the system; their answers are dropped.
        stopThread (2000);
    }

    void await (pid_t child, SystemOpener::Completion onDone)
    {
        {
            const std::lock_guard lock (mutex);
            pending.push_back ({ child, std::move (onDone) });
        }
        if (! isThreadRunning())
            startThread();
        wake.notify_all();
    }

private:
    struct Child
    {
        pid_t pid;
        SystemOpener::Completion onDone;
    };

    void run() override
    {
        std::unique_lock lock (mutex);
        while (! stopping)
        {
            if (pending.empty())
            {
                wake.wait (lock, [this] { return stopping || ! pending.empty(); });
                continue;
            }
            for (auto it = pending.begin(); it != pending.end();)
            {
                int status = 0;
                const auto r = waitpid (it->pid, &status, WNOHANG);
                if (r == 0 || (r < 0 && errno == EINTR))
                {
                    ++it;
                    continue;
                }
                // A host that ignores SIGCHLD has its children reaped for it; the
                // exit status is lost then, and the program did start.
                const bool opened = r < 0 ? errno == ECHILD : WIFEXITED (status) && WEXITSTATUS (status) == 0;
                post (std::move (it->onDone), opened);
                it = pending.erase (it);
            }
            wake.wait_for (lock, std::chrono::milliseconds (20), [this] { return stopping; });
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Child> pending;
    bool stopping = false;
};

class DesktopOpener final : public SystemOpener
{
public:
    explicit DesktopOpener (juce::String programName) : program (std::move (programName)) {}

    void openDocument (const juce::File& file, Completion onDone) override
    {
        struct stat info {};
        const auto path = file.getFullPathName();
        if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
            return post (std::move (onDone), false);
        // A viewer is asked to show the file; an executable one would be run instead.
        if (S_ISREG (info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
            return post (std::move (onDone), false);
        launch (path, std::move (onDone));
    }

    void openUrl (const juce::URL& address, Completion onDone) override
    {
        if (address.isLocalFile())
            return openDocument (address.getLocalFile(), std::move (onDone));
        const auto text = address.toString (true);
        if (address.getScheme().isEmpty())
            return post (std::move (onDone), false);
        launch (text, std::move (onDone));
    }

private:
    void launch (const juce::String& target, Completion onDone)
    {
        // The program takes a leading "-" as an option, never as the thing to open.
        if (target.isEmpty() || target.startsWithChar ('-'))
            return post (std::move (onDone), false);

        std::string name = program.toStdString(), argument = target.toStdString();
        char* argv[] = { name.data(), argument.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_init (&attributes);
        // The host's blocked signals are its own business, not the desktop program's.
        sigset_t none;
        sigemptyset (&none);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

        pid_t child = 0;
        const int failed = posix_spawnp (&child, name.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);

        if (failed != 0)
            return post (std::move (onDone), false);
        waiter.await (child, std::move (onDone));
    }

    juce::String program;
    ChildWaiter waiter;
};

// The platform opener lives until the framework shuts its GUI down, which a
// plug-in's last instance does before the bundle is unloaded, so its thread
// never outlives the code it runs.
class PlatformOpenerKeeper final : public juce::DeletedAtShutdown
{
public:
    static SystemOpener& get()
    {
        if (instance == nullptr)
            instance = new PlatformOpenerKeeper();
        return instance->opener;
    }

    ~PlatformOpenerKeeper() override { instance = nullptr; }

private:
    PlatformOpenerKeeper() = default;
    DesktopOpener opener { platformProgram };
    static inline PlatformOpenerKeeper* instance = nullptr;
};

SystemOpener* installed = nullptr;
} // namespace

SystemOpener& SystemOpener::current()
{
    return installed != nullptr ? *installed : PlatformOpenerKeeper::get();
}

SystemOpener::ScopedOverride::ScopedOverride (SystemOpener& opener) : previous (installed)
{
    installed = &opener;
}

SystemOpener::ScopedOverride::~ScopedOverride()
{
    installed = previous;
}

std::unique_ptr<SystemOpener> makeDesktopOpener (const juce::String& program)
{
    return std::make_unique<DesktopOpener> (program);
}
} // namespace zorel
