#include "support/MessageBoxes.h"
#include "support/StandInEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace
{
    using tonvale::test::makeArtist;
    using tonvale::test::Reply;
    using tonvale::test::StandInEditor;
    using tonvale::test::waitUntil;
    using tonvale::test::contentsOf;
    using Inspector = TonvaleEditorInspector;

    // Byte i is (i * 7 + 3) % 251, so the bytes run 3, 10, 17 and so on, and the pattern repeats
    // every 251 bytes. As that is no power of two, a missing block shows: 4096 lost bytes shift
    // everything after them by 80 places in the pattern. The bytes have no WAV header, so they
    // serve for comparing content only.
    std::string someAudioBytes (std::size_t size)
    {
        std::string bytes (size, '\0');

        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ((i * 7 + 3) % 251);

        return bytes;
    }

    /** Signed in with one artist and an input file chosen, as the upload leaves the editor. */
    void prepareConversion (StandInEditor& bench, const juce::String& inputName = "vocals.wav",
                            const juce::String& artistName = "Nova")
    {
        bench.signIn ("tok", { makeArtist ({ { "artistName", artistName }, { "modelId", "m" } }) }, 0);
        // "./" keeps a name that begins with "~" inside the home folder.
        bench.setInputFile (bench.getHome().getHome().getChildFile ("./" + inputName));
    }

    /** One poll, as a tick sends it, with its answer taken in. The ticks of a running timer
        are slowed down first, so that none sends another poll meanwhile. */
    void pollOnce (TonvaleProcessorEditor& editor)
    {
        // One minute outlasts the ten seconds waited below. A timer that is not running is left
        // alone, so a test can still tell afterwards whether polling was on.
        if (editor.isTimerRunning())
            editor.startTimer (60 * 1000);

        editor.checkLatestUpload();
        // The poll has to be in flight as soon as the call returns. Otherwise the wait below would
        // succeed at once without any answer. A failed ASSERT leaves only this helper, and the
        // calling test carries on.
        ASSERT_TRUE (Inspector::pollInFlight (editor));
        ASSERT_TRUE (waitUntil ([&editor] { return ! Inspector::pollInFlight (editor); }, 10000));
    }

    /** Polls a job once whose answer names the stand-in's file at this path, as the tick
        would: the download of its result starts. */
    void pollJobNaming (StandInEditor& bench, int jobId, const juce::String& path)
    {
        // The service and the editor get the same hash, for example "hash-2" for job 2.
        const auto hash = "hash-" + juce::String (jobId);
        bench.getService().setJob (jobId, hash.toStdString(), 0, bench.addressOf (path).toStdString());
        bench.startPolling (jobId, hash);
        pollOnce (bench.getEditor());
    }

    // Reads the editor's busy flag, not the state of the transfer. The flag falls only when the
    // message thread has dealt with the end, so resultFile and downloadProgress can be checked
    // after it. It is also false when a poll's answer ended the job without a download.
    bool downloadHasEnded (TonvaleProcessorEditor& editor)
    {
        return ! Inspector::isBusy (editor);
    }

    // The state of the transfer itself. It can leave "running" while the editor's busy flag is
    // still up, because the editor hears of the end through the message thread.
    bool isRunning (const FileDownload& download)
    {
        return download.getState() == FileDownload::State::running;
    }

    /** Waits for the download's end without running the message loop, so that what its end
        posts to the message thread is still queued afterwards. */
    bool waitForTheEndWithoutMessages (const FileDownload& download)
    {
        // Five seconds on the millisecond counter bound the loop, so a transfer that hangs makes
        // the caller's assertion fail instead of blocking the test run.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;

        while (isRunning (download) && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::Thread::yield();

        // Asks the download once more, so running into the deadline returns false.
        return ! isRunning (download);
    }

    /** Files that this process writes stop growing at the limit, as on a full disk, while it lives. */
    class FileSizeLimit
    {
    public:
        // Takes the limit in bytes. It holds for the whole process and all its threads, so an
        // instance should live only as long as the download that has to fail.
        explicit FileSizeLimit (rlim_t bytes)
        {
            ::getrlimit (RLIMIT_FSIZE, &previous);
            // By default SIGXFSZ ends the process when a write passes the limit. With the signal
            // ignored, the write fails with an error that the download can report. This comes
            // before the limit is lowered, so no write meets the default action.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);

            auto limited = previous;
            // Only the soft limit is lowered. The hard limit stays as it was, which lets the
            // destructor raise the soft one again without special rights.
            limited.rlim_cur = bytes;
            ::setrlimit (RLIMIT_FSIZE, &limited);
        }

        // Undoes the constructor in reverse: the limit goes first and the signal's handler comes
        // back second, so that no write can hit the limit with the old handler in place.
        ~FileSizeLimit()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = SIG_DFL;
    };

    /** The one "Error" box open shows the text; none is open when there is no text. */
    void expectOnlyTheWarning (const char* expectedText)
    {
        const auto boxes = tonvale::test::findOpenMessageBoxes();

        if (expectedText == nullptr)
        {
            EXPECT_TRUE (boxes.empty());
            return;
        }

        // Fatal, because front() below must not be called on an empty list.
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes.front().title, "Error");
        EXPECT_EQ (boxes.front().text, expectedText);
    }

    // Gives one string per request in the order of the list, such as "POST /api/infer/3", so that
    // a single comparison checks number, order, method and path.
    std::vector<std::string> pathsOf (const std::vector<tonvale::test::RecordedRequest>& requests)
    {
        std::vector<std::string> paths;

        for (const auto& request : requests)
            paths.push_back (request.method + " " + request.path);

        return paths;
    }
}

