/*
 * Fetches one document on the calling thread, reading it in chunks under a size and a time limit.
 * The open stream is shared with `cancel` under the mutex, so another thread can break off a
 * blocked call. Every early return leaves `completed` false, even if a status or part of the body
 * is already filled in.
 */
#include "editor/HttpsFetcher.h"

#include <vector>

namespace zorel
{
FrameworkHttpsFetcher::FrameworkHttpsFetcher (Limits l, bool allowLoopbackHttp) : limits (l), loopbackHttp (allowLoopbackHttp)
{
}

bool FrameworkHttpsFetcher::isAllowedAddress (const juce::URL& address, bool allowLoopbackHttp)
{
    const auto scheme = address.getScheme();
    if (scheme == "https")
        return address.getDomain().isNotEmpty();
    return allowLoopbackHttp && scheme == "http" && address.getDomain() == "127.0.0.1";
}

HttpsFetcher::Response FrameworkHttpsFetcher::fetch (const juce::URL& address)
{
    Response response;
    if (! isAllowedAddress (address, loopbackHttp))
        return response;

    auto web = std::make_shared<juce::WebInputStream> (address, false);
    web->withExtraHeaders ("Accept: application/json\r\nUser-Agent: ZOREL")
        .withConnectionTimeout (limits.connectTimeoutMs)
        .withNumRedirectsToFollow (0);
    {
        const std::lock_guard lock (mutex);
        // Checked under the lock that `cancel` also takes: either the flag is seen here, or
        // `cancel` finds the stream stored below.
        if (cancelled.load())
            return response;
        stream = web;
    }
    const juce::ScopeGuard release { [this] {
        const std::lock_guard lock (mutex);
        stream.reset();
    } };

    if (! web->connect (nullptr) || cancelled.load())
        return response;
    // The status is not judged here: a 404 with a whole body still counts as completed, so callers
    // must look at both.
    response.status = web->getStatusCode();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::vector<char> chunk (static_cast<std::size_t> (limits.readChunkBytes));
    for (;;)
    {
        if (cancelled.load() || juce::Time::getMillisecondCounterHiRes() - started > limits.bodyTimeoutMs)
            return response;
        const auto got = web->read (chunk.data(), limits.readChunkBytes);
        if (got < 0 || web->isError())
            return response;
        // An empty read ends the body only once the stream is exhausted; otherwise the loop tries
        // again until the time limit.
        if (got == 0)
        {
            if (web->isExhausted())
                break;
            continue;
        }
        // Tested before appending, so the body never exceeds the limit: 1048000 bytes plus 1024 is
        // over 1048576 and fails.
        if (response.body.getSize() + static_cast<std::size_t> (got) > limits.maxBodyBytes)
            return response;
        response.body.append (chunk.data(), static_cast<std::size_t> (got));
    }
    // The last read may itself have outlasted the limit or met a cancel.
    if (cancelled.load() || juce::Time::getMillisecondCounterHiRes() - started > limits.bodyTimeoutMs)
        return response;
    response.completed = true;
    return response;
}

void FrameworkHttpsFetcher::cancel()
{
    const std::lock_guard lock (mutex);
    // The flag is never cleared, so a cancelled fetcher completes no later fetch.
    cancelled.store (true);
    if (stream != nullptr)
        stream->cancel();
}
} // namespace zorel
