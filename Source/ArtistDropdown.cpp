#include "PluginEditor.h"

// Placeholder until the artist picker is built: nothing can be chosen.
TonvaleProcessorEditor::ArtistDropdown::ArtistDropdown (TonvaleProcessor& p, juce::ValueTree catalogue)
    : processorRef (p), tree (catalogue) {}
TonvaleProcessorEditor::ArtistDropdown::~ArtistDropdown() = default;
void TonvaleProcessorEditor::ArtistDropdown::mouseDown (const juce::MouseEvent&) {}
void TonvaleProcessorEditor::ArtistDropdown::paint (juce::Graphics&) {}
void TonvaleProcessorEditor::ArtistDropdown::resized() { repaint(); }
void TonvaleProcessorEditor::ArtistDropdown::timerCallback() {}
juce::String TonvaleProcessorEditor::ArtistDropdown::getSelectedArtistName() const { return {}; }
void TonvaleProcessorEditor::ArtistDropdown::myMenuCallback (int, ArtistDropdown*) {}
