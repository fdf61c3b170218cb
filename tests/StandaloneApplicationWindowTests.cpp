#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The whole application as the README starts it: its own process, its own window on the display.
namespace
{
    const juce::File application (TONVALE_STANDALONE_PATH);

    /** Runs a command to its end and returns what it printed. */
    juce::String run (const juce::StringArray& command, int timeoutMs = 10000)
    {
        juce::ChildProcess process;

        if (! process.start (command))
            return {};

        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (timeoutMs);
        return output;
    }

    /** The application started in the background, with a pid to signal. */
    class RunningApplication
    {
    public:
        RunningApplication()
        {
            pid = ::fork();

            if (pid == 0)
            {
                // Without a window manager JUCE reports harmless X errors on stderr.
                if (const auto devNull = ::open ("/dev/null", O_WRONLY); devNull >= 0)
                {
                    ::dup2 (devNull, STDOUT_FILENO);
                    ::dup2 (devNull, STDERR_FILENO);
                }

                ::execl (application.getFullPathName().toRawUTF8(), "Tonvale", (char*) nullptr);
                ::_exit (127);
            }
        }

        ~RunningApplication()
        {
            if (pid > 0 && ! exited)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
        }

        bool interruptAndWait (int timeoutMs, int& status)
        {
            ::kill (pid, SIGINT);

            return tonvale::test::waitUntil ([&]
            {
                exited = ::waitpid (pid, &status, WNOHANG) == pid;
                return exited;
            }, timeoutMs);
        }

        pid_t pid = -1;
        bool exited = false;
    };

    juce::String findWindow (pid_t pid)
    {
        return run ({ "xdotool", "search", "--sync", "--onlyvisible", "--pid", juce::String (pid), "--name", "^Tonvale$" }, 15000)
                   .trim().upToFirstOccurrenceOf ("\n", false, false);
    }
}

TEST (StandaloneApplicationWindow, OpensTheTonvaleWindowAndSavesItsSettingsOnInterrupt)
{
    ASSERT_TRUE (application.existsAsFile());

    tonvale::test::TemporaryHome home;
    RunningApplication app;
    ASSERT_GT (app.pid, 0);

    const auto windowId = findWindow (app.pid);
    ASSERT_TRUE (windowId.isNotEmpty()) << "no window titled Tonvale appeared";

    // The frame around the 500 x 540 editor: border, title bar and the input-mute notice. The
    // notice comes once the audio device is open, which can be after the window shows.
    juce::String geometry;
    tonvale::test::waitUntil ([&]
    {
        geometry = run ({ "xdotool", "getwindowgeometry", windowId });
        return geometry.contains ("502x598");
    }, 10000);
    EXPECT_TRUE (geometry.contains ("502x598")) << geometry;

    const auto screenshot = tonvale::test::getArtefactFolder().getChildFile ("standalone-application.png");
    run ({ "import", "-window", windowId, screenshot.getFullPathName() });
    EXPECT_TRUE (screenshot.existsAsFile());

    int status = 0;
    ASSERT_TRUE (app.interruptAndWait (10000, status));
    EXPECT_TRUE (WIFEXITED (status)) << status;

    const auto frameSettings = home.getHome().getChildFile (".Tonvale").getChildFile ("Tonvale.settings");
    ASSERT_TRUE (frameSettings.existsAsFile());

    const auto saved = frameSettings.loadFileAsString();
    EXPECT_TRUE (saved.contains ("windowX")) << saved;
    EXPECT_TRUE (saved.contains ("shouldMuteInput")) << saved;
}

TEST (StandaloneApplicationWithoutDisplay, SaysSoAndFails)
{
    tonvale::test::TemporaryHome home;

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { "env", "-u", "DISPLAY", application.getFullPathName() }));

    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (10000));

    EXPECT_NE (process.getExitCode(), (juce::uint32) 0);
    EXPECT_TRUE (output.contains ("display")) << output;
}
