#include "Palette.h"
#include "StandInService.h"
#include "support/ApplicationProcess.h"
#include "support/AudioFixtures.h"
#include "support/EditorHost.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

/* The application in its own process, driven with the display's real pointer and keyboard, against
   a service that answers slowly or not at all: the window must go on taking input, and closing it
   must end the process promptly. */
namespace
{
    using tonvale::test::Reply;
    using tonvale::test::runCommand;

    // The editor's content inside the frame's window lies below a 1-pixel border, the title bar
    // and the notice that the input is muted.
    const juce::Point<int> editorOrigin { 1, 57 };
    const juce::Point<int> closeButtonInWindow { 485, 14 };

    // Points of the editor's own layout.
    const juce::Point<int> tokenField { 250, 275 };
    const juce::Point<int> artistPicker { 250, 132 };
    const juce::Point<int> dropRegion { 250, 226 };
    const juce::Point<int> processButton { 250, 464 };
    const juce::Point<int> infoButton { 481, 14 };

    // The menu's only row, in the lower part of the window where the picker opens its menu.
    const juce::Point<int> firstMenuRow { 100, 472 };

    constexpr int pollDurationMs = 3000;

    bool isClose (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    bool xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);

        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
    }

    /** A port on 127.0.0.1 where a connection is never answered, as with a host that does not
        answer at all: the one place in its queue of connections waiting to be accepted is
        taken, and nothing accepts, so the system drops every further attempt. */
    class UnansweredPort
    {
    public:
        UnansweredPort()
        {
            listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            auto length = (socklen_t) sizeof (address);

            if (listener < 0
                || ::bind (listener, reinterpret_cast<sockaddr*> (&address), length) != 0
                || ::listen (listener, 0) != 0
                || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
                return;

            filler = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect (filler, reinterpret_cast<sockaddr*> (&address), length);
            port = ntohs (address.sin_port);
        }

        ~UnansweredPort()
        {
            for (const auto socket : { filler, listener })
                if (socket >= 0)
                    ::close (socket);
        }

        int getPort() const     { return port; }

        /** Whether the system has sent a connection attempt to it again, as it does after a
            second without an answer: by then curl's connect waits for its own time-out. */
        bool hasBeenAskedAgain() const
        {
            const auto remote = "0100007F:" + juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);

            // Its size reads as 0, so JUCE's file reading would find it empty.
            std::ifstream table ("/proc/net/tcp");

            for (std::string line; std::getline (table, line);)
            {
                auto fields = juce::StringArray::fromTokens (juce::String (line), " ", {});
                fields.removeEmptyStrings();

                // Fields 2, 3 and 6: the remote address, the state (02: SYN sent) and the retransmissions.
                if (fields.size() > 6 && fields[2] == remote && fields[3] == "02" && fields[6].getHexValue32() > 0)
                    return true;
            }

            return false;
        }

    private:
        int listener = -1, filler = -1;
        int port = 0;

        JUCE_DECLARE_NON_COPYABLE (UnansweredPort)
    };

    class SlowServiceApplicationWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (service.isListening()) << service.getError();

            service.setCatalogue (R"({"models": [{"artistName": "Nova", "modelId": "m", "version": "v1",
                                                  "imageThumbnail": "", "audioPreviewUrl": ""}]})", "slow-token");
            service.setUploadAnswer (9, "hash-9");

            // The application's file chooser asks zenity when it finds one; this one always
            // answers with the input file.
            input = tonvale::test::writeSineFile (home.getHome().getChildFile ("vocals.wav"), 44100.0, 1.0);
            const auto zenity = chooserFolder.getChildFile ("zenity");
            ASSERT_TRUE (chooserFolder.createDirectory());
            ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\nprintf '%s\\n' '" + input.getFullPathName() + "'\n", false, false, "\n"));
            ASSERT_TRUE (zenity.setExecutePermission (true));
        }

        /** Starts the application, pastes the token, chooses the artist and the file, and
            presses "Process Audio"; returns once the service has the upload. */
        void startConversion()
        {
            app = std::make_unique<tonvale::test::ApplicationProcess> (chooserFolder);
            windowId = app->findWindow();
            ASSERT_TRUE (windowId.isNotEmpty()) << "no window titled Tonvale appeared";

            // The notice above the editor comes once the audio device is open.
            ASSERT_TRUE (tonvale::test::waitUntil ([this]
            {
                const auto geometry = runCommand ({ "xdotool", "getwindowgeometry", "--shell", windowId });
                windowPosition = { geometry.fromFirstOccurrenceOf ("X=", false, false).getIntValue(),
                                   geometry.fromFirstOccurrenceOf ("Y=", false, false).getIntValue() };
                return geometry.contains ("WIDTH=502") && geometry.contains ("HEIGHT=598");
            }, 10000));

            // Keys go to the window with the display's focus, which no window manager gives here.
            ASSERT_TRUE (xdotool ({ "windowfocus", windowId }));

            ASSERT_TRUE (clickInEditor (tokenField));
            ASSERT_TRUE (xdotool ({ "type", "slow-token" }));
            ASSERT_TRUE (xdotool ({ "key", "Return" }));
            ASSERT_TRUE (tonvale::test::waitUntil ([this] { return ! service.requestsTo ("GET", "/api/db/models").empty(); }, 10000));

            ASSERT_TRUE (clickInEditor (artistPicker));
            ASSERT_TRUE (waitForScreen ([] (const juce::Image& editor)
            {
                // The row's dark face inside the menu's light outline, where "Process Audio" was.
                return isClose (editor.getPixelAt (firstMenuRow.x, firstMenuRow.y), darkBg)
                    && editor.getPixelAt (firstMenuRow.x, firstMenuRow.y - 31).getBrightness() > 0.4f;
            }, 5000)) << "the artist menu did not open";
            ASSERT_TRUE (clickInEditor (firstMenuRow));
            ASSERT_TRUE (waitForScreen ([] (const juce::Image& editor)
            {
                return ! isClose (editor.getPixelAt (firstMenuRow.x, firstMenuRow.y), darkBg);
            }, 5000)) << "the artist menu did not close";

            ASSERT_TRUE (clickInEditor (dropRegion));
            ASSERT_TRUE (waitForScreen ([] (const juce::Image& editor)
            {
                // "Process Audio" lights up once an artist and a file are chosen (and a little
                // more while the pointer is over it).
                const auto face = editor.getPixelAt (processButton.x - 150, processButton.y);
                return face.getRed() > 200 && face.getBlue() > 200;
            }, 10000)) << "the artist or the file was not taken";

            ASSERT_TRUE (clickInEditor (processButton));
            ASSERT_TRUE (tonvale::test::waitUntil ([this] { return ! service.requestsTo ("POST", "/v1/upload-infer/").empty(); }, 10000));
        }

        bool clickInWindow (juce::Point<int> point)
        {
            const auto screen = windowPosition + point;
            return xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y), "click", "1" });
        }

        bool clickInEditor (juce::Point<int> point)     { return clickInWindow (editorOrigin + point); }

        /** What the editor shows now, taken from the display. */
        juce::Image screenshot()
        {
            const auto file = home.getHome().getChildFile ("screen.png");
            file.deleteFile();
            runCommand ({ "import", "-window", windowId, file.getFullPathName() });

            const auto window = juce::ImageFileFormat::loadFrom (file);

            if (! window.isValid())
                return {};

            return window.getClippedImage ({ editorOrigin.x, editorOrigin.y, 500, 540 });
        }

        /** Waits until the screen shows what the condition looks for. JUCE only reads the
            display's events when its connection becomes readable, and a virtual display, unlike
            a desktop, goes quiet: a property change on the window keeps the events flowing. */
        bool waitForScreen (const std::function<bool (const juce::Image&)>& condition, int timeoutMs)
        {
            return tonvale::test::waitUntil ([&]
            {
                xdotool ({ "set_window", "--role", "tonvale-test", windowId });
                const auto editor = screenshot();
                return editor.isValid() && condition (editor);
            }, timeoutMs);
        }

        /** Clicks the frame's close button, and says how long the process then took to end,
            counted from before the click, since it may end before xdotool does. */
        double closeAndTimeTheExit (int timeoutMs, int& status)
        {
            const auto clicked = juce::Time::getMillisecondCounterHiRes();
            EXPECT_TRUE (clickInWindow (closeButtonInWindow));

            if (! app->waitForExit (timeoutMs, status))
                return -1.0;

            return juce::Time::getMillisecondCounterHiRes() - clicked;
        }

        tonvale::test::TemporaryHome home;
        tonvale::test::StandInService service { tonvale::test::standInPort() };
        juce::File input;
        const juce::File chooserFolder { home.getHome().getChildFile ("bin") };
        std::unique_ptr<tonvale::test::ApplicationProcess> app;
        juce::String windowId;
        juce::Point<int> windowPosition;
    };
}