//==============================================================================
TEST (JobPollingService, PollPostsTheJobsHashToTheJobsAddress)
{
    struct Case
    {
        int jobId;
        const char* inferHash;
        const char* expectedPath;
        const char* expectedBody;
    };

    const Case cases[] = {
        { 42, "hash-42", "/api/infer/42", "infer_hash=hash-42" },
        // JUCE writes a field with an empty value without "=".
        { 7, "", "/api/infer/7", "infer_hash" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedPath);
        // Every case has its own service and editor, so the request list below holds this case's
        // traffic alone.
        StandInEditor bench;
        ASSERT_TRUE (bench.getService().isListening()) << bench.getService().getError();
        auto& editor = bench.getEditor();

        prepareConversion (bench);
        // Replaces the "tok" from signing in. The header expected below therefore shows that the
        // poll uses the token held at the time it is sent.
        Inspector::token (editor) = "tok-9";
        Inspector::uploadId (editor) = c.jobId;
        Inspector::inferHash (editor) = c.inferHash;

        pollOnce (editor);

        const auto requests = bench.getService().requests();
        // This counts all requests, so it also shows that signing in and choosing the input in
        // prepareConversion sent nothing to the service.
        ASSERT_EQ (requests.size(), 1u);
        const auto& poll = requests.front();

        EXPECT_EQ (poll.method, "POST");
        EXPECT_EQ (poll.target, c.expectedPath);
        EXPECT_EQ (poll.body, c.expectedBody);
        // The parsed form has to agree with the raw body. For job 7 the body is just "infer_hash",
        // which still reads as that field with an empty value.
        EXPECT_EQ (poll.formFields, (std::vector<tonvale::test::HeaderField> { { "infer_hash", c.inferHash } }));
        EXPECT_EQ (poll.header ("Content-Type"), "application/x-www-form-urlencoded");
        // Comparing the whole list of values also catches a header that is sent twice.
        EXPECT_EQ (poll.headerValues ("Authorization"), std::vector<std::string> { "Bearer tok-9" });

        // The stand-in knows no such job: an answer without the address, so the job stays.
        EXPECT_EQ (Inspector::uploadId (editor), c.jobId);
    }
}

