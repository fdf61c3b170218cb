#pragma once

#include <juce_core/juce_core.h>

/** Where converted files land: the folder "Tonvale" on the user's desktop. */
juce::File getOutputFolder();

/** The output folder, created with its missing parents first when nothing of that name exists
    (whether the creation worked is not looked at: a failure shows up when the folder is used). */
juce::File prepareOutputFolder();
