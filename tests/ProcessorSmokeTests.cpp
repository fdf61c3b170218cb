/*
 * Checks that a newly built processor reports the name Tonvale.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorIdentity, NameIsTonvale)
{
    TonvaleProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Tonvale"));
}
