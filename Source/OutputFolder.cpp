/*
 * Locates the output folder on the desktop and creates it only when a caller prepares it.
 */
#include "OutputFolder.h"

juce::File getOutputFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Tonvale");
}

juce::File prepareOutputFolder()
{
    auto folder = getOutputFolder();

    if (! folder.exists())
        folder.createDirectory();

    return folder;
}
