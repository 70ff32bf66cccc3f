#pragma once

#include <functional>
#include <memory>

#include <juce_core/juce_core.h>

#include "editor/HttpsFetcher.h"
#include "editor/VersionCheck.h"

namespace zorel
{
// The process-wide background update check. The first processor creates it and
// every living processor holds it; its one thread asks the gate (the settings
// file's choice) before anything is fetched, fetches the latest-version
// document once and publishes the result for the editors. When the last
// processor lets go, the fetch is cancelled and the thread joined, so no
// thread outlives the instances (and the host may unload the library).
class UpdateChecker
{
public:
    using Gate = bool (*)();
    using Result = versioncheck::UpdateCheckResult;
    using FetcherFactory = std::function<std::unique_ptr<HttpsFetcher>()>;

    // The living checker, or a new one (whose check starts now) with this gate.
    static std::shared_ptr<UpdateChecker> shared (Gate gate);
    ~UpdateChecker();

    // What the gate answers now; false without a gate.
    bool checkAllowed() const;

    // The newest result of any check of the process; nothing newer while none finished.
    static Result latestResult();

    // The update-check job: nothing is fetched unless the gate allows it.
    static Result fetchLatestVersion (const std::function<bool()>& gate, HttpsFetcher& fetcher, const juce::URL& address);

    // The download host's latest-version document (the host is a build setting).
    static juce::URL defaultAddress();
    // The product page the notice links to (a build setting).
    static juce::URL productPage();

    // Checkers created while it lives fetch `address` through fetchers from
    // `factory`; a factory that gives none starts no check at all.
    class ScopedTransport
    {
    public:
        ScopedTransport (juce::URL address, FetcherFactory factory);
        ~ScopedTransport();
        ScopedTransport (const ScopedTransport&) = delete;
        ScopedTransport& operator= (const ScopedTransport&) = delete;

    private:
        struct Saved;
        std::unique_ptr<Saved> previous;
    };

    bool isChecking() const;

private:
    class Worker;
    explicit UpdateChecker (Gate gate);

    Gate gate = nullptr;
    std::unique_ptr<HttpsFetcher> fetcher;
    std::unique_ptr<Worker> worker;
};
} // namespace zorel
