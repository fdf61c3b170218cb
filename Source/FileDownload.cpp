#include "FileDownload.h"
#include "NetworkThreads.h"

#include <random>

#if JUCE_LINUX
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
    constexpr int transferBufferSize = 0x8000;

    // Gives up on names that others keep taking first.
    constexpr int maxNamesToTry = 100;

    /** A hidden file beside the target whose name is short and always of the same length, so
        that it fits wherever the target's name does; none when no free name turns up. */
    juce::File chooseHiddenFileBeside (const juce::File& target)
    {
        std::random_device randomness;

        for (int i = 0; i < 16; ++i)
        {
            const auto randomPart = (static_cast<juce::uint64> (randomness()) << 32) | randomness();
            const auto name = ".tonvale-" + juce::String::toHexString (static_cast<juce::int64> (randomPart)).paddedLeft ('0', 16) + ".part";
            const auto file = target.getSiblingFile (name);

            if (! file.exists())
                return file;
        }

        return {};
    }

    enum class Move
    {
        done,
        nameTaken,
        failed
    };

    /** Gives the file the target's name unless something lies there already, which is never
        replaced: another download, or the user, may have put it there meanwhile. */
    Move moveWithoutReplacing (const juce::File& file, const juce::File& target)
    {
       #if JUCE_LINUX
        const auto from = file.getFullPathName();
        const auto to = target.getFullPathName();

        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return Move::done;

        if (errno == EEXIST)
            return Move::nameTaken;

        if (errno != EINVAL && errno != ENOSYS)
            return Move::failed;

        // The file system refuses the flag: a second link takes the name only while it is free.
        if (::link (from.toRawUTF8(), to.toRawUTF8()) != 0)
            return errno == EEXIST ? Move::nameTaken : Move::failed;

        ::unlink (from.toRawUTF8());
        return Move::done;
       #else
        // No rename here that refuses to replace: in the moment between the look and the move
        // another may still take the name.
        if (target.exists())
            return Move::nameTaken;

        return file.moveFileTo (target) ? Move::done : Move::failed;
       #endif
    }
}

//==============================================================================
/*  What the download's thread works on. It outlives the FileDownload that its owner holds,
    when the owner gives up a transfer that is still running; from then on it reports to nobody.
*/
struct FileDownload::Transfer
{
    Transfer (FileDownload& handleToUse, const juce::URL& addressToUse, const juce::File& targetToUse,
              int timeoutMsToUse, juce::URL::DownloadTaskListener& listenerToUse,
              std::function<juce::File()> nextFreeTargetToUse)
        : handle (&handleToUse),
          listener (&listenerToUse),
          address (addressToUse),
          target (targetToUse),
          timeoutMs (timeoutMsToUse),
          nextFreeTarget (std::move (nextFreeTargetToUse)),
          hiddenFile (chooseHiddenFileBeside (target))
    {
        if (hiddenFile != juce::File())
            fileStream = hiddenFile.createOutputStream (transferBufferSize);
    }

    /** From here on the transfer never calls back; one still under way is given up. */
    void release()
    {
        const juce::ScopedLock lock (handleLock);
        handle = nullptr;
        listener = nullptr;

        if (! hasEnded)
            request->giveUp();
    }

