/*
 * Exercises the editor's audio drop area on its own: what it paints, which files it takes, and how
 * drag, drop and the file chooser feed it. The painting test renders snapshots and probes their
 * pixels. The window tests go through RegionFixture, which pairs the region with a counter of its
 * change messages. Those messages and the warning boxes arrive through the message loop, so the
 * tests pump it before they count changes or look for a box. The rule behind most checks is that a
 * refused file leaves fileToRender as it was.
 */
#include "Palette.h"
#include "PluginEditor.h"
#include "support/AudioFixtures.h"
#include "support/EditorHost.h"
#include "support/MessageBoxes.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using Region = TonvaleProcessorEditor::AudioSelectRegion;
    using tonvale::test::AudioFileKind;
    using tonvale::test::writeSineFile;

    /** Counts the change messages that reach the editor's side. */
    struct ChangeCounter  : public juce::ChangeListener
    {
        // The counter stays registered for its whole life and unregisters through the reference,
        // so the region has to outlive it.
        explicit ChangeCounter (Region& r) : region (r)     { region.addChangeListener (this); }
        ~ChangeCounter() override                             { region.removeChangeListener (this); }

        // Counts deliveries, not sends: ChangeBroadcaster merges several change messages sent
        // before the loop runs into one callback.
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }

        Region& region;
        int count = 0;
    };

    /** The region at its size in the editor, with its own listener and files under a temporary home. */
    struct RegionFixture
    {
        RegionFixture()
        {
            // No parent lays the region out here, so it has to be given its size by hand.
            region.setSize (460, 135);
        }

        ~RegionFixture()
        {
            // A box left open would be found by the next case's search and spoil its count.
            tonvale::test::dismissMessageBoxes();
        }

        /** Lets the asynchronous change messages and boxes arrive. */
        void settle()
        {
            // A fixed stretch rather than a wait for a condition, because several callers go on to
            // check that nothing arrived.
            tonvale::test::pumpMessages (150);
        }

        juce::File file (const juce::String& name) const
        {
            return home.getHome().getChildFile (name);
        }

        juce::File shortWav (const juce::String& name) const
        {
            // Half a second long, far below the ten-minute limit, so its length is no ground for
            // refusal.
            return writeSineFile (file (name), 8000.0, 0.5, 440.0f, 1);
        }

        // The order matters. The home comes before the region, and the counter comes last because
        // it holds a reference to the region: members are destroyed in reverse, so it unregisters
        // while the region still exists.
        tonvale::test::TemporaryHome home;
        Region region;
        ChangeCounter changes { region };
    };

    juce::Colour pixelAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    // Compares the three colour channels one by one and ignores alpha. With the default tolerance
    // a red of 100 matches anything from 94 to 106.
    bool isClose (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        // The channels are unsigned bytes, but the subtraction is done in int, so a difference can
        // be negative before std::abs sees it.
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // One matching pixel is enough. The tolerance is 24 instead of 6 because this looks for text,
    // whose anti-aliased strokes may hold hardly a pixel of the pure colour.
    bool areaHolds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isClose (image.getPixelAt (x, y), colour, 24))
                    return true;

        return false;
    }

    /** Whether the top row shows the frame's dashes in that colour: 3 pixels drawn, 3 left out. */
    bool topEdgeIsDashedIn (const juce::Image& image, juce::Colour colour)
    {
        // Lengths of the alternating stretches of dash and background. The 120 sampled pixels make
        // about 40 runs of 3, and a solid or empty edge makes a single one, which the minimum of
        // more than four runs rejects.
        std::vector<int> runs;
        bool previous = false;

        for (int x = 1; x < 121; ++x)
        {
            const auto pixel = image.getPixelAt (x, 0);
            const auto isDash = isClose (pixel, colour);

            // A pixel that is neither dash nor background means the frame has another colour, so
            // the whole row fails at once.
            if (! isDash && ! isClose (pixel, darkBg))
                return false;

            // The empty check opens the first run whatever its colour. Since previous starts as
            // false, a row that begins on background would otherwise reach back() on an empty
            // vector.
            if (runs.empty() || isDash != previous)
                runs.push_back (0);

            ++runs.back();
            previous = isDash;
        }

        // The runs cut at either end of the sampled stretch may be shorter.
        return runs.size() > 4 && std::all_of (runs.begin() + 1, runs.end() - 1, [] (int length) { return length == 3; });
    }

    juce::Image paintOf (Region& region)
    {
        // Paints the current state at once at scale 1, so an image pixel is a component pixel and
        // no repaint or window is needed.
        return region.createComponentSnapshot (region.getLocalBounds(), false, 1.0f);
    }
}

