#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>

namespace tonvale::test
{
    /** Runs the message loop until the condition holds or the time is up; says which. */
    inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    /** Runs the message loop for a while, for things that must not happen within it. */
    inline void pumpMessages (int durationMs)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (durationMs);
    }

    /** Points HOME and XDG_CONFIG_HOME (and so the desktop and every settings folder) at a
        fresh empty folder for its lifetime, and puts the previous values back afterwards. */
    class TemporaryHome
    {
    public:
        TemporaryHome();
        ~TemporaryHome();

        juce::File getHome() const            { return folder; }
        juce::File getDesktop() const         { return getHome().getChildFile ("Desktop"); }
        juce::File getConfigFolder() const    { return getHome().getChildFile (".config"); }

        /** The folder of the processor's settings file: the artist asset folder. */
        juce::File getAssetFolder() const     { return getConfigFolder().getChildFile ("Tonvale"); }

    private:
        static std::optional<juce::String> currentValueOf (const char* name);
        static void restore (const char* name, const std::optional<juce::String>& value);

        juce::File folder;
        std::optional<juce::String> previousHome, previousConfigHome;

        JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
    };

    /** The folder beside the test program where tests leave pictures for a person to look at. */
    juce::File getArtefactFolder();

    /** A file's bytes, exactly as they lie on disk. */
    std::string contentsOf (const juce::File& file);
}

namespace tonvale::test
{
    /** Gives the process-wide credential store a backend that lives in memory, so that tests
        which are not about the store neither see nor leave tokens in the session's keyring. */
    void useMemoryCredentialStore();
}

namespace tonvale::test
{
    /** The port of the local stand-in service: the one that the test build's service
        addresses name. */
    int standInPort();
}
