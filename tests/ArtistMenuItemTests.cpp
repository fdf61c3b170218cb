/*
 * Checks single artist menu rows without opening a menu: their play button, size, tooltip,
 * picture, name and clip playback. Each test writes the pictures or clips it needs into the asset
 * folder of a temporary home, builds rows from the catalogue's "models" list, and then paints them
 * into images or clicks their buttons. Painting has a side effect the tests depend on, as the
 * first pass loads the picture and a later one draws it. Playback is judged by the peak the
 * processor renders, since the clip belongs to the processor and not to the row.
 */
#include "AssetCache.h"
#include "Palette.h"
#include "support/ArtistFixtures.h"
#include "support/EditorHost.h"
#include "support/EditorAccess.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace tonvale::test;

namespace
{
    using Inspector = TonvaleEditorInspector;
    using Row = TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem;

    const auto pictureColour = juce::Colour (0xff00ff00);

    // Where a 480 x 60 row may draw its picture, clear of the name in the middle.
    const juce::Rectangle<int> pictureArea { 0, 0, 150, 60 };

    /** Rows of the artist menu, built as the picker builds them, 480 x 60 as the menu lays
        them out in the application window. */
    class ArtistRow  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.setRateAndBufferSizeDetails (44100.0, 512);
        }

        std::unique_ptr<Row> makeRow (int index)
        {
            // The row refers to the catalogue node at this index, so refill the catalogue before
            // making rows. Its fixed bounds stand in for the layout a menu would do.
            auto row = std::make_unique<Row> (artistList().getChild (index), processor);
            row->setBounds (0, 0, 480, 60);
            return row;
        }

        juce::ValueTree artistList() const   { return catalogue.getChildWithName ("models"); }
        juce::File assetFolder()             { return processor.getPropertiesFile()->getFile().getParentDirectory(); }

        /** Clicks as a user's release on the button would, and lets the click arrive. */
        static void clickPlay (Row& row)
        {
            // triggerClick() only posts the click as a message. Without the pump after it, the
            // caller would render audio before the button had acted.
            Inspector::playButton (row).triggerClick();
            pumpMessages (30);
        }

        TemporaryHome home;
        TonvaleProcessor processor;
        std::vector<ArtistEntry> artists = threeArtists();
        juce::ValueTree catalogue = makeCatalogue (artists);
    };
}

//==============================================================================
TEST_F (ArtistRow, PlayButtonIsAPurpleTriangleThatDarkensWhileHeldDown)
{
    using ImageOf = std::function<juce::Drawable* (juce::DrawableButton&)>;
    struct Case { const char* state; ImageOf image; juce::uint32 outline, fill; };

    const Case cases[] {
        { "normal", [] (juce::DrawableButton& b) { return b.getNormalImage(); }, 0xffc000c0, 0x80800080 },
        { "mouse over", [] (juce::DrawableButton& b) { return b.getOverImage(); }, 0xffc000c0, 0x80800080 },
        { "held down", [] (juce::DrawableButton& b) { return b.getDownImage(); }, 0xffff01ff, 0xff800080 },
    };

    const auto row = makeRow (0);
    auto& button = Inspector::playButton (*row);

    EXPECT_FALSE (button.hasFocusOutline());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        // The images belong to the button. The cast also checks that each one is a path, whose
        // stroke and fill can then be read separately.
        const auto* path = dynamic_cast<juce::DrawablePath*> (c.image (button));
        ASSERT_NE (path, nullptr);

        EXPECT_EQ (path->getStrokeFill().colour.getARGB(), c.outline);
        EXPECT_EQ (path->getFill().colour.getARGB(), c.fill);
        EXPECT_FLOAT_EQ (path->getStrokeType().getStrokeThickness(), 3.0f);
        // These are the bounds of the bare path, without the 3 pixel stroke around it.
        EXPECT_EQ (path->getPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 35.0f, 40.0f));
    }
}

TEST_F (ArtistRow, PlayButtonIsASquareInsetFromTheRightEdge)
{
    struct Case { int width, height; juce::Rectangle<int> button; };

    // The side is the row height less 15 above and below, and the right edge stays 45 from the
    // row's. For 480 x 60 the side is 30 and x is 480 - 45 - 30 = 405. For 300 x 80 they are 50
    // and 205.
    const Case cases[] {
        { 480, 60, { 405, 15, 30, 30 } },
        { 300, 80, { 205, 15, 50, 50 } },
    };

    const auto row = makeRow (0);

    for (const auto& c : cases)
    {
        // The same row is resized for each case, so the button must be laid out again on every
        // change of size.
        row->setSize (c.width, c.height);
        EXPECT_EQ (Inspector::playButton (*row).getBounds(), c.button);
    }
}

