#pragma once

// Observers for what a control's gesture leaves behind: host gestures and value
// changes per parameter, the undo history, and calls of a hook.

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel::test
{
// Counts gesture begins, gesture ends and value changes of parameters, by
// parameter id (or index, as text, for parameters without one).
class GestureProbe final : private juce::AudioProcessorParameter::Listener
{
public:
    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
        bool operator== (const Counts&) const = default;
    };

    explicit GestureProbe (juce::AudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
            watch (*p);
    }
    explicit GestureProbe (juce::AudioProcessorParameter& parameter) { watch (parameter); }

    ~GestureProbe() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }

    Counts counts (const juce::String& parameterId) const
    {
        const std::lock_guard lock (mutex);
        const auto it = byId.find (parameterId);
        return it == byId.end() ? Counts {} : it->second;
    }

    // Every parameter that saw anything, in id order.
    std::map<juce::String, Counts> all() const
    {
        const std::lock_guard lock (mutex);
        return byId;
    }

private:
    void watch (juce::AudioProcessorParameter& p)
    {
        watched.push_back (&p);
        p.addListener (this);
    }

    juce::String idOf (int index) const
    {
        for (auto* p : watched)
            if (p->getParameterIndex() == index)
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                    return withId->paramID;
        return juce::String (index);
    }

    void parameterValueChanged (int index, float) override
    {
        const std::lock_guard lock (mutex);
        ++byId[idOf (index)].changes;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        const std::lock_guard lock (mutex);
        auto& c = byId[idOf (index)];
        ++(starting ? c.begins : c.ends);
    }

    std::vector<juce::AudioProcessorParameter*> watched;
    mutable std::mutex mutex;
    std::map<juce::String, Counts> byId;
};

// The undo history as a user sees it: its steps, newest first, and how often it
// announced a change (announcements arrive through the message loop).
class UndoProbe final : private juce::ChangeListener
{
public:
    explicit UndoProbe (juce::UndoManager& manager) : undo (manager) { undo.addChangeListener (this); }
    ~UndoProbe() override { undo.removeChangeListener (this); }

    int steps() const { return undo.getUndoDescriptions().size(); }
    juce::StringArray names() const { return undo.getUndoDescriptions(); }
    int redoSteps() const { return undo.getRedoDescriptions().size(); }
    int announcements() const { return changes; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

    juce::UndoManager& undo;
    int changes = 0;
};

// Records the calls of a std::function hook: install `hook()`, then look at `calls`.
template <typename... Args>
class CallRecorder
{
public:
    std::function<void (Args...)> hook()
    {
        return [this] (Args... args) { calls.emplace_back (std::forward<Args> (args)...); };
    }

    int count() const { return (int) calls.size(); }
    const std::tuple<std::decay_t<Args>...>& last() const { return calls.back(); }

    std::vector<std::tuple<std::decay_t<Args>...>> calls;
};
} // namespace zorel::test
