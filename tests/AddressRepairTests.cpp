/*
 * Checks repairUrl, which turns the text of an address into a juce::URL with its unsuitable
 * characters percent-escaped. One table of addresses and expected results drives a parameterised
 * test, and the thread test runs the same table from four workers at once. The remaining tests
 * take the empty text and the ASCII characters one by one. Results are compared as text, through
 * URL::toString, because the exact spelling of the address is what matters here.
 */
#include "AddressRepair.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    // The address and the expected text are UTF-8 bytes, so each must go through String::fromUTF8
    // before use. In a new entry, mind that a \x escape swallows every hex digit after it:
    // "\xa9~1" ends at the tilde, but "\xa9b" would not end before the b.
    struct RepairCase
    {
        const char* what;
        const char* address;
        const char* expected;
    };

    // Names each case in test listings by what it shows.
    void PrintTo (const RepairCase& c, std::ostream* os)   { *os << c.what; }

    // The last slash of the path divides the rules. In "media/a+b/50% & more.wav" the plus stands
    // before it and stays, while the percent sign, spaces and ampersand after it become %25, %20
    // and %26. From the first question mark or number sign on, only spaces change, as they do in
    // the leading part.
    const RepairCase repairCases[] =
    {
        { "spaces everywhere, parentheses kept",
          "media/new takes/Lead Vocal (final).wav", "media/new%20takes/Lead%20Vocal%20(final).wav" },
        { "letters outside ASCII and the tilde in the last component",
          "media/Caf\xc3\xa9~1.wav", "media/Caf%C3%A9%7E1.wav" },
        { "only spaces change in the leading part",
          "media/a+b/50% & more.wav", "media/a+b/50%25%20%26%20more.wav" },
        { "an escaped component is escaped again",
          "media/My%20Song.wav", "media/My%2520Song.wav" },
        { "no slash: the whole address is the last component",
          "Lead Vocal.wav", "Lead%20Vocal.wav" },
        { "a trailing slash leaves an empty last component",
          "media/clips/", "media/clips/" },
        { "the empty text",
          "", "" },
        { "kept punctuation stays",
          "media/a,b$c_d-e.f*g!h'i(j)k.wav", "media/a,b$c_d-e.f*g!h'i(j)k.wav" },
        { "an address that needs nothing comes back unchanged",
          "https://cdn.example.com/media/clip_01.mp3", "https://cdn.example.com/media/clip_01.mp3" },
        { "Cyrillic letters become two groups each",
          "media/\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe.mp3", "media/%D0%9A%D0%B8%D0%BD%D0%BE.mp3" },
        { "letters outside ASCII stay in the leading part",
          "https://cdn.example.com/artist images/Bj\xc3\xb6rk/Bj\xc3\xb6rk photo.jpg",
          "https://cdn.example.com/artist%20images/Bj\xc3\xb6rk/Bj%C3%B6rk%20photo.jpg" },
        { "a trailing slash after spaces",
          "media/new takes/", "media/new%20takes/" },
        { "no slash, with kept and escaped punctuation",
          "Lead Vocal (final)~.wav", "Lead%20Vocal%20(final)%7E.wav" },
        { "reserved characters in the last component",
          "a/x:y@z=w;v&u.wav", "a/x%3Ay%40z%3Dw%3Bv%26u.wav" },
        { "a backslash is no separator",
          "media\\a b.wav", "media%5Ca%20b.wav" },
        { "tabs and other characters of the leading part stay",
          "media/50%+&\t[x]/a.wav", "media/50%+&\t[x]/a.wav" },
        { "a query stays on the address with its spaces written as %20",
          "https://cdn.example.com/media/My Song.wav?token=a b&sig=x+y%2F",
          "https://cdn.example.com/media/My%20Song.wav?token=a%20b&sig=x+y%2F" },
        { "a query after a trailing slash",
          "media/?x=1&y", "media/?x=1&y" },
        { "a fragment stays too",
          "media/My Song.wav#t=1 0", "media/My%20Song.wav#t=1%200" },
        { "the first of the number sign and the question mark ends the path",
          "media/a b.wav#frag?x", "media/a%20b.wav#frag?x" },
        { "a question mark inside a name starts the query, as juce::URL reads it",
          "media/what?.wav", "media/what?.wav" },
    };
}

