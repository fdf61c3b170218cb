/*
 * Checks that a token written through CredentialStore reaches the operating system's store, and
 * that the class still works for the length of a run where there is no such store. Two environment
 * variables choose between the fixtures, and with neither set to 1 the tests skip. The tests with
 * a store write through one object and read through another, while the test without one measures
 * how long the calls block.
 */
#include "CredentialStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // An unset variable and any value other than "1", such as "true", both count as no.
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

            // Entries outlive the process, so one left by an earlier run could otherwise answer
            // for this test.
            store.clear();
        }

        void TearDown() override   { store.clear(); }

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

    // Measures elapsed time rather than processor time, so waiting on an unanswered call counts
    // too.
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

    // Cleared through one object and read through another. If "one" had been kept beside "two", it
    // could surface here.
    store.clear();
    EXPECT_TRUE (readThroughAFreshStore().isEmpty());
}

TEST_F (CredentialStoreInSession, TokenTextSurvivesAsUtf8)
{
    // The escapes are the two-byte UTF-8 forms of ø and é. The letters after them are not hex
    // digits, so each escape ends where it should.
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
    // The same object is asked on purpose: with no backend behind it, the token can only come from
    // its own memory.
    EXPECT_EQ (store.load(), juce::String ("run-only"));

    EXPECT_LT (millisecondsFor ([&] { store.clear(); }), 1600.0);
    EXPECT_TRUE (store.load().isEmpty());
}
