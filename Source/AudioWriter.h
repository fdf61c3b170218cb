#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A writer of the format into the stream, or null when the format cannot write with these
    settings (the stream is then deleted). The writer owns the stream.

    JUCE 8 deprecates the call that takes a raw stream and JUCE 7 lacks its replacement, so
    the choice between them is made here and nowhere else. */
inline std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (juce::AudioFormat& format,
                                                                   std::unique_ptr<juce::OutputStream> stream,
                                                                   double sampleRate,
                                                                   int numChannels,
                                                                   int bitsPerSample)
{
    if (stream == nullptr)
        return {};

   #if JUCE_MAJOR_VERSION >= 8
    return format.createWriterFor (stream, juce::AudioFormatWriterOptions{}.withSampleRate (sampleRate)
                                                                          .withNumChannels (numChannels)
                                                                          .withBitsPerSample (bitsPerSample));
   #else
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                             bitsPerSample, {}, 0));

    if (writer != nullptr)
        stream.release();

    return writer;
   #endif
}
