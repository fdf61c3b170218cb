#include "PluginEditor.h"

// Placeholder until the upload is built.
void TonvaleProcessorEditor::uploadAudio() {}