//==============================================================================
TEST (AudioSelectRegionPainting, PromptWithPlusUntilAFileIsThereThenItsName)
{
    const tonvale::test::TemporaryHome home;
    Region region;
    region.setSize (460, 135);

    // The pixels show the border colour blended over the background, so the blend is what they are
    // compared with, not borderColor itself.
    const auto dashOverDark = darkBg.overlaidWith (borderColor);

    auto image = paintOf (region);
    tonvale::test::saveArtefact (image, "audio-select-region-prompt.png");
    // The area is 460 wide, so its centre is at x 230. The probes at 228 and 230 hit the two
    // strokes, and the one at 240 shows that the horizontal stroke has ended by then.
    EXPECT_TRUE (isClose (pixelAt (image, 228, 62), textColor)) << "horizontal stroke of the plus";
    EXPECT_TRUE (isClose (pixelAt (image, 230, 58), textColor)) << "vertical stroke of the plus";
    EXPECT_TRUE (isClose (pixelAt (image, 240, 62), darkBg));
    EXPECT_TRUE (areaHolds (image, { 0, 77, 460, 20 }, textColor)) << "the prompt below the plus";
    EXPECT_TRUE (topEdgeIsDashedIn (image, dashOverDark));

    // While files are dragged over it the frame lights up.
    region.fileDragEnter ({ "/tmp/x.wav" }, 10, 10);
    image = paintOf (region);
    EXPECT_TRUE (topEdgeIsDashedIn (image, highlight));
    region.fileDragExit ({ "/tmp/x.wav" });
    EXPECT_TRUE (topEdgeIsDashedIn (paintOf (region), dashOverDark));

    // A file's name replaces prompt and plus, drawn in the frame's colour.
    region.fileToRender = writeSineFile (home.getHome().getChildFile ("vocals.wav"), 8000.0, 0.1, 440.0f, 1);
    // The file was assigned straight to the field, past the checks of setFileToRender, because
    // only the painting is of interest here.
    image = paintOf (region);
    tonvale::test::saveArtefact (image, "audio-select-region-file.png");
    // The outer 3 pixels, where the frame runs, are left out of the search.
    EXPECT_FALSE (areaHolds (image, region.getLocalBounds().reduced (3), textColor));
    EXPECT_TRUE (isClose (pixelAt (image, 228, 62), darkBg));
    EXPECT_TRUE (areaHolds (image, { 150, 55, 160, 25 }, dashOverDark)) << "the name, in the middle";

    region.fileDragEnter ({ "/tmp/x.wav" }, 10, 10);
    EXPECT_TRUE (areaHolds (paintOf (region), { 150, 55, 160, 25 }, highlight));
    region.fileDragExit ({ "/tmp/x.wav" });

    // A file that has gone from the disk shows the prompt again, though the region still names it.
    region.fileToRender.deleteFile();
    // Whether the file exists has to be looked up while painting. Deleting it changes the disk but
    // not the path held in fileToRender, as the last check shows.
    image = paintOf (region);
    EXPECT_TRUE (isClose (pixelAt (image, 228, 62), textColor));
    EXPECT_EQ (region.fileToRender.getFileName(), "vocals.wav");
}

