#include "PluginEditor.h"
#include "AddressRepair.h"
#include "AssetCache.h"
#include "WarningBox.h"

namespace
{
    using ArtistDownloader = TonvaleProcessorEditor::ArtistDownloader;

    // Also bounds a stalled transfer: JUCE gives up on one that stays below 100 bytes a second
    // for this long.
    constexpr int connectionTimeoutMs = 5000;
    constexpr int transferBufferSize = 0x8000;

    //==============================================================================
    // Download threads that an asset thread gave up on end by themselves, up to a second later
    // (curl only notices a cancelled transfer when its select() times out). JUCE's shutdown
    // waits here for them, so that none is still inside curl while the libraries go away.
    std::atomic<int> downloadThreadsRunning { 0 };

    struct DownloadThreadsAtShutdown  : public juce::DeletedAtShutdown
    {
        ~DownloadThreadsAtShutdown() override
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 3000;

            while (downloadThreadsRunning.load() > 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (5);
        }
    };

    void makeShutdownWaitForDownloadThreads()
    {
        [[maybe_unused]] static const auto* const registered = new DownloadThreadsAtShutdown();
    }

    //==============================================================================
    /*
        One asset download, run on a thread of its own so that the asset thread can give it up
        at once when it is asked to exit: a connection in progress cannot be interrupted sooner
        than curl's next time-out, and the editor's destruction waits only a second for the
        asset thread.

        The bytes go into a hidden temporary file beside the cache path, which takes the cache
        path's name only when the whole body arrived with a success status. So a download that
        fails, is cut short, is answered with an error status or is given up leaves nothing
        there that would count as present and never be fetched again.

        Threads: made, waited for and released on the asset thread; transfer() runs on the
        download's own thread, which also calls the downloader's finished().
    */
    class AssetDownload  : public juce::URL::DownloadTask
    {
    public:
        enum class State { running, ended, notStarted };

        static std::shared_ptr<AssetDownload> start (ArtistDownloader& owner, const juce::URL& address, const juce::File& target)
        {
            auto download = std::shared_ptr<AssetDownload> (new AssetDownload (owner, address, target));

            if (download->fileStream == nullptr)
                return {};

            makeShutdownWaitForDownloadThreads();
            ++downloadThreadsRunning;

            const auto launched = juce::Thread::launch ([download]() mutable
                                                        {
                                                            download->transfer();
                                                            download.reset();
                                                            --downloadThreadsRunning;
                                                        });

            if (! launched)
            {
                --downloadThreadsRunning;
                return {};
            }

            return download;
        }

        State getState() const      { return state.load(); }

        /** From here on the download never calls back; one still under way is cancelled. */
        void release()
        {
            const juce::ScopedLock lock (ownerLock);
            owner = nullptr;

            if (state.load() == State::running)
            {
                cancelled = true;
                stream.cancel();
            }
        }

    private:
        AssetDownload (ArtistDownloader& ownerToUse, const juce::URL& address, const juce::File& target)
            : owner (&ownerToUse),
              stream (address, false),
              temporaryFile (target, juce::TemporaryFile::useHiddenFile)
        {
            targetLocation = target;

            // Files are fetched without the token: no header of ours at all.
            stream.withConnectionTimeout (connectionTimeoutMs);
            fileStream = temporaryFile.getFile().createOutputStream (transferBufferSize);
        }

