/*
 * Tests CredentialStore against the platform's own store, against a session where none answers,
 * and against a slow backend under the test's control. Environment variables decide whether the
 * first two groups run or are skipped. The slow group shares one Keyring between the test, the
 * backend and the calls under way: answers are held back until the test signals, so a call misses
 * its deadline, and the token that ends up in the keyring is then checked.
 */
#include "CredentialStore.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // True only for the exact text "1"; an unset variable, "0" or "true" all count as no.
    bool environmentSays (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr && juce::String (value) == "1";
    }

    /** A second store over its own backend keeps no memory of what the first was told, so what
        it reads can only have come from the operating system's store. */
    juce::String readThroughAFreshStore()
    {
        CredentialStore fresh (createPlatformCredentialBackend());
        return fresh.load();
    }

    class CredentialStoreInSession : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! environmentSays ("TONVALE_EXPECT_CREDENTIAL_STORE"))
                GTEST_SKIP() << "needs the session bus with a keyring that tests/support/test-session.sh starts";

            store.clear();
        }

        void TearDown() override   { store.clear(); }

        // GoogleTest builds the fixture anew for each test, so this object's memory starts empty;
        // only the operating system's store can carry a token from one test to the next.
        CredentialStore store { createPlatformCredentialBackend() };
    };

    class CredentialStoreUnavailable : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! environmentSays ("TONVALE_EXPECT_NO_CREDENTIAL_STORE"))
                GTEST_SKIP() << "runs from ctest in sessions where no credential store answers";
        }
    };

    template <typename Fn>
    double millisecondsFor (Fn&& fn)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        fn();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
}

//==============================================================================
TEST_F (CredentialStoreInSession, TokenOutlivesTheStoreObject)
{
    store.store ("kept-in-keyring");

    EXPECT_EQ (readThroughAFreshStore(), juce::String ("kept-in-keyring"));
}

TEST_F (CredentialStoreInSession, SecondTokenReplacesTheFirst)
{
    store.store ("one");
    store.store ("two");

    EXPECT_EQ (readThroughAFreshStore(), juce::String ("two"));

    // Reading through another store shows that clear removes the token from the operating system's
    // store, not just from this object's memory.
    store.clear();
    EXPECT_TRUE (readThroughAFreshStore().isEmpty());
}

TEST_F (CredentialStoreInSession, TokenTextSurvivesAsUtf8)
{
    // Spells tøkén in UTF-8 bytes. A hex escape takes in every hex digit after it, so this works
    // because k and n are not hex digits; before a letter from a to f the literal would have to be
    // split.
    const auto token = juce::String::fromUTF8 ("t\xc3\xb8k\xc3\xa9n with spaces/and=signs");
    store.store (token);

    EXPECT_EQ (readThroughAFreshStore(), token);
}

//==============================================================================
TEST_F (CredentialStoreUnavailable, AnswersEmptyQuicklyAndKeepsTheTokenForTheRun)
{
    CredentialStore store (createPlatformCredentialBackend());

    juce::String first;
    EXPECT_LT (millisecondsFor ([&] { first = store.load(); }), 1600.0);
    EXPECT_TRUE (first.isEmpty());

    EXPECT_LT (millisecondsFor ([&] { store.store ("run-only"); }), 1600.0);
    EXPECT_EQ (store.load(), juce::String ("run-only"));

    EXPECT_LT (millisecondsFor ([&] { store.clear(); }), 1600.0);
    EXPECT_TRUE (store.load().isEmpty());
}

//==============================================================================
namespace
{
    /** A store that answers only once the test lets it, behind the deadline that the Secret
        Service's backend uses, though shorter. */
    class SlowBackend final : public CredentialBackend
    {
    public:
        /** What the store holds; shared with the exchanges, which may outlive the backend. */
        struct Keyring
        {
            // Manual reset: one signal lets through the waiting exchange and the later ones too,
            // as nothing resets the event.
            juce::WaitableEvent answering { true };
            // Manual reset as well, because a case answered before the quit waits for it twice.
            juce::WaitableEvent answeredAgain { true };

