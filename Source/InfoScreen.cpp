#include "PluginEditor.h"

// Placeholder until the information screen is built.
TonvaleProcessorEditor::InfoScreen::InfoScreen() {}
TonvaleProcessorEditor::InfoScreen::~InfoScreen() = default;
void TonvaleProcessorEditor::InfoScreen::paint (juce::Graphics&) {}
void TonvaleProcessorEditor::InfoScreen::resized() {}
