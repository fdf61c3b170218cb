#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    One file fetched from the web into its target, on a thread of its own: the converted result
    and every artist asset come this way.

    Connecting, waiting for the answer's headers and reading all happen on the download's own
    thread, so its owner never waits on the network. The time-out bounds the connection and any
    stall: an answer that stays below 100 bytes a second for that long has failed (curl's
    low-speed limit, which JUCE sets from the connection time-out).

    The bytes go into a hidden file beside the target, of a short name of fixed length, which
    takes the target's name only when the file is whole: a 2xx status, every announced byte, and
    a successful final flush. So a download that fails, is cut short, is answered with an error
    status or is given up leaves nothing under the target's name, and neither does a process
    killed halfway.

    A download never replaces a file it did not write. When something lies under the target's
    name by the time the file is whole (another window fetched the same file, or the user put a
    file there), nextFreeTarget, when given, names the file to take instead, and is asked again
    for as long as the names it gives turn out to be taken; without it, what lies there stays,
    and the download counts as successful, as if it had fetched that very file.
    getTargetLocation() names where the download's file is, from the moment the listener hears
    finished().

    The listener hears progress() before each block is read and finished() once at the end.
    A download that never got an answer (no connection, or a host that stayed silent) ends with
    finished (false) and a status code of 0. Destroying the object gives the download up without
    waiting and without calling into curl (see CancellableStream): its thread ends by itself
    moments later, and from then on the listener hears nothing. No header of ours goes with the
    request.

    Threads: started and destroyed on its owner's thread; the listener and nextFreeTarget are
    called on the download's thread, and never after the destructor has returned. getState()
    may be read on any thread; what else the task reports (isFinished(), getTargetLocation(),
    statusCode(), the lengths) is written on the download's thread, and is read in the
    listener's calls, or elsewhere once getState() has said that the download has ended.
*/
class FileDownload  : public juce::URL::DownloadTask
{
public:
    enum class State
    {
        running,
        ended,          // an answer came, and the transfer ran to its end, successful or not
        notStarted      // no answer: nothing was transferred
    };

    /** Nothing when the hidden file cannot be opened or no thread can be started. */
    static std::unique_ptr<FileDownload> start (const juce::URL& address,
                                                const juce::File& target,
                                                int timeoutMs,
                                                juce::URL::DownloadTaskListener& listener,
                                                std::function<juce::File()> nextFreeTarget = {});

    ~FileDownload() override;

    /** Only http and https addresses are fetched: anything else names nothing to download. */
    static bool isWebAddress (const juce::URL& address);

    /** Set before the listener hears finished(). */
    State getState() const      { return state.load(); }

private:
    struct Transfer;

    FileDownload() = default;

    std::shared_ptr<Transfer> transfer;
    std::atomic<State> state { State::running };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDownload)
};
