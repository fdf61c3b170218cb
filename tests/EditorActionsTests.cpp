/*
 * Clicks the editor's controls and checks the state, stacking order, sound and opened pages that
 * follow. The fixture supplies the editor, the processor and a temporary home, and the inspector
 * reaches the editor's private parts. Playback is judged by rendering blocks straight from the
 * processor. On Linux a script placed first on PATH records what would have been opened, and the
 * tests read its log.
 */
#include "EditorTestFixture.h"
#include "support/AudioFixtures.h"

#include "OutputFolder.h"
#include "Palette.h"

#include <cstdlib>

namespace
{
    using tonvale::test::EditorFixture;
    using tonvale::test::clickAndWait;
    using Inspector = TonvaleEditorInspector;

    // Renders one block of 512 samples and returns the loudest sample of both channels. The buffer
    // starts silent, so any level comes from the processor, and a call during playback moves the
    // position on by a block.
    float renderPeak (TonvaleProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer.getMagnitude (0, buffer.getNumSamples());
    }
}

//==============================================================================
using EditorActions = EditorFixture;

TEST_F (EditorActions, InfoButtonShowsAndHidesTheScreenOverEverythingButItself)
{
    signIn();
    auto& infoButton = Inspector::infoButton (ed());
    auto& screen = Inspector::infoScreen (ed());

    // The first click has to show the screen and the second has to hide it. The bounds and the
    // stacking order are expected to hold in both states.
    for (const auto shown : { true, false })
    {
        ASSERT_TRUE (clickAndWait (infoButton));

        EXPECT_EQ (infoButton.getToggleState(), shown);
        EXPECT_EQ (screen.isVisible(), shown);
        EXPECT_EQ (screen.getBounds(), ed().getLocalBounds());

        const auto& children = ed().getChildren();
        // The last child is the frontmost. With the button on top and the screen directly beneath
        // it, the screen covers the other controls and can still be closed.
        EXPECT_EQ (children.getLast(), &infoButton);
        EXPECT_EQ (children[children.size() - 2], &screen);

        // The other controls keep their visibility.
        EXPECT_TRUE (Inspector::processButton (ed()).isVisible());
        EXPECT_FALSE (Inspector::tokenLabel (ed()).isVisible());
    }
}

TEST_F (EditorActions, ShownInfoScreenTakesTheClicksMeantForTheControlsBeneath)
{
    signIn();
    ed().setVisible (true);   // hit-testing looks only at visible components
    ASSERT_TRUE (clickAndWait (Inspector::infoButton (ed())));

    auto& screen = Inspector::infoScreen (ed());
    // getBounds is relative to the parent and getComponentAt takes the editor's coordinates, so
    // the centres can be passed on unchanged.
    const auto processCentre = Inspector::processButton (ed()).getBounds().getCentre();
    const auto infoCentre = Inspector::infoButton (ed()).getBounds().getCentre();

    EXPECT_EQ (ed().getComponentAt (processCentre), &screen);
    EXPECT_EQ (ed().getComponentAt (infoCentre), &Inspector::infoButton (ed()));

    // The same point has to reach the process button again once the screen is hidden, which shows
    // that it was the screen that took the click.
    ASSERT_TRUE (clickAndWait (Inspector::infoButton (ed())));
    EXPECT_EQ (ed().getComponentAt (processCentre), &Inspector::processButton (ed()));
}

TEST_F (EditorActions, AutoPredictDisablesTheSliderAndKeepsItsValue)
{
    signIn();
    auto& slider = Inspector::pitchSlider (ed());
    auto& autoPredict = Inspector::autoPredictButton (ed());
    // The synchronous notification runs the listeners before the call returns, so the value is
    // settled before the switch is clicked.
    slider.setValue (5.0, juce::sendNotificationSync);

    ASSERT_TRUE (clickAndWait (autoPredict));
    EXPECT_TRUE (autoPredict.getToggleState());
    EXPECT_FALSE (slider.isEnabled());
    EXPECT_EQ (slider.getValue(), 5.0);

    // Refreshing the window leaves the slider's enablement to the switch.
    ed().refreshUI();
    EXPECT_FALSE (slider.isEnabled());

    ASSERT_TRUE (clickAndWait (autoPredict));
    EXPECT_FALSE (autoPredict.getToggleState());
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_EQ (slider.getValue(), 5.0);
}

TEST_F (EditorActions, PlayButtonStartsAndStopsTheResult)
{
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    // Two seconds at 44100 Hz are 88200 samples and the test renders one block of 512 while
    // playing. The silence after the second click is therefore a stop and not the end of the file.
    const auto result = tonvale::test::writeSineFile (home.getHome().getChildFile ("result.wav"), 44100.0, 2.0);
    setResult (result);

    auto& play = Inspector::playButton (ed());
    ASSERT_TRUE (play.isVisible());
    EXPECT_EQ (renderPeak (processor), 0.0f);

    ASSERT_TRUE (clickAndWait (play));
    EXPECT_GT (renderPeak (processor), 0.1f);

    ASSERT_TRUE (clickAndWait (play));
    EXPECT_EQ (renderPeak (processor), 0.0f);
    // Stopping must leave the file on disk.
    EXPECT_TRUE (result.existsAsFile());
}

