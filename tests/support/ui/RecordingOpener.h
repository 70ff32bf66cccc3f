#pragma once

// An opener that opens nothing: it records each document and address a control
// hands to the desktop and answers, as the real one does, later on the message
// thread with the result the test chose.

#include <vector>

#include "ui/SystemOpener.h"

namespace zorel::test
{
class RecordingOpener final : public SystemOpener
{
public:
    RecordingOpener() : scope (*this) {}

    void openDocument (const juce::File& file, Completion onDone) override
    {
        documents.push_back (file);
        answer (std::move (onDone));
    }

    void openUrl (const juce::URL& address, Completion onDone) override
    {
        urls.push_back (address);
        answer (std::move (onDone));
    }

    bool result = true;
    std::vector<juce::File> documents;
    std::vector<juce::URL> urls;

private:
    void answer (Completion onDone)
    {
        if (onDone)
            juce::MessageManager::callAsync ([onDone = std::move (onDone), opened = result] { onDone (opened); });
    }

    SystemOpener::ScopedOverride scope;
};
} // namespace zorel::test
