/*
 * Checks TN_LookAndFeel (its typefaces, colours, combo box outline and lifetime as JUCE's default)
 * and then the SVG logo embedded in BinaryData. Typefaces are compared by pointer: getLiveFaces()
 * reaches the pair that live look-and-feel objects share, so a test first makes one and keeps it
 * alive while it compares. Constructing one also makes it JUCE's default, which components without
 * a look of their own then draw with. The logo tests read the same bytes as text, as XML and as a
 * drawable, and render it off screen. savePng() keeps some of the renderings in the artefact
 * folder.
 */
#include "BinaryData.h"
#include "Fonts.h"
#include "Palette.h"
#include "TN_LookAndFeel.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
    using SharedTypefaces = juce::SharedResourcePointer<TN_LookAndFeel::Typefaces>;

    // These are counted references, so a Faces keeps both typefaces alive even after the shared
    // pair itself has gone.
    struct Faces
    {
        juce::Typeface::Ptr regular, bold;
    };

    /** The pair that the live look-and-feel objects share; call only while one of them lives,
        or this makes a pair of its own for the moment of the call. */
    Faces getLiveFaces()
    {
        // SharedResourcePointer makes the object when nobody holds one and deletes it with its
        // last holder, which may be this local variable.
        const SharedTypefaces shared;
        return { shared->regular, shared->bold };
    }

    /** True when something outside the test (an editor built earlier in this process, say)
        keeps a pair loaded, so that a test cannot see when the pair goes and comes. */
    bool typefacesAreHeldElsewhere()
    {
        // The first call's pair is gone by the second call unless someone else holds it, so
        // different pointers mean that nobody does. The first typeface has to stay alive in a
        // variable: once freed, its address could be given to the new one and the two would look
        // the same.
        const auto first = getLiveFaces().regular;
        return getLiveFaces().regular == first;
    }

    juce::Font withTypefaceName (juce::Font font, const juce::String& name)
    {
        font.setTypefaceName (name);
        return font;
    }

    /** Equal but for the last bit of edge smoothing, which leaves the outermost pixels of a
        filled shape a shade short of opaque. */
    bool looksLike (juce::Colour pixel, juce::Colour expected)
    {
        const int got[] = { pixel.getAlpha(), pixel.getRed(), pixel.getGreen(), pixel.getBlue() };
        const int wanted[] = { expected.getAlpha(), expected.getRed(), expected.getGreen(), expected.getBlue() };

        // Each channel may be off by up to 4: against 255, 251 passes and 250 does not.
        for (int i = 0; i < 4; ++i)
            if (std::abs (got[i] - wanted[i]) > 4)
                return false;

        return true;
    }

    void savePng (const juce::Image& image, const juce::String& name)
    {
        auto file = tonvale::test::getArtefactFolder().getChildFile (name);
        // FileOutputStream appends to a file that exists, so without this an image from an earlier
        // run would stay in front of the new one.
        file.deleteFile();

        juce::FileOutputStream out (file);
        // In a helper, ASSERT leaves just the helper: the test is marked as failed but goes on
        // after the call.
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
} // namespace

//==============================================================================
TEST (HouseLookAndFeel, EmbeddedFacesAreInterRegularAndBold)
{
    // Held to the end of the test, because it keeps the pair alive that getLiveFaces() returns.
    const auto lookAndFeel = std::make_unique<TN_LookAndFeel>();
    const auto faces = getLiveFaces();

    ASSERT_NE (faces.regular, nullptr);
    ASSERT_NE (faces.bold, nullptr);
    EXPECT_EQ (faces.regular->getName(), "Inter");
    EXPECT_EQ (faces.regular->getStyle(), "Regular");
    EXPECT_EQ (faces.bold->getName(), "Inter");
    EXPECT_EQ (faces.bold->getStyle(), "Bold");
}

