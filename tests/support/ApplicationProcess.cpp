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

        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (timeoutMs);
        return output;
    }

    ApplicationProcess::ApplicationProcess (const juce::File& folderBeforePath)
    {
        const auto application = juce::File (TONVALE_STANDALONE_PATH).getFullPathName().toStdString();
        const auto path = folderBeforePath == juce::File()
                              ? std::string()
                              : (folderBeforePath.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {})).toStdString();

        pid = ::fork();

        if (pid == 0)
        {
            // Without a window manager JUCE reports harmless X errors on stderr.
            if (const auto devNull = ::open ("/dev/null", O_WRONLY); devNull >= 0)
            {
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
            }

            if (! path.empty())
                ::setenv ("PATH", path.c_str(), 1);

            ::execl (application.c_str(), "Tonvale", (char*) nullptr);
            ::_exit (127);
        }
    }

    ApplicationProcess::~ApplicationProcess()
    {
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

    juce::String ApplicationProcess::findWindow() const
    {
        return runCommand ({ "xdotool", "search", "--sync", "--onlyvisible", "--pid", juce::String (pid), "--name", "^Tonvale$" }, 15000)
                   .trim().upToFirstOccurrenceOf ("\n", false, false);
    }
}
