#include "PluginEditor.h"

// Placeholder until the token field is built.
TonvaleProcessorEditor::TokenField::TokenField() {}
void TonvaleProcessorEditor::TokenField::paint (juce::Graphics&) {}
juce::String TonvaleProcessorEditor::TokenField::getMaskedText (const juce::String&) { return {}; }
juce::TextEditor* TonvaleProcessorEditor::TokenField::createEditorComponent() { return Label::createEditorComponent(); }
