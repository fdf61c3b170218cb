#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>

//==============================================================================
/**
    One backend of the operating system's credential store, holding at most one token.

    Every call answers within about a second and never raises an unlock prompt: a store that
    is missing, locked or frozen answers `unavailable`.
*/
class CredentialBackend
{
public:
    enum class Outcome
    {
        ok,
        notFound,
        unavailable
    };

    virtual ~CredentialBackend() = default;

    virtual Outcome lookup (juce::String& token) = 0;
    virtual Outcome save (const juce::String& token) = 0;
    virtual Outcome remove() = 0;

    /** For a backend whose calls can answer after their deadline: the callback is to be called,
        on any thread, when a store that had stopped answering answers again. */
    virtual void setAnsweringAgainCallback (std::function<void()>) {}

    /** For such a backend, at the quit: waits, no longer than one deadline, for the calls that
        missed theirs to answer, and says whether the store has answered again since the last
        call was made. The calls that follow end by that same deadline. */
    virtual bool waitForLateAnswersBeforeQuit()     { return false; }
};

//==============================================================================
/**
    Runs blocking exchanges with a credential store, each on a worker thread of its own, and
    waits for each no longer than the deadline.

    An exchange that misses its deadline is answered `unavailable`, and the store then counts as
    unresponsive: later calls answer `unavailable` at once, so that a frozen store costs one
    deadline and not one per call. When the late exchange does answer after all (`ok` or
    `notFound`), the store counts as answering again and the callback is called on that
    exchange's worker thread. A worker that cannot be started is an answer of `unavailable`.

    The workers share nothing with this object but its state, so they may outlive it; once it
    is gone, no callback is made.
*/
class DeadlineCaller
{
public:
    using Outcome = CredentialBackend::Outcome;

    explicit DeadlineCaller (std::chrono::milliseconds deadlineToUse);
    ~DeadlineCaller();

    /** The exchange may go on after the call has answered, so it owns or shares all it uses. */
    Outcome call (std::function<Outcome()> exchange);

    void setAnsweringAgainCallback (std::function<void()> callback);

    /** For the quit: waits, no longer than the deadline, until no exchange that missed its
        deadline still runs, and says whether one has answered since the last call was made (the
        store answers again and has not been asked anything since). Calls made from now on end
        by the same time, so that the quit waits one deadline in all. */
    bool waitForLateAnswersBeforeQuit();

private:
    struct State;

    const std::chrono::milliseconds deadline;
    const std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (DeadlineCaller)
};

/** The platform's backend (the Secret Service on Linux, the keychain on macOS), or null on a
    platform without one. */
std::unique_ptr<CredentialBackend> createPlatformCredentialBackend();

//==============================================================================
/**
    Keeps the access token in the credential store. When the store does not answer, the token
    is kept in memory instead, so that a signed-in session still works; should the store answer
    again later in the run, the token kept meanwhile is filed in it then, on the message thread.

    The token is never logged, and never written anywhere but the credential store.
    Thread-safe, though the system calls it from the message thread only.
*/
class CredentialStore
{
public:
    explicit CredentialStore (std::unique_ptr<CredentialBackend> backendToUse);

    /** The process-wide store over the platform's backend. */
    static CredentialStore& getInstance();

    /** The stored token, or empty text when there is none or the store cannot be read. */
    juce::String load();

    /** Keeps the token in place of the previous one. */
    void store (const juce::String& token);

    /** Leaves no token stored. */
    void clear();

    /** For the application's quit: a call that missed its deadline and answers now would leave
        its older token stored, and the message thread no longer runs to file the one kept for
        this run. So this waits, no longer than the backend's deadline, for such a call, and
        then files the token kept meanwhile (or the clear) at once, all within that deadline. */
    void fileBeforeQuit();

    /** Puts another backend in place and forgets the token kept for this run. The tests use it
        to keep the user's real store out of tests that are not about it. */
    void setBackend (std::unique_ptr<CredentialBackend> newBackend);

private:
    void listenForTheBackendAnsweringAgain();
    void fileTokenKeptForThisRun();

    juce::CriticalSection lock;
    std::unique_ptr<CredentialBackend> backend;

    // Set while the newest token lives only in memory because the backend refused it.
    std::optional<juce::String> tokenForThisRun;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CredentialStore)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CredentialStore)
};
