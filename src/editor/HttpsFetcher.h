#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <juce_core/juce_core.h>

namespace zorel
{
// Fetches one small document over HTTPS for the update check. A fetch blocks
// the calling thread; `cancel` ends it from any other thread within about a
// second. Redirects are refused (a 3xx is a failure), so the answer always
// comes from the address asked, with the platform's peer and host verification.
class HttpsFetcher
{
public:
    struct Response
    {
        bool completed = false; // a whole body within the limits
        int status = 0;
        juce::MemoryBlock body;
    };

    struct Limits
    {
        int connectTimeoutMs = 15000;
        int bodyTimeoutMs = 15000; // from the start of reading
        int readChunkBytes = 1024;
        std::size_t maxBodyBytes = 1048576;
    };

    virtual ~HttpsFetcher() = default;
    virtual Response fetch (const juce::URL& address) = 0;
    virtual void cancel() = 0;
};

// The framework's URL stream (curl on Linux) with the check's headers and
// limits. Only https addresses are fetched; `allowLoopbackHttp` also lets
// plain http to 127.0.0.1 through, for tests against a local server.
class FrameworkHttpsFetcher final : public HttpsFetcher
{
public:
    explicit FrameworkHttpsFetcher (Limits limits = {}, bool allowLoopbackHttp = false);

    Response fetch (const juce::URL& address) override;
    void cancel() override;

    static bool isAllowedAddress (const juce::URL& address, bool allowLoopbackHttp);

private:
    Limits limits;
    bool loopbackHttp;
    std::mutex mutex;
    std::shared_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };
};
} // namespace zorel