TEST_F (SlowServiceApplicationWindow, WindowTakesInputBetweenSlowPollsAndClosesDuringANeverEndingJob)
{
    service.script ("POST", "/api/infer/9", Reply::json (R"({"status": "rendering"})").withDelayBeforeHeaders (pollDurationMs));
    ASSERT_NO_FATAL_FAILURE (startConversion());
    ASSERT_TRUE (tonvale::test::waitUntil ([this] { return ! service.requestsTo ("POST", "/api/infer/9").empty(); }, 5000));

    // Clicked while a poll is in flight: answered as soon as it returns, before the next one does.
    ASSERT_TRUE (clickInEditor (infoButton));
    const auto clicked = juce::Time::getMillisecondCounterHiRes();

    EXPECT_TRUE (waitForScreen ([] (const juce::Image& editor)
    {
        // The information screen covers the purple of "Process Audio".
        return editor.getPixelAt (processButton.x - 150, processButton.y).getBrightness() < 0.1f;
    }, pollDurationMs + 1500)) << "the information screen did not open within one poll";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - clicked, pollDurationMs + 1500.0);
    tonvale::test::saveArtefact (screenshot(), "slow-service-info-screen.png");

    int status = 0;
    const auto exitMs = closeAndTimeTheExit (2 * pollDurationMs + 5000, status);
    ASSERT_GE (exitMs, 0.0) << "the application did not end";
    EXPECT_LE (exitMs, pollDurationMs + 1000.0);
    EXPECT_TRUE (app->exitedWithCodeZero (status));
}

