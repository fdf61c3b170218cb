/*
 * Keeps one token behind a lock, in the backend when it answers and otherwise in memory. A value
 * in tokenForThisRun wins over the backend, so load() returns the newest token even after a failed
 * save, and a later save that succeeds drops it.
 */
#include "CredentialStore.h"

CredentialStore::CredentialStore (std::unique_ptr<CredentialBackend> backendToUse)
    : backend (std::move (backendToUse))
{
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

void CredentialStore::setBackend (std::unique_ptr<CredentialBackend> newBackend)
{
    const juce::ScopedLock sl (lock);
    backend = std::move (newBackend);
    tokenForThisRun.reset();
}

#if ! (JUCE_LINUX || JUCE_BSD || JUCE_MAC)
std::unique_ptr<CredentialBackend> createPlatformCredentialBackend()
{
    return {};
}
#endif