            juce::CriticalSection lock;
            juce::String token;
            int exchanges = 0;
            bool calledOffTheMessageThread = false;
            bool answerOnceTheQuitWaits = false;

            juce::String getToken() const       { const juce::ScopedLock sl (lock); return token; }
            int getExchanges() const            { const juce::ScopedLock sl (lock); return exchanges; }

            template <typename Fn>
            Outcome exchange (Fn&& fn)
            {
                {
                    // Counted in a scope of its own: the lock must be free again before the wait,
                    // or getExchanges would block the test while the store is silent.
                    const juce::ScopedLock sl (lock);
                    ++exchanges;
                }

                // Bounded, so that a failed test leaves no thread waiting for ever.
                if (! answering.wait (10000))
                    return Outcome::unavailable;

                // Held while fn reads or writes the token, because the test may be reading it
                // through getToken meanwhile.
                const juce::ScopedLock sl (lock);
                return fn();
            }
        };

        explicit SlowBackend (std::shared_ptr<Keyring> keyringToUse)  : keyring (std::move (keyringToUse)) {}

        Outcome lookup (juce::String& token) override
        {
            noteTheCaller();
            // The exchange may finish after this method has returned at its deadline, when the
            // caller's token may be gone. It therefore writes to a string that it shares, and the
            // result is copied over only on ok.
            auto found = std::make_shared<juce::String>();

            const auto outcome = caller.call ([k = keyring, found]
            {
                return k->exchange ([&] { *found = k->token; return found->isEmpty() ? Outcome::notFound : Outcome::ok; });
            });

            if (outcome == Outcome::ok)
                token = *found;

            return outcome;
        }

        Outcome save (const juce::String& token) override
        {
            noteTheCaller();
            // Captures the keyring and the token by value, not this, so a late save needs neither
            // the backend nor the caller's string.
            return caller.call ([k = keyring, token] { return k->exchange ([&] { k->token = token; return Outcome::ok; }); });
        }

        Outcome remove() override
        {
            noteTheCaller();
            return caller.call ([k = keyring] { return k->exchange ([&] { k->token.clear(); return Outcome::ok; }); });
        }

        void setAnsweringAgainCallback (std::function<void()> callback) override
        {
            caller.setAnsweringAgainCallback ([callback, k = keyring]
            {
                // The signal follows the callback, so whoever has waited for answeredAgain knows
                // that the store's reaction has already been set off.
                callback();
                k->answeredAgain.signal();
            });
        }

        bool waitForLateAnswersBeforeQuit() override
        {
            if (keyring->answerOnceTheQuitWaits)
                keyring->answering.signal();

            return caller.waitForLateAnswersBeforeQuit();
        }

    private:
        void noteTheCaller()
        {
            const juce::ScopedLock sl (keyring->lock);
            keyring->calledOffTheMessageThread |= ! juce::MessageManager::existsAndIsCurrentThread();
        }

        std::shared_ptr<Keyring> keyring;
        // Far shorter than the 10 seconds that an exchange waits, so an unanswered call misses
        // this deadline first.
        DeadlineCaller caller { std::chrono::milliseconds (500) };
    };

    class SlowCredentialBackend : public ::testing::Test
    {
    protected:
        // Frees an exchange that still waits, so that a test ending early does not leave its
        // thread there for the full 10 seconds.
        void TearDown() override   { keyring->answering.signal(); }

        const std::shared_ptr<SlowBackend::Keyring> keyring = std::make_shared<SlowBackend::Keyring>();
    };
}

