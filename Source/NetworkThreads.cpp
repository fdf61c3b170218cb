#include "NetworkThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
    // Longer than a request's 5 s connection time-out, so that a poll under way when the
    // window closes still ends before the libraries go; a given-up download ends within about a
    // second (curl only notices a cancelled transfer when its select() times out).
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