TEST (HouseLookAndFeel, EveryFontResolvesToTheRegularFace)
{
    const auto lookAndFeel = std::make_unique<TN_LookAndFeel>();
    const auto faces = getLiveFaces();

    struct Case
    {
        const char* what;
        juce::Font font;
    };

    const Case cases[] = {
        { "plain 14", makeFont (14.0f) },
        { "plain 16", makeFont (16.0f) },
        { "bold", makeFont (14.0f).boldened() },
        { "italic", makeFont (14.0f).italicised() },
        { "bold italic", makeFont (30.0f).boldened().italicised() },
        { "monospaced", withTypefaceName (makeFont (14.0f), juce::Font::getDefaultMonospacedFontName()) },
        { "serif", withTypefaceName (makeFont (14.0f), juce::Font::getDefaultSerifFontName()) },
        { "another family", withTypefaceName (makeFont (12.0f).boldened(), "DejaVu Sans Mono") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const auto asked = lookAndFeel->getTypefaceForFont (c.font);
        // Equal pointers show that this is the shared object itself and not another typeface of
        // the same name. That goes for the bold cases too: a request for bold still has to give
        // the regular face.
        EXPECT_EQ (asked, faces.regular);
        EXPECT_NE (asked, faces.bold);

        // What JUCE itself draws with, through the default look and feel and its cache.
        EXPECT_EQ (c.font.getTypefacePtr(), faces.regular);
    }
}

TEST (HouseLookAndFeel, NewestLookAndFeelIsTheDefault)
{
    // The constructor installs the object as the default; the test makes no call for that.
    auto first = std::make_unique<TN_LookAndFeel>();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());

    auto second = std::make_unique<TN_LookAndFeel>();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), second.get());

    // Deleting the older one must not disturb the newer default.
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), second.get());

    // JUCE holds the default weakly, so deleting it leaves JUCE's own in its place.
    second.reset();
    // The default comes back as a reference, so a null result of the cast does not mean that there
    // is none, but that it is of another class.
    EXPECT_EQ (dynamic_cast<TN_LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (HouseLookAndFeel, MenuBarIsFivePixelsHigh)
{
    const auto lookAndFeel = std::make_unique<TN_LookAndFeel>();
    // Calling through the base interface shows that the method overrides the virtual one. If it
    // merely hid it, the direct call would still give 5 and this one would not.
    juce::PopupMenu::LookAndFeelMethods& menuMethods = *lookAndFeel;

    EXPECT_EQ (lookAndFeel->getDefaultMenuBarHeight(), 5);
    EXPECT_EQ (menuMethods.getDefaultMenuBarHeight(), 5);
}

TEST (HouseLookAndFeel, OtherColoursStayTheDarkScheme)
{
    const auto lookAndFeel = std::make_unique<TN_LookAndFeel>();
    // A LookAndFeel_V4 made without a colour scheme uses the dark one, so it serves as the
    // reference.
    const juce::LookAndFeel_V4 dark;

    struct Case
    {
        const char* what;
        int id;
    };

    const Case cases[] = {
        { "combo background", juce::ComboBox::backgroundColourId },
        { "combo arrow", juce::ComboBox::arrowColourId },
        { "combo text", juce::ComboBox::textColourId },
        { "combo button", juce::ComboBox::buttonColourId },
        { "window background", juce::ResizableWindow::backgroundColourId },
        { "button", juce::TextButton::buttonColourId },
        { "button text", juce::TextButton::textColourOffId },
        { "label text", juce::Label::textColourId },
        { "menu background", juce::PopupMenu::backgroundColourId },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId },
        { "slider thumb", juce::Slider::thumbColourId },
        { "tooltip", juce::TooltipWindow::backgroundColourId },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel->findColour (c.id), dark.findColour (c.id)) << c.what;

    // The outline is checked apart from the table because it has to be fully transparent, whatever
    // the dark scheme has for it.
    EXPECT_EQ (lookAndFeel->findColour (juce::ComboBox::outlineColourId), juce::Colours::transparentBlack);
}

