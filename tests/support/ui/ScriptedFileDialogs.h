#pragma once

// File dialogs that show nothing: while a ScriptedFileDialogs lives, every host
// that FileDialogHost::create makes records each request and answers it from
// the test's queue, later on the message thread as the platform's dialogs do.
// A request that finds the queue empty stays open until `answerOpen` or
// `cancelOpen`; a dialog closed or replaced by its host never answers.

#include <deque>
#include <memory>
#include <vector>

#include "ui/FileDialogHost.h"

namespace zorel::test
{
class ScriptedFileDialogs final : public FileDialogHost::Factory
{
public:
    ScriptedFileDialogs() : scope (*this) {}

    // Queues the answers of the next dialogs, in order.
    void choose (juce::Array<juce::File> files) { state->answers.push_back (std::move (files)); }
    void choose (const juce::File& file) { choose (juce::Array<juce::File> { file }); }
    void cancel() { state->answers.push_back (juce::Array<juce::File> {}); }

    // Every request made so far, oldest first.
    const std::vector<FileDialogRequest>& requests() const { return state->requests; }
    const FileDialogRequest& lastRequest() const { return state->requests.back(); }
    // Dialogs shown and waiting for an answer (not answered, closed or replaced).
    int openDialogs() const { return (int) state->waiting.size(); }
    // Answers the oldest waiting dialog; false when none waits.
    bool answerOpen (juce::Array<juce::File> files) { return state->answerOldest (std::move (files)); }
    bool answerOpen (const juce::File& file) { return answerOpen (juce::Array<juce::File> { file }); }
    bool cancelOpen() { return answerOpen (juce::Array<juce::File> {}); }
    int unusedAnswers() const { return (int) state->answers.size(); }

    std::unique_ptr<FileDialogHost> make() override { return std::make_unique<Host> (state); }

private:
    // What a host shares with its waiting dialogs: which dialog is its current
    // one, and whether that one still waits for its answer.
    struct HostRecord
    {
        unsigned ticket = 0;
        bool open = false;
    };

    struct Waiting
    {
        std::weak_ptr<HostRecord> host;
        unsigned ticket;
        FileDialogHost::Completion onChosen;

        bool current() const
        {
            const auto h = host.lock();
            return h != nullptr && h->ticket == ticket;
        }
    };

    struct State
    {
        std::vector<FileDialogRequest> requests;
        std::deque<juce::Array<juce::File>> answers;
        std::vector<Waiting> waiting;

        void prune()
        {
            std::erase_if (waiting, [] (const Waiting& w) { return ! w.current(); });
        }

        bool answerOldest (juce::Array<juce::File> files)
        {
            prune();
            if (waiting.empty())
                return false;
            auto w = std::move (waiting.front());
            waiting.erase (waiting.begin());
            deliver (std::move (w), std::move (files));
            return true;
        }

        static void deliver (Waiting w, juce::Array<juce::File> files)
        {
            juce::MessageManager::callAsync (
                [w = std::move (w), files = std::move (files)]
                {
                    if (! w.current())
                        return;
                    w.host.lock()->open = false;
                    if (w.onChosen)
                        w.onChosen (files);
                });
        }
    };

    // Hosts may outlive the scripted dialogs (an editor destroyed after the
    // test's queue), so they share the state rather than point at it.
    class Host final : public FileDialogHost
    {
    public:
        explicit Host (std::shared_ptr<State> s) : state (std::move (s)) {}

        void open (const FileDialogRequest& request, Completion onChosen) override
        {
            close();
            record->open = true;
            state->requests.push_back (request);
            Waiting w { record, record->ticket, std::move (onChosen) };
            if (state->answers.empty())
            {
                state->waiting.push_back (std::move (w));
                return;
            }
            auto files = std::move (state->answers.front());
            state->answers.pop_front();
            State::deliver (std::move (w), std::move (files));
        }

        void close() override
        {
            ++record->ticket;
            record->open = false;
            state->prune();
        }

        bool isOpen() const override { return record->open; }

    private:
        std::shared_ptr<State> state;
        std::shared_ptr<HostRecord> record = std::make_shared<HostRecord>();
    };

    std::shared_ptr<State> state = std::make_shared<State>();
    FileDialogHost::ScopedFactory scope;
};
} // namespace zorel::test