TEST_F (ArtistRow, IdealSizeFollowsTheApplicationWindowWhateverTheArtist)
{
    struct Case { int windowWidth; int index; int idealWidth; };

    const Case cases[] {
        { 502, 0, 482 },
        { 300, 1, 280 },
        { 502, 2, 482 },
    };

    // The middle artist is blank, to show that missing data does not alter the size.
    refillCatalogue (catalogue, { artists[0], {}, artists[2] });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.windowWidth);

        // The row asks while it already sits in the menu window inside the application window.
        juce::Component window, menuWindow;
        // The ideal width is the outer window's less 20, so 502 gives 482 and 300 gives 280. The
        // row's own width of 480 matches neither, so it cannot be the source.
        window.setSize (c.windowWidth, 568);
        window.addAndMakeVisible (menuWindow);

        const auto row = makeRow (c.index);
        menuWindow.addAndMakeVisible (*row);

        int width = 0, height = 0;
        row->getIdealSize (width, height);

        EXPECT_EQ (width, c.idealWidth);
        EXPECT_EQ (height, 60);
    }
}

TEST_F (ArtistRow, TooltipIsTheBioAndThePlayButtonHasNone)
{
    // The second artist is given only a name and a thumbnail, so it has no bio to show.
    refillCatalogue (catalogue, { artists[0], { "Quiet One", artists[1].imageThumbnail } });

    const auto withBio = makeRow (0);
    const auto withoutBio = makeRow (1);

    EXPECT_EQ (withBio->getTooltip(), "Ada sings alto.");
    EXPECT_TRUE (Inspector::playButton (*withBio).getTooltip().isEmpty());
    EXPECT_TRUE (withoutBio->getTooltip().isEmpty());
}

//==============================================================================
TEST_F (ArtistRow, PictureIsCentredInTheLeftQuarterAndOnlyEverReduced)
{
    struct Case { int width, height; double drawnWidth, drawnHeight; };

    // The picture has to fit a box of 120 x 50, a quarter of the row's width and its height less 5
    // above and below. 200 x 100 is limited by height and halved to 100 x 50. 300 x 50 is limited
    // by width and scaled by 0.4 to 120 x 20. 40 x 40 already fits and is not enlarged.
    const Case cases[] {
        { 200, 100, 100.0, 50.0 },
        { 40, 40, 40.0, 40.0 },
        { 300, 50, 120.0, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        cachePicture (assetFolder(), artists[0], c.width, c.height, pictureColour);

        // Each case needs a new row, because a row keeps the first picture it loads.
        const auto row = makeRow (0);
        // This pass only loads the picture. The snapshot measured below is the first to show it.
        snapshotOf (*row);

        const auto drawn = measurePaintedArea (snapshotOf (*row), pictureArea, pictureColour, darkBg);

        EXPECT_NEAR (drawn.width, c.drawnWidth, 1.0);
        EXPECT_NEAR (drawn.height, c.drawnHeight, 1.0);
        EXPECT_NEAR (drawn.centre.x, 70.0, 1.0);
        EXPECT_NEAR (drawn.centre.y, 30.0, 1.0);
    }
}

TEST_F (ArtistRow, PictureIsReadByTheFirstPassAndDrawnByTheRepaintItAsksFor)
{
    cachePicture (assetFolder(), artists[0], 40, 40, pictureColour);

    const auto row = makeRow (0);
    // JUCE ignores repaint requests from an invisible component, so a hidden row would record
    // none.
    row->setVisible (true);
    auto& repaints = RepaintRecorder::installOn (*row);
    // Clears whatever was counted during setup, so that only requests made while painting remain.
    repaints.requests = 0;

    const auto firstPass = snapshotOf (*row);
    EXPECT_TRUE (Inspector::thumbnail (*row).isValid());
    EXPECT_EQ (repaints.requests, 1);
    EXPECT_EQ (measurePaintedArea (firstPass, pictureArea, pictureColour, darkBg).width, 0.0);

    // Kept for the row's life: the file is not read again.
    cachePicture (assetFolder(), artists[0], 40, 40, juce::Colours::red);
    EXPECT_NEAR (measurePaintedArea (snapshotOf (*row), pictureArea, pictureColour, darkBg).width, 40.0, 1.0);
    EXPECT_EQ (repaints.requests, 1);
}

TEST_F (ArtistRow, PictureThatCannotBeReadGivesNoneAndAsksForNoRepaint)
{
    struct Case { const char* what; std::function<void()> prepare; };

    const Case cases[] {
        { "not cached yet", [] {} },
        { "not a picture", [this] { cacheUndecodablePicture (assetFolder(), artists[0]); } },
        { "a folder", [this] { AssetCache::getThumbnailCachePath (assetFolder(), artists[0].imageThumbnail).createDirectory(); } },
    };

    const auto cachePath = AssetCache::getThumbnailCachePath (assetFolder(), artists[0].imageThumbnail);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One case leaves a folder at this path, so it is removed recursively before the next one
        // prepares its own state.
        cachePath.deleteRecursively();
        c.prepare();

        const auto row = makeRow (0);
        row->setVisible (true);
        auto& repaints = RepaintRecorder::installOn (*row);
        repaints.requests = 0;

        const auto image = snapshotOf (*row);
        EXPECT_TRUE (Inspector::thumbnail (*row).isNull());
        EXPECT_EQ (repaints.requests, 0);
        // A picture 40 wide would cover x 50 to 90, so this pixel would show one if it had been
        // drawn.
        EXPECT_EQ (image.getPixelAt (60, 30), darkBg);

        // A later pass tries again once the file is there.
        cachePath.deleteRecursively();
        cachePicture (assetFolder(), artists[0], 40, 40, pictureColour);
        snapshotOf (*row);
        EXPECT_TRUE (Inspector::thumbnail (*row).isValid());
    }
}

