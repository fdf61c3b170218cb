/*
 * Drives the editor's artist picker by handing results straight to its menu callback, without
 * opening a menu, and then checks the selected index, the name and snapshots of what it paints.
 * The picker reads its names from a catalogue tree that the tests refill in place, and its
 * pictures from files the tests put into the cache folder. Painting is what loads a picture, and
 * the pass that loads it does not draw it, so tests that look at a picture paint twice.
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
    using Picker = TonvaleProcessorEditor::ArtistDropdown;

    const auto pictureColour = juce::Colour (0xff00ff00);

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        // Comparing the sizes first means the loops below read only positions that both images
        // have.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** Nothing but the background in the band where the name is drawn. */
    bool nameBandIsEmpty (const juce::Image& image)
    {
        // The band lies to the right of the picture's 76 pixels and stops short of the chevron
        // near x = 442, so neither can be mistaken for a name. A single differing pixel is enough
        // to make it non-empty.
        for (int y = 8; y < 37; ++y)
            for (int x = 100; x < 360; ++x)
                if (image.getPixelAt (x, y) != darkBg)
                    return false;

        return true;
    }

    /** The picker as the editor places it, 460 x 45, on a catalogue of three artists. */
    class ArtistPicker  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            picker.setBounds (0, 0, 460, 45);
        }

        // Taken from where the processor keeps its properties file, so the pictures go to the
        // folder beside it inside the temporary home.
        juce::File assetFolder()    { return processor.getPropertiesFile()->getFile().getParentDirectory(); }

        // Menu results count from 1, so result 3 is the artist at index 2; 0 means the menu was
        // dismissed.
        void choose (int menuResult)
        {
            Picker::myMenuCallback (menuResult, &picker);
        }

        juce::Image paint()         { return snapshotOf (picker); }

        static bool chevronAndBorderDrawn (const juce::Image& image)
        {
            // A point on the chevron's right arm, and the top edge of the border.
            return image.getPixelAt (442, 22).getBrightness() > 0.5f
                && image.getPixelAt (230, 1) != darkBg
                && image.getPixelAt (230, 5) == darkBg;
        }

        // The order matters: the home must exist before the processor is built, and the picker
        // comes last because it is constructed from the processor and the catalogue.
        TemporaryHome home;
        TonvaleProcessor processor;
        std::vector<ArtistEntry> artists = threeArtists();
        juce::ValueTree catalogue = makeCatalogue (artists);
        Picker picker { processor, catalogue };
    };
}

//==============================================================================
TEST_F (ArtistPicker, MenuResultChoosesTheArtistAtItsPositionAndTellsTheEditor)
{
    struct Case { int result; int index; const char* name; };

    // Starts with the last artist and ends with a dismissal, so each case has to change the
    // selection left by the one before.
    const Case cases[] {
        { 3, 2, "Cy Moor" },
        { 1, 0, "Ada Vale" },
        { 2, 1, "Bo Lind" },
        { 0, -1, "" },
    };

    ChangeCounter changes (picker);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        const auto before = changes.count;

        choose (c.result);

        EXPECT_EQ (Inspector::selectedIndex (picker), c.index);
        EXPECT_EQ (picker.getSelectedArtistName(), juce::String (c.name));
        // The message may arrive after choose has returned, so it is waited for. Doing so in each
        // case also keeps two changes from being merged into one.
        EXPECT_TRUE (waitUntil ([&] { return changes.count == before + 1; }));
    }
}

TEST_F (ArtistPicker, DismissalAfterAChoiceShowsSelectArtistAgain)
{
    const auto untouched = paint();

    choose (3);
    ASSERT_EQ (picker.getSelectedArtistName(), "Cy Moor");
    // Shows that a choice does alter the painting; without this, the final comparison would also
    // pass for a picker that never repaints its name.
    EXPECT_FALSE (sameImage (paint(), untouched));

    choose (0);

    EXPECT_EQ (Inspector::selectedIndex (picker), -1);
    EXPECT_TRUE (picker.getSelectedArtistName().isEmpty());
    EXPECT_TRUE (sameImage (paint(), untouched));
}