//==============================================================================
TEST (AudioSelectRegionWindow, RefusedFileShowsWhyAndKeepsThePreviousOne)
{
    struct Case
    {
        const char* name;
        // A function rather than a file, since the candidate goes into the temporary home of a
        // fixture that is only built when the loop reaches the row.
        std::function<juce::File (const RegionFixture&)> makeCandidate;
        const char* title;
        const char* text;
    };

    // The extension is matched with its case, so take.WAV is a wrong type although .wav is taken.
    // notes.wav passes by name and then fails as unreadable, with the same text as a file that
    // does not exist. The length limit is strict: 600.0 seconds is refused here, while 599.0 is
    // taken in the next test.
    const Case cases[] = {
        { "capitalised extension",
          [] (const RegionFixture& f) { return writeSineFile (f.file ("take.WAV"), 8000.0, 0.5, 440.0f, 1); },
          "Wrong File Type", "Audio files must be WAV, AIFF or MP3" },
        { "another format",
          [] (const RegionFixture& f) { return writeSineFile (f.file ("take.flac"), 8000.0, 0.5, 440.0f, 1); },
          "Wrong File Type", "Audio files must be WAV, AIFF or MP3" },
        { "no extension",
          [] (const RegionFixture& f) { return writeSineFile (f.file ("take"), 8000.0, 0.5, 440.0f, 1); },
          "Wrong File Type", "Audio files must be WAV, AIFF or MP3" },
        { "text under an audio name",
          [] (const RegionFixture& f) { auto file = f.file ("notes.wav"); file.replaceWithText ("just some notes\n"); return file; },
          "Cannot Read", "Audio file cannot be read" },
        { "a missing file",
          [] (const RegionFixture& f) { return f.file ("gone.wav"); },
          "Cannot Read", "Audio file cannot be read" },
        { "exactly ten minutes",
          [] (const RegionFixture& f) { return writeSineFile (f.file ("long.wav"), 8000.0, 600.0, 440.0f, 1); },
          "Cannot Render", "Audio file must be less than 10 minutes in length" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RegionFixture f;
        const auto previous = f.shortWav ("previous.wav");
        f.region.setFileToRender (previous);
        f.settle();
        // Unless an earlier file is really in place, the later check that the refusal kept it
        // would prove nothing.
        ASSERT_EQ (f.region.fileToRender, previous);
        // Taking the earlier file sent a change of its own, which settle has delivered. Clearing
        // the count leaves it to the refused file alone.
        f.changes.count = 0;

        f.region.setFileToRender (c.makeCandidate (f));

        const auto boxes = tonvale::test::waitForMessageBoxes (1, 5000);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes.front().title, c.title);
        EXPECT_EQ (boxes.front().text, c.text);
        EXPECT_EQ (boxes.front().icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (boxes.front().numButtons, 1);

        // Gives a late change message the chance to arrive before the count is read as zero.
        f.settle();
        EXPECT_EQ (f.region.fileToRender, previous);
        EXPECT_EQ (f.changes.count, 0);
    }
}

TEST (AudioSelectRegionWindow, ListedFormatUnderTenMinutesIsTaken)
{
    struct Case
    {
        const char* name;
        double seconds;
        AudioFileKind kind;
    };

    // 599 seconds is just inside the limit, and both spellings of the AIFF extension are accepted.
    const Case cases[] = {
        { "take.wav", 599.0, AudioFileKind::wav },
        { "take.aiff", 1.0, AudioFileKind::aiff },
        { "take.aif", 1.0, AudioFileKind::aiff },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RegionFixture f;
        const auto candidate = writeSineFile (f.file (c.name), 8000.0, c.seconds, 440.0f, 1, c.kind);

        f.region.setFileToRender (candidate);
        f.settle();

        EXPECT_EQ (f.region.fileToRender, candidate);
        EXPECT_EQ (f.changes.count, 1);
        EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());
    }
}

// A drop sends a change whatever the verdict, whereas setFileToRender on its own stays silent
// about a refusal. A listener therefore cannot conclude from a change message that fileToRender is
// a different file.
TEST (AudioSelectRegionWindow, DropChecksOnlyTheFirstFileAndAlwaysReports)
{
    RegionFixture f;
    const auto first = f.shortWav ("first.wav");
    const auto second = f.shortWav ("second.wav");
    auto notes = f.file ("notes.txt");
    notes.replaceWithText ("notes");

    f.region.fileDragEnter ({ first.getFullPathName() }, 5, 5);
    EXPECT_TRUE (f.region.isDragOver);
    // Even a text file is of interest while it is dragged. The verdict, and the box that explains
    // it, come with the drop.
    EXPECT_TRUE (f.region.isInterestedInFileDrag ({ notes.getFullPathName() }));

    f.region.filesDropped ({ first.getFullPathName(), notes.getFullPathName(), second.getFullPathName() }, 5, 5);
    EXPECT_FALSE (f.region.isDragOver);
    EXPECT_EQ (f.region.fileToRender, first);
    f.settle();
    // The accepted file and the drop itself may each send a change, and ChangeBroadcaster can
    // merge the two, so only a lower limit is checked.
    EXPECT_GE (f.changes.count, 1);
    EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());

    // A refused first file is refused even with good files after it, and still reported.
    f.changes.count = 0;
    f.region.fileDragEnter ({ notes.getFullPathName() }, 5, 5);
    f.region.filesDropped ({ notes.getFullPathName(), second.getFullPathName(), second.getFullPathName() }, 5, 5);
    EXPECT_FALSE (f.region.isDragOver);
    EXPECT_EQ (f.region.fileToRender, first);

    const auto boxes = tonvale::test::waitForMessageBoxes (1, 5000);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes.front().title, "Wrong File Type");
    f.settle();
    EXPECT_EQ (f.changes.count, 1);
}

