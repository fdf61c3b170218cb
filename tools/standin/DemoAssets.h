#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

/** Pictures and sounds that the demo stand-in makes for itself at start-up and per job. */
namespace tonvale::demo
{
    /** A 200 x 200 PNG portrait: a diagonal gradient, a soft head-and-shoulders shape and the
        initials in the middle. */
    std::string drawPortrait (const juce::String& initials, juce::Colour top, juce::Colour bottom);

    /** A WAV file (44.1 kHz, 16-bit stereo) of the notes struck together and dying away. */
    std::string renderChord (const std::vector<double>& frequenciesHz, double seconds);

    /** The audio in the bytes (any format that JUCE's basic formats read) rewritten as a 16-bit
        WAV file of at most two channels; empty text when it cannot be read. */
    std::string convertToWav (const std::string& audioBytes);
}
