#include "PluginEditor.h"

// Placeholder until the catalogue fetch is built: no service is found.
void TonvaleProcessorEditor::getModels()
{
    token = {};
}
