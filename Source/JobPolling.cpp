#include "PluginEditor.h"

// Placeholders until job polling and the result download are built.
void TonvaleProcessorEditor::timerCallback() { stopTimer(); }
void TonvaleProcessorEditor::checkLatestUpload() {}
void TonvaleProcessorEditor::startResultDownload (const juce::File&) {}
void TonvaleProcessorEditor::finished (juce::URL::DownloadTask*, bool) {}
void TonvaleProcessorEditor::progress (juce::URL::DownloadTask*, juce::int64, juce::int64) {}
