#pragma once

#include <juce_core/juce_core.h>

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
};

/** The platform's backend (the Secret Service on Linux, the keychain on macOS), or null on a
    platform without one. */
std::unique_ptr<CredentialBackend> createPlatformCredentialBackend();

//==============================================================================
/**
    Keeps the access token in the credential store. When the store does not answer, the token
    is kept in memory instead, for this run only, so that a signed-in session still works.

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

    /** Puts another backend in place and forgets the token kept for this run. The tests use it
        to keep the user's real store out of tests that are not about it. */
    void setBackend (std::unique_ptr<CredentialBackend> newBackend);

private:
    juce::CriticalSection lock;
    std::unique_ptr<CredentialBackend> backend;

    // Set while the newest token lives only in memory because the backend refused it.
    std::optional<juce::String> tokenForThisRun;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CredentialStore)
};
