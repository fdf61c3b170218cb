#include "NetworkThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>

#if JUCE_LINUX
 #include <csignal>
 #include <pthread.h>
#endif

namespace
{
    // Given-up work ends within moments of being cancelled. This bounds what cannot end
    // sooner: a cancel that waits in curl for a name lookup under way, or work whose cancel
    // could not be started, which then runs until its own time-outs.
    constexpr juce::uint32 shutdownWaitMs = 6000;

    std::atomic<int> threadsRunning { 0 };

    struct WaitAtShutdown  : public juce::DeletedAtShutdown
    {
        ~WaitAtShutdown() override
        {
            const auto deadline = juce::Time::getMillisecondCounter() + shutdownWaitMs;

            while (threadsRunning.load() > 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (5);
        }
    };

   #if JUCE_LINUX
    // Ignored by default, so nothing relies on receiving it; a handler, even one that does
    // nothing, is what makes it interrupt select().
    constexpr int wakeSignal = SIGURG;

    // How often, 20 ms apart, a work thread that has not let go of its stream is woken again.
    constexpr int maxWakes = 100;

    void doNothing (int) {}

    bool prepareWakeSignal()
    {
        static const auto prepared = []
        {
            struct sigaction current {};

            if (::sigaction (wakeSignal, nullptr, &current) != 0)
                return false;

            // A handler of someone else's interrupts the wait just as well.
            if ((current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN))
                return true;

            struct sigaction action {};
            action.sa_handler = doNothing;
            sigemptyset (&action.sa_mask);
            return ::sigaction (wakeSignal, &action, nullptr) == 0;
        }();

        return prepared;
    }
   #endif
}

bool launchNetworkThread (std::function<void()> work)
{
    [[maybe_unused]] static const auto* const registered = new WaitAtShutdown();

    ++threadsRunning;

    const auto launched = juce::Thread::launch ([work = std::move (work)]() mutable
                                                {
                                                    work();
                                                    work = nullptr;
                                                    --threadsRunning;
                                                });

    if (! launched)
        --threadsRunning;

    return launched;
}

//==============================================================================
juce::WebInputStream* CancellableStream::open (const juce::URL& address, bool usePost)
{
    const juce::ScopedLock lock (streamLock);

    if (isGivenUp())
        return nullptr;

    stream = std::make_unique<juce::WebInputStream> (address, usePost);

   #if JUCE_LINUX
    wakeWork = [thread = ::pthread_self()] { ::pthread_kill (thread, wakeSignal); };
   #endif

    return stream.get();
}

void CancellableStream::close()
{
    std::unique_ptr<juce::WebInputStream> ending;

    {
        const juce::ScopedLock lock (streamLock);
        ending = std::move (stream);
        wakeWork = nullptr;
    }

    closed.signal();

    // curl's clean-up, on the work's own thread.
    ending.reset();
}

void CancellableStream::giveUp()
{
    if (givenUp.exchange (true))
        return;

    // Should no thread start, the work ends at its own time-outs.
    launchNetworkThread ([self = shared_from_this()] { self->cancelAndWake(); });
}

void CancellableStream::cancelAndWake()
{
    {
        const juce::ScopedLock lock (streamLock);

        if (stream == nullptr)
            return;

        stream->cancel();
    }

   #if JUCE_LINUX
    if (! prepareWakeSignal())
        return;

    // A signal that comes just before the work's thread enters select() is lost, so it is
    // sent again until the thread has let go of the stream.
    for (int i = 0; i < maxWakes; ++i)
    {
        {
            const juce::ScopedLock lock (streamLock);

            if (wakeWork == nullptr)
                return;

            wakeWork();
        }

        closed.wait (20);
    }
   #endif
}
