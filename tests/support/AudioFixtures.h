#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tonvale::test
{
    enum class AudioFileKind
    {
        wav,
        aiff
    };

    /** Writes a 16-bit sine tone, the same on every channel but the second, which has it times
        secondChannelSign, and returns the file. */
    juce::File writeSineFile (const juce::File& file, double sampleRate, double seconds,
                              float frequencyHz = 440.0f, int numChannels = 2,
                              AudioFileKind kind = AudioFileKind::wav, float amplitude = 0.5f,
                              float secondChannelSign = 1.0f);

    /** Encodes the tone of writeSineFile() as a 128 kbit/s MP3 with Debian's `lame`, found on
        PATH (a mono MP3 for one channel); returns an empty File when it cannot. */
    juce::File writeSineMp3File (const juce::File& file, double sampleRate, double seconds,
                                 float frequencyHz = 440.0f, float amplitude = 0.5f,
                                 int numChannels = 2, float secondChannelSign = 1.0f);

    /** The sample that writeSineFile() stores at the given position (before 16-bit rounding). */
    float sineSample (double sampleRate, float frequencyHz, juce::int64 position, float amplitude = 0.5f);
}