// Five answers that name no file must leave the job waiting, and the sixth ends it. One run covers
// the pace of the polls, the state after the last one and the download that follows.
TEST (JobPollingService, PollsEvery100msUntilTheServiceNamesTheFile)
{
    StandInEditor bench;
    auto& service = bench.getService();
    ASSERT_TRUE (service.isListening()) << service.getError();
    auto& editor = bench.getEditor();

    const auto result = someAudioBytes (3000);
    // The space in the name is deliberate: the answer gives it unescaped, and the download must
    // ask for "%20" in its place.
    service.addFile ("/media/out take.wav", result, "audio/wav");

    // The replies are used up one per poll. An error page, JSON without the address, a dropped
    // connection, text that is no JSON and an object in place of the address all count as "not
    // yet". Only the last reply holds the address as a string, so exactly six polls are expected.
    service.scriptSequence ("POST", "/api/infer/7", {
        Reply::html ("<html><body>502 Bad Gateway</body></html>", 502),
        Reply::json (R"({"status": "rendering"})"),
        Reply::dropped(),
        Reply::text ("not JSON at all"),
        Reply::json (R"({"audio_file_path": {"url": "http://127.0.0.1/elsewhere.wav"}})"),
        Reply::json ("{\"audio_file_path\": \"" + bench.addressOf ("media/out take.wav").toStdString() + "\"}"),
    });

    prepareConversion (bench);
    bench.startPolling (7, "hash-7");

    // Three requests received means at least two unusable answers are behind the editor and the
    // useful sixth is still to come, so the job must still be open here.
    ASSERT_TRUE (waitUntil ([&] { return service.requestsTo ("POST", "/api/infer/7").size() >= 3; }, 5000));
    EXPECT_TRUE (Inspector::isBusy (editor)) << "the overlay stays while the job renders";
    EXPECT_EQ (Inspector::uploadId (editor), 7);

    ASSERT_TRUE (waitUntil ([&] { return downloadHasEnded (editor); }, 10000));

    const auto polls = service.requestsTo ("POST", "/api/infer/7");
    ASSERT_EQ (polls.size(), 6u);

    // Only a lower bound is checked, with 10 ms of slack for the timer. A slow machine may poll
    // later than every 100 ms without failing the test.
    for (std::size_t i = 1; i < polls.size(); ++i)
        EXPECT_GE (polls[i].receivedAt - polls[i - 1].receivedAt, std::chrono::milliseconds (90)) << "poll " << i;

    // An id of -1 and an empty hash stand for "no job". They are reset together with the timer and
    // the progress.
    EXPECT_EQ (Inspector::uploadId (editor), -1);
    EXPECT_EQ (Inspector::inferHash (editor), "");
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_EQ (Inspector::downloadProgress (editor), 0.0f);

    const auto resultFile = Inspector::resultFile (editor);
    EXPECT_EQ (resultFile, bench.getOutputFolder().getChildFile ("vocals (Nova).wav"));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print thousands of binary bytes.
    EXPECT_TRUE (contentsOf (resultFile) == result);

    // The download is a plain GET of the repaired address, without the service's header.
    const auto downloads = service.requestsTo ("GET", "/media/out take.wav");
    ASSERT_EQ (downloads.size(), 1u);
    EXPECT_EQ (downloads.front().rawPath, "/media/out%20take.wav");
    EXPECT_TRUE (downloads.front().headerValues ("Authorization").empty());

    // Long enough for about three more ticks at 100 ms, had the timer gone on.
    tonvale::test::pumpMessages (300);
    EXPECT_EQ (service.requestsTo ("POST", "/api/infer/7").size(), 6u) << "no polls after the answer";
}

// The name is the input's name without its last extension, then the artist in brackets, then
// ".wav". If it is taken, a number makes it unique. Each case runs its jobs one after another into
// the same folder, so every result stands in the way of the next.
TEST (JobPollingService, ResultIsNamedAfterTheInputAndTheArtistAtTheAnswer)
{
    struct Case
    {
        const char* inputName;
        const char* artistName;     // nullptr: no artist chosen
        std::vector<const char*> alreadyThere;
        std::vector<const char*> expectedForEachJob;
    };

    // The longest name that the file system takes.
    const auto longInput = std::string (244, 'x') + ".wav";
    // 244 letters, the 7 characters of " (Nova)" and the 4 of ".wav" make 255, so there is no room
    // left for even one more character, such as a longer temporary name built from this one.
    const auto longResult = std::string (244, 'x') + " (Nova).wav";

    // A slash in the artist's name is dropped, so "../Nova" gives "vocals (..Nova).wav" and stays
    // inside the output folder. A last bracket that holds a number is counted up instead of
    // getting a second one: with "vocals (2).wav" present, artist "2" leads to "vocals (3).wav".
    // An empty bracket counts as zero, so "vocals ().wav" is followed by "vocals (1).wav", while
    // "(Nova)" gets "(2)" appended.
    const Case cases[] = {
        { "vocals.wav", "Nova", {}, { "vocals (Nova).wav", "vocals (Nova)(2).wav", "vocals (Nova)(3).wav" } },
        { longInput.c_str(), "Nova", {}, { longResult.c_str() } },
        { "take.1.mp3", "Nova J.", {}, { "take.1 (Nova J.).wav" } },
        { "vocals.wav", "Day/Night", {}, { "vocals (DayNight).wav" } },
        { "vocals.aiff", "../Nova", {}, { "vocals (..Nova).wav" } },
        { "vocals.wav", "2", { "vocals (2).wav" }, { "vocals (3).wav" } },
        { "vocals.wav", nullptr, {}, { "vocals ().wav", "vocals (1).wav" } },
        { "~take.wav", "Nova", {}, { "~take (Nova).wav" } },
    };

    for (const auto& c : cases)
    {
        // Cut to 40 characters, since one input name is 248 long.
        SCOPED_TRACE (juce::String (c.inputName).substring (0, 40) + " / " + (c.artistName != nullptr ? c.artistName : "no artist"));
        StandInEditor bench;
        auto& service = bench.getService();
        ASSERT_TRUE (service.isListening()) << service.getError();
        auto& editor = bench.getEditor();

        service.addFile ("/media/result.wav", "converted", "audio/wav");

        prepareConversion (bench, c.inputName, c.artistName != nullptr ? c.artistName : "");

        // Signing in always supplies one artist, here with an empty name, so having none chosen
        // takes an index of -1.
        if (c.artistName == nullptr)
            Inspector::selectedIndex (Inspector::artistDropdown (editor)) = -1;

        // Each case starts without the output folder: the first result creates it.
        for (const auto* name : c.alreadyThere)
            bench.getOutputFolder().getChildFile (name).create();

        std::vector<std::string> names;

        for (int job = 1; job <= (int) c.expectedForEachJob.size(); ++job)
        {
            pollJobNaming (bench, job, "media/result.wav");

            // Each job has to finish before the next begins, because a result that arrives during
            // a running download is dropped.
            ASSERT_TRUE (waitUntil ([&] { return downloadHasEnded (editor); }, 5000));

            const auto resultFile = Inspector::resultFile (editor);
            EXPECT_EQ (resultFile.getParentDirectory(), bench.getOutputFolder());
            EXPECT_EQ (contentsOf (resultFile), "converted");
            names.push_back (resultFile.getFileName().toStdString());
        }

        EXPECT_EQ (names, std::vector<std::string> (c.expectedForEachJob.begin(), c.expectedForEachJob.end()));
    }
}

TEST (JobPollingService, ProgressIsAFractionOnlyWhenTheLengthIsAnnounced)
{
    struct Case
    {
        const char* name;
        Reply::Framing framing;
        bool expectsFractions;
    };

    // Only a Content-Length tells the receiver the total before the body arrives. With chunks, or
    // a body that ends when the connection closes, the total is known only at the end, so no
    // fraction can be worked out on the way.
    const Case cases[] = {
        { "Content-Length", Reply::Framing::contentLength, true },
        { "chunked", Reply::Framing::chunked, false },
        { "ended by closing", Reply::Framing::closeDelimited, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        auto& service = bench.getService();
        ASSERT_TRUE (service.isListening()) << service.getError();
        auto& editor = bench.getEditor();

        const auto result = someAudioBytes (40000);
        // The slow body keeps the download going long enough for the loop below to see it partway.
        service.script ("GET", "/media/slow.wav", Reply::bytes (result, "audio/wav").withFraming (c.framing).withSlowBody (4000, 40));
        prepareConversion (bench);
        pollJobNaming (bench, 3, "media/slow.wav");

        std::vector<float> seen;
        // The wait's condition also collects the samples. It looks for the end first, because the
        // progress is back at 0 by then, and a recorded 0 after higher values would break the
        // ascending order checked below.
        ASSERT_TRUE (waitUntil ([&]
        {
            if (downloadHasEnded (editor))
                return true;

            seen.push_back (Inspector::downloadProgress (editor));
            return false;
        }, 10000));

        // Dividing by an unknown length would show up here: a total of 0 gives infinity or NaN,
        // and a total of -1 gives a negative fraction.
        for (const auto fraction : seen)
        {
            ASSERT_TRUE (std::isfinite (fraction));
            ASSERT_GE (fraction, 0.0f);
            ASSERT_LE (fraction, 1.0f);
        }

        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));

        // Strictly between 0 and 1, so without a known length every sample has to be exactly 0 or
        // exactly 1.
        const auto sawFraction = std::any_of (seen.begin(), seen.end(), [] (float f) { return f > 0.0f && f < 1.0f; });
        EXPECT_EQ (sawFraction, c.expectsFractions);

        EXPECT_EQ (Inspector::downloadProgress (editor), 0.0f);
        EXPECT_TRUE (contentsOf (Inspector::resultFile (editor)) == result);
    }
}

