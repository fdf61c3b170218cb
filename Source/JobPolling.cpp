#include "PluginEditor.h"
#include "AddressRepair.h"
#include "FileDownload.h"
#include "OutputFolder.h"
#include "Palette.h"
#include "ServiceRequest.h"
#include "WarningBox.h"


namespace
{
    // Bounds the connection and any stall of the result's download: an answer that stays below
    // 100 bytes a second for this long has failed.
    constexpr int resultDownloadTimeoutMs = 30000;

    /** The result's name, without ".wav": the converted input, named after the artist. */
    juce::String chooseResultName (const juce::File& input, const juce::String& artistName)
    {
        // The leading "./" keeps JUCE from reading a name that begins with "~" as a home folder,
        // which would put the file somewhere else entirely.
        return "./" + input.getFileNameWithoutExtension()
             + " (" + juce::File::createLegalFileName (artistName) + ")";
    }

    /** The first free file in the output folder for the name: the name itself, or the name
        numbered "(2)", "(3)" and so on. */
    juce::File firstFreeResultFile (const juce::File& outputFolder, const juce::String& name)
    {
        const auto target = outputFolder.getChildFile (name + ".wav");

        if (target.exists())
            return outputFolder.getNonexistentChildFile (name, ".wav", true);

        return target;
    }
}

//==============================================================================
void TonvaleProcessorEditor::timerCallback()
{
    if (uploadId == -1)
    {
        stopTimer();
        return;
    }

    checkLatestUpload();

    // After every tick, so the busy overlay's dots keep moving while the job renders.
    repaint();
}

void TonvaleProcessorEditor::checkLatestUpload()
{
    // One poll at a time: the next tick after its answer sends the next.
    if (pollInFlight != nullptr)
        return;

    const auto jobId = uploadId;
    const auto request = juce::URL (TN_API_FRONT + "api/infer/" + juce::String (jobId))
                             .withParameter ("infer_hash", inferHash);

    // Off the message thread: a poll blocking it for as long as the service took starved the
    // window of input, since JUCE queues ticks meanwhile and serves them before the display.
    pollInFlight = ServiceRequest::sendInBackground (request, juce::URL::ParameterHandling::inPostData, 5000, token, "resp",
                                                     [editor = safeThis, jobId] (ServiceRequest::Answer answer)
                                                     {
                                                         if (editor != nullptr)
                                                         {
                                                             editor->pollInFlight = nullptr;

                                                             if (answer.received)
                                                                 editor->takePollAnswer (jobId, answer.tree);
                                                         }
                                                     });
}

void TonvaleProcessorEditor::takePollAnswer (int jobId, const juce::ValueTree& answer)
{
    // Polling ended, or a new upload replaced the job, while this answer was on its way.
    if (jobId != uploadId)
        return;

    // An object or array under the key is a child tree, not a property: still no address.
    if (! answer.hasProperty ("audio_file_path"))
    {
        repaint();
        return;
    }

    downloadUrl = repairUrl (answer["audio_file_path"].toString());

    if (FileDownload::isWebAddress (downloadUrl))
    {
        startResultDownload (prepareOutputFolder(),
                             chooseResultName (audioSelectRegion.fileToRender, artistDropdown.getSelectedArtistName()));
    }
    else
    {
        // A result still coming in keeps the overlay until it ends.
        if (! isResultDownloadRunning())
            isBusy = false;

        // An empty address ends the job quietly; anything else names no file that could be fetched.
        if (! downloadUrl.isEmpty())
            showWarningBox ("Error", "Unable to download");
    }

    uploadId = -1;
    inferHash = {};
    stopTimer();
    repaint();
}

void TonvaleProcessorEditor::startResultDownload (const juce::File& outputFolder, const juce::String& resultName)
{
    // An earlier result still coming in keeps the busy state until it ends; this one is dropped.
    if (isResultDownloadRunning())
        return;

    // The name is chosen free now, and again at the end should another file have taken it meanwhile.
    downloadTask = FileDownload::start (downloadUrl, firstFreeResultFile (outputFolder, resultName),
                                        resultDownloadTimeoutMs, *this,
                                        [outputFolder, resultName] { return firstFreeResultFile (outputFolder, resultName); });

    if (downloadTask == nullptr)
    {
        isBusy = false;
        showWarningBox ("Error", "Unable to download");
    }
}

bool TonvaleProcessorEditor::isResultDownloadRunning() const
{
    return downloadTask != nullptr && downloadTask->getState() == FileDownload::State::running;
}

void TonvaleProcessorEditor::finished (juce::URL::DownloadTask* task, bool success)
{
    // Where the file landed: under another name when its own was taken meanwhile.
    const auto target = task->getTargetLocation();

    // Connecting happens on the download's own thread, so a host that never answered is only
    // known here; it is the download that could not start.
    const auto wasAnswered = task->statusCode() > 0;

    juce::MessageManager::callAsync ([editor = safeThis, task, target, success, wasAnswered]
    {
        // The end of a download that a later one has replaced meanwhile changes nothing. No
        // other download can have taken the task's address by now: the end was posted before
        // its task could go, and only one poll answer at a time starts a download.
        if (editor == nullptr || editor->downloadTask.get() != task)
            return;

        if (success)
        {
            editor->resultFile = target;
            editor->downloadProgress = 0.0f;
            editor->isBusy = false;
            editor->refreshAfterDownload();
        }
        else
        {
            // The previous result, if any, stays on offer: nothing was written under this name.
            showWarningBox ("Error", wasAnswered ? "Download Failed" : "Unable to download");
            editor->downloadProgress = 0.0f;
            editor->isBusy = false;
            editor->repaint();
        }
    });
}

void TonvaleProcessorEditor::progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // JUCE reports -1 when the server announced no length.
    const auto fraction = totalLength > 0 ? (float) bytesDownloaded / (float) totalLength : 0.0f;

    juce::MessageManager::callAsync ([editor = safeThis, task, fraction]
    {
        if (editor != nullptr && editor->downloadTask.get() == task)
            editor->downloadProgress = fraction;
    });
}
