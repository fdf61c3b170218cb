// Every address that the service names goes through repairUrl. Beyond not crashing, the
// result must be the leading part with only its spaces rewritten, then the last component
// escaped into kept characters and %XX groups that decode back to it, then the query or
// fragment with only its spaces rewritten; and juce::URL must hand back that text unchanged.
#include "AddressRepair.h"
#include "ReceivedText.h"

#include <cstdint>

namespace
{
    bool isKept (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || juce::String (",$_-.*!'()").containsChar (c);
    }

    bool isUpperHex (juce::juce_wchar c)
    {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }

    bool isFullyEscaped (const juce::String& component)
    {
        for (auto i = 0; i < component.length(); ++i)
        {
            if (component[i] == '%')
            {
                if (! (isUpperHex (component[i + 1]) && isUpperHex (component[i + 2])))
                    return false;

                i += 2;
            }
            else if (! isKept (component[i]))
            {
                return false;
            }
        }

        return true;
    }

    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Addresses are strings of converted answers: text read from a stream, then written out
    // again character by character by JUCE's parser. That keeps the UTF-8 canonical, which
    // matters: for an over-long form juce::String counts fewer bytes than it holds, and
    // addEscapeChars then drops the last ones.
    const auto received = receivedText (data, size);
    juce::MemoryOutputStream written;

    for (auto p = received.getCharPointer(); ! p.isEmpty();)
        written.appendUTF8Char (p.getAndAdvance());

    const auto address = written.toUTF8();
    const auto repaired = repairUrl (address);
    const auto text = repaired.toString (false);

    check (repaired.toString (true) == text);

    auto endOfPath = address.indexOfAnyOf ("?#");

    if (endOfPath < 0)
        endOfPath = address.length();

    const auto path = address.substring (0, endOfPath);
    const auto component = juce::URL (path).getFileName();
    const auto leading = path.dropLastCharacters (component.length()).replace (" ", "%20");
    const auto suffix = address.substring (endOfPath).replace (" ", "%20");

    check (text.startsWith (leading) && text.endsWith (suffix)
           && text.length() >= leading.length() + suffix.length());

    const auto escaped = text.substring (leading.length(), text.length() - suffix.length());

    check (isFullyEscaped (escaped));
    check (juce::URL::removeEscapeChars (escaped) == component);

    // Parsing the text again must give the same address (URL::operator== itself passes null
    // to memcmp for empty post data, so the texts are compared instead).
    if (suffix.isEmpty())
        check (juce::URL (text).toString (true) == text);

    return 0;
}
