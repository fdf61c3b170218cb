#include "PluginEditor.h"

TonvaleProcessorEditor::TonvaleProcessorEditor (TonvaleProcessor& p)
    : AudioProcessorEditor (&p), processorRef (p)
{
    setSize (500, 540);
}

TonvaleProcessorEditor::~TonvaleProcessorEditor() = default;

void TonvaleProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff280038));
}