        void transfer()
        {
            // Without an answer's status there was no answer at all: the download never started.
            if (cancelled || ! stream.connect (nullptr) || stream.getStatusCode() <= 0 || cancelled)
            {
                fileStream.reset();
                temporaryFile.deleteTemporaryFile();
                end (State::notStarted);
                return;
            }

            httpCode = stream.getStatusCode();
            contentLength = stream.getTotalLength();

            juce::HeapBlock<char> buffer (transferBufferSize);
            auto writeFailed = false;

            while (! (cancelled || stream.isExhausted() || stream.isError()))
            {
                const auto wanted = (int) juce::jmin ((juce::int64) transferBufferSize,
                                                      contentLength < 0 ? std::numeric_limits<juce::int64>::max()
                                                                        : contentLength - downloaded);
                const auto received = stream.read (buffer.get(), wanted);

                if (received < 0 || cancelled || stream.isError())
                    break;

                if (! fileStream->write (buffer.get(), (size_t) received))
                {
                    writeFailed = true;
                    break;
                }

                downloaded += received;

                if (downloaded == contentLength)
                    break;
            }

            fileStream->flush();
            writeFailed = writeFailed || fileStream->getStatus().failed();
            fileStream.reset();

            // An error status fails the download too, though JUCE's own downloads call it a success.
            const auto succeeded = ! (cancelled || writeFailed || stream.isError())
                                    && ! (contentLength >= 0 && downloaded < contentLength)
                                    && httpCode >= 200 && httpCode < 300;

            error = ! (succeeded && temporaryFile.overwriteTargetFileWithTemporary());

            if (error)
                temporaryFile.deleteTemporaryFile();

            finished = true;
            end (State::ended);
        }

        void end (State newState)
        {
            const juce::ScopedLock lock (ownerLock);

            if (owner != nullptr && newState == State::ended)
                owner->finished (this, ! error);

            state = newState;

            if (owner != nullptr)
                owner->notify();
        }

        juce::CriticalSection ownerLock;
        ArtistDownloader* owner;
        std::atomic<bool> cancelled { false };
        std::atomic<State> state { State::running };

        juce::WebInputStream stream;
        juce::TemporaryFile temporaryFile;
        std::unique_ptr<juce::FileOutputStream> fileStream;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssetDownload)
    };

    //==============================================================================
    enum class Outcome
    {
        nothingToFetch,     // no cache path, already present, or no address to fetch from
        fetched,            // a download ran to its end, successful or not
        notStarted,         // the download could not be started
        exitRequested
    };

    bool isWebAddress (const juce::URL& address)
    {
        const auto scheme = address.getScheme();
        return scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https");
    }

    /** Fetches one asset into its cache path unless it is there already. Runs on the asset thread. */
    Outcome fetchAsset (ArtistDownloader& downloader, const juce::String& addressText, const juce::File& cachePath)
    {
        if (cachePath == juce::File())
            return Outcome::nothingToFetch;

        cachePath.getParentDirectory().createDirectory();

        if (cachePath.existsAsFile() || cachePath.isDirectory())
            return Outcome::nothingToFetch;

        const auto address = repairUrl (addressText);

        if (address.isEmpty() || ! isWebAddress (address))
            return Outcome::nothingToFetch;

        if (downloader.threadShouldExit())
            return Outcome::exitRequested;

        const auto download = AssetDownload::start (downloader, address, cachePath);

        if (download == nullptr)
            return Outcome::notStarted;

        auto outcome = Outcome::fetched;

        for (;;)
        {
            const auto state = download->getState();

            if (state != AssetDownload::State::running)
            {
                outcome = state == AssetDownload::State::ended ? Outcome::fetched : Outcome::notStarted;
                break;
            }

            if (downloader.threadShouldExit())
            {
                outcome = Outcome::exitRequested;
                break;
            }

            // Woken at once by the download's end and by the exit request.
            downloader.wait (100);
        }

        download->release();
        return outcome;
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
    const auto target = task->getTargetLocation();

    if (success && target.existsAsFile())
        return;

    showWarningBox ("Error", "Download Failed \n " + target.getFileName()
                                 + "\nlen:" + juce::String (task->getTotalLength())
                                 + "\nstatus:" + juce::String (task->statusCode()));
}

void TonvaleProcessorEditor::ArtistDownloader::progress (juce::URL::DownloadTask*, juce::int64, juce::int64)
{
}
