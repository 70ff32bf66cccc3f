#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// Hands a document or a web address to the desktop's default application. The
// answer is whether it was really opened, and it always arrives later, on the
// message thread, so a menu or dialog that asks never waits; a caller whose
// owner may be gone by then holds only safe pointers in the completion.
//
// The platform opener runs the desktop's "xdg-open" directly (never through a
// shell), waits for its exit status on a thread of its own and refuses
// executable files, which a document viewer must never start. Tests install an
// opener of their own that records what would have been opened.
class SystemOpener
{
public:
    using Completion = std::function<void (bool opened)>;

    virtual ~SystemOpener() = default;

    virtual void openDocument (const juce::File& file, Completion onDone) = 0;
    virtual void openUrl (const juce::URL& address, Completion onDone) = 0;

    // The opener in use: the one most recently installed and still alive, else the platform's.
    static SystemOpener& current();

    // Makes `opener` current for as long as the object lives.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (SystemOpener& opener);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        SystemOpener* previous;
    };
};

// The platform's opener as a value of its own, for tests that go through the
// real program. `program` ("xdg-open" for the platform's) is looked up on PATH.
std::unique_ptr<SystemOpener> makeDesktopOpener (const juce::String& program);
} // namespace zorel