//==============================================================================
#if JUCE_LINUX
namespace
{
    /** Stands in for xdg-open, through which JUCE opens pages and folders on Linux, so that
        the tests see what would have been opened and nothing is launched. */
    class FakeOpener
    {
    public:
        // Writes a script that appends its first argument as a line to the log, then puts its
        // folder at the front of PATH so that a lookup of xdg-open finds it before a real one.
        explicit FakeOpener (const juce::File& folder)
            : bin (folder.getChildFile ("fake-bin")), log (folder.getChildFile ("opened.txt"))
        {
            bin.createDirectory();
            const auto script = bin.getChildFile ("xdg-open");
            // Written without a byte order mark and with Unix line ends, since the kernel needs
            // "#!" as the very first bytes. The log path is in single quotes, so it may contain
            // spaces.
            script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
            script.setExecutePermission (true);

            // getenv returns null when PATH is unset, and previousPath then stays empty.
            if (const auto* path = std::getenv ("PATH"))
                previousPath = path;

            ::setenv ("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        }

        // The environment belongs to the whole process, so without this later tests would still
        // find the script.
        ~FakeOpener()
        {
            ::setenv ("PATH", previousPath.toRawUTF8(), 1);
        }

        /** What has been opened so far, one per line, once there is at least the number asked for. */
        juce::String waitForOpened (int count)
        {
            // Returns whatever has arrived even when the wait times out, so a page that never
            // opened shows up in the caller's comparison together with those that did.
            juce::StringArray opened;

            tonvale::test::waitUntil ([&]
            {
                // Reads the whole log anew on each poll. Until the first opener has run there is
                // no log, which gives no lines.
                opened = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
                opened.removeEmptyStrings();
                return opened.size() >= count;
            }, 5000);

            // Each opener runs as a process of its own, so they may finish in any order.
            opened.sort (false);
            return opened.joinIntoString ("\n");
        }

    private:
        juce::File bin, log;
        juce::String previousPath;
    };
}

class EditorOpensPages  : public EditorFixture
{
protected:
    // Built after the base fixture, whose home it needs, and destroyed before it, so PATH is
    // restored while the home still exists.
    FakeOpener opener { home.getHome() };
};

TEST_F (EditorOpensPages, ClickHereOpensTheAccountPage)
{
    ASSERT_TRUE (clickAndWait (Inspector::clickHereButton (ed())));

    EXPECT_EQ (opener.waitForOpened (1), TN_API_FRONT + "dashboard/profile");
}

TEST_F (EditorOpensPages, InfoLinksOpenTheirPagesAndTheScreenStaysOpen)
{
    ASSERT_TRUE (clickAndWait (Inspector::infoButton (ed())));
    auto& screen = Inspector::infoScreen (ed());

    clickAndWait (Inspector::buyCreditsLink (screen));
    clickAndWait (Inspector::faqLink (screen));
    clickAndWait (Inspector::privacyLink (screen));
    clickAndWait (Inspector::pricingLink (screen));

    // Listed in click order and then sorted the same way as the log: "faq", "pricing",
    // "pricing-policy", "privacy-policy". The sort is case-sensitive on both sides.
    juce::StringArray expected { TN_API_FRONT + "pricing", TN_API_FRONT + "faq",
                                 TN_API_FRONT + "privacy-policy", TN_API_FRONT + "pricing-policy" };
    expected.sort (false);

    EXPECT_EQ (opener.waitForOpened (4), expected.joinIntoString ("\n"));

    EXPECT_TRUE (screen.isVisible());
}

TEST_F (EditorOpensPages, FolderButtonCreatesTheMissingOutputFolderAndRevealsIt)
{
    const auto folder = getOutputFolder();
    // Stops the test before the click if the output folder would lie outside the temporary home.
    ASSERT_TRUE (folder.isAChildOf (home.getHome()));
    ASSERT_FALSE (folder.exists());
    // The parent is missing as well, so the click has to create more than one level.
    ASSERT_FALSE (folder.getParentDirectory().exists());

    ASSERT_TRUE (clickAndWait (Inspector::folderButton (ed())));

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (opener.waitForOpened (1), folder.getFullPathName());
}

TEST_F (EditorOpensPages, FolderButtonRevealsAnExistingFolderAsItIs)
{
    const auto folder = prepareOutputFolder();
    const auto earlierResult = tonvale::test::writeSineFile (folder.getChildFile ("earlier.wav"), 44100.0, 0.1);

    ASSERT_TRUE (clickAndWait (Inspector::folderButton (ed())));

    // Revealing the folder must not empty or recreate it.
    EXPECT_TRUE (earlierResult.existsAsFile());
    EXPECT_EQ (opener.waitForOpened (1), folder.getFullPathName());
}
#endif
