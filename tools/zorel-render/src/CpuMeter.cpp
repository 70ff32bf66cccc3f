/*
 * Reads processor clocks at one moment and reports the difference between two such moments as
 * percentages of the wall time. The samples hold running totals, so a single one says nothing
 * about load, and both should come from the same thread for the audio share to make sense.
 */
#include "CpuMeter.h"

#include <ctime>
#include <unistd.h>

namespace zorel_render
{
namespace
{
double seconds (clockid_t clock)
{
    timespec t {};
    if (clock_gettime (clock, &t) != 0)
        return 0.0;
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// User plus system time of a process, from /proc/PID/stat (fields 14 and 15).
double processSeconds (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    // The command name in parentheses may hold spaces; the fields follow its closing one.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    if (fields.size() < 14)
        return 0.0;
    const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    // The kernel counts in ticks: at 100 per second, 250 ticks are 2.5 seconds.
    return (double) ticks / (double) sysconf (_SC_CLK_TCK);
}
} // namespace

CpuMeter::CpuMeter (int pid) : messageThread (pthread_self()), otherPid (pid) {}

CpuMeter::Sample CpuMeter::sample() const
{
    Sample s;
    s.wallSeconds = seconds (CLOCK_MONOTONIC);
    clockid_t messageClock {};
    // If the thread's clock cannot be found, its time stays 0.
    if (pthread_getcpuclockid (messageThread, &messageClock) == 0)
        s.messageThread = seconds (messageClock);
    s.process = seconds (CLOCK_PROCESS_CPUTIME_ID);
    s.callingThread = seconds (CLOCK_THREAD_CPUTIME_ID);
    if (otherPid > 0)
        s.other = processSeconds (otherPid);
    return s;
}

juce::String CpuMeter::describe (const Sample& a, const Sample& b) const
{
    // The floor prevents a division by zero when both samples carry the same time. Half a second
    // of work over 2 seconds gives 25.0 %, and a process with several busy threads can exceed 100
    // %.
    const auto wall = juce::jmax (b.wallSeconds - a.wallSeconds, 1.0e-9);
    const auto share = [wall] (double from, double to) { return juce::String (100.0 * (to - from) / wall, 1) + " %"; };
    auto text = "cpu over " + juce::String (wall, 2) + " s (of one core): message thread "
                + share (a.messageThread, b.messageThread) + ", whole process " + share (a.process, b.process)
                + ", audio thread " + share (a.callingThread, b.callingThread);
    if (otherPid > 0)
        text << ", process " << otherPid << " " << share (a.other, b.other);
    return text;
}
} // namespace zorel_render
