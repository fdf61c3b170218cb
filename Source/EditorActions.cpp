#include "PluginEditor.h"

#include "OutputFolder.h"
#include "Palette.h"

void TonvaleProcessorEditor::applyToken()
{
    // The label's real text, never the mask it shows outside editing.
    token = tokenLabel.getText();
    getModels();
}

void TonvaleProcessorEditor::openAccountPage()
{
    juce::URL (TN_API_FRONT + "dashboard/profile").launchInDefaultBrowser();
}

void TonvaleProcessorEditor::toggleInfoScreen()
{
    // The button has toggled itself by the time onClick runs.
    infoScreen.setBounds (0, 0, getWidth(), getHeight());
    infoScreen.toFront (false);
    infoScreen.setVisible (infoButton.getToggleState());

    // Above the screen, so that it can close it again.
    infoButton.toFront (false);
}

void TonvaleProcessorEditor::dragResultFile()
{
    juce::DragAndDropContainer::performExternalDragDropOfFiles (juce::StringArray (resultFile.getFullPathName()), true);
}

void TonvaleProcessorEditor::revealOutputFolder()
{
    prepareOutputFolder().revealToUser();
}

void TonvaleProcessorEditor::playResult()
{
    processorRef.playFile (resultFile);
}

void TonvaleProcessorEditor::applyAutoPredict()
{
    pitchSlider.setEnabled (! autoPredictButton.getToggleState());
}

void TonvaleProcessorEditor::repaintPitchValue()
{
    repaint();
}

void TonvaleProcessorEditor::refreshAfterDownload()
{
    refreshUI();
    repaint();
}
