#include "PluginEditor.h"

// Placeholder until the editor's window is built: a bare 500 x 540 component.
TonvaleProcessorEditor::TonvaleProcessorEditor (TonvaleProcessor& p)
    : AudioProcessorEditor (&p), processorRef (p), safeThis (this)
{
    setSize (500, 540);
}

TonvaleProcessorEditor::~TonvaleProcessorEditor()
{
    downloadTask.reset();
}

void TonvaleProcessorEditor::resized() {}
void TonvaleProcessorEditor::refreshUI() { repaint(); }
void TonvaleProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) { refreshUI(); }
