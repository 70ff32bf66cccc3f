#include "processor/CrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zorel::CrashHandler
{
namespace
{
constexpr int trappedSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
constexpr int numTrapped = (int) (sizeof (trappedSignals) / sizeof (trappedSignals[0]));

// Kept after removal: a handler installed after this one may still chain here.
struct sigaction previousActions[numTrapped];
volatile sig_atomic_t logFd = -1;
std::atomic<bool> lineWritten { false };
bool installed = false;

static_assert (std::atomic<bool>::is_always_lock_free, "the handler may only use lock-free atomics");

int indexOf (int sig)
{
    for (int i = 0; i < numTrapped; ++i)
        if (trappedSignals[i] == sig)
            return i;
    return -1;
}

void handleCrash (int sig, siginfo_t* info, void* context);

bool isOurs (const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handleCrash;
}

void handleCrash (int sig, siginfo_t* info, void* context)
{
    // A host that survives one crash may meet another: one line is enough.
    if (const int fd = logFd; fd >= 0 && ! lineWritten.exchange (true))
    {
        static const char line[] = "Unhandled crash trapped by JUCE crash handler\r\n";
        [[maybe_unused]] auto written = ::write (fd, line, sizeof (line) - 1);
    }

    const int i = indexOf (sig);
    if (i < 0)
        return;

    // Exactly what was there before, every time: the host's own handler stays in
    // charge after the first signal.
    const auto& previous = previousActions[i];
    if ((previous.sa_flags & SA_SIGINFO) != 0)
    {
        if (previous.sa_sigaction != nullptr)
            previous.sa_sigaction (sig, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN)
    {
        // A fault the kernel raised cannot be ignored: without this handler the
        // kernel would have ended the process, so that is what happens.
        if (info == nullptr || info->si_code <= 0)
            return;
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr)
    {
        previous.sa_handler (sig);
        return;
    }

    // The default action, as if this handler had never been there.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset (&fallback.sa_mask);
    ::sigaction (sig, &fallback, nullptr);
    ::raise (sig);
}
} // namespace

bool install (const juce::File& logFile)
{
    if (installed)
        return false;

    logFd = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
    lineWritten = false;

    for (int i = 0; i < numTrapped; ++i)
    {
        struct sigaction previous {};
        ::sigaction (trappedSignals[i], nullptr, &previous);
        previousActions[i] = previous;

        // On the alternate stack a host set up, so a stack overflow still reaches
        // it, and with the signals the replaced handler blocked.
        struct sigaction action {};
        action.sa_sigaction = handleCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        action.sa_mask = previous.sa_mask;
        ::sigaction (trappedSignals[i], &action, nullptr);
    }

    installed = true;
    return true;
}

void remove()
{
    if (! installed)
        return;

    // Where something was installed after this handler, it stays: putting the
    // old handler back would throw it away.
    for (int i = 0; i < numTrapped; ++i)
    {
        struct sigaction current {};
        if (::sigaction (trappedSignals[i], nullptr, &current) == 0 && isOurs (current))
            ::sigaction (trappedSignals[i], &previousActions[i], nullptr);
    }

    if (const int fd = logFd; fd >= 0)
    {
        logFd = -1;
        ::close (fd);
    }
    installed = false;
}

bool isInstalled() { return installed; }
} // namespace zorel::CrashHandler