TEST (HouseLookAndFeel, ComboBoxWithoutItsOwnOutlineColourDrawsNoOutline)
{
    const auto lookAndFeel = std::make_unique<TN_LookAndFeel>();
    juce::LookAndFeel_V4 dark;

    struct Case
    {
        const char* what;
        // Null makes the box fall back to the default, which is the house look made above.
        juce::LookAndFeel* lookAndFeel;
        bool outlineVisible;
    };

    // The plain dark look shows that these pixels are where an outline would be.
    const Case cases[] = {
        { "house", nullptr, false },
        { "plain dark", &dark, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        juce::ComboBox box;
        box.setLookAndFeel (c.lookAndFeel);
        box.setBounds (0, 0, 160, 26);

        // Asked after the look is set, so each case is compared with the background of its own
        // look.
        const auto background = box.findColour (juce::ComboBox::backgroundColourId);
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);

        // The middle of the top, bottom, left and right edges of the 160 by 26 box, away from its
        // corners.
        const juce::Point<int> outlinePixels[] = { { 80, 0 }, { 80, 25 }, { 0, 13 }, { 159, 13 } };

        for (const auto p : outlinePixels)
        {
            const auto pixel = image.getPixelAt (p.x, p.y);
            // The two sides have to agree: with the house look the pixel must look like the
            // background, with the plain dark look it must not.
            EXPECT_EQ (looksLike (pixel, background), !c.outlineVisible) << p.toString() << " is " << pixel.toDisplayString (true);
        }

        // This point is well inside the box, where no edge smoothing reaches, so the colour has to
        // match exactly.
        EXPECT_EQ (image.getPixelAt (60, 13), background);
        box.setLookAndFeel (nullptr);
    }
}

TEST (HouseLookAndFeel, LabelAndButtonDrawInInter)
{
    const auto lookAndFeel = std::make_unique<TN_LookAndFeel>();
    const auto regular = getLiveFaces().regular;

    juce::Component parent;
    parent.setBounds (0, 0, 360, 150);

    // This label is given neither a look nor a font, so its typeface depends on the default look
    // and feel. The larger one below gets its font from makeFont().
    juce::Label label ({}, "Drop your vocal here (WAV, AIFF or MP3)");
    label.setBounds (10, 10, 340, 24);
    parent.addAndMakeVisible (label);

    juce::Label large ({}, "Tonvale Rag 0123 ftyQ");
    large.setFont (makeFont (28.0f));
    large.setBounds (10, 40, 340, 40);
    parent.addAndMakeVisible (large);

    juce::TextButton button ("Process Audio");
    button.setBounds (10, 95, 160, 40);
    parent.addAndMakeVisible (button);

    EXPECT_EQ (label.getFont().getTypefacePtr(), regular);
    EXPECT_EQ (lookAndFeel->getTextButtonFont (button, button.getHeight()).getTypefacePtr(), regular);

    juce::Image image (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
    {
        // The inner block ends the Graphics before the image is saved and read. The parent paints
        // nothing itself, so its snapshot is transparent between the children and needs the fill
        // beneath it.
        juce::Graphics g (image);
        g.fillAll (lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId));
        g.drawImageAt (parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f), 0, 0);
    }

    savePng (image, "house-look-and-feel.png");

    // Text was drawn: some pixel of the label's line differs from the background.
    const auto background = image.getPixelAt (5, 5);
    auto inked = false;

    // The search covers the label's bounds, x from 10 to 349 and y from 10 to 33, and stops at the
    // first pixel that differs from the one at 5, 5, which lies outside the children.
    for (int x = 10; x < 350 && !inked; ++x)
        for (int y = 10; y < 34 && !inked; ++y)
            inked = image.getPixelAt (x, y) != background;

    EXPECT_TRUE (inked);
}

