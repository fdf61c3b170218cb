#include "PluginEditor.h"

// Placeholder until the artist menu rows are built.
TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::ArtistMenuItem (juce::ValueTree a, TonvaleProcessor& p)
    : juce::PopupMenu::CustomComponent (false), processorRef (p), artist (a) {}
TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::~ArtistMenuItem() = default;
void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::mouseDown (const juce::MouseEvent&) {}
void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::paint (juce::Graphics&) {}
void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::resized() {}
void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::getIdealSize (int& w, int& h) { w = 0; h = 60; }
void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::playPreviewClip() {}
