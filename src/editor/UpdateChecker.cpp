/*
 * Runs one background fetch for each checker and keeps the latest outcome for the whole process.
 * shared hands out the living checker or builds one from the current transport and starts its
 * worker, which asks the gate, fetches, evaluates the reply and stores the result. The transport,
 * the weak link to the checker and the result are shared state under one mutex. Destroying the
 * checker stops and joins the worker, but the stored result remains.
 */
#include "editor/UpdateChecker.h"

#include <mutex>

#ifndef ZOREL_UPDATE_HOST
 // Must be a string literal, since defaultAddress joins it to its neighbours at compile time.
 #define ZOREL_UPDATE_HOST "downloads.zraudio.example"
#endif
#ifndef ZOREL_PRODUCT_PAGE
 #define ZOREL_PRODUCT_PAGE "https://zraudio.example/zorel"
#endif

namespace zorel
{
namespace
{
// The address is kept as text: the framework's URL copy-assignment copies its
// empty post data through a null pointer.
struct Transport
{
    juce::String address;
    UpdateChecker::FetcherFactory factory;
};

std::mutex& processMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Everything below is guarded by processMutex().
Transport& transport()
{
    static Transport current { UpdateChecker::defaultAddress().toString (true),
                               [] { return std::make_unique<FrameworkHttpsFetcher>(); } };
    return current;
}

std::weak_ptr<UpdateChecker>& livingChecker()
{
    // Weak, so this link never keeps a checker alive; its holders alone decide when it ends.
    static std::weak_ptr<UpdateChecker> checker;
    return checker;
}

UpdateChecker::Result& sharedResult()
{
    static UpdateChecker::Result result;
    return result;
}
} // namespace

class UpdateChecker::Worker final : public juce::Thread
{
public:
    Worker (UpdateChecker& owner, juce::URL addressToFetch)
        : juce::Thread ("Zorel update check"), checker (owner), address (std::move (addressToFetch))
    {
    }

    void run() override
    {
        // The stop request and the gate are both asked on the worker thread, just before the
        // fetch.
        const auto result = fetchLatestVersion ([this] { return ! threadShouldExit() && checker.checkAllowed(); },
                                                *checker.fetcher, address);
        // A stopped check publishes nothing. One that was refused or failed does store its empty
        // result, replacing an earlier one.
        if (threadShouldExit())
            return;
        const std::lock_guard lock (processMutex());
        sharedResult() = result;
    }

private:
    UpdateChecker& checker;
    juce::URL address;
};

UpdateChecker::UpdateChecker (Gate g) : gate (g) {}

// Takes no processMutex: the worker may need it to publish before it can end, so holding it while
// joining would deadlock.
UpdateChecker::~UpdateChecker()
{
    if (worker == nullptr)
        return;
    // The flag is raised before the cancel, so a worker released by the cancel already sees it.
    worker->signalThreadShouldExit();
    fetcher->cancel();
    // A cancelled fetch returns within about a second; the thread is never left
    // running past its owner.
    worker->stopThread (-1);
}

std::shared_ptr<UpdateChecker> UpdateChecker::shared (Gate gate)
{
    // Held through the whole creation, so two callers at once cannot start two checkers. When one
    // is already living, the new gate is ignored.
    const std::lock_guard lock (processMutex());
    if (auto living = livingChecker().lock())
        return living;

    std::shared_ptr<UpdateChecker> checker (new UpdateChecker (gate));
    const auto& current = transport();
    checker->fetcher = current.factory != nullptr ? current.factory() : nullptr;
    // The fetcher must be in place before the thread starts, because run dereferences it. Without
    // one there is no worker, and isChecking stays false.
    if (checker->fetcher != nullptr)
    {
        checker->worker = std::make_unique<Worker> (*checker, juce::URL (current.address));
        checker->worker->startThread (juce::Thread::Priority::background);
    }
    livingChecker() = checker;
    return checker;
}

bool UpdateChecker::checkAllowed() const
{
    return gate != nullptr && gate();
}

bool UpdateChecker::isChecking() const
{
    return worker != nullptr && worker->isThreadRunning();
}

UpdateChecker::Result UpdateChecker::latestResult()
{
    const std::lock_guard lock (processMutex());
    return sharedResult();
}

UpdateChecker::Result UpdateChecker::fetchLatestVersion (const std::function<bool()>& allowed, HttpsFetcher& fetcher,
                                                         const juce::URL& address)
{
    // An empty function counts as permission here, unlike a null gate in checkAllowed, which
    // refuses.
    if (allowed != nullptr && ! allowed())
        return {};
    const auto response = fetcher.fetch (address);
    if (! response.completed)
        return {};
    // Text that is not JSON parses to a void value, which the evaluation treats as having no
    // version.
    const auto document = juce::JSON::parse (response.body.toString());
    return versioncheck::evaluateLatestDocument (response.status, document);
}

juce::URL UpdateChecker::defaultAddress()
{
    return juce::URL ("https://" ZOREL_UPDATE_HOST "/zorel/downloads/latest.json");
}

juce::URL UpdateChecker::productPage()
{
    return juce::URL (ZOREL_PRODUCT_PAGE);
}

struct UpdateChecker::ScopedTransport::Saved
{
    Transport transport;
};

// Affects only checkers created later; a living one keeps the fetcher and address it started with.
UpdateChecker::ScopedTransport::ScopedTransport (juce::URL address, FetcherFactory factory)
{
    const std::lock_guard lock (processMutex());
    previous = std::make_unique<Saved> (Saved { transport() });
    transport() = { address.toString (true), std::move (factory) };
}

// Puts back what the constructor found, so nested scopes must end in the reverse order of their
// creation.
UpdateChecker::ScopedTransport::~ScopedTransport()
{
    const std::lock_guard lock (processMutex());
    transport() = previous->transport;
}
} // namespace zorel
