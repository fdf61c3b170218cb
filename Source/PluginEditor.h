#pragma once

#include "PluginProcessor.h"

class TonvaleProcessorEditor  : public juce::AudioProcessorEditor
{
public:
    explicit TonvaleProcessorEditor (TonvaleProcessor&);
    ~TonvaleProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    TonvaleProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleProcessorEditor)
};
