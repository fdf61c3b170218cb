/*
 * Launches the standalone application as a child process and observes it from outside, through its
 * log, its wait status and its window. The constructor forks and redirects output to a log named
 * after the running test, then replaces the child with the application. The process id and the
 * exited flag are shared by the later steps: waiting sets the flag once the child is reaped, and
 * the destructor reads it to decide whether there is still something to kill.
 */
#include "ApplicationProcess.h"
#include "TestHelpers.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvale::test
{
    juce::String runCommand (const juce::StringArray& command, int timeoutMs)
    {
        juce::ChildProcess process;

        if (! process.start (command))
            return {};

        // Reading comes before waiting, since a child whose output pipe is full would block and
        // never finish.
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (timeoutMs);
        return output;
    }

    namespace
    {
        juce::File logFileForTheRunningTest()
        {
            juce::String name ("application");

            // Outside a running test there is no test info, and the log is then "application.log".
            if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
                name = juce::String (test->test_suite_name()) + "." + test->name();

            // Parameterised tests have slashes in their names. They become underscores first,
            // because createLegalFileName() would drop them: "Sizes/Window.opens/0" gives
            // "Sizes_Window.opens_0.log".
            return getArtefactFolder().getChildFile (juce::File::createLegalFileName (name.replaceCharacter ('/', '_')) + ".log");
        }
    }

    ApplicationProcess::ApplicationProcess (const juce::File& folderBeforePath)
        : log (logFileForTheRunningTest())
    {
        // The texts are converted before the fork, so that the child does no JUCE work between
        // fork and exec.
        const auto application = juce::File (TONVALE_STANDALONE_PATH).getFullPathName().toStdString();
        const auto logPath = log.getFullPathName().toStdString();
        const auto path = folderBeforePath == juce::File()
                              ? std::string()
                              : (folderBeforePath.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {})).toStdString();

        pid = ::fork();

        if (pid == 0)
        {
            // Truncated, so that it never shows what an earlier run printed. Without a window
            // manager JUCE reports harmless X errors in it too.
            if (const auto logFile = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); logFile >= 0)
            {
                ::dup2 (logFile, STDOUT_FILENO);
                ::dup2 (logFile, STDERR_FILENO);
            }

            if (! path.empty())
                ::setenv ("PATH", path.c_str(), 1);

            ::execl (application.c_str(), "Tonvale", (char*) nullptr);
            ::_exit (127);
        }
    }

    ApplicationProcess::~ApplicationProcess()
    {
        // The pid must be positive, since kill() with -1 addresses every process it may signal.
        // Waiting after the kill reaps the child, so no zombie stays behind.
        if (pid > 0 && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool ApplicationProcess::waitForExit (int timeoutMs, int& status)
    {
        if (pid <= 0)
            return false;

        return waitUntil ([&]
        {
            // A child can be reaped only once, so the flag is tested before waitpid(). A further
            // call after the exit returns true at once and leaves status as the caller passed it.
            exited = exited || ::waitpid (pid, &status, WNOHANG) == pid;
            return exited;
        }, timeoutMs);
    }

    bool ApplicationProcess::interruptAndWait (int timeoutMs, int& status)
    {
        if (pid <= 0)
            return false;

        ::kill (pid, SIGINT);
        return waitForExit (timeoutMs, status);
    }

    ::testing::AssertionResult ApplicationProcess::exitedWithCodeZero (int status) const
    {
        if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            return ::testing::AssertionSuccess();

        // The exit code and the signal number are meaningful only under their own test. A failed
        // exec, for example, reads as "exited with code 127".
        const auto how = WIFEXITED (status)   ? "exited with code " + juce::String (WEXITSTATUS (status))
                       : WIFSIGNALED (status) ? "was killed by signal " + juce::String (WTERMSIG (status))
                                              : "ended with wait status " + juce::String (status);

        return ::testing::AssertionFailure() << "the application " << how << "; its log, "
                                             << log.getFullPathName() << ":\n" << getLog();
    }

    juce::String ApplicationProcess::findWindow() const
    {
        // With several matches xdotool prints one window id per line, and only the first is kept.
        return runCommand ({ "xdotool", "search", "--sync", "--onlyvisible", "--pid", juce::String (pid), "--name", "^Tonvale$" }, 15000)
                   .trim().upToFirstOccurrenceOf ("\n", false, false);
    }
}
