/*
 * Answers questions about time, foreground state and held keys from a replaceable function if one
 * is installed, else from the framework. The setters write through the same references that the
 * readers test, so a change counts from the next call.
 */
#include "ui/UiEnvironment.h"

namespace zorel::zorelui::environment
{
namespace
{
std::function<double()>& clockOverride()
{
    // Built on first use, so it is ready even if called during static initialisation; it starts
    // empty, which tests as false.
    static std::function<double()> clock;
    return clock;
}

std::function<bool()>& foregroundOverride()
{
    static std::function<bool()> probe;
    return probe;
}

std::function<juce::ModifierKeys()>& modifierOverride()
{
    static std::function<juce::ModifierKeys()> probe;
    return probe;
}
} // namespace

double nowSeconds()
{
    if (const auto& clock = clockOverride())
        return clock();
    // The counter is in milliseconds: 1500 becomes 1.5.
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

bool isForegroundProcess()
{
    if (const auto& probe = foregroundOverride())
        return probe();
    return juce::Process::isForegroundProcess();
}

juce::ModifierKeys currentModifiers()
{
    if (const auto& probe = modifierOverride())
        return probe();
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

void setClock (std::function<double()> clock) { clockOverride() = std::move (clock); }

void setForegroundProbe (std::function<bool()> probe) { foregroundOverride() = std::move (probe); }

void setModifierProbe (std::function<juce::ModifierKeys()> probe) { modifierOverride() = std::move (probe); }
} // namespace zorel::zorelui::environment