//==============================================================================
TEST (HouseTypefaces, LiveLookAndFeelsShareOnePair)
{
    // Has to be asked before the first look and feel is made, since that one would hold the pair
    // itself and make the answer true.
    if (typefacesAreHeldElsewhere())
        GTEST_SKIP() << "a look and feel from an earlier test in this process still holds the typefaces";

    const auto first = std::make_unique<TN_LookAndFeel>();
    // Taken between the two constructions, so a pair loaded anew by the second would show up as
    // different pointers.
    const auto faces = getLiveFaces();
    const auto second = std::make_unique<TN_LookAndFeel>();

    // Loading the data again would have made new typeface objects.
    EXPECT_EQ (first->getTypefaceForFont (makeFont (14.0f)), faces.regular);
    EXPECT_EQ (second->getTypefaceForFont (makeFont (14.0f)), faces.regular);
    EXPECT_EQ (getLiveFaces().bold, faces.bold);
}

TEST (HouseTypefaces, LastLookAndFeelFreesThePairAndALaterOneLoadsItAgain)
{
    if (typefacesAreHeldElsewhere())
        GTEST_SKIP() << "a look and feel from an earlier test in this process still holds the typefaces";

    auto first = std::make_unique<TN_LookAndFeel>();
    auto second = std::make_unique<TN_LookAndFeel>();
    // Holds a reference to each face across the deletions below. It is part of the counts checked
    // there, and it keeps the old addresses from being reused by the faces loaded later.
    const auto earlier = getLiveFaces();

    // Nothing but the shared pair and this test ever holds the bold face.
    second.reset();
    // One look and feel is still alive, so the pair still exists and has one reference; earlier
    // has the other.
    EXPECT_EQ (earlier.bold->getReferenceCount(), 2);

    first.reset();
    // The pair went with the last look and feel, which leaves earlier as the one holder.
    EXPECT_EQ (earlier.bold->getReferenceCount(), 1);

    const auto later = std::make_unique<TN_LookAndFeel>();
    const auto reloaded = getLiveFaces();

    EXPECT_NE (reloaded.regular, earlier.regular);
    EXPECT_NE (reloaded.bold, earlier.bold);
    // The new look and feel has to hand out the reloaded face and not the old one, which is still
    // in memory.
    EXPECT_EQ (later->getTypefaceForFont (makeFont (14.0f)), reloaded.regular);
    EXPECT_EQ (reloaded.regular->getName(), "Inter");
}

//==============================================================================
namespace
{
    juce::String getLogoText()
    {
        return juce::String::fromUTF8 (BinaryData::temp9, BinaryData::temp9Size);
    }

    // The result is null when the data cannot be turned into a drawable, so the tests check it
    // before use.
    std::unique_ptr<juce::Drawable> makeLogo()
    {
        return juce::Drawable::createFromImageData (BinaryData::temp9, (size_t) BinaryData::temp9Size);
    }

    /** The logo as the editor draws it: into its area, centred, only ever reduced. */
    juce::Image drawLogo (const juce::Drawable& logo, int width, int height, float scale)
    {
        // The image has the area's size times the scale, 1281 by 225 for 427 by 75 at 3, while the
        // transform lets the drawing below keep to unscaled coordinates.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (bg);
        logo.drawWithin (g, juce::Rectangle<float> ((float) width, (float) height),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        return image;
    }
} // namespace

TEST (EmbeddedLogo, IsPlainAsciiSvgOfTheFixedSize)
{
    const juce::String text (getLogoText());

    EXPECT_TRUE (text.startsWith ("<svg"));

    // The cast matters where char is signed: there a byte such as 0xC3 would be negative and pass
    // as below 0x80.
    for (int i = 0; i < BinaryData::temp9Size; ++i)
        ASSERT_LT ((unsigned char) BinaryData::temp9[i], 0x80) << "at byte " << i;

    const auto svg = juce::parseXML (text);
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getTagName(), "svg");
    // Width and height equal the view box, so one unit of the drawing is one pixel at its natural
    // size.
    EXPECT_EQ (svg->getStringAttribute ("width"), "427");
    EXPECT_EQ (svg->getStringAttribute ("height"), "75");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 427 75");
}