TEST (AudioSelectRegionWindow, PressOpensTheChooserUnlessFilesAreDraggedOver)
{
    // An external program opens no FileChooserDialogBox, so findDialog would never see it.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "an external chooser program is installed; only JUCE's own dialog can be driven";

    RegionFixture f;
    const auto chosen = f.shortWav ("chosen.wav");
    auto notes = f.file ("notes.wav");
    notes.replaceWithText ("notes");

    const auto press = [&f]
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The region is both target and originator, so the position is local to it. The last two
        // arguments describe a single click that is not a drag.
        const juce::MouseEvent event (source, { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &f.region, &f.region, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                      juce::Time::getCurrentTime(), 1, false);
        f.region.mouseDown (event);
    };

    // Looked up afresh at each use, because the dialog can be gone once the message loop has run
    // and a kept pointer would dangle. The isShowing check passes over a dialog that is still
    // listed but no longer visible.
    const auto findDialog = []() -> juce::FileChooserDialogBox*
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (box->isShowing())
                    return box;

        return nullptr;
    };

    // The dialog's browser sits inside its content component.
    const auto choose = [] (juce::FileChooserDialogBox& dialog, const juce::File& file)
    {
        for (auto* content : dialog.getChildren())
            for (auto* child : content->getChildren())
                if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                {
                    // The browser reads a typed name relative to its root, so the root moves to
                    // the file's folder before the name is set.
                    browser->setRoot (file.getParentDirectory());
                    browser->setFileName (file.getFileName());
                }

        // A result of 1 stands for the dialog's confirm button and 0 for cancel. It is delivered
        // through the message loop, so the caller has to settle before checking anything.
        dialog.exitModalState (1);
    };

    // Pressed while a drag is over it: no chooser.
    f.region.fileDragEnter ({ chosen.getFullPathName() }, 5, 5);
    press();
    tonvale::test::pumpMessages (100);
    // The press must not even create a chooser, which is more than its dialog staying out of
    // sight.
    EXPECT_EQ (f.region.chooser, nullptr);
    EXPECT_EQ (findDialog(), nullptr);
    f.region.fileDragExit ({ chosen.getFullPathName() });

    // Cancelled: nothing changes.
    press();
    ASSERT_TRUE (tonvale::test::waitUntil ([&] { return findDialog() != nullptr; }, 3000));
    EXPECT_EQ (findDialog()->getName(), "Select Audio");
    findDialog()->exitModalState (0);
    f.settle();
    // The fixture is new, so the null File means that cancelling left the field in its first
    // state.
    EXPECT_EQ (f.region.fileToRender, juce::File());
    EXPECT_EQ (f.changes.count, 0);

    // Chosen: checked and taken.
    press();
    ASSERT_TRUE (tonvale::test::waitUntil ([&] { return findDialog() != nullptr; }, 3000));
    choose (*findDialog(), chosen);
    f.settle();
    EXPECT_EQ (f.region.fileToRender, chosen);
    EXPECT_EQ (f.changes.count, 1);

    // Chosen but refused: the reason shows, the earlier file stays, no change is reported.
    f.changes.count = 0;
    press();
    ASSERT_TRUE (tonvale::test::waitUntil ([&] { return findDialog() != nullptr; }, 3000));
    choose (*findDialog(), notes);

    const auto boxes = tonvale::test::waitForMessageBoxes (1, 5000);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes.front().title, "Cannot Read");
    f.settle();
    EXPECT_EQ (f.region.fileToRender, chosen);
    EXPECT_EQ (f.changes.count, 0);
}
