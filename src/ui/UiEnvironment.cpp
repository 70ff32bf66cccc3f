#include "ui/UiEnvironment.h"

#include <juce_core/juce_core.h>

namespace zorel::zorelui::environment
{
namespace
{
std::function<double()>& clockOverride()
{
    static std::function<double()> clock;
    return clock;
}

std::function<bool()>& foregroundOverride()
{
    static std::function<bool()> probe;
    return probe;
}
} // namespace

double nowSeconds()
{
    if (const auto& clock = clockOverride())
        return clock();
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

bool isForegroundProcess()
{
    if (const auto& probe = foregroundOverride())
        return probe();
    return juce::Process::isForegroundProcess();
}

void setClock (std::function<double()> clock) { clockOverride() = std::move (clock); }

void setForegroundProbe (std::function<bool()> probe) { foregroundOverride() = std::move (probe); }
} // namespace zorel::zorelui::environment