TEST_F (ArtistRow, NameIsCentredOnTheWholeRow)
{
    // The second artist has an empty name. No picture is cached in this test, so the name is what
    // sets the two rows apart.
    refillCatalogue (catalogue, { artists[0], { "" } });

    const auto named = snapshotOf (*makeRow (0));
    const auto unnamed = snapshotOf (*makeRow (1));

    // Only the middle of the row differs between them.
    const auto differsAt = [&] (int x)
    {
        for (int y = 0; y < 60; ++y)
            if (named.getPixelAt (x, y) != unnamed.getPixelAt (x, y))
                return true;

        return false;
    };

    // Column 240 is the centre of the row. Its neighbours are tried as well, because a single
    // column may fall into a gap between letters.
    EXPECT_TRUE (differsAt (240) || differsAt (236) || differsAt (244));
    // Columns 150 and 330 lie 90 pixels to either side of the centre, so text pushed to the left
    // or right would be noticed.
    EXPECT_FALSE (differsAt (150));
    EXPECT_FALSE (differsAt (330));
}

//==============================================================================
TEST_F (ArtistRow, PlayButtonStartsAndStopsTheCachedClipAndSwitchesBetweenArtists)
{
    cacheClip (assetFolder(), artists[0], 0.5f);
    cacheClip (assetFolder(), artists[1], 0.2f);

    const auto first = makeRow (0);
    auto second = makeRow (1);

    EXPECT_EQ (renderPeak (processor), 0.0f);

    clickPlay (*first);
    EXPECT_NEAR (renderPeak (processor), 0.5f, 0.02f);

    clickPlay (*first);
    EXPECT_EQ (renderPeak (processor), 0.0f);

    clickPlay (*first);
    EXPECT_NEAR (renderPeak (processor), 0.5f, 0.02f);

    // The first clip is still playing here. A peak of 0.2 means that it was replaced, since both
    // together would be expected to come out louder.
    clickPlay (*second);
    EXPECT_NEAR (renderPeak (processor), 0.2f, 0.02f);

    // The clip outlives the row that started it.
    second.reset();
    pumpMessages (20);
    EXPECT_NEAR (renderPeak (processor), 0.2f, 0.02f);
}

TEST_F (ArtistRow, PlayButtonWithoutACachedClipChangesNothing)
{
    struct Case { const char* what; ArtistEntry artist; std::function<void (const juce::File& clips)> prepare; };

    const Case cases[] {
        { "not downloaded yet", artists[1], [] (const juce::File&) {} },
        { "no preview named", { "Mute", artists[1].imageThumbnail }, [] (const juce::File&) {} },
        { "a folder in its place", artists[1], [] (const juce::File& clips) { clips.getChildFile ("bo.wav").createDirectory(); } },
        { "a name that leaves the clips folder", { "Sly", {}, "https://cdn.example.com/previews/.." }, [] (const juce::File&) {} },
    };

    const auto clips = assetFolder().getChildFile ("clips");
    cacheClip (assetFolder(), artists[0], 0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clips.getChildFile ("bo.wav").deleteRecursively();
        c.prepare (clips);
        refillCatalogue (catalogue, { artists[0], c.artist });

        const auto playing = makeRow (0);
        const auto silent = makeRow (1);
        // True only in the case that puts a folder at this path. Comparing again after the click
        // shows that it neither creates nor removes anything there.
        const auto leftInPlace = clips.getChildFile ("bo.wav").exists();

        clickPlay (*silent);
        EXPECT_EQ (renderPeak (processor), 0.0f);
        EXPECT_EQ (clips.getChildFile ("bo.wav").exists(), leftInPlace);

        // ...and leaves a clip that plays alone.
        clickPlay (*playing);
        clickPlay (*silent);
        EXPECT_NEAR (renderPeak (processor), 0.5f, 0.02f);
        // Stops the clip again, so that the next case starts from silence. Otherwise its first
        // check for a peak of 0 would fail.
        clickPlay (*playing);

        EXPECT_TRUE (clips.getChildFile ("ada.wav").existsAsFile());
        EXPECT_TRUE (clips.getParentDirectory().isDirectory());
    }
}
