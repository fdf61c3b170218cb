#include "CredentialStore.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

//==============================================================================
struct DeadlineCaller::State
{
    std::mutex mutex;
    std::condition_variable lateCallEnded;
    bool unresponsive = false;
    int lateCalls = 0;                  // exchanges that missed their deadline and still run
    bool answeredAgainSinceACall = false;
    std::chrono::steady_clock::time_point callsEndBy = std::chrono::steady_clock::time_point::max();
    std::function<void()> onAnsweringAgain;
};

DeadlineCaller::DeadlineCaller (std::chrono::milliseconds deadlineToUse)
    : deadline (deadlineToUse),
      state (std::make_shared<State>())
{
}

DeadlineCaller::~DeadlineCaller()
{
    const std::lock_guard<std::mutex> guard (state->mutex);
    state->onAnsweringAgain = nullptr;
}

void DeadlineCaller::setAnsweringAgainCallback (std::function<void()> callback)
{
    const std::lock_guard<std::mutex> guard (state->mutex);
    state->onAnsweringAgain = std::move (callback);
}

bool DeadlineCaller::waitForLateAnswersBeforeQuit()
{
    std::unique_lock<std::mutex> guard (state->mutex);
    state->callsEndBy = std::chrono::steady_clock::now() + deadline;
    state->lateCallEnded.wait_until (guard, state->callsEndBy, [this] { return state->lateCalls == 0; });
    return state->answeredAgainSinceACall && ! state->unresponsive;
}

DeadlineCaller::Outcome DeadlineCaller::call (std::function<Outcome()> exchange)
{
    std::chrono::steady_clock::time_point callEndsBy;

    {
        const std::lock_guard<std::mutex> guard (state->mutex);

        if (state->unresponsive)
            return Outcome::unavailable;

        state->answeredAgainSinceACall = false;
        callEndsBy = std::min (std::chrono::steady_clock::now() + deadline, state->callsEndBy);
    }

    struct Call
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        Outcome outcome = Outcome::unavailable;
    };

    auto shared = std::make_shared<Call>();

    try
    {
        std::thread ([shared, sharedState = state, exchange = std::move (exchange)]
        {
            const auto outcome = exchange();
            bool answeredLate = false;

            {
                const std::lock_guard<std::mutex> guard (shared->mutex);
                shared->outcome = outcome;
                shared->finished = true;
                answeredLate = shared->abandoned;
                shared->done.notify_all();
            }

            if (! answeredLate)
                return;

            std::function<void()> callback;

            {
                const std::lock_guard<std::mutex> guard (sharedState->mutex);
                --sharedState->lateCalls;

                // A late "unavailable" is the bus giving up, not the store coming back.
                if (outcome != Outcome::unavailable)
                {
                    sharedState->unresponsive = false;
                    sharedState->answeredAgainSinceACall = true;
                    callback = sharedState->onAnsweringAgain;
                }

                sharedState->lateCallEnded.notify_all();
            }

            if (callback != nullptr)
                callback();
        }).detach();
    }
    catch (const std::system_error&)
    {
        return Outcome::unavailable;
    }

    std::unique_lock<std::mutex> guard (shared->mutex);

    if (shared->done.wait_until (guard, callEndsBy, [&] { return shared->finished; }))
        return shared->outcome;

    // Marked while the call's own lock is still held, so that an answer arriving now finds the
    // store already unresponsive and makes it answering again.
    shared->abandoned = true;

    {
        const std::lock_guard<std::mutex> stateGuard (state->mutex);
        state->unresponsive = true;
        ++state->lateCalls;
    }

    return Outcome::unavailable;
}

//==============================================================================
CredentialStore::CredentialStore (std::unique_ptr<CredentialBackend> backendToUse)
    : backend (std::move (backendToUse))
{
    listenForTheBackendAnsweringAgain();
}

CredentialStore& CredentialStore::getInstance()
{
    static CredentialStore instance { createPlatformCredentialBackend() };
    return instance;
}

juce::String CredentialStore::load()
{
    const juce::ScopedLock sl (lock);

    if (tokenForThisRun.has_value())
        return *tokenForThisRun;

    juce::String token;

    if (backend != nullptr && backend->lookup (token) == CredentialBackend::Outcome::ok)
        return token;

    return {};
}

void CredentialStore::store (const juce::String& token)
{
    const juce::ScopedLock sl (lock);

    if (backend != nullptr && backend->save (token) == CredentialBackend::Outcome::ok)
        tokenForThisRun.reset();
    else
        tokenForThisRun = token;
}

void CredentialStore::clear()
{
    const juce::ScopedLock sl (lock);

    const auto outcome = backend != nullptr ? backend->remove() : CredentialBackend::Outcome::unavailable;

    // The old token may still sit in a backend that did not answer, so empty text is kept to hide
    // it from load(). With ok or notFound nothing is left to hide.
    if (outcome == CredentialBackend::Outcome::unavailable)
        tokenForThisRun = juce::String();
    else
        tokenForThisRun.reset();
}

void CredentialStore::fileBeforeQuit()
{
    const juce::ScopedLock sl (lock);

    // The replay that a late answer posts to the message thread would come too late now, and
    // the late call itself may be filing an older token: wait for it, then file the newest.
    if (tokenForThisRun.has_value() && backend != nullptr && backend->waitForLateAnswersBeforeQuit())
        fileTokenKeptForThisRun();
}

void CredentialStore::setBackend (std::unique_ptr<CredentialBackend> newBackend)
{
    const juce::ScopedLock sl (lock);
    backend = std::move (newBackend);
    tokenForThisRun.reset();
    listenForTheBackendAnsweringAgain();
}

void CredentialStore::listenForTheBackendAnsweringAgain()
{
    if (backend == nullptr)
        return;

    // Made here, on the thread that builds the store; the backend's workers only copy it.
    backend->setAnsweringAgainCallback ([weakThis = juce::WeakReference<CredentialStore> (this)]
    {
        // At shutdown the message manager may be gone, and with it the thread to file on.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        juce::MessageManager::callAsync ([weakThis]
        {
            if (auto* store = weakThis.get())
                store->fileTokenKeptForThisRun();
        });
    });
}

void CredentialStore::fileTokenKeptForThisRun()
{
    const juce::ScopedLock sl (lock);

    if (! tokenForThisRun.has_value())
        return;

    // Filed as if it had been handed over just now; should the store fall silent again, it
    // stays in memory until the next answer.
    const auto kept = *tokenForThisRun;

    if (kept.isEmpty())
        clear();
    else
        store (kept);
}

#if ! (JUCE_LINUX || JUCE_BSD || JUCE_MAC)
std::unique_ptr<CredentialBackend> createPlatformCredentialBackend()
{
    return {};
}
#endif
