#pragma once

#include <juce_core/juce_core.h>

// A crash handler that lives inside a host's process: it writes one last line to
// the debug log with async-signal-safe calls, then hands the signal on to whatever
// handler the host had installed before it, and it can be removed again.
namespace zorel::CrashHandler
{
// Installs the handler for SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT and SIGSYS,
// writing into logFile. It stays installed after a signal, runs on the alternate
// stack when there is one, writes its line once and then chains to exactly what
// each signal had before: a handler of either kind, ignoring, or the default
// action. Returns true when it was installed by this call.
bool install (const juce::File& logFile);

// Puts the replaced handlers back where this handler is still the current one,
// and closes the file.
void remove();

bool isInstalled();

// The line the handler writes.
constexpr const char* crashLine = "Unhandled crash trapped by JUCE crash handler";
} // namespace zorel::CrashHandler