TEST (EmbeddedLogo, ShapesAreFilledWithTheHouseGradient)
{
    const auto svg = juce::parseXML (getLogoText());
    ASSERT_NE (svg, nullptr);

    auto gradients = 0;
    auto shapes = 0;

    // The lambda captures the std::function by reference so that it can call itself for the
    // children. An ASSERT inside it leaves that one visit and not the whole test.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        if (e.hasTagName ("linearGradient"))
        {
            ++gradients;
            const auto* first = e.getChildByName ("stop");
            const juce::XmlElement* last = nullptr;

            for (auto* stop : e.getChildWithTagNameIterator ("stop"))
                last = stop;

            // Both pointers come from a search for the same tag, so a gradient with a first stop
            // also has a last one, and this check covers both. With a single stop they are the
            // same element, which cannot match two colours.
            ASSERT_NE (first, nullptr);
            EXPECT_EQ (first->getStringAttribute ("stop-color").toUpperCase(), "#EFD6F5");
            EXPECT_EQ (last->getStringAttribute ("stop-color").toUpperCase(), "#BD35FD");
        }
        else if (e.hasTagName ("path") || e.hasTagName ("rect") || e.hasTagName ("circle") || e.hasTagName ("ellipse") || e.hasTagName ("polygon"))
        {
            ++shapes;
            // The fill has to stand on the shape itself; one inherited from a group around it does
            // not count. The id behind the # is left open.
            EXPECT_TRUE (e.getStringAttribute ("fill").startsWith ("url(#")) << e.toString();
        }

        for (auto* child : e.getChildIterator())
            visit (*child);
    };

    visit (*svg);
    // Without these counts an SVG that has no gradients or shapes would pass, because the checks
    // in the visitor would never run.
    EXPECT_GT (gradients, 0);
    EXPECT_GT (shapes, 0);
}

TEST (EmbeddedLogo, ParsesIntoADrawableWithinItsBox)
{
    const auto logo = makeLogo();
    ASSERT_NE (logo, nullptr);

    const auto bounds = logo->getDrawableBounds();
    EXPECT_FALSE (bounds.isEmpty());
    // The box starts at 0, 0, so artwork that reaches past its left or top edge fails as well.
    EXPECT_TRUE (juce::Rectangle<float> (427.0f, 75.0f).contains (bounds)) << bounds.toString();

    // The artwork spans its box rather than sitting small inside it.
    EXPECT_GT (bounds.getWidth(), 380.0f);
    EXPECT_GT (bounds.getHeight(), 60.0f);
}

TEST (EmbeddedLogo, DrawsIntoTheEditorsLogoArea)
{
    const auto logo = makeLogo();
    ASSERT_NE (logo, nullptr);

    const auto image = drawLogo (*logo, 350, 90, 1.0f);
    savePng (image, "logo-350x90.png");
    savePng (drawLogo (*logo, 427, 75, 3.0f), "logo-427x75-at-3x.png");

    // Reduced to the area's width and centred in its height, so the margins above and below
    // stay background and the middle carries ink.
    const auto bounds = logo->getDrawableBounds();
    // drawWithin() fits the artwork's own bounds and not the 427 by 75 box, so the height is
    // worked out from those. If they did fill the box, 75 * 350 / 427 would round to 61, the
    // margin would be (90 - 61) / 2 = 14, and the rows checked below would be 12 and 77.
    const auto drawnHeight = juce::roundToInt (bounds.getHeight() * 350.0f / bounds.getWidth());
    const auto margin = (90 - drawnHeight) / 2;
    auto inkInMiddle = 0;

    for (int x = 0; x < image.getWidth(); ++x)
    {
        // The rows checked keep a little distance from the computed edges, since rounding and edge
        // smoothing can colour the rows right next to them.
        EXPECT_EQ (image.getPixelAt (x, margin - 2), bg) << "x " << x;
        EXPECT_EQ (image.getPixelAt (x, 90 - margin + 1), bg) << "x " << x;

        // Row 45 is the middle of the area's 90 rows.
        if (image.getPixelAt (x, 45) != bg)
            ++inkInMiddle;
    }

    // Counted in columns, out of 350, so a few stray pixels are not enough to pass.
    EXPECT_GT (inkInMiddle, 50);
}
