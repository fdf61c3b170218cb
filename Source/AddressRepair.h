#pragma once

#include <juce_core/juce_core.h>

/** The address to download for a file that the service names by plain text.

    The last path component is percent-escaped completely (every UTF-8 byte outside A-Z, a-z,
    0-9 and , $ _ - . * ! ' ( ), in upper-case hex) and every space before it is written as
    "%20"; nothing else changes. A query or fragment (from the first "?" or "#" on) stays on the
    address as it came, with only its spaces written as "%20", and is not parsed into
    parameters. The empty text gives the empty URL, meaning there is nothing to fetch.

    Keeps no state: called on the message thread and on the artist asset thread.
*/
juce::URL repairUrl (const juce::String& addressText);
