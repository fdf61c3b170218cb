#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    Starts network work (a request or a download) on a detached thread of its own, so that the
    thread that asked never waits on the network, and so that work it gives up can end by itself
    instead of being waited for.

    JUCE's shutdown waits a few seconds for such threads, so that none is still inside curl
    while the libraries go away; work that has been given up has ended long before, unless curl
    itself waits for a name lookup. Says whether the thread could be started; the work never
    runs when it could not.

    Threads: any.
*/
bool launchNetworkThread (std::function<void()> work);

//==============================================================================
/**
    The web stream of one piece of network work, and the means to give that work up.

    In JUCE 7, WebInputStream::cancel is curl's clean-up, done on the calling thread, and with
    libcurl's threaded resolver it waits for a name lookup under way. So the thread that gives
    up only marks the work given up, and a network thread of its own cancels the stream. The
    work's own thread cannot do it: JUCE's curl stream gives it control back only once the first
    bytes of the body have come or curl has given up, and a read only once every byte asked for
    has come. Cancelling alone does not free that thread at once either: it sleeps in select()
    on the socket that curl closes until curl's next time-out, which while a host does not
    answer is that of the whole connection. So on Linux it is woken with a signal whose handler
    does nothing. The work's connect or read then returns at once, and its thread ends the work
    itself.

    The stream is made and destroyed on the work's own thread, so the thread that gives up never
    calls into curl at all.

    Threads: open() and close() on the thread that does the work; giveUp() and isGivenUp() on
    any, without waiting.
*/
class CancellableStream  : public std::enable_shared_from_this<CancellableStream>
{
public:
    CancellableStream() = default;

    /** Makes the stream for the address, unless the work has been given up: nullptr then. */
    juce::WebInputStream* open (const juce::URL& address, bool usePost);

    /** Destroys the stream, once the work is done with it. */
    void close();

    /** The stream's connect or read returns soon after; nothing more of the work need be
        heard. Must be called on an object owned by a std::shared_ptr. */
    void giveUp();

    bool isGivenUp() const noexcept     { return givenUp.load(); }

private:
    void cancelAndWake();

    std::atomic<bool> givenUp { false };

    // Held while the stream is made, cancelled or handed over to be destroyed, so that it is
    // never cancelled while it goes; never while it connects or reads.
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;

    // Set while the work's own thread uses the stream: what frees it from its wait.
    std::function<void()> wakeWork;
    juce::WaitableEvent closed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CancellableStream)
};