TEST (JobPollingService, ResultTakesTheNextFreeNameWhenAFileTookItsOwnMeanwhile)
{
    StandInEditor bench;
    auto& service = bench.getService();
    ASSERT_TRUE (service.isListening()) << service.getError();
    auto& editor = bench.getEditor();

    const auto result = someAudioBytes (100000);
    service.script ("GET", "/media/slow.wav", Reply::bytes (result, "audio/wav").withSlowBody (4000, 40));
    prepareConversion (bench);
    pollJobNaming (bench, 1, "media/slow.wav");

    // The name was free when the download started; a file of the user's takes it halfway.
    ASSERT_TRUE (waitUntil ([&] { return Inspector::downloadProgress (editor) > 0.0f; }, 5000));
    const auto usersFile = bench.getOutputFolder().getChildFile ("vocals (Nova).wav");
    // While the bytes arrive, nothing exists under the result's final name, which is why another
    // file can take it.
    ASSERT_FALSE (usersFile.exists());
    ASSERT_TRUE (usersFile.replaceWithText ("the user's own"));
    // Proves that the user's file came in time. Had the download ended already, there would have
    // been no clash to test.
    ASSERT_TRUE (isRunning (*Inspector::downloadTask (editor)));

    ASSERT_TRUE (waitUntil ([&] { return downloadHasEnded (editor); }, 10000));

    EXPECT_EQ (usersFile.loadFileAsString(), "the user's own");

    // The band names, plays and drags the file where the result landed.
    const auto landed = bench.getOutputFolder().getChildFile ("vocals (Nova)(2).wav");
    EXPECT_EQ (Inspector::resultFile (editor), landed);
    EXPECT_TRUE (contentsOf (landed) == result);
    EXPECT_TRUE (Inspector::fileButton (editor).isVisible());
    // Exactly these two files, so no partial file is left over. The numbered name comes first
    // because "(" sorts before ".".
    EXPECT_EQ (bench.outputFileNames(), juce::StringArray ("vocals (Nova)(2).wav", "vocals (Nova).wav"));
}

