#include "PluginEditor.h"

// Placeholder until the audio input region is built: no file is accepted.
TonvaleProcessorEditor::AudioSelectRegion::AudioSelectRegion() {}
TonvaleProcessorEditor::AudioSelectRegion::~AudioSelectRegion() = default;
void TonvaleProcessorEditor::AudioSelectRegion::mouseDown (const juce::MouseEvent&) {}
void TonvaleProcessorEditor::AudioSelectRegion::paint (juce::Graphics&) {}
void TonvaleProcessorEditor::AudioSelectRegion::fileDragEnter (const juce::StringArray&, int, int) {}
void TonvaleProcessorEditor::AudioSelectRegion::fileDragExit (const juce::StringArray&) {}
bool TonvaleProcessorEditor::AudioSelectRegion::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void TonvaleProcessorEditor::AudioSelectRegion::filesDropped (const juce::StringArray&, int, int) {}
void TonvaleProcessorEditor::AudioSelectRegion::setFileToRender (juce::File) {}
void TonvaleProcessorEditor::AudioSelectRegion::acceptChosenFile (const juce::FileChooser&) {}
