/*
 * Listens to the parameters of one plug-in instance and tallies the gestures they begin and end.
 * Each callback adds to a map keyed by parameter index, and report() turns that map into text
 * under the same mutex, so it may be called while gestures still arrive.
 */
#include "GestureCounter.h"

namespace zorel_render
{
GestureCounter::GestureCounter (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
    {
        parameters.push_back (parameter);
        parameter->addListener (this);
    }
}

GestureCounter::~GestureCounter()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void GestureCounter::parameterGestureChanged (int index, bool starting)
{
    // The plug-in may tell from any thread.
    const std::scoped_lock lock (mutex);
    auto& c = counts[index];
    ++(starting ? c.begins : c.ends);
}

juce::StringArray GestureCounter::report() const
{
    const std::scoped_lock lock (mutex);
    juce::StringArray lines;
    bool balanced = true;
    // Only parameters that saw a gesture have an entry; with none, the loop is skipped and the
    // balanced line is the whole report.
    for (const auto& [index, c] : counts)
    {
        const auto name = index >= 0 && index < (int) parameters.size() ? parameters[(size_t) index]->getName (64)
                                                                        : juce::String (index);
        lines.add ("gestures of " + name + ": " + juce::String (c.begins) + " begins, " + juce::String (c.ends) + " ends");
        balanced = balanced && c.begins == c.ends;
    }
    lines.add (balanced ? "gestures: every one that began ended" : "gestures: some that began never ended");
    return lines;
}
} // namespace zorel_render
