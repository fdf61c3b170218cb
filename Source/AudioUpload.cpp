#include "PluginEditor.h"
#include "Palette.h"
#include "ServiceRequest.h"
#include "WarningBox.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    /** The job id by JUCE's conversion to int, or nothing for a number that has no int to give:
        one out of int range, which the conversion would wrap or (for a fraction) leave
        undefined, or one that is not finite. */
    std::optional<int> jobIdFrom (const juce::var& id)
    {
        if (id.isDouble())
        {
            const auto value = static_cast<double> (id);

            // The conversion truncates toward zero: a fraction just beyond an end of the range
            // still lands on it.
            if (! std::isfinite (value) || value <= -2147483649.0 || value >= 2147483648.0)
                return {};
        }
        else if (id.isInt64())
        {
            const auto value = static_cast<juce::int64> (id);

            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
                return {};
        }

        return static_cast<int> (id);
    }
}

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

    const auto jobId = answer.tree.hasProperty ("id") ? jobIdFrom (answer.tree.getProperty ("id"))
                                                      : std::nullopt;

    if (jobId.has_value())
    {
        uploadId = *jobId;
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
