/*
 * Serves a fixed reply to local HTTP clients from a background thread, one connection at a time.
 * The constructor binds the socket and starts the thread, so the address can be asked for straight
 * away. For each connection the thread reads the request head, stores it, raises the count and
 * only then replies or stays silent. The stored request is shared under a mutex and the count is
 * atomic, while the reply is not changed after construction.
 */
#pragma once

// A one-answer HTTP server on 127.0.0.1 for the update check's transport: it
// answers every request with the reply the test chose, or holds the connection
// without a word. Its loops are bounded and it stops with the object.

#include <atomic>
#include <memory>
#include <mutex>

#include <juce_core/juce_core.h>

namespace zorel::test
{
class LoopbackHttpServer final : private juce::Thread
{
public:
    struct Reply
    {
        // Must end with a line break but no blank line, because serve() appends Content-Length,
        // Connection and the closing blank line.
        juce::String head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        juce::MemoryBlock body;
        int dribbleMs = 0; // the body one byte per this many milliseconds
        bool silent = false; // accept, read the request, never answer
    };

    static Reply json (const juce::String& text, int status = 200)
    {
        Reply reply;
        reply.head = "HTTP/1.1 " + juce::String (status) + (status == 200 ? " OK" : " Other") + "\r\nContent-Type: application/json\r\n";
        reply.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return reply;
    }

    explicit LoopbackHttpServer (Reply r) : juce::Thread ("Loopback HTTP"), reply (std::move (r))
    {
        // Port 0 lets the system pick a free port. The listener has to exist before the thread
        // starts waiting on it.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackHttpServer() override
    {
        // The loops poll this flag; the thread has to finish before the members it uses are
        // destroyed.
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    int port() const { return listener.getBoundPort(); }
    juce::URL url (const juce::String& path = "/zorel/downloads/latest.json") const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port()) + path);
    }
    int requests() const { return count.load(); }
    juce::String lastRequest() const
    {
        const std::lock_guard lock (mutex);
        return last;
    }

private:
    void run() override
    {
        // Bounded: at most a minute of serving.
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (! threadShouldExit() && juce::Time::getMillisecondCounter() < until)
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::String request;
        char buffer[1024];
        // Stops at the blank line after the headers, without waiting for a body. With 100 waits of
        // 50 ms, a client that sends nothing is dropped after about 5 seconds.
        for (int i = 0; i < 100 && ! request.contains ("\r\n\r\n") && ! threadShouldExit(); ++i)
        {
            if (client.waitUntilReady (true, 50) != 1)
                continue;
            const auto got = client.read (buffer, (int) sizeof (buffer), false);
            if (got <= 0)
                break;
            request += juce::String::fromUTF8 (buffer, got);
        }
        {
            const std::lock_guard lock (mutex);
            last = request;
        }
        ++count;

        if (reply.silent)
        {
            // 600 sleeps of 50 ms hold the connection open for about 30 seconds, unless the object
            // is destroyed first.
            for (int i = 0; i < 600 && ! threadShouldExit(); ++i)
                juce::Thread::sleep (50);
            return;
        }
        auto head = reply.head + "Content-Length: " + juce::String ((juce::int64) reply.body.getSize()) + "\r\nConnection: close\r\n\r\n";
        client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
        if (reply.dribbleMs <= 0)
        {
            client.write (reply.body.getData(), (int) reply.body.getSize());
            return;
        }
        // The full length is already announced, so the client keeps waiting for the rest: 20 bytes
        // at 50 ms take about one second.
        for (size_t i = 0; i < reply.body.getSize() && ! threadShouldExit(); ++i)
        {
            if (client.write (static_cast<const char*> (reply.body.getData()) + i, 1) != 1)
                return;
            juce::Thread::sleep (reply.dribbleMs);
        }
    }

    Reply reply;
    juce::StreamingSocket listener;
    std::atomic<int> count { 0 };
    mutable std::mutex mutex;
    juce::String last;
};
} // namespace zorel::test
