/*
 * Raises real signals to check what CrashHandler does with the action that was in place before it.
 * The handlers here only count into globals, while setAction and currentAction write and read the
 * process-wide action directly. Each case sets an earlier action, installs, raises twice, removes
 * and compares what is left. The death test covers the default action, which ends the process, so
 * the signal is raised in a child and the parent reads the log afterwards.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "processor/CrashHandler.h"
#include "support/TestSupport.h"

namespace
{
using namespace zorel;

// A signal handler may write this type while the test body reads it back; each case resets the
// counts before raising.
volatile sig_atomic_t plainCalls = 0;
volatile sig_atomic_t infoCalls = 0;
volatile sig_atomic_t infoSignal = 0;

void plainHandler (int) { plainCalls = plainCalls + 1; }
void infoHandler (int, siginfo_t* info, void*)
{
    infoCalls = infoCalls + 1;
    infoSignal = info != nullptr ? info->si_signo : -1;
}

struct sigaction currentAction (int sig)
{
    // With a null new action, sigaction only reports the current one and changes nothing.
    struct sigaction now {};
    ::sigaction (sig, nullptr, &now);
    return now;
}

void setAction (int sig, void (*plain) (int), void (*info) (int, siginfo_t*, void*))
{
    struct sigaction action {};
    sigemptyset (&action.sa_mask);
    // SIGUSR2 is a marker: finding it in the installed action's mask later shows that the replaced
    // handler's mask was carried over.
    sigaddset (&action.sa_mask, SIGUSR2);
    if (info != nullptr)
    {
        action.sa_sigaction = info;
        action.sa_flags = SA_SIGINFO;
    }
    else
        action.sa_handler = plain;
    ::sigaction (sig, &action, nullptr);
}

// The signal each case raises: SIGFPE, which nothing else in a test process uses.
TEST (CrashHandler, ChainsToExactlyWhatWasThereAndPutsBackOnlyItsOwn)
{
    const struct Case
    {
        const char* name;
        void (*plainBefore) (int);
        void (*infoBefore) (int, siginfo_t*, void*);
        bool installAfter; // another handler replaces this one before removal
        // Totals after both raises: a handler reached once per signal ends at 2, and SIG_IGN
        // leaves both at 0.
        int plainExpected, infoExpected;
    } cases[] = {
        { "a handler with signal information", nullptr, infoHandler, false, 0, 2 },
        { "a plain handler", plainHandler, nullptr, false, 2, 0 },
        { "ignoring", SIG_IGN, nullptr, false, 0, 0 },
        { "a handler installed after this one", plainHandler, nullptr, true, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TempFolder folder;
        const auto log = folder / "crash.log";
        ASSERT_TRUE (log.create());
        plainCalls = 0;
        infoCalls = 0;
        infoSignal = 0;

        setAction (SIGFPE, c.plainBefore, c.infoBefore);
        ASSERT_TRUE (CrashHandler::install (log));
        const auto installed = currentAction (SIGFPE);
        // SA_RESETHAND is included in the tested bits so that the comparison fails if it is set;
        // with it, the second raise would meet the default action.
        EXPECT_EQ (installed.sa_flags & (SA_SIGINFO | SA_ONSTACK | SA_RESETHAND), SA_SIGINFO | SA_ONSTACK);
        EXPECT_TRUE (sigismember (&installed.sa_mask, SIGUSR2)) << "the replaced handler's mask";

        // A second signal after the first reaches the same handler, and the line
        // is written once.
        std::raise (SIGFPE);
        std::raise (SIGFPE);
        EXPECT_EQ (plainCalls, c.plainExpected);
        EXPECT_EQ (infoCalls, c.infoExpected);
        if (c.infoExpected > 0)
        {
            EXPECT_EQ (infoSignal, SIGFPE);
        }
        EXPECT_EQ (juce::StringArray::fromLines (log.loadFileAsString().trimEnd()),
                   juce::StringArray (CrashHandler::crashLine));

        if (c.installAfter)
            setAction (SIGFPE, nullptr, infoHandler);
        CrashHandler::remove();
        const auto after = currentAction (SIGFPE);
        const auto expected = c.installAfter ? (void*) infoHandler
                              : c.infoBefore != nullptr ? (void*) c.infoBefore
                                                        : (void*) c.plainBefore;
        // The two handler fields may share storage, so read the one that matches how the expected
        // action was set.
        EXPECT_EQ ((c.installAfter || c.infoBefore != nullptr) ? (void*) after.sa_sigaction : (void*) after.sa_handler,
                   expected);
        // The action belongs to the whole process, so reset it before the next case or test.
        setAction (SIGFPE, SIG_DFL, nullptr);
    }
}

TEST (CrashHandlerDeathTest, FallsBackToTheDefaultActionWhenNothingWasThere)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    test::TempFolder folder;
    const auto log = folder / "crash.log";
    ASSERT_TRUE (log.create());
    // The statement runs in the child, so the parent's SIGFPE action stays as it was.
    EXPECT_EXIT (
        {
            setAction (SIGFPE, SIG_DFL, nullptr);
            CrashHandler::install (log);
            std::raise (SIGFPE);
        },
        ::testing::KilledBySignal (SIGFPE), "");
    EXPECT_EQ (juce::StringArray::fromLines (log.loadFileAsString().trimEnd()), juce::StringArray (CrashHandler::crashLine));
}
} // namespace