TEST_F (SlowServiceApplicationWindow, ClosesAtOnceWhileAPollAnswerTrickles)
{
    // 200 bytes a second, above curl's low-speed limit: the poll would take minutes to end.
    const auto answer = std::string (60000, ' ') + R"({"status": "rendering"})";
    service.script ("POST", "/api/infer/9", Reply::json (answer).withSlowBody (20, 100));

    ASSERT_NO_FATAL_FAILURE (startConversion());
    ASSERT_TRUE (tonvale::test::waitUntil ([this] { return ! service.requestsTo ("POST", "/api/infer/9").empty(); }, 5000));

    int status = 0;
    const auto exitMs = closeAndTimeTheExit (10000, status);
    ASSERT_GE (exitMs, 0.0) << "the application did not end";
    EXPECT_LE (exitMs, 1500.0);
    EXPECT_TRUE (app->exitedWithCodeZero (status));
}

TEST_F (SlowServiceApplicationWindow, ClosesAtOnceWhileTheFileHostStalls)
{
    const auto resultPath = std::string ("/media/stalled.wav");
    service.setJob (9, "hash-9", 0, service.baseUrl() + resultPath.substr (1));
    service.script ("GET", resultPath, Reply::bytes ("RIFF", "audio/wav").withDelayBeforeHeaders (120000));

    ASSERT_NO_FATAL_FAILURE (startConversion());
    ASSERT_TRUE (tonvale::test::waitUntil ([&] { return ! service.requestsTo ("GET", resultPath).empty(); }, 10000));

    int status = 0;
    const auto exitMs = closeAndTimeTheExit (10000, status);
    ASSERT_GE (exitMs, 0.0) << "the application did not end";
    EXPECT_LE (exitMs, 1500.0);
    EXPECT_TRUE (app->exitedWithCodeZero (status));

    const auto outputFolder = home.getDesktop().getChildFile ("Tonvale");
    EXPECT_TRUE (outputFolder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (SlowServiceApplicationWindow, ClosesAtOnceWhileTheFileHostNeverAnswers)
{
    const UnansweredPort host;
    ASSERT_GT (host.getPort(), 0);
    service.setJob (9, "hash-9", 0, "http://127.0.0.1:" + std::to_string (host.getPort()) + "/media/result.wav");

    ASSERT_NO_FATAL_FAILURE (startConversion());

    // The download's connection waits for curl's 30 s connection time-out.
    ASSERT_TRUE (tonvale::test::waitUntil ([&] { return host.hasBeenAskedAgain(); }, 10000));
    const auto outputFolder = home.getDesktop().getChildFile ("Tonvale");
    ASSERT_EQ (outputFolder.findChildFiles (juce::File::findFiles, false, ".*").size(), 1);

    int status = 0;
    const auto exitMs = closeAndTimeTheExit (10000, status);
    ASSERT_GE (exitMs, 0.0) << "the application did not end";
    EXPECT_LE (exitMs, 1500.0);
    EXPECT_TRUE (app->exitedWithCodeZero (status));

    // Removed by the transfer's own thread as it ended, before the process did.
    EXPECT_TRUE (outputFolder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (SlowServiceApplicationWindow, KilledDuringADownloadLeavesNothingUnderTheResultsName)
{
    const auto resultPath = std::string ("/media/slow.wav");
    service.setJob (9, "hash-9", 0, service.baseUrl() + resultPath.substr (1));
    service.script ("GET", resultPath, Reply::bytes (std::string (200000, 'x'), "audio/wav").withSlowBody (4000, 50));

    ASSERT_NO_FATAL_FAILURE (startConversion());

    // Killed once part of the file has arrived: what is written so far lies in a hidden file.
    const auto outputFolder = home.getDesktop().getChildFile ("Tonvale");
    ASSERT_TRUE (tonvale::test::waitUntil ([&]
    {
        const auto partial = outputFolder.findChildFiles (juce::File::findFiles, false, ".*");
        return partial.size() == 1 && partial.getFirst().getSize() > 0;
    }, 10000));

    app.reset();

    EXPECT_FALSE (outputFolder.getChildFile ("vocals (Nova).wav").exists());

    for (const auto& file : outputFolder.findChildFiles (juce::File::findFilesAndDirectories, false))
        EXPECT_TRUE (file.getFileName().startsWithChar ('.')) << file.getFileName();
}