TEST_F (SlowCredentialBackend, LateAnswerFilesTheTokenPastedMeanwhile)
{
    CredentialStore store (std::make_unique<SlowBackend> (keyring));

    store.store ("first");
    EXPECT_EQ (store.load(), juce::String ("first"));

    // Unresponsive now: answered at once from memory, without asking the store again.
    store.store ("pasted-meanwhile");
    EXPECT_EQ (store.load(), juce::String ("pasted-meanwhile"));
    // Only the first store reached the keyring; both loads and the second store were answered from
    // memory.
    EXPECT_EQ (keyring->getExchanges(), 1);

    keyring->answering.signal();

    // The released call first writes "first", its own token; the newer one follows in a second
    // exchange, so the test waits for the value and not for the signal.
    ASSERT_TRUE (tonvale::test::waitUntil ([this] { return keyring->getToken() == "pasted-meanwhile"; }));
    EXPECT_FALSE (keyring->calledOffTheMessageThread);

    // Usable again: what is stored and read goes through the store, not memory.
    const auto exchangesBefore = keyring->getExchanges();
    store.store ("later");
    EXPECT_EQ (keyring->getToken(), juce::String ("later"));
    EXPECT_EQ (store.load(), juce::String ("later"));
    EXPECT_EQ (keyring->getExchanges(), exchangesBefore + 2);
}

TEST_F (SlowCredentialBackend, LateAnswerAfterTheStoreHasGoneFilesNothing)
{
    {
        auto store = std::make_unique<CredentialStore> (std::make_unique<SlowBackend> (keyring));
        store->store ("pasted");

        // The late answer's hand-off to the message thread is on its way when the store goes.
        keyring->answering.signal();
        ASSERT_TRUE (keyring->answeredAgain.wait (5000));
        store.reset();
    }

    tonvale::test::pumpMessages (100);

    // The late call's own save put it there; a count above 1 would mean that something was filed
    // again.
    EXPECT_EQ (keyring->getToken(), juce::String ("pasted"));
    EXPECT_EQ (keyring->getExchanges(), 1);
}

TEST (SlowCredentialBackendAtQuit, NewestTokenStaysStoredThoughAnOlderOneAnswersLate)
{
    enum class LateAnswer { beforeTheQuit, whileTheQuitWaits, never };

    struct Case
    {
        const char* name;
        const char* newest;     // nullptr: cleared
        LateAnswer lateAnswer;
        const char* expected;
    };

    // In the answered cases the late call writes "older" into the keyring, so the expected token
    // can only come from the newest state being filed after it. In the last case nothing has been
    // written by the time of the check, hence the empty string.
    const Case cases[] = {
        { "pasted, answered before the quit", "pasted-meanwhile", LateAnswer::beforeTheQuit, "pasted-meanwhile" },
        { "pasted, answered while the quit waits", "pasted-meanwhile", LateAnswer::whileTheQuitWaits, "pasted-meanwhile" },
        { "cleared, answered before the quit", nullptr, LateAnswer::beforeTheQuit, "" },
        { "cleared, answered while the quit waits", nullptr, LateAnswer::whileTheQuitWaits, "" },
        // Nothing to be done but not to hang: the store keeps what it had.
        { "pasted, never answered", "pasted-meanwhile", LateAnswer::never, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // New for each case, because its events stay signalled once set.
        const auto keyring = std::make_shared<SlowBackend::Keyring>();
        keyring->answerOnceTheQuitWaits = c.lateAnswer == LateAnswer::whileTheQuitWaits;

        {
            CredentialStore store (std::make_unique<SlowBackend> (keyring));

            store.store ("older");   // misses its deadline and goes on

            if (c.newest == nullptr)
                store.clear();
            else
                store.store (c.newest);

            if (c.lateAnswer == LateAnswer::beforeTheQuit)
            {
                // Its replay is posted to the message thread, which no longer runs.
                keyring->answering.signal();
                EXPECT_TRUE (keyring->answeredAgain.wait (5000));
            }

            const auto start = juce::Time::getMillisecondCounterHiRes();
            store.fileBeforeQuit();
            // One deadline of 500 ms, and some slack.
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);

            // What the late call leaves, once it has left it.
            if (c.lateAnswer != LateAnswer::never)
                EXPECT_TRUE (keyring->answeredAgain.wait (5000));

            EXPECT_EQ (keyring->getToken(), juce::String (c.expected));
        }

        // Frees the exchange that was never answered, now that the store has gone; in the other
        // cases the event is already set.
        keyring->answering.signal();
    }
}