    void run()
    {
        auto* stream = request->open (address, false);

        if (stream != nullptr)
            stream->withConnectionTimeout (timeoutMs);

        // Without an answer's status there was no answer at all: the download never started.
        if (stream == nullptr || ! stream->connect (nullptr) || stream->getStatusCode() <= 0 || request->isGivenUp())
        {
            request->close();
            fileStream.reset();
            hiddenFile.deleteFile();
            end (State::notStarted, 0, false, target);
            return;
        }

        const auto httpCode = stream->getStatusCode();
        const auto contentLength = stream->getTotalLength();

        juce::HeapBlock<char> buffer (transferBufferSize);
        juce::int64 downloaded = 0;
        auto writeFailed = false;

        while (! (request->isGivenUp() || stream->isExhausted() || stream->isError()))
        {
            reportProgress (httpCode, downloaded, contentLength);

            const auto wanted = (int) juce::jmin ((juce::int64) transferBufferSize,
                                                  contentLength < 0 ? std::numeric_limits<juce::int64>::max()
                                                                    : contentLength - downloaded);
            const auto received = stream->read (buffer.get(), wanted);

            if (received < 0 || request->isGivenUp() || stream->isError())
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

        const auto transferFailed = request->isGivenUp() || stream->isError();
        request->close();

        // A full disk can first show itself when the last bytes are flushed.
        fileStream->flush();
        writeFailed = writeFailed || fileStream->getStatus().failed();
        fileStream.reset();

        // An error status fails the download too, though JUCE's own downloads call it a success.
        const auto isWhole = ! (transferFailed || writeFailed)
                              && ! (contentLength >= 0 && downloaded < contentLength)
                              && httpCode >= 200 && httpCode < 300;

        auto landedAt = target;
        const auto succeeded = isWhole && giveTheFileItsName (landedAt);

        hiddenFile.deleteFile();
        end (State::ended, httpCode, succeeded, landedAt, downloaded, contentLength);
    }

    /** Moves the whole file to the target's name, or to the next free one when that is taken;
        or, when no other name is wanted, leaves what lies there as the download's file. */
    bool giveTheFileItsName (juce::File& landedAt)
    {
        for (int i = 0; i < maxNamesToTry; ++i)
        {
            const auto move = moveWithoutReplacing (hiddenFile, landedAt);

            if (move != Move::nameTaken)
                return move == Move::done;

            if (nextFreeTarget == nullptr)
                return true;

            landedAt = nextFreeTarget();
        }

        return false;
    }

    void reportProgress (int httpCode, juce::int64 downloaded, juce::int64 contentLength)
    {
        const juce::ScopedLock lock (handleLock);

        if (handle == nullptr)
            return;

        handle->httpCode = httpCode;
        handle->downloaded = downloaded;
        handle->contentLength = contentLength;
        listener->progress (handle, downloaded, contentLength);
    }

    void end (State finalState, int httpCode, bool succeeded, const juce::File& landedAt,
              juce::int64 downloaded = 0, juce::int64 contentLength = -1)
    {
        const juce::ScopedLock lock (handleLock);
        hasEnded = true;

        if (handle == nullptr)
            return;

        handle->targetLocation = landedAt;
        handle->httpCode = httpCode;
        handle->downloaded = downloaded;
        handle->contentLength = contentLength;
        handle->error = ! succeeded;
        handle->finished = true;
        handle->state = finalState;
        listener->finished (handle, succeeded);
    }

    // Held while the thread reports, so that the owner's release waits for a report under way
    // and none starts after it.
    juce::CriticalSection handleLock;
    FileDownload* handle;
    juce::URL::DownloadTaskListener* listener;
    bool hasEnded = false;

    const juce::URL address;
    const juce::File target;
    const int timeoutMs;
    const std::function<juce::File()> nextFreeTarget;

    const std::shared_ptr<CancellableStream> request { std::make_shared<CancellableStream>() };
    const juce::File hiddenFile;
    std::unique_ptr<juce::FileOutputStream> fileStream;

    JUCE_DECLARE_NON_COPYABLE (Transfer)
};

//==============================================================================
std::unique_ptr<FileDownload> FileDownload::start (const juce::URL& address,
                                                   const juce::File& target,
                                                   int timeoutMs,
                                                   juce::URL::DownloadTaskListener& listener,
                                                   std::function<juce::File()> nextFreeTarget)
{
    std::unique_ptr<FileDownload> download (new FileDownload());
    download->targetLocation = target;
    download->transfer = std::make_shared<Transfer> (*download, address, target, timeoutMs, listener,
                                                     std::move (nextFreeTarget));

    if (download->transfer->fileStream == nullptr)
        return {};

    if (! launchNetworkThread ([transfer = download->transfer] { transfer->run(); }))
    {
        download->transfer->release();
        download->transfer->fileStream.reset();
        download->transfer->hiddenFile.deleteFile();
        return {};
    }

    return download;
}

FileDownload::~FileDownload()
{
    if (transfer != nullptr)
        transfer->release();
}

bool FileDownload::isWebAddress (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    return scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https");
}
