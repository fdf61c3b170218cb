#include "support/ApplicationProcess.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

// The whole application as the README starts it: its own process, its own window on the display.
namespace
{
    using tonvale::test::runCommand;

    const juce::File application (TONVALE_STANDALONE_PATH);
}

TEST (StandaloneApplicationWindow, OpensTheTonvaleWindowAndSavesItsSettingsOnInterrupt)
{
    ASSERT_TRUE (application.existsAsFile());

    tonvale::test::TemporaryHome home;
    tonvale::test::ApplicationProcess app;
    ASSERT_GT (app.getPid(), 0);

    const auto windowId = app.findWindow();
    ASSERT_TRUE (windowId.isNotEmpty()) << "no window titled Tonvale appeared; the application's log:\n" << app.getLog();

    // The frame around the 500 x 540 editor: border, title bar and the input-mute notice. The
    // notice comes once the audio device is open, which can be after the window shows.
    juce::String geometry;
    tonvale::test::waitUntil ([&]
    {
        geometry = runCommand ({ "xdotool", "getwindowgeometry", windowId });
        return geometry.contains ("502x598");
    }, 10000);
    EXPECT_TRUE (geometry.contains ("502x598")) << geometry;

    // Removed first, so that the picture of an earlier run cannot stand in for this one.
    const auto screenshot = tonvale::test::getArtefactFolder().getChildFile ("standalone-application.png");
    ASSERT_TRUE (screenshot.deleteFile());
    runCommand ({ "import", "-window", windowId, screenshot.getFullPathName() });
    EXPECT_TRUE (screenshot.existsAsFile());

    int status = 0;
    ASSERT_TRUE (app.interruptAndWait (10000, status)) << app.getLog();
    EXPECT_TRUE (app.exitedWithCodeZero (status));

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