TEST_F (ArtistPicker, MenuResultForAPickerThatIsGoneIsIgnored)
{
    ChangeCounter changes (picker);

    // A null component is what JUCE passes when the component was deleted while its menu was open.
    Picker::myMenuCallback (2, nullptr);
    // Gives a wrongly sent change message time to arrive before the count is checked.
    pumpMessages (50);

    EXPECT_EQ (Inspector::selectedIndex (picker), -1);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (ArtistPicker, NameIsDrawnJustAsSelectArtistIs)
{
    const auto untouched = paint();

    // With an artist of that very name and no picture, the text is the same in both states, so a
    // differing pixel could only come from the font, the colour or the placement.
    refillCatalogue (catalogue, { { "Select Artist" } });
    choose (1);

    EXPECT_TRUE (sameImage (paint(), untouched));
}

TEST_F (ArtistPicker, PositionWithoutANameGivesAnEmptyNameButKeepsThePicture)
{
    struct Case { const char* what; std::vector<ArtistEntry> refill; bool removeList; };

    const Case cases[] {
        { "a shorter catalogue", { threeArtists()[0] }, false },
        { "no catalogue at all", {}, true },
        { "an artist without a name", { threeArtists()[0], threeArtists()[1], { {}, threeArtists()[2].imageThumbnail } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the full catalogue with the third artist chosen and the picture
        // loaded, which is why paint is called before the catalogue is changed.
        refillCatalogue (catalogue, artists);
        cachePicture (assetFolder(), artists[2], 40, 40, pictureColour);
        choose (3);
        paint();
        ASSERT_TRUE (Inspector::thumbnail (picker).isValid());

        // Only the catalogue changes, not the choice, so index 2 stays selected with no name to be
        // found there, while the loaded picture is kept.
        refillCatalogue (catalogue, c.refill);

        if (c.removeList)
            catalogue.removeAllChildren (nullptr);

        EXPECT_EQ (Inspector::selectedIndex (picker), 2);
        EXPECT_TRUE (picker.getSelectedArtistName().isEmpty());

        const auto image = paint();
        EXPECT_TRUE (nameBandIsEmpty (image));
        EXPECT_NEAR (measurePaintedArea (image, { 0, 0, 76, 45 }, pictureColour, darkBg).width, 40.0, 1.0);
        EXPECT_TRUE (chevronAndBorderDrawn (image));
    }
}

//==============================================================================
TEST_F (ArtistPicker, PictureIsReadOncePerChoiceAndDrawnFromTheNextPass)
{
    const auto picture = cachePicture (assetFolder(), artists[0], 40, 40, pictureColour);
    const juce::Rectangle<int> pictureArea { 0, 0, 76, 45 };

    // JUCE drops repaint requests for a component that is not visible, so without this the
    // recorder would count none.
    picker.setVisible (true);
    auto& repaints = RepaintRecorder::installOn (picker);

    choose (1);
    // Choosing may ask for a repaint itself; the count starts again so that only requests made
    // while painting are seen.
    repaints.requests = 0;

    // The pass that reads the picture asks for another and draws nothing after the name.
    const auto loadingPass = paint();
    EXPECT_TRUE (Inspector::thumbnail (picker).isValid());
    EXPECT_EQ (repaints.requests, 1);
    EXPECT_EQ (measurePaintedArea (loadingPass, pictureArea, pictureColour, darkBg).width, 0.0);
    EXPECT_FALSE (chevronAndBorderDrawn (loadingPass));

    const auto nextPass = paint();
    EXPECT_NEAR (measurePaintedArea (nextPass, pictureArea, pictureColour, darkBg).width, 40.0, 1.0);
    EXPECT_TRUE (chevronAndBorderDrawn (nextPass));

    // Kept: a changed file is not read again while the choice stands...
    cachePicture (assetFolder(), artists[0], 40, 40, juce::Colours::red);
    repaints.requests = 0;
    EXPECT_NEAR (measurePaintedArea (paint(), pictureArea, pictureColour, darkBg).width, 40.0, 1.0);
    EXPECT_EQ (repaints.requests, 0);

    // ...but choosing the same artist again drops the picture and reads the file anew.
    choose (1);
    EXPECT_TRUE (Inspector::thumbnail (picker).isNull());
    // This pass reads the new file and the next one draws it, so the red picture is measured on
    // the second.
    paint();
    EXPECT_NEAR (measurePaintedArea (paint(), pictureArea, juce::Colours::red, darkBg).width, 40.0, 1.0);

    // A dismissal drops it too.
    choose (0);
    EXPECT_TRUE (Inspector::thumbnail (picker).isNull());
    // Dropping the picture frees only the loaded image; the cached file stays for the next choice.
    EXPECT_TRUE (picture.existsAsFile());
}

TEST_F (ArtistPicker, PictureThatCannotBeReadYetGivesNoneAndAsksForNoRepaint)
{
    // Puts something at the picture's cache path, or leaves it empty, before the artist is chosen.
    struct Case { const char* what; std::function<void (const juce::File&)> leaveAtCachePath; };

    const Case cases[] {
        { "not cached yet", [] (const juce::File&) {} },
        { "not a picture", [this] (const juce::File&) { cacheUndecodablePicture (assetFolder(), artists[1]); } },
        { "a folder", [] (const juce::File& path) { path.createDirectory(); } },
    };

    picker.setVisible (true);
    auto& repaints = RepaintRecorder::installOn (picker);
    const auto cachePath = AssetCache::getThumbnailCachePath (assetFolder(), artists[1].imageThumbnail);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes a file as well as a folder, so whatever the previous case left behind is gone.
        cachePath.deleteRecursively();
        c.leaveAtCachePath (cachePath);

        choose (2);
        repaints.requests = 0;

        // One pass is enough here: with no picture read, the painting is not cut short, and the
        // name, chevron and border appear at once.
        const auto image = paint();
        EXPECT_TRUE (Inspector::thumbnail (picker).isNull());
        EXPECT_EQ (repaints.requests, 0);
        EXPECT_TRUE (chevronAndBorderDrawn (image));
        EXPECT_FALSE (nameBandIsEmpty (image));

        // Once the asset thread has stored the picture, the next pass reads it.
        cachePath.deleteRecursively();
        cachePicture (assetFolder(), artists[1], 40, 40, pictureColour);
        // No new choice is made: while there is no picture, a painting pass tries the file again.
        paint();
        EXPECT_TRUE (Inspector::thumbnail (picker).isValid());
        EXPECT_EQ (repaints.requests, 1);
    }
}

TEST_F (ArtistPicker, PictureIsCentredInTheLeftSixthAndOnlyEverReduced)
{
    struct Case { int width, height; double drawnWidth, drawnHeight; };

    // A sixth of 460 is 76 whole pixels, by 45 high. The 200 x 100 picture is limited by its
    // width, 76 / 200 = 0.38, which gives 76 x 38; the 30 x 90 one by its height, 45 / 90 = 0.5,
    // which gives 15 x 45. The 40 x 40 one fits already and is not enlarged to 45.
    const Case cases[] {
        { 200, 100, 76.0, 38.0 },
        { 40, 40, 40.0, 40.0 },
        { 30, 90, 15.0, 45.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        cachePicture (assetFolder(), artists[0], c.width, c.height, pictureColour);
        // The same file is rewritten for each case, so choosing again is needed to drop the
        // picture of the previous one.
        choose (1);
        paint();

        const auto drawn = measurePaintedArea (paint(), { 0, 0, 76, 45 }, pictureColour, darkBg);

        EXPECT_NEAR (drawn.width, c.drawnWidth, 1.0);
        EXPECT_NEAR (drawn.height, c.drawnHeight, 1.0);
        // The centre of the 76 x 45 area is (38, 22.5), whatever the size of the picture.
        EXPECT_NEAR (drawn.centre.x, 38.0, 1.0);
        EXPECT_NEAR (drawn.centre.y, 22.5, 1.0);
    }
}
