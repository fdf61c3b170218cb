#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** The fuzz input as an answer's text arrives: the whole stream read as text.

    libFuzzer's buffer has no terminating zero, and JUCE's createStringFromData reads one byte
    past a buffer that is only a UTF-8 byte-order mark; reading through a stream, as the
    service requests do, leaves room for the zero.
*/
inline juce::String receivedText (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    return stream.readEntireStreamAsString();
}
