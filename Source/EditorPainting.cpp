#include "PluginEditor.h"

// Placeholder until the editor's painting is built.
void TonvaleProcessorEditor::paint (juce::Graphics& g)      { g.fillAll (juce::Colour (0xff280038)); }
void TonvaleProcessorEditor::paintOverChildren (juce::Graphics&) {}
juce::String TonvaleProcessorEditor::getBusyOverlayText (float, juce::uint32) { return {}; }
