#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace tonvale::test
{
    /** Runs a command to its end and returns what it printed. */
    juce::String runCommand (const juce::StringArray& command, int timeoutMs = 10000);

    /**
        The application built beside the tests, started as the README starts it: a process of
        its own with a window of its own on the display. It inherits this process's environment
        (HOME, DISPLAY, the session bus, the sanitizers' options), with the given folder put
        before PATH, so that a test can stand in for programs it runs, such as the file chooser.
        What it prints goes into a log in the artefacts folder, named after the running test.

        The destructor kills it if it is still running. Message thread only.
    */
    class ApplicationProcess
    {
    public:
        explicit ApplicationProcess (const juce::File& folderBeforePath = {});
        ~ApplicationProcess();

        pid_t getPid() const      { return pid; }

        /** Runs the message loop until the process has exited or the time is up; says which,
            and gives its wait status. */
        bool waitForExit (int timeoutMs, int& status);

        /** SIGINT, then waitForExit. */
        bool interruptAndWait (int timeoutMs, int& status);

        /** Its visible window titled "Tonvale", as xdotool names it, or empty text when none
            showed within 15 s. */
        juce::String findWindow() const;

        /** What it has printed on stdout and stderr so far. */
        juce::String getLog() const     { return log.loadFileAsString(); }

        /** Success when the wait status is an exit with code 0; otherwise says how it ended,
            with the log, where a sanitizer's report would be. */
        ::testing::AssertionResult exitedWithCodeZero (int status) const;

    private:
        const juce::File log;
        pid_t pid = -1;
        bool exited = false;

        JUCE_DECLARE_NON_COPYABLE (ApplicationProcess)
    };
}
