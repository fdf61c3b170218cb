#include "PluginEditor.h"

// Placeholder until the asset thread is built.
TonvaleProcessorEditor::ArtistDownloader::ArtistDownloader() : juce::Thread ("artist-downloader") {}
TonvaleProcessorEditor::ArtistDownloader::~ArtistDownloader() { stopThread (1000); }
void TonvaleProcessorEditor::ArtistDownloader::run() {}
void TonvaleProcessorEditor::ArtistDownloader::finished (juce::URL::DownloadTask*, bool) {}
void TonvaleProcessorEditor::ArtistDownloader::progress (juce::URL::DownloadTask*, juce::int64, juce::int64) {}
