#include "PluginEditor.h"

// Placeholders until the editor's actions are built.
void TonvaleProcessorEditor::applyToken() {}
void TonvaleProcessorEditor::openAccountPage() {}
void TonvaleProcessorEditor::toggleInfoScreen() {}
void TonvaleProcessorEditor::dragResultFile() {}
void TonvaleProcessorEditor::revealOutputFolder() {}
void TonvaleProcessorEditor::playResult() {}
void TonvaleProcessorEditor::applyAutoPredict() {}
void TonvaleProcessorEditor::repaintPitchValue() {}
void TonvaleProcessorEditor::refreshAfterDownload() {}
