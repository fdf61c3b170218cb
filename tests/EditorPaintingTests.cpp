/*
 * Compares snapshots of the editor with references painted here by the same kind of JUCE calls, so
 * font rendering is alike on both sides. A test puts the editor into a state, takes a snapshot,
 * paints the expected window at 500 x 540 and compares only the area it is about. Positions, sizes
 * and colours are written out as numbers here, so a layout change has to be made in both places.
 * The busy text is checked as a plain function, and the last test saves pictures for a person to
 * look at.
 */
#include "EditorTestFixture.h"
#include "support/AudioFixtures.h"
#include "support/EditorHost.h"

#include "Fonts.h"
#include "Palette.h"

#include <cmath>
#include <limits>

namespace
{
    using tonvale::test::EditorFixture;
    using Inspector = TonvaleEditorInspector;

    // Colours are written as ARGB. The band is grey at 0x54 / 255, about a third opaque, so it has
    // to be painted over the background to give the right result.
    const juce::Colour resultBand { 0x54555555 };
    const juce::Colour fileNameColour { 0xffd3d3d3 };
    // Black at 0xbf / 255, about 75%, which leaves a quarter of the brightness beneath it.
    const juce::Colour overlayFill { 0xbf000000 };

    // The image starts fully transparent, so the callback has to fill the background itself before
    // it draws anything translucent.
    juce::Image paintReference (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    // Alpha counts here too, so a translucent pixel does not pass for an opaque one of the same
    // colour.
    bool channelsClose (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance
            && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    /** Whether the two images agree inside the area, pixel by pixel. */
    ::testing::AssertionResult sameInArea (const juce::Image& actual, const juce::Image& expected,
                                           juce::Rectangle<int> area, int tolerance = 2)
    {
        // Counts every differing pixel but describes only the first in reading order, because
        // differing++ == 0 holds once. The message stays short even when a whole text has moved.
        int differing = 0;
        juce::String first;

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                if (! channelsClose (actual.getPixelAt (x, y), expected.getPixelAt (x, y), tolerance))
                    if (differing++ == 0)
                        first << "(" << x << ", " << y << "): " << actual.getPixelAt (x, y).toDisplayString (true)
                              << " instead of " << expected.getPixelAt (x, y).toDisplayString (true);

        if (differing == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << differing << " pixels differ, first at " << first;
    }

    /** Everything in the area that is not the background colour, as one rectangle. */
    juce::Rectangle<int> boundsOfPaintedPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        // Grows from the first painted pixel: (3, 4) and then (10, 6) give x 3, y 4, width 8 and
        // height 3. It stays empty when nothing stands out from the background by more than 8 in
        // some channel.
        juce::Rectangle<int> painted;

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                if (! channelsClose (image.getPixelAt (x, y), background, 8))
                    painted = painted.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                : painted.getUnion ({ x, y, 1, 1 });

        return painted;
    }

    class EditorPainting  : public EditorFixture
    {
    protected:
        juce::Image snapshot()    { return tonvale::test::snapshotOf (ed()); }

        // Creates the folder first, since the file goes inside it. A tenth of a second of sound is
        // enough, as these tests need only a file that exists under the given name.
        juce::File writeResult (const juce::String& name)
        {
            auto folder = home.getDesktop().getChildFile ("Tonvale");
            folder.createDirectory();
            return tonvale::test::writeSineFile (folder.getChildFile (name), 44100.0, 0.1);
        }
    };
}

//==============================================================================
TEST_F (EditorPainting, BackgroundIsThePaletteBackground)
{
    // Taken before signIn, because the order of these calls is what makes it the signed-out
    // picture.
    const auto signedOut = snapshot();
    signIn();
    const auto signedIn = snapshot();

    for (const auto& image : { signedOut, signedIn })
    {
        EXPECT_EQ (image.getPixelAt (5, 200).getARGB(), 0xff280038u);
        // This point lies just outside the result band, which ends at x 480 and y 535.
        EXPECT_EQ (image.getPixelAt (495, 535).getARGB(), 0xff280038u);
    }
}

TEST_F (EditorPainting, LogoIsCentredInItsAreaAndScaledDownToFit)
{
    // 427 x 75 in 350 x 90: scaled by 350 / 427 and centred vertically.
    const auto scale = 350.0f / 427.0f;
    // With a scale of about 0.82 the logo is about 61.5 high, so it starts near y 24.3 and ends
    // near 85.7. Across, it fills 75 to 425.
    const auto top = 10.0f + (90.0f - 75.0f * scale) / 2.0f;

    // The search stops at x 440, short of the info button near x 481, which would otherwise
    // stretch the rectangle.
    const auto painted = boundsOfPaintedPixels (snapshot(), { 0, 0, 440, 108 }, bg);

    EXPECT_NEAR (painted.getX(), 75, 2);
    EXPECT_NEAR (painted.getRight(), 75 + 427 * scale, 3);
    EXPECT_NEAR (painted.getY(), top, 2);
    EXPECT_NEAR (painted.getBottom(), top + 75 * scale, 2);
}

TEST_F (EditorPainting, TextsOfEachStateAreDrawnWhereTheyBelong)
{
    struct Case
    {
        const char* name;
        bool signedIn;
        juce::String resultName;
        // The part of the window to compare. It may be larger than the text box, so that stray or
        // overflowing paint around the text is caught as well.
        juce::Rectangle<int> area;
        std::function<void (juce::Graphics&)> draw;
    };

    // Captured by value in the cases that need it. It has to run before the name is drawn, or the
    // translucent grey would tint the text.
    const auto band = [] (juce::Graphics& g) { g.setColour (resultBand); g.fillRect (20, 495, 460, 40); };

    const Case cases[] {
        { "token prompt", false, {}, { 125, 232, 250, 27 }, [] (juce::Graphics& g)
          {
              g.setFont (makeFont (16.0f));
              g.setColour (textColor);
              g.drawText ("Paste Token Here", 125, 240, 250, 15, juce::Justification::centred, true);
          } },
        { "two-line hint below Click here", false, {}, { 125, 341, 250, 40 }, [] (juce::Graphics& g)
          {
              g.setFont (makeFont (16.0f));
              g.setColour (textColor);
              // Two lines of height 16 do not fit a box 20 high and spill over it evenly, to about
              // 344 and 376. The area compared therefore runs from 341 to 381. The scale of 1.0
              // rules out squeezing the text.
              g.drawFittedText ("to get a token from Tonvale\n or create a new account", { 125, 350, 250, 20 },
                                juce::Justification::centred, 2, 1.0f);
          } },
        { "upload hints", true, {}, { 20, 300, 460, 48 }, [] (juce::Graphics& g)
          {
              g.setFont (makeFont (14.0f));
              g.setColour (lightText);
              g.drawText ("Uploaded audio must be 16-bit/44k wav or mp3 format", 20, 304, 460, 20,
                          juce::Justification::centredLeft, true);
              g.drawText ("Make sure your upload is free of effects like reverb or delay and is a single layer",
                          20, 324, 460, 20, juce::Justification::centredLeft, true);
          } },
        { "Pitch", true, {}, { 20, 394, 40, 22 }, [] (juce::Graphics& g)
          {
              g.setFont (makeFont (14.0f));
              g.setColour (lightText);
              g.drawText ("Pitch", 20, 394, 40, 22, juce::Justification::centredLeft, true);
          } },
        { "result name, signed in: height 14", true, "result (Artist).wav", { 141, 495, 218, 40 }, [band] (juce::Graphics& g)
          {
              band (g);
              g.setFont (makeFont (14.0f));
              g.setColour (fileNameColour);
              g.drawText ("result (Artist).wav", 166, 495, 166, 40, juce::Justification::centred, true);
          } },
        { "result name, signed out: height 16", false, "result (Artist).wav", { 141, 495, 218, 40 }, [band] (juce::Graphics& g)
          {
              band (g);
              // Signed out, the same name in the same box is expected at 16 instead of 14, so the
              // font height depends on the token.
              g.setFont (makeFont (16.0f));
              g.setColour (fileNameColour);
              g.drawText ("result (Artist).wav", 166, 495, 166, 40, juce::Justification::centred, true);
          } },
        { "long result name ends in an ellipsis", true, "a very long recording name (Some Featured Singer).wav",
          { 141, 495, 218, 40 }, [band] (juce::Graphics& g)
          {
              band (g);
              g.setFont (makeFont (14.0f));
              g.setColour (fileNameColour);
              // The last argument asks for an ellipsis when the text is wider than its 166 pixels.
              g.drawText ("a very long recording name (Some Featured Singer).wav", 166, 495, 166, 40,
                          juce::Justification::centred, true);
          } },
    };

    for (const auto& c : cases)
    {
        // Sets the token directly, without going through signIn. Token and result are both set for
        // each case, so nothing carries over from the one before.
        Inspector::token (ed()) = c.signedIn ? "a-token" : "";
        setResult (c.resultName.isEmpty() ? juce::File() : writeResult (c.resultName));

        // Painted at the full window size, so both images share coordinates and the area needs no
        // offset.
        const auto expected = paintReference (500, 540, [&c] (juce::Graphics& g)
        {
            g.fillAll (bg);
            c.draw (g);
        });

        EXPECT_TRUE (sameInArea (snapshot(), expected, c.area)) << c.name;
    }
}

TEST_F (EditorPainting, ResultBandLosesTheNameOnceTheFileHasGone)
{
    const auto result = writeResult ("moved away.wav");
    setResult (result);
    // Deleted only after the editor has accepted it. Nothing tells the editor, so the name has to
    // drop out when the window is next painted, while the band and the file button stay.
    result.deleteFile();

    const auto expected = paintReference (500, 540, [] (juce::Graphics& g)
    {
        g.fillAll (bg);
        g.setColour (resultBand);
        g.fillRect (20, 495, 460, 40);
    });

    EXPECT_TRUE (Inspector::fileButton (ed()).isVisible());
    EXPECT_TRUE (sameInArea (snapshot(), expected, { 141, 495, 218, 40 }));
}

TEST_F (EditorPainting, PitchValueIsRightAlignedInItsBox)
{
    signIn();

    // Covers a minus sign, one digit and two digits. The right edge has to stay at x 480 whatever
    // the width.
    for (const auto value : { -12, 0, 12, 7 })
    {
        Inspector::pitchSlider (ed()).setValue (value, juce::sendNotificationSync);

        const auto expected = paintReference (500, 540, [value] (juce::Graphics& g)
        {
            g.fillAll (bg);
            g.setFont (makeFont (14.0f));
            g.setColour (lightText);
            g.drawText (juce::String (value), 450, 394, 30, 22, juce::Justification::centredRight, true);
        });

        // The area reaches 10 pixels left and 20 pixels right of the box, which catches text that
        // spills over as well as remains of the previous value.
        EXPECT_TRUE (sameInArea (snapshot(), expected, { 440, 394, 60, 22 })) << value;
    }
}

TEST_F (EditorPainting, BusyOverlayDimsEverythingAndNamesTheStep)
{
    signIn();
    // Has to be taken before the busy flag is set, since the expected colours are worked out from
    // it.
    const auto idle = snapshot();

    Inspector::isBusy (ed()) = true;
    const auto busy = snapshot();

    // The background, the logo and a child (the "i" button) are all under the overlay.
    for (const auto point : { juce::Point<int> (5, 200), juce::Point<int> (200, 55), juce::Point<int> (481, 14) })
    {
        // Derived from the idle picture, so the check holds for whatever lies beneath: a
        // background red of 40 becomes about 10.
        const auto expected = idle.getPixelAt (point.x, point.y).overlaidWith (overlayFill);
        EXPECT_TRUE (channelsClose (busy.getPixelAt (point.x, point.y), expected, 2))
            << point.toString() << ": " << busy.getPixelAt (point.x, point.y).toDisplayString (true);
    }

    // The light grey text stands in the middle of the window, far brighter than anything dimmed.
    auto brightestInMiddle = 0;

    // These rows and columns lie around the centre of the 500 x 540 window, at (250, 270).
    for (auto y = 262; y < 280; ++y)
        for (auto x = 150; x < 350; ++x)
            brightestInMiddle = juce::jmax (brightestInMiddle, (int) (busy.getPixelAt (x, y).getBrightness() * 255.0f));

    // Even pure white under the overlay comes out at about 64, so a value above 160 can only be
    // text painted on top of it.
    EXPECT_GT (brightestInMiddle, 0xa0);
}

//==============================================================================
TEST (BusyOverlayText, NamesTheStepWithItsPercentageAndDots)
{
    struct Case
    {
        // Progress of the download. Values strictly between 0 and 1 are expected to read as
        // downloading, and anything else, NaN included, as rendering.
        float fraction;
        // Drives the dots. It is unsigned, so the largest value in the table is a late time and
        // not a negative one.
        juce::uint32 milliseconds;
        const char* expected;
    };

    // The number of dots is milliseconds / 400, modulo 4: 1599 gives 3 and 1600 starts again at
    // none. For 0xffffffff the quotient is 10737418, which leaves 2. The percentage is cut off and
    // not rounded, so 0.999 reads 99%. The 0.01f case is delicate: the stored value lies just
    // under 0.01, and multiplying by 100 reaches 1 in float, whereas in double it would stay below
    // 1 and be cut to 0.
    const Case cases[] {
        { 0.4273f,  123456,      " Downloading 42% " },
        { 0.0f,     1000,        " Rendering .." },
        { 1.0f,     0,           " Rendering " },
        { 2.5f,     399,         " Rendering " },
        { -0.5f,    400,         " Rendering ." },
        { std::numeric_limits<float>::quiet_NaN(), 1200, " Rendering ..." },
        { 0.999f,   1599,        " Downloading 99% ..." },
        { 0.01f,    1600,        " Downloading 1% " },
        { 0.5f,     799,         " Downloading 50% ." },
        { 0.5f,     0xffffffff,  " Downloading 50% .." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TonvaleProcessorEditor::getBusyOverlayText (c.fraction, c.milliseconds), juce::String (c.expected))
            << c.fraction << " at " << c.milliseconds;
}

//==============================================================================
TEST (InfoScreenPainting, DarkSheetWithHeadingsAboveTheLinks)
{
    TonvaleProcessorEditor::InfoScreen screen;
    // The screen stands alone here, with no editor to lay it out, so it needs its size before the
    // snapshot.
    screen.setSize (500, 540);
    const auto image = tonvale::test::snapshotOf (screen);

    // The snapshot keeps the sheet's own alpha, 0xee, because there is nothing behind it to blend
    // with.
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xee000000u);
    EXPECT_EQ (image.getPixelAt (490, 530).getARGB(), 0xee000000u);

    struct Heading
    {
        const char* text;
        int top;
    };

    const Heading headings[] {
        { "Top Up Your Credits Here", 88 },
        { "All of our Featured Singers require a license for commercial use.", 176 },
        { "To find out more or to buy a license", 196 },
        { "Read our Privacy Policy", 304 },
        { "Read our Pricing Policy", 412 },
    };

    const auto expected = paintReference (500, 540, [&headings] (juce::Graphics& g)
    {
        // Filling a transparent image leaves the sheet colour with its alpha, just as in the
        // snapshot. No font is set, so the headings are expected in the one a fresh Graphics
        // starts with.
        g.fillAll (juce::Colour (0xee000000));
        g.setColour (textColor);

        for (const auto& h : headings)
            g.drawText (h.text, 0, h.top, 500, 20, juce::Justification::centred, true);
    });

    // Compares strips of full width and 20 high, so the links between the headings play no part.
    for (const auto& h : headings)
        EXPECT_TRUE (sameInArea (image, expected, { 0, h.top, 500, 20 })) << h.text;

    // The long line fits: nothing of it is cut to an ellipsis at this width.
    juce::GlyphArrangement longLine;
    // Index 1 is the licence sentence, the longest heading. It is laid out without a width limit,
    // so the box below gives its natural width.
    longLine.addLineOfText (makeFont (14.0f), headings[1].text, 0.0f, 0.0f);
    // A count of -1 takes in all glyphs, and true includes the white space.
    EXPECT_LT (longLine.getBoundingBox (0, -1, true).getWidth(), 500.0f);
}

//==============================================================================
using EditorScreenshots = EditorPainting;

TEST_F (EditorScreenshots, WindowInEachStateIsSavedForALook)
{
    // Takes the snapshot when called, so each picture shows the state set up just before it. Only
    // the saving is checked, not the pixels.
    const auto save = [this] (const char* name)
    {
        const auto file = tonvale::test::saveArtefact (snapshot(), name);
        EXPECT_TRUE (file.existsAsFile()) << name;
    };

    save ("editor-signed-out.png");

    // A pasted token that the service refused stays in the field, masked.
    Inspector::tokenLabel (ed()).setText ("tv_live_0123456789abcdefghijklmnopqrstuvwxyz", juce::dontSendNotification);
    save ("editor-token-masked.png");
    // Puts a short text back in the field before the signed-in pictures are taken.
    Inspector::tokenLabel (ed()).setText ("token", juce::dontSendNotification);

    signIn();
    save ("editor-signed-in.png");

    setResult (writeResult ("vocals (Artist).wav"));
    save ("editor-result.png");

    ASSERT_TRUE (tonvale::test::clickAndWait (Inspector::infoButton (ed())));
    save ("editor-info-screen.png");
    // The second click closes the screen again, which keeps it out of the busy picture.
    ASSERT_TRUE (tonvale::test::clickAndWait (Inspector::infoButton (ed())));

    Inspector::isBusy (ed()) = true;
    // A fraction between 0 and 1, so the picture is of a download under way and not of the
    // rendering step.
    Inspector::downloadProgress (ed()) = 0.42f;
    save ("editor-busy.png");
    // Leaves the editor idle before the fixture takes it down.
    Inspector::isBusy (ed()) = false;
}
