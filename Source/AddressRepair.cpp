#include "AddressRepair.h"

juce::URL repairUrl (const juce::String& addressText)
{
    // juce::URL takes its path from the text before the first "#" or "?".
    auto endOfPath = addressText.indexOfAnyOf ("?#");

    if (endOfPath < 0)
        endOfPath = addressText.length();

    const auto path = addressText.substring (0, endOfPath);
    const auto startOfLastComponent = path.lastIndexOfChar ('/') + 1;

    const auto repaired = path.substring (0, startOfLastComponent).replace (" ", "%20")
                        + juce::URL::addEscapeChars (path.substring (startOfLastComponent), false, true)
                        + addressText.substring (endOfPath).replace (" ", "%20");

    // Parsing would decode the query into parameters and encode them again in JUCE's own way,
    // which can change what the service signed; the text is the address as it stands.
    return juce::URL::createWithoutParsing (repaired);
}