//==============================================================================
TEST (JobPollingServiceWindow, AnswerWithoutAFetchableAddressEndsPollingAndFetchesNothing)
{
    struct Case
    {
        const char* name;
        std::string answer;
        bool pollingGoesOn;
        const char* expectedText;   // of the warning box; nullptr: none
    };

    // There are three outcomes. An empty or null address ends the job silently. A string that is
    // no web address ends it with a warning. Anything else, such as an object, an array or an
    // address nested deeper, counts as no answer yet, so the job keeps its id, hash and timer.
    const Case cases[] = {
        { "empty address", R"({"audio_file_path": ""})", false, nullptr },
        { "null address", R"({"audio_file_path": null})", false, nullptr },
        { "not a web address", R"({"audio_file_path": "file:///etc/hostname"})", false, "Unable to download" },
        { "another scheme", R"({"audio_file_path": "ftp://127.0.0.1/media/out.wav"})", false, "Unable to download" },
        { "a bare path", R"({"audio_file_path": "media/out.wav"})", false, "Unable to download" },
        { "an object in its place", R"({"audio_file_path": {"url": "http://127.0.0.1/out.wav"}})", true, nullptr },
        { "an array in its place", R"({"audio_file_path": ["http://127.0.0.1/out.wav"]})", true, nullptr },
        { "only nested deeper", R"({"job": {"audio_file_path": "http://127.0.0.1/out.wav"}})", true, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        auto& service = bench.getService();
        ASSERT_TRUE (service.isListening()) << service.getError();
        auto& editor = bench.getEditor();

        service.script ("POST", "/api/infer/3", Reply::json (c.answer));
        prepareConversion (bench);
        bench.startPolling (3, "hash-3");

        pollOnce (editor);

        EXPECT_EQ (Inspector::uploadId (editor), c.pollingGoesOn ? 3 : -1);
        EXPECT_EQ (Inspector::inferHash (editor), c.pollingGoesOn ? "hash-3" : "");
        EXPECT_EQ (editor.isTimerRunning(), c.pollingGoesOn);
        EXPECT_EQ (Inspector::isBusy (editor), c.pollingGoesOn);
        EXPECT_EQ (Inspector::downloadTask (editor), nullptr);

        // Comes after the check of isTimerRunning, which it would falsify. With the timer stopped,
        // pumping messages cannot send a second poll in the cases where polling goes on.
        editor.stopTimer();
        // Gives a warning box time to open, and gives an unexpected one time to show itself where
        // none should come.
        tonvale::test::pumpMessages (300);
        expectOnlyTheWarning (c.expectedText);

        EXPECT_TRUE (bench.outputFileNames().isEmpty());
        // One request in all: the address was not fetched, not even where it points to a web
        // server inside an object.
        EXPECT_EQ (pathsOf (service.requests()), std::vector<std::string> { "POST /api/infer/3" });
    }
}

TEST (JobPollingServiceWindow, SecondResultIsDroppedWhileTheFirstDownloads)
{
    StandInEditor bench;
    auto& service = bench.getService();
    ASSERT_TRUE (service.isListening()) << service.getError();
    auto& editor = bench.getEditor();

    const auto first = someAudioBytes (20000);
    service.script ("GET", "/media/first.wav", Reply::bytes (first, "audio/wav").withSlowBody (2000, 60));
    service.addFile ("/media/second.wav", "second", "audio/wav");
    prepareConversion (bench);
    pollJobNaming (bench, 1, "media/first.wav");
    // Checked before the second job begins, since without a running download the second result
    // would simply be fetched.
    ASSERT_NE (Inspector::downloadTask (editor), nullptr);

    pollJobNaming (bench, 2, "media/second.wav");

    // For the polling, the second job is over like any other: id gone and timer stopped. Only its
    // download is left out.
    EXPECT_EQ (Inspector::uploadId (editor), -1);
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_TRUE (Inspector::isBusy (editor)) << "the first download still runs";
    EXPECT_TRUE (isRunning (*Inspector::downloadTask (editor)));

    ASSERT_TRUE (waitUntil ([&] { return downloadHasEnded (editor); }, 10000));

    EXPECT_EQ (Inspector::resultFile (editor), bench.getOutputFolder().getChildFile ("vocals (Nova).wav"));
    EXPECT_TRUE (contentsOf (Inspector::resultFile (editor)) == first);
    EXPECT_EQ (bench.outputFileNames(), juce::StringArray ("vocals (Nova).wav"));
    // The second address was never requested, so its result was not fetched and then thrown away.
    // The user is not told either, as the check for boxes below shows.
    EXPECT_TRUE (service.requestsTo ("GET", "/media/second.wav").empty());

    tonvale::test::pumpMessages (200);
    EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());
}

TEST (JobPollingServiceWindow, AnswerWithoutAFetchableAddressLeavesTheOverlayToARunningDownload)
{
    struct Case
    {
        const char* name;
        std::string answer;
        const char* expectedText;   // of the warning box; nullptr: none
    };

    // One silent ending and one with a warning. On their own both would take the overlay down, but
    // here it belongs to the first download and must stay until that ends.
    const Case cases[] = {
        { "empty address", R"({"audio_file_path": ""})", nullptr },
        { "not a web address", R"({"audio_file_path": "file:///etc/hostname"})", "Unable to download" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        auto& service = bench.getService();
        ASSERT_TRUE (service.isListening()) << service.getError();
        auto& editor = bench.getEditor();

        const auto first = someAudioBytes (20000);
        service.script ("GET", "/media/first.wav", Reply::bytes (first, "audio/wav").withSlowBody (2000, 60));
        service.script ("POST", "/api/infer/2", Reply::json (c.answer));
        prepareConversion (bench);
        pollJobNaming (bench, 1, "media/first.wav");

        // Polled without pollJobNaming, which would register a valid address for job 2 in place of
        // the scripted answer.
        bench.startPolling (2, "hash-2");
        pollOnce (editor);

        EXPECT_EQ (Inspector::uploadId (editor), -1);
        EXPECT_FALSE (editor.isTimerRunning());
        // Makes the next check meaningful: the busy flag has to be up because a transfer is really
        // still going.
        ASSERT_TRUE (isRunning (*Inspector::downloadTask (editor)));
        EXPECT_TRUE (Inspector::isBusy (editor)) << "the first download still runs";

        ASSERT_TRUE (waitUntil ([&] { return downloadHasEnded (editor); }, 10000));
        EXPECT_EQ (Inspector::resultFile (editor), bench.getOutputFolder().getChildFile ("vocals (Nova).wav"));
        EXPECT_TRUE (contentsOf (Inspector::resultFile (editor)) == first);

        tonvale::test::pumpMessages (200);
        expectOnlyTheWarning (c.expectedText);
        tonvale::test::dismissMessageBoxes();
    }
}

// The end of a download reaches the editor as a queued message, and by then a newer download may
// have started. That late message must not lower the busy flag, reset the progress or open a
// warning on the newer one's account.
TEST (JobPollingServiceWindow, EndOfAnEarlierDownloadLeavesTheNextOneAlone)
{
    StandInEditor bench;
    auto& service = bench.getService();
    ASSERT_TRUE (service.isListening()) << service.getError();
    auto& editor = bench.getEditor();

    // The first fails, late enough to end only once the poll's answer has been taken in.
    service.script ("GET", "/media/first.wav", Reply::html ("<html><body>gone</body></html>", 404).withDelayBeforeHeaders (300));
    const auto second = someAudioBytes (100000);
    service.script ("GET", "/media/second.wav", Reply::bytes (second, "audio/wav").withSlowBody (4000, 40));
    prepareConversion (bench);
    pollJobNaming (bench, 1, "media/first.wav");

    // The second job's answer is taken in while the first download's end still waits for the
    // message thread.
    ASSERT_TRUE (waitForTheEndWithoutMessages (*Inspector::downloadTask (editor)));
    // The answer is handed over directly. Sending a real poll would mean waiting with the message
    // loop running, which would deliver the first download's end too early.
    juce::ValueTree answer ("resp");
    answer.setProperty ("audio_file_path", bench.addressOf ("media/second.wav"), nullptr);
    Inspector::uploadId (editor) = 2;
    Inspector::takePollAnswer (editor, 2, answer);

    // Read only after the answer was taken in, so this is the second task. The first has already
    // stopped and would fail the check that it is running.
    const auto& download = Inspector::downloadTask (editor);
    ASSERT_NE (download, nullptr);
    ASSERT_TRUE (isRunning (*download));

    auto overlayWentEarly = false;
    auto progressShown = 0.0f;

    // This wait runs the message loop for the first time since the first download ended, so the
    // queued message arrives here, while the second transfer is under way.
    ASSERT_TRUE (waitUntil ([&]
    {
        if (! isRunning (*download))
            return true;

        // Remembers even a single moment without the overlay. Sampling stops once the transfer
        // ends, because from then on the flag may rightly fall.
        overlayWentEarly = overlayWentEarly || ! Inspector::isBusy (editor);
        progressShown = Inspector::downloadProgress (editor);
        return false;
    }, 10000));

    EXPECT_FALSE (overlayWentEarly);
    EXPECT_GT (progressShown, 0.0f) << "the second download's own progress is shown";

    ASSERT_TRUE (waitUntil ([&] { return downloadHasEnded (editor); }, 5000));
    // No "(2)" in the name: the failed first download left nothing behind that would occupy it.
    EXPECT_EQ (Inspector::resultFile (editor), bench.getOutputFolder().getChildFile ("vocals (Nova).wav"));
    EXPECT_TRUE (contentsOf (Inspector::resultFile (editor)) == second);

    tonvale::test::pumpMessages (200);
    EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());
}

TEST (JobPollingServiceWindow, FailedDownloadLeavesNoFileAndSaysSo)
{
    struct Case
    {
        const char* name;
        Reply reply;
        bool fileWhereTheFolderBelongs;
        const char* expectedText;
        rlim_t diskSpace = 0;       // 0: plenty
    };

    const auto body = someAudioBytes (20000);

    // The text depends on how far things got. If no reply came or the output folder cannot be
    // made, it is "Unable to download". If the service did reply but the file could not be
    // completed, or the status was an error, it is "Download Failed". The cut-short reply
    // announces 20000 bytes and sends 6000; the full disk stops a file of 300000 bytes at 65536.
    const Case cases[] = {
        { "cut short", Reply::truncated (body.substr (0, 6000), body.size()).withSlowBody (2000, 30), false, "Download Failed" },
        { "an error page", Reply::html ("<html><body>404 Not Found</body></html>", 404), false, "Download Failed" },
        { "a server error with a body", Reply::json (R"({"error": "storage unavailable"})", 500), false, "Download Failed" },
        { "the connection dropped unanswered", Reply::dropped(), false, "Unable to download" },
        { "a file where the folder belongs", Reply::bytes (body, "audio/wav"), true, "Unable to download" },
        { "a disk that fills up", Reply::bytes (someAudioBytes (300000), "audio/wav"), false, "Download Failed", 65536 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        auto& service = bench.getService();
        ASSERT_TRUE (service.isListening()) << service.getError();
        auto& editor = bench.getEditor();

        if (c.fileWhereTheFolderBelongs)
        {
            // The parent has to exist before a plain file can be written where the output folder
            // would go.
            bench.getOutputFolder().getParentDirectory().createDirectory();
            bench.getOutputFolder().replaceWithText ("not a folder");
        }

        service.script ("GET", "/media/result.wav", c.reply);
        prepareConversion (bench);

        std::vector<tonvale::test::MessageBoxContents> boxes;

        {
            // A full disk: a limit on the size of the files this process writes.
            std::optional<FileSizeLimit> fullDisk;

            // Set before the poll, since its answer already starts the download. The enclosing
            // block lifts the limit as soon as the box has appeared, so that the checks below and
            // later cases can write files normally.
            if (c.diskSpace > 0)
                fullDisk.emplace (c.diskSpace);

            pollJobNaming (bench, 4, "media/result.wav");
            boxes = tonvale::test::waitForMessageBoxes (1, 10000);
        }

        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes.front().title, "Error");
        EXPECT_EQ (boxes.front().icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (boxes.front().text, c.expectedText);

        EXPECT_FALSE (Inspector::isBusy (editor));
        EXPECT_EQ (Inspector::downloadProgress (editor), 0.0f) << "the next job starts at Rendering";
        EXPECT_EQ (Inspector::uploadId (editor), -1);
        EXPECT_FALSE (editor.isTimerRunning());
        EXPECT_FALSE (Inspector::resultFile (editor).existsAsFile());

        // The file in the folder's place must survive unchanged: the download neither deletes nor
        // replaces it to make room.
        if (c.fileWhereTheFolderBelongs)
            EXPECT_EQ (bench.getOutputFolder().loadFileAsString(), "not a folder");
        else
            EXPECT_TRUE (bench.outputFileNames().isEmpty()) << bench.outputFileNames().joinIntoString (", ");
    }
}

TEST (JobPollingServiceWindow, FailedDownloadKeepsThePreviousResultOnOffer)
{
    StandInEditor bench;
    auto& service = bench.getService();
    ASSERT_TRUE (service.isListening()) << service.getError();
    auto& editor = bench.getEditor();

    const auto first = someAudioBytes (5000);
    service.addFile ("/media/first.wav", first, "audio/wav");
    service.script ("GET", "/media/second.wav", Reply::truncated (someAudioBytes (3000), 9000));
    prepareConversion (bench);

    pollJobNaming (bench, 1, "media/first.wav");
    ASSERT_TRUE (waitUntil ([&editor] { return downloadHasEnded (editor); }, 5000));
    // A copy, so that the comparison after the second job is with the earlier value and not with
    // whatever the editor holds by then.
    const auto previous = Inspector::resultFile (editor);
    ASSERT_EQ (previous.getFileName(), "vocals (Nova).wav");

    // The end of the first download lowered the flag, so it is raised by hand for the second job.
    Inspector::isBusy (editor) = true;
    pollJobNaming (bench, 2, "media/second.wav");
    ASSERT_EQ (tonvale::test::waitForMessageBoxes (1, 5000).size(), 1u);
    EXPECT_EQ (tonvale::test::findOpenMessageBoxes().front().text, "Download Failed");

    // The earlier file is still the one that the result band names, plays and drags.
    EXPECT_EQ (Inspector::resultFile (editor), previous);
    EXPECT_TRUE (contentsOf (previous) == first);
    EXPECT_TRUE (Inspector::playButton (editor).isVisible());
    EXPECT_TRUE (Inspector::fileButton (editor).isVisible());
    // Neither a partial file nor a "vocals (Nova)(2).wav" remains from the failed job.
    EXPECT_EQ (bench.outputFileNames(), juce::StringArray ("vocals (Nova).wav"));
}

TEST (JobPollingServiceWindow, ClosingTheWindowDuringADownloadLeavesNothingBehind)
{
    StandInEditor bench;
    auto& service = bench.getService();
    ASSERT_TRUE (service.isListening()) << service.getError();
    auto& editor = bench.getEditor();

    service.script ("GET", "/media/long.wav", Reply::bytes (someAudioBytes (60000), "audio/wav").withSlowBody (2000, 50));
    prepareConversion (bench);
    pollJobNaming (bench, 5, "media/long.wav");

    // The bytes come into a hidden file; the result's own name appears only for a whole file.
    const auto target = bench.getOutputFolder().getChildFile ("vocals (Nova).wav");
    // The leading dot is what marks a file as hidden, so this pattern finds the partial file but
    // never a finished result.
    const auto partialFiles = [&bench]
    {
        return bench.getOutputFolder().findChildFiles (juce::File::findFiles, false, ".*");
    };

    // Waits until bytes are on disk and progress is reported, so that the window closes in the
    // middle of a transfer and not before it has begun.
    ASSERT_TRUE (waitUntil ([&]
    {
        const auto partial = partialFiles();
        return partial.size() == 1 && partial.getFirst().getSize() > 0 && Inspector::downloadProgress (editor) > 0.0f;
    }, 5000));
    EXPECT_FALSE (target.exists());

    // From here on the reference to the editor is dangling, and only the bench may be used.
    bench.destroyEditor();

    // The given-up transfer's thread removes its file once curl lets go of the connection.
    EXPECT_TRUE (waitUntil ([&bench] { return bench.outputFileNames().isEmpty(); }, 3000))
        << bench.outputFileNames().joinIntoString (", ");
    EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());
}

TEST (JobPollingServiceWindow, EndReportedAfterTheWindowClosedChangesNothing)
{
    struct Case
    {
        const char* name;
        Reply reply;
        bool fileStays;
    };

    // A file that arrived whole stays under its final name although the editor never hears of it.
    // A failed download leaves nothing, and its warning is not shown once the window is gone.
    const Case cases[] = {
        { "a whole file", Reply::bytes (someAudioBytes (5000), "audio/wav"), true },
        { "an error page", Reply::html ("<html><body>404 Not Found</body></html>", 404), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        auto& service = bench.getService();
        ASSERT_TRUE (service.isListening()) << service.getError();
        auto& editor = bench.getEditor();

        service.script ("GET", "/media/result.wav", c.reply);
        prepareConversion (bench);
        pollJobNaming (bench, 6, "media/result.wav");

        // Without running the message loop, so that the end is still queued when the editor goes.
        const auto& task = Inspector::downloadTask (editor);
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (waitForTheEndWithoutMessages (*task));

        // The order is the point: the end is already queued, then the editor goes, and only then
        // does the loop deliver the message. Its handler must notice that the editor no longer
        // exists. The task reference must not be used after this either.
        bench.destroyEditor();
        tonvale::test::pumpMessages (300);

        EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());
        EXPECT_EQ (bench.outputFileNames(), c.fileStays ? juce::StringArray ("vocals (Nova).wav") : juce::StringArray());
    }
}
