#pragma once

#include <juce_graphics/juce_graphics.h>

/** A plain font of the given height in the default typeface.

    JUCE 8 deprecates the Font constructors in favour of FontOptions, which JUCE 7 lacks, so
    every font the editor makes comes from here.
*/
inline juce::Font makeFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}
