/*
 * Runs the plug-in as a desktop program. JUCE gets the application object from the factory
 * function, then initialise() opens the frame window, or quits with exit code 1 when there is no
 * display. A quit request saves the plug-in state, lets modal boxes close and ends the message
 * loop, after which shutdown() destroys the window and writes the settings.
 */
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "CredentialStore.h"

#include <iostream>

//==============================================================================
/**
    The standalone application: JUCE's stock plug-in frame around the one processor, with the
    frame's own settings file and a check for a display before any window is made.
*/
class TonvaleStandaloneApp  : public juce::JUCEApplication
{
public:
    TonvaleStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "";

        // Has to come before the first getUserSettings(), which opens the file from these options.
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override              { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override           { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                    { return true; }
    void anotherInstanceStarted (const juce::String&) override    {}

    void initialise (const juce::String&) override
    {
        // JUCE's frame dereferences the display unchecked, so without one it would crash.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cerr << "Tonvale needs a graphical display, and none could be opened"
                         " (is DISPLAY set?)." << std::endl;
            // quit() just asks the message loop to end, so shutdown() still runs, with mainWindow
            // null.
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // The first false leaves ownership of the settings with appProperties, which therefore has
        // to outlive the window.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false,
            juce::String(),
            nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
            false);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window goes first because it holds a pointer to the settings; saving afterwards also
        // catches anything it wrote while closing.
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
        CredentialStore::getInstance().fileBeforeQuit();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A modal box still open gets the chance to close before the frame goes.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // With one box open, the first pass cancels it and the second, 100 ms later, finds
            // none and quits. The application is looked up afresh because it may have ended in
            // between.
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};

//==============================================================================
juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TonvaleStandaloneApp();
}
