#include "PluginEditor.h"
#include "AddressRepair.h"
#include "OutputFolder.h"
#include "Palette.h"
#include "ServiceRequest.h"
#include "WarningBox.h"

#include <atomic>

namespace
{
    /** The result download as the editor holds it: JUCE's own task, made to leave nothing in the
        output folder that is not a whole converted file. JUCE keeps whatever was written when a
        transfer fails or is cancelled, and takes an error page for a file; here such a target
        is removed, and an answer with an error status is reported as a failed download.

        Threads: made and destroyed on the message thread. The listener calls come on JUCE's
        download thread and are passed on to the owner from there, with this task as theirs.
    */
    class ResultDownload  : public juce::URL::DownloadTask,
                            private juce::URL::DownloadTaskListener
    {
    public:
        /** Nothing when JUCE could not open the target or connect. */
        static std::unique_ptr<juce::URL::DownloadTask> start (juce::URL address,
                                                               const juce::File& target,
                                                               juce::URL::DownloadTaskListener& owner)
        {
            std::unique_ptr<ResultDownload> download (new ResultDownload (target, owner));

            // The transfer may already be running, and even have ended, when this returns.
            download->task = address.downloadToFile (target, juce::URL::DownloadTaskOptions().withListener (download.get()));

            if (download->task == nullptr)
                return {};

            return download;
        }

        ~ResultDownload() override
        {
            // JUCE's task stops its thread here; a task stopped this way reports no end.
            task.reset();

            // JUCE creates the target before it connects, so even a download that never
            // started has left an empty file behind.
            if (! endReported)
                targetLocation.deleteFile();
        }

    private:
        ResultDownload (const juce::File& target, juce::URL::DownloadTaskListener& ownerToUse)
            : owner (ownerToUse)
        {
            targetLocation = target;
        }

        void progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength) override
        {
            downloaded = bytesDownloaded;
            contentLength = totalLength;
            owner.progress (this, bytesDownloaded, totalLength);
        }

        void finished (juce::URL::DownloadTask* jucesTask, bool success) override
        {
            httpCode = jucesTask->statusCode();
            downloaded = jucesTask->getLengthDownloaded();

            const auto isWholeFile = success && httpCode >= 200 && httpCode < 300;

            // JUCE has closed the file before it calls this.
            if (! isWholeFile)
                targetLocation.deleteFile();

            error = ! isWholeFile;
            endReported = true;
            DownloadTask::finished = true;

            owner.finished (this, isWholeFile);
        }

        juce::URL::DownloadTaskListener& owner;
        std::unique_ptr<juce::URL::DownloadTask> task;
        std::atomic<bool> endReported { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultDownload)
    };

    /** Only the web addresses are fetched: anything else in the answer names nothing that the
        result could come from. */
    bool isWebAddress (const juce::URL& address)
    {
        const auto scheme = address.getScheme();
        return scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https");
    }

    /** The free file in the output folder for the converted input, named after the artist. */
    juce::File chooseResultTarget (const juce::File& input, const juce::String& artistName)
    {
        const auto outputFolder = prepareOutputFolder();

        // The leading "./" keeps JUCE from reading a name that begins with "~" as a home folder,
        // which would put the file somewhere else entirely.
        const auto name = "./" + input.getFileNameWithoutExtension()
                        + " (" + juce::File::createLegalFileName (artistName) + ")";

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

    // After every poll, so the busy overlay's dots keep moving while the job renders.
    repaint();
}

void TonvaleProcessorEditor::checkLatestUpload()
{
    const auto request = juce::URL (TN_API_FRONT + "api/infer/" + juce::String (uploadId))
                             .withParameter ("infer_hash", inferHash);

    const auto answer = ServiceRequest::send (request, juce::URL::ParameterHandling::inPostData, 5000, token, "resp");

    if (! answer.received)
        return;

    // An object or array under the key is a child tree, not a property: still no address.
    if (! answer.tree.hasProperty ("audio_file_path"))
    {
        repaint();
        return;
    }

    downloadUrl = repairUrl (answer.tree["audio_file_path"].toString());

    if (isWebAddress (downloadUrl))
    {
        startResultDownload (chooseResultTarget (audioSelectRegion.fileToRender,
                                                 artistDropdown.getSelectedArtistName()));
    }
    else
    {
        isBusy = false;
    }

    uploadId = -1;
    inferHash = {};
    stopTimer();
}

void TonvaleProcessorEditor::startResultDownload (const juce::File& target)
{
    // An earlier result still coming in keeps the busy state until it ends; this one is dropped.
    if (downloadTask != nullptr && ! downloadTask->isFinished())
        return;

    downloadTask = ResultDownload::start (downloadUrl, target, *this);

    if (downloadTask == nullptr)
    {
        isBusy = false;
        showWarningBox ("Error", "Unable to download");
    }
}

void TonvaleProcessorEditor::finished (juce::URL::DownloadTask* task, bool success)
{
    const auto target = task->getTargetLocation();

    juce::MessageManager::callAsync ([editor = safeThis, target, success]
    {
        if (editor == nullptr)
            return;

        editor->resultFile = target;

        if (success)
        {
            editor->downloadProgress = 0.0f;
            editor->isBusy = false;
            editor->refreshAfterDownload();
        }
        else
        {
            showWarningBox ("Error", "Download Failed");
            editor->downloadProgress = 0.0f;
            editor->isBusy = false;
            editor->repaint();
        }
    });
}

void TonvaleProcessorEditor::progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // JUCE reports -1 when the server announced no length.
    const auto fraction = totalLength > 0 ? (float) bytesDownloaded / (float) totalLength : 0.0f;

    juce::MessageManager::callAsync ([editor = safeThis, fraction]
    {
        if (editor != nullptr)
            editor->downloadProgress = fraction;
    });
}