class AddressRepair  : public ::testing::TestWithParam<RepairCase> {};

// Runs once per table entry. Both spellings of toString must match the expected text: the one
// without parameters and the one that would append them.
TEST_P (AddressRepair, EscapesTheLastComponentAndSpacesBeforeIt)
{
    const auto& c = GetParam();
    const auto expected = juce::String::fromUTF8 (c.expected);
    const auto repaired = repairUrl (juce::String::fromUTF8 (c.address));

    EXPECT_EQ (repaired.toString (false), expected) << c.what;

    // Nothing is parsed into parameters, so the address fetched is the text itself.
    EXPECT_EQ (repaired.toString (true), expected) << c.what;
    EXPECT_TRUE (repaired.getParameterNames().isEmpty()) << c.what;

    // Without a query or fragment, juce::URL reads the text back as the same address.
    // (URL::operator== is avoided: for empty post data it hands memcmp a null pointer.)
    if (! expected.containsAnyOf ("?#"))
    {
        // The reparsed URL comes from text that is already escaped, so this shows that juce::URL
        // neither escapes it a second time nor finds a different file name in it.
        const juce::URL reparsed (expected);
        EXPECT_EQ (reparsed.toString (true), expected) << c.what;
        EXPECT_EQ (reparsed.getFileName(), repaired.getFileName()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P (Addresses, AddressRepair, ::testing::ValuesIn (repairCases));

TEST (AddressRepairEdges, EmptyTextGivesTheEmptyUrl)
{
    EXPECT_TRUE (repairUrl ({}).isEmpty());
    EXPECT_TRUE (repairUrl ({}).toString (true).isEmpty());
}

TEST (AddressRepairEdges, EveryByteOutsideTheKeptSetIsEscaped)
{
    // Written out in full instead of being taken from the code under test, so a change to the kept
    // characters there fails here.
    const juce::String kept ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789,$_-.*!'()");

    // Starts at 1 because a zero would end the string, and stops at 127 because from 128 on a
    // character takes several UTF-8 bytes and so several escape groups.
    for (juce::juce_wchar c = 1; c < 128; ++c)
    {
        // These three would change the structure of the address instead of standing in its last
        // component: a slash starts a new component, the other two end the path.
        if (c == '/' || c == '?' || c == '#')
            continue;

        const auto component = juce::String::charToString (c);
        // Padding matters for the control characters: a tab is 9, which gives "9", then "09" and
        // "%09". The tilde is 126, which gives "7e" and then "%7E".
        const auto expected = kept.containsChar (c) ? component
                                                    : "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();

        EXPECT_EQ (repairUrl ("dir/" + component).toString (false), "dir/" + expected) << (int) c;
    }
}

// The workers only count mismatches, and the single check on the total is made after they have
// been waited for.
TEST (AddressRepairEdges, SameResultsFromSeveralThreadsAtOnce)
{
    std::atomic<int> mismatches { 0 };

    struct Worker  : public juce::Thread
    {
        explicit Worker (std::atomic<int>& m) : juce::Thread ("repair test thread"), mismatchCount (m) {}

        void run() override
        {
            for (auto round = 0; round < 200; ++round)
                for (const auto& c : repairCases)
                    if (repairUrl (juce::String::fromUTF8 (c.address)).toString (false) != juce::String::fromUTF8 (c.expected))
                        ++mismatchCount;
        }

        // A reference to the test's local counter, which is declared before the workers and
        // therefore outlives them.
        std::atomic<int>& mismatchCount;
    };

    juce::OwnedArray<Worker> workers;

    for (auto i = 0; i < 4; ++i)
        workers.add (new Worker (mismatches))->startThread();

    // Waiting comes before the counter is read, since a worker still running could add to it
    // afterwards. The limit is 20 seconds for each worker, and running past it fails the test.
    for (auto* w : workers)
        EXPECT_TRUE (w->waitForThreadToExit (20000));

    EXPECT_EQ (mismatches.load(), 0);
}
