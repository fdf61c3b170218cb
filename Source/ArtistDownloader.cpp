#include "PluginEditor.h"
#include "AddressRepair.h"
#include "AssetCache.h"
#include "FileDownload.h"
#include "WarningBox.h"

namespace
{
    using ArtistDownloader = TonvaleProcessorEditor::ArtistDownloader;

    // Also bounds a stalled transfer: one that stays below 100 bytes a second for this long
    // has failed.
    constexpr int connectionTimeoutMs = 5000;

    //==============================================================================
    enum class Outcome
    {
        nothingToFetch,     // no cache path, already present, or no address to fetch from
        fetched,            // a download ran to its end, successful or not
        notStarted,         // the download could not be started
        exitRequested
    };

    /** Fetches one asset into its cache path unless it is there already. Runs on the asset thread. */
    Outcome fetchAsset (ArtistDownloader& downloader, const juce::String& addressText, const juce::File& cachePath)
    {
        if (cachePath == juce::File())
            return Outcome::nothingToFetch;

        cachePath.getParentDirectory().createDirectory();

        if (cachePath.existsAsFile() || cachePath.isDirectory())
            return Outcome::nothingToFetch;

        const auto address = repairUrl (addressText);

        if (address.isEmpty() || ! FileDownload::isWebAddress (address))
            return Outcome::nothingToFetch;

        if (downloader.threadShouldExit())
            return Outcome::exitRequested;

        // Run on a thread of its own, so that the asset thread can give it up at once when it is
        // asked to exit, without waiting for the connection or for curl: the editor's
        // destruction waits only a second for the asset thread. Should another window have
        // fetched the same file meanwhile, that file stays, and counts as fetched.
        const auto download = FileDownload::start (address, cachePath, connectionTimeoutMs, downloader);

        if (download == nullptr)
            return Outcome::notStarted;

        for (;;)
        {
            const auto state = download->getState();

            if (state != FileDownload::State::running)
                return state == FileDownload::State::ended ? Outcome::fetched : Outcome::notStarted;

            if (downloader.threadShouldExit())
                return Outcome::exitRequested;

            // Woken at once by the download's end and by the exit request.
            downloader.wait (100);
        }
    }
}

//==============================================================================
TonvaleProcessorEditor::ArtistDownloader::ArtistDownloader()
    : juce::Thread ("artist-downloader")
{
}

TonvaleProcessorEditor::ArtistDownloader::~ArtistDownloader()
{
    stopThread (1000);
}

void TonvaleProcessorEditor::ArtistDownloader::run()
{
    const auto assetFolder = AssetCache::getAssetFolder();

    if (! assetFolder.isDirectory())
        assetFolder.createDirectory();

    for (int i = 0;; ++i)
    {
        juce::ValueTree artist;

        {
            // The catalogue fetch may hand over a new list at any moment; the walk goes on with
            // whatever list holds the next index.
            const juce::ScopedLock lock (listLock);

            if (! artistList.isValid() || i >= artistList.getNumChildren())
                return;

            artist = artistList.getChild (i);
        }

        if (threadShouldExit())
            return;

        const auto thumbnailText = artist.getProperty ("imageThumbnail").toString();
        const auto thumbnail = fetchAsset (*this, thumbnailText, AssetCache::getThumbnailCachePath (assetFolder, thumbnailText));

        if (thumbnail == Outcome::exitRequested)
            return;

        if (thumbnail == Outcome::notStarted)
            continue;

        const auto clipText = artist.getProperty ("audioPreviewUrl").toString();

        if (fetchAsset (*this, clipText, AssetCache::getClipCachePath (assetFolder, clipText)) == Outcome::exitRequested)
            return;
    }
}

void TonvaleProcessorEditor::ArtistDownloader::finished (juce::URL::DownloadTask* task, bool success)
{
    // The asset thread waits for this.
    notify();

    const auto target = task->getTargetLocation();

    if (success && target.existsAsFile())
        return;

    // A download that got no answer ends its turn quietly.
    if (task->statusCode() <= 0)
        return;

    showWarningBox ("Error", "Download Failed \n " + target.getFileName()
                                 + "\nlen:" + juce::String (task->getTotalLength())
                                 + "\nstatus:" + juce::String (task->statusCode()));
}

void TonvaleProcessorEditor::ArtistDownloader::progress (juce::URL::DownloadTask*, juce::int64, juce::int64)
{
}
