#include "PluginEditor.h"
#include "Palette.h"
#include "ServiceRequest.h"
#include "WarningBox.h"

// "Process Audio". Runs on the message thread and holds it for the whole upload, so the busy
// overlay asked for here first shows once the service has answered.
void TonvaleProcessorEditor::uploadAudio()
{
    isBusy = true;
    repaint();

    const auto artistName = artistDropdown.getSelectedArtistName();
    const auto artist = models.getChildWithName ("models").getChildWithProperty ("artistName", artistName);

    const auto modelIdGpu = artist["modelIdGPU"].toString();
    const auto modelId = artist["modelId"].toString();
    const auto modelVersion = artist["version"].toString();
    const auto autoTranspose = autoPredictButton.getToggleState();

    auto request = juce::URL (TN_API_INFER);

    if (modelIdGpu.isNotEmpty())
        request = request.withParameter ("modelIdGPU", modelIdGpu);
    else if (modelId.isNotEmpty())
        request = request.withParameter ("modelId", modelId);

    request = request.withParameter ("auto_transpose", autoTranspose ? "true" : "false")
                     .withParameter ("transpose", juce::String ((int) pitchSlider.getValue()))
                     .withParameter ("modelVersion", modelVersion)
                     .withParameter ("artistName", artistName)
                     // The service takes every input format under the one content type.
                     .withFileToUpload ("upload", audioSelectRegion.fileToRender, "audio/wav");

    const auto answer = ServiceRequest::send (request, juce::URL::ParameterHandling::inPostData, 25000, token, "resp");

    if (! answer.received)
    {
        isBusy = false;
        repaint();
        return;
    }

    if (answer.tree.hasProperty ("id"))
    {
        uploadId = (int) answer.tree.getProperty ("id", -1);
        inferHash = answer.tree["infer_hash"].toString();
        startTimer (100);
    }
    else
    {
        showWarningBox ("Error", "Upload Failed");
        isBusy = false;
        repaint();
    }

    resized();
}
