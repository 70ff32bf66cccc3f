#include "processor/CrashHandler.h"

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

struct sigaction previousActions[numTrapped];
volatile sig_atomic_t logFd = -1;
bool installed = false;

int indexOf (int sig)
{
    for (int i = 0; i < numTrapped; ++i)
        if (trappedSignals[i] == sig)
            return i;
    return -1;
}

void handleCrash (int sig, siginfo_t* info, void* context)
{
    if (const int fd = logFd; fd >= 0)
    {
        static const char line[] = "Unhandled crash trapped by JUCE crash handler\r\n";
        [[maybe_unused]] auto written = ::write (fd, line, sizeof (line) - 1);
    }

    const int i = indexOf (sig);
    if (i < 0)
        return;

    const auto& previous = previousActions[i];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
    {
        previous.sa_sigaction (sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr)
    {
        previous.sa_handler (sig);
        return;
    }

    // Nobody else wanted it: die the way the signal would have without us.
    ::sigaction (sig, &previous, nullptr);
    ::raise (sig);
}
} // namespace

bool install (const juce::File& logFile)
{
    if (installed)
        return false;

    logFd = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);

    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset (&action.sa_mask);

    for (int i = 0; i < numTrapped; ++i)
        ::sigaction (trappedSignals[i], &action, &previousActions[i]);

    installed = true;
    return true;
}

void remove()
{
    if (! installed)
        return;

    for (int i = 0; i < numTrapped; ++i)
        ::sigaction (trappedSignals[i], &previousActions[i], nullptr);

    if (const int fd = logFd; fd >= 0)
    {
        logFd = -1;
        ::close (fd);
    }
    installed = false;
}

bool isInstalled() { return installed; }
} // namespace zorel::CrashHandler
