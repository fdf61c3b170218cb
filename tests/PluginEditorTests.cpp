/*
 * Checks the editor window from the outside: where its children sit and how they stack, which of
 * them show in each state, and how they are coloured and configured. The tests reach private
 * children through the inspector, mostly by way of one table of named getters, so a failure can
 * say which child it concerns. State is driven by two inputs, the sign-in token and the result
 * file, and is read back from the children's visibility. The last test builds its own processor
 * and service to watch for network requests at start-up.
 */
#include "EditorTestFixture.h"
#include "StandInService.h"
#include "support/AudioFixtures.h"

#include "Palette.h"
#include "TN_LookAndFeel.h"

namespace
{
    using tonvale::test::EditorFixture;
    using Inspector = TonvaleEditorInspector;
    using ChildGetter = juce::Component& (*) (TonvaleProcessorEditor&);

    struct NamedChild
    {
        const char* name;
        // A plain function pointer, which the captureless lambdas below convert to. Unlike a
        // std::function it can be compared with ==, and the visibility test relies on that to tell
        // children apart.
        ChildGetter get;
    };

    // Every child of the editor, by the name the tests report.
    const NamedChild tokenLabel        { "tokenLabel",        [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::tokenLabel (e); } };
    const NamedChild clickHereButton   { "clickHereButton",   [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::clickHereButton (e); } };
    const NamedChild infoScreen        { "infoScreen",        [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::infoScreen (e); } };
    const NamedChild infoButton        { "infoButton",        [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::infoButton (e); } };
    const NamedChild fileButton        { "fileButton",        [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::fileButton (e); } };
    const NamedChild folderButton      { "folderButton",      [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::folderButton (e); } };
    const NamedChild playButton        { "playButton",        [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::playButton (e); } };
    const NamedChild audioSelectRegion { "audioSelectRegion", [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::audioSelectRegion (e); } };
    const NamedChild autoPredictButton { "autoPredictButton", [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::autoPredictButton (e); } };
    const NamedChild pitchSlider       { "pitchSlider",       [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::pitchSlider (e); } };
    const NamedChild processButton     { "processButton",     [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::processButton (e); } };
    const NamedChild artistDropdown    { "artistDropdown",    [] (TonvaleProcessorEditor& e) -> juce::Component& { return Inspector::artistDropdown (e); } };

    // These are copies, so the array has to stay below the constants it copies: within one source
    // file such objects are initialised from top to bottom. A child of the editor that is not
    // listed here is reported as unknown in the stacking tests and is not covered by the loops
    // over all children.
    const NamedChild allChildren[] { tokenLabel, clickHereButton, infoScreen, infoButton, fileButton, folderButton,
                                     playButton, audioSelectRegion, autoPredictButton, pitchSlider, processButton,
                                     artistDropdown };

    juce::String nameOf (TonvaleProcessorEditor& e, const juce::Component* c)
    {
        // Children are matched by address, so the answer does not depend on component names or IDs
        // being set.
        for (const auto& child : allChildren)
            if (&child.get (e) == c)
                return child.name;

        return "an unknown child";
    }

    juce::StringArray namesInStackingOrder (TonvaleProcessorEditor& e)
    {
        juce::StringArray names;

        // JUCE keeps children from back to front, so the last name in the list is the component
        // drawn on top.
        for (auto* c : e.getChildren())
            names.add (nameOf (e, c));

        return names;
    }
}

//==============================================================================
using EditorLayout = EditorFixture;

TEST_F (EditorLayout, IsFixedAt500By540)
{
    // The exact positions below only hold at this size, and a window that cannot be resized keeps
    // them valid.
    EXPECT_EQ (ed().getWidth(), 500);
    EXPECT_EQ (ed().getHeight(), 540);
    EXPECT_FALSE (ed().isResizable());
}

TEST_F (EditorLayout, ChildrenSitWhereTheLayoutPutsThemAt500By540)
{
    struct Case
    {
        NamedChild child;
        juce::Rectangle<int> bounds;
    };

    // Each rectangle is x, y, width, height. The drop region spans x 20 to 480, which leaves 20
    // pixels on either side of the 500, and starts 4 pixels below the dropdown, which ends at 110
    // + 45 = 155. The token label (y 260 to 290) lies inside the drop region (y 159 to 294); they
    // may share the space because one shows only when signed out and the other only when signed
    // in.
    const Case cases[] {
        { tokenLabel,        { 125, 260, 250, 30 } },
        { clickHereButton,   { 125, 310, 250, 30 } },
        { artistDropdown,    { 20, 110, 460, 45 } },
        { audioSelectRegion, { 20, 159, 460, 135 } },
        { autoPredictButton, { 60, 394, 125, 22 } },
        { pitchSlider,       { 18, 416, 464, 22 } },
        { processButton,     { 20, 442, 460, 45 } },
        { fileButton,        { 110, 500, 30, 30 } },
        { playButton,        { 360, 500, 30, 30 } },
        { infoButton,        { 470, 3, 22, 22 } },
        { folderButton,      { 445, 4, 20, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.child.get (ed()).getBounds(), c.bounds) << c.child.name;

    // Only the "i" button places it.
    EXPECT_TRUE (Inspector::infoScreen (ed()).getBounds().isEmpty());
}

TEST_F (EditorLayout, ChildrenAreStackedInTheOrderTheyWereAddedWithFileAndPlayOnTop)
{
    const juce::StringArray expected { "tokenLabel", "clickHereButton", "infoScreen", "infoButton", "folderButton",
                                       "audioSelectRegion", "autoPredictButton", "pitchSlider", "processButton",
                                       "artistDropdown", "fileButton", "playButton" };

    // Joined into one string, so that a failure prints both orders in full instead of the first
    // name that differs.
    EXPECT_EQ (namesInStackingOrder (ed()).joinIntoString (", "), expected.joinIntoString (", "));
}

TEST_F (EditorLayout, FileAndPlayButtonsAreFrontMostAfterEveryLayout)
{
    // Showing the information screen puts it and "i" on top; the next layout lifts the result
    // buttons above both again.
    ASSERT_TRUE (tonvale::test::clickAndWait (Inspector::infoButton (ed())));
    ed().resized();

    const auto names = namesInStackingOrder (ed());
    // With exactly 12 children, indices 10 and 11 are the two front-most. If a child is added,
    // this stops the test before the indices point at the wrong ones.
    ASSERT_EQ (names.size(), 12);
    EXPECT_EQ (names[10], "fileButton");
    EXPECT_EQ (names[11], "playButton");
}

//==============================================================================
using EditorVisibility = EditorFixture;

TEST_F (EditorVisibility, StateDecidesWhichChildrenShow)
{
    const auto resultWav = home.getHome().getChildFile ("result.wav");
    tonvale::test::writeSineFile (resultWav, 44100.0, 0.1);
    // The name ends in .wav and the path exists, so only a check that it is a regular file can
    // turn it down.
    const auto folderNamedAsResult = home.getHome().getChildFile ("folder.wav");
    folderNamedAsResult.createDirectory();
    // Never created, so it is a path with nothing behind it, as after a deletion.
    const auto deletedResult = home.getHome().getChildFile ("gone.wav");

    struct Case
    {
        const char* name;
        bool signedIn;
        juce::File result;
        // The children that must show; each one not listed must be hidden. The information screen
        // is in none of the lists, so it has to stay hidden in each case.
        std::vector<NamedChild> visible;
    };

    const std::vector<NamedChild> signedOutChildren { tokenLabel, clickHereButton, infoButton, folderButton };
    const std::vector<NamedChild> signedInChildren { artistDropdown, audioSelectRegion, autoPredictButton,
                                                     pitchSlider, processButton, infoButton, folderButton };

    // Takes the list by value, so adding the result buttons leaves the shared signed-in and
    // signed-out lists as they were for the later rows.
    const auto with = [] (std::vector<NamedChild> children, std::initializer_list<NamedChild> more)
    {
        children.insert (children.end(), more);
        return children;
    };

    // The rows run in order on one editor, so they test changes of state too. The folder row
    // follows one with a valid result, and so passes only if the file and play buttons are hidden
    // again.
    const Case cases[] {
        { "signed out",                   false, {},                  signedOutChildren },
        { "signed in",                    true,  {},                  signedInChildren },
        { "signed out with a result",     false, resultWav,           with (signedOutChildren, { fileButton, playButton }) },
        { "signed in with a result",      true,  resultWav,           with (signedInChildren, { fileButton, playButton }) },
        { "result path names a folder",   true,  folderNamedAsResult, signedInChildren },
        { "result file deleted",          true,  deletedResult,       signedInChildren },
    };

    for (const auto& c : cases)
    {
        // The token goes in before the result, because the children are checked straight after
        // setResult and must by then reflect both values. Writing the token alone does not update
        // the window.
        Inspector::token (ed()) = c.signedIn ? "a-token" : "";
        setResult (c.result);

        for (const auto& child : allChildren)
        {
            // NamedChild has no comparison of its own, so two entries count as the same child when
            // their getters are the same function.
            const auto expected = std::any_of (c.visible.begin(), c.visible.end(),
                                               [&child] (const NamedChild& v) { return v.get == child.get; });
            EXPECT_EQ (child.get (ed()).isVisible(), expected) << c.name << ": " << child.name;
        }

        // No artist can be chosen before the catalogue arrives, so there is nothing to process.
        EXPECT_FALSE (Inspector::processButton (ed()).isEnabled()) << c.name;
    }
}

TEST_F (EditorVisibility, SignedOutAtStartWithoutStoredToken)
{
    // Nothing has been set by the test at this point, so this is the state the fixture's fresh
    // editor starts in.
    EXPECT_TRUE (Inspector::token (ed()).isEmpty());
    EXPECT_TRUE (Inspector::tokenLabel (ed()).isVisible());
    EXPECT_FALSE (Inspector::processButton (ed()).isVisible());
}

TEST_F (EditorVisibility, ResultThatGoesAwayHidesItsButtonsAtTheNextRefresh)
{
    const auto resultWav = tonvale::test::writeSineFile (home.getHome().getChildFile ("result.wav"), 44100.0, 0.1);
    setResult (resultWav);
    // Without this check the test could pass with buttons that had never been shown.
    ASSERT_TRUE (Inspector::playButton (ed()).isVisible());

    // Deleting the file does not notify the editor. The button is expected to stay until refreshUI
    // looks at the file again, which is why it is still visible on the next line.
    resultWav.deleteFile();
    EXPECT_TRUE (Inspector::playButton (ed()).isVisible());

    ed().refreshUI();
    EXPECT_FALSE (Inspector::playButton (ed()).isVisible());
    EXPECT_FALSE (Inspector::fileButton (ed()).isVisible());
}

//==============================================================================
using EditorSetUp = EditorFixture;

TEST_F (EditorSetUp, HouseLookAndFeelIsTheDefaultOnceBuilt)
{
    // The cast gives null if the default is some other look and feel, so this checks the type and
    // not one particular object.
    EXPECT_NE (dynamic_cast<TN_LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // No child has a look and feel of its own: all follow the house one.
    for (const auto& child : allChildren)
        EXPECT_EQ (&child.get (ed()).getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << child.name;
}

TEST_F (EditorSetUp, LogoIsMadeFromTheEmbeddedArtwork)
{
    auto* logo = Inspector::logo (ed());
    // Stops here on null, since the lines below dereference the pointer.
    ASSERT_NE (logo, nullptr);

    const auto bounds = logo->getDrawableBounds();
    EXPECT_NEAR (bounds.getRight(), 427.0f, 2.0f);
    EXPECT_NEAR (bounds.getBottom(), 75.0f, 1.0f);
    // Painted by the editor, never one of its children.
    EXPECT_EQ (logo->getParentComponent(), nullptr);
}

TEST_F (EditorSetUp, ControlsCarryTheirColours)
{
    struct Case
    {
        const char* name;
        juce::Component& component;
        int colourId;
        juce::uint32 argb;
    };

    // The top byte of each value is the opacity: 0x26 is 38 of 255, about 15 percent, 0x3f about
    // 25 percent and 0x54 about 33 percent. Those colours let the background show through, so
    // their alpha matters as much as their red, green and blue.
    const Case cases[] {
        { "tokenLabel outline",        Inspector::tokenLabel (ed()),        juce::Label::outlineColourId,        0xffebb8ff },
        { "tokenLabel text",           Inspector::tokenLabel (ed()),        juce::Label::textColourId,           0xffebb8ff },
        { "clickHere text",            Inspector::clickHereButton (ed()),   juce::TextButton::textColourOffId,   0xfff3d6ff },
        { "clickHere button",          Inspector::clickHereButton (ed()),   juce::TextButton::buttonColourId,    0x26ebb8ff },
        { "info text off",             Inspector::infoButton (ed()),        juce::TextButton::textColourOffId,   0xffebb8ff },
        { "info button",               Inspector::infoButton (ed()),        juce::TextButton::buttonColourId,    0x54000000 },
        { "info button on",            Inspector::infoButton (ed()),        juce::TextButton::buttonOnColourId,  0xffe610ea },
        { "info text on",              Inspector::infoButton (ed()),        juce::TextButton::textColourOnId,    0xffffffff },
        { "autoPredict button",        Inspector::autoPredictButton (ed()), juce::TextButton::buttonColourId,    0x3fce52ff },
        { "autoPredict text off",      Inspector::autoPredictButton (ed()), juce::TextButton::textColourOffId,   0xffebb8ff },
        { "autoPredict button on",     Inspector::autoPredictButton (ed()), juce::TextButton::buttonOnColourId,  0xffe610ea },
        { "autoPredict text on",       Inspector::autoPredictButton (ed()), juce::TextButton::textColourOnId,    0xff000000 },
        { "slider track",              Inspector::pitchSlider (ed()),       juce::Slider::trackColourId,         0x3fce52ff },
        { "slider background",         Inspector::pitchSlider (ed()),       juce::Slider::backgroundColourId,    0x3fce52ff },
        { "slider thumb",              Inspector::pitchSlider (ed()),       juce::Slider::thumbColourId,         0xffe610ea },
        { "process text off",          Inspector::processButton (ed()),     juce::TextButton::textColourOffId,   0xfff3d6ff },
        { "process button",            Inspector::processButton (ed()),     juce::TextButton::buttonColourId,    0xffe610ea },
        { "process button on",         Inspector::processButton (ed()),     juce::TextButton::buttonOnColourId,  0xffe610ea },
        { "process text on",           Inspector::processButton (ed()),     juce::TextButton::textColourOnId,    0xfff3d6ff },
    };

    for (const auto& c : cases)
    {
        // Asks whether the colour was set on the component itself. findColour falls back to the
        // look and feel, so the value check alone could pass on a default that happened to match.
        EXPECT_TRUE (c.component.isColourSpecified (c.colourId)) << c.name;
        EXPECT_EQ (c.component.findColour (c.colourId).getARGB(), c.argb) << c.name;
    }
}

TEST_F (EditorSetUp, ControlsStartAsConfigured)
{
    auto& label = Inspector::tokenLabel (ed());
    EXPECT_EQ (label.getText(), "token");
    // One click opens the label for typing, and text typed so far is kept when the focus moves
    // elsewhere.
    EXPECT_TRUE (label.isEditableOnSingleClick());
    EXPECT_FALSE (label.isEditableOnDoubleClick());
    EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());

    EXPECT_EQ (Inspector::clickHereButton (ed()).getButtonText(), "Click here");
    EXPECT_EQ (Inspector::infoButton (ed()).getButtonText(), "i");
    // The button flips its own toggle state on each click, and that state selects between the "on"
    // and "off" colours checked above.
    EXPECT_TRUE (Inspector::infoButton (ed()).getClickingTogglesState());
    EXPECT_FALSE (Inspector::infoButton (ed()).getToggleState());

    auto& autoPredict = Inspector::autoPredictButton (ed());
    EXPECT_EQ (autoPredict.getButtonText(), "Auto Predict");
    EXPECT_TRUE (autoPredict.getClickingTogglesState());
    EXPECT_FALSE (autoPredict.getToggleState());

    EXPECT_EQ (Inspector::processButton (ed()).getButtonText(), "Process Audio");

    auto& slider = Inspector::pitchSlider (ed());
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    // Whole steps from -12 to 12 make 25 possible values. There is no text box to type into, so a
    // double-click is the quick way back to 0.
    EXPECT_EQ (slider.getMinimum(), -12.0);
    EXPECT_EQ (slider.getMaximum(), 12.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 0.0);
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    auto& file = Inspector::fileButton (ed());
    // The click fires when the mouse goes down, not when it is released, so it comes while the
    // button is still held and a drag can follow.
    EXPECT_TRUE (file.getTriggeredOnMouseDown());
    EXPECT_TRUE (file.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);
    EXPECT_TRUE (Inspector::audioSelectRegion (ed()).getMouseCursor() == juce::MouseCursor::DraggingHandCursor);

    for (auto* button : { &Inspector::fileButton (ed()), &Inspector::folderButton (ed()), &Inspector::playButton (ed()) })
        EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted) << button->getName();

    // The tooltip window puts itself on the desktop; it is never one of the editor's children.
    EXPECT_EQ (Inspector::tooltipWindow (ed()).getParentComponent(), nullptr);
}

TEST_F (EditorSetUp, ButtonImagesAreOutlinedShapes)
{
    struct Case
    {
        const char* name;
        juce::DrawableButton& button;
        bool disabled;
        juce::Rectangle<float> pathBounds;
        float strokeThickness;
        juce::uint32 strokeArgb;
        juce::uint32 fillArgb;
    };

    // The path rectangles start at 0, 0, so their right and bottom edges equal their width and
    // height. A fill of 0x00000000 is fully transparent, which leaves just the outline. Play is
    // filled instead: about half opaque (0x80 is 128 of 255) when enabled, and fully opaque in its
    // disabled image.
    const Case cases[] {
        { "file",           Inspector::fileButton (ed()),   false, { 0, 0, 10, 12 }, 1.0f, 0xffffffff, 0x00000000 },
        { "folder",         Inspector::folderButton (ed()), false, { 0, 0, 20, 20 }, 1.5f, 0xffebb8ff, 0x00000000 },
        { "play",           Inspector::playButton (ed()),   false, { 0, 0, 35, 40 }, 3.0f, 0xffc000c0, 0x80800080 },
        { "play, disabled", Inspector::playButton (ed()),   true,  { 0, 0, 35, 40 }, 3.0f, 0xffff01ff, 0xff800080 },
    };

    for (const auto& c : cases)
    {
        // The enabled state decides which image the button puts on show, so it has to be set
        // before the child is fetched. The row holds a reference, so the button can be changed
        // although the row is const.
        c.button.setEnabled (! c.disabled);

        // The image on show is the button's one child.
        ASSERT_EQ (c.button.getNumChildComponents(), 1) << c.name;
        auto* image = dynamic_cast<juce::DrawablePath*> (c.button.getChildComponent (0));
        ASSERT_NE (image, nullptr) << c.name;

        // These are the bounds of the bare path. The stroke is not counted, so a 3.0 outline does
        // not widen the expected 35 by 40.
        const auto bounds = image->getPath().getBounds();
        EXPECT_NEAR (bounds.getX(), c.pathBounds.getX(), 0.01f) << c.name;
        EXPECT_NEAR (bounds.getY(), c.pathBounds.getY(), 0.01f) << c.name;
        EXPECT_NEAR (bounds.getRight(), c.pathBounds.getRight(), 0.01f) << c.name;
        EXPECT_NEAR (bounds.getBottom(), c.pathBounds.getBottom(), 0.01f) << c.name;
        EXPECT_EQ (image->getStrokeType().getStrokeThickness(), c.strokeThickness) << c.name;
        EXPECT_EQ (image->getStrokeFill().colour.getARGB(), c.strokeArgb) << c.name;
        EXPECT_EQ (image->getFill().colour.getARGB(), c.fillArgb) << c.name;

        // Leaves the shared button enabled again, so the rows do not depend on their order.
        c.button.setEnabled (true);
    }
}

TEST_F (EditorSetUp, ChangeMessagesOfTheDropRegionAndPickerRefreshTheWindow)
{
    // A token that arrives without a refresh shows only once a change message comes in.
    for (auto* broadcaster : { static_cast<juce::ChangeBroadcaster*> (&Inspector::audioSelectRegion (ed())),
                               static_cast<juce::ChangeBroadcaster*> (&Inspector::artistDropdown (ed())) })
    {
        Inspector::token (ed()) = "a-token";
        broadcaster->sendChangeMessage();
        // Change messages are delivered later by the message loop, not inside sendChangeMessage,
        // so the test waits up to 2000 ms for the effect instead of checking at once.
        EXPECT_TRUE (tonvale::test::waitUntil ([this] { return Inspector::processButton (ed()).isVisible(); }, 2000));

        // Going back to no token tests the refresh in the other direction, and lets the second
        // broadcaster start from the same signed-out state as the first.
        Inspector::token (ed()) = {};
        broadcaster->sendChangeMessage();
        EXPECT_TRUE (tonvale::test::waitUntil ([this] { return Inspector::tokenLabel (ed()).isVisible(); }, 2000));
    }
}

//==============================================================================
TEST (EditorStartService, WithoutStoredTokenNoRequestIsMade)
{
    tonvale::test::StandInService service { tonvale::test::standInPort() };
    // A service that failed to listen would also report no requests, so the test must not go on
    // without it.
    ASSERT_TRUE (service.isListening()) << service.getError();

    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;
    // Clears the token before the editor is created, so that the editor starts signed out.
    processor.setStoredToken ({});

    {
        // createEditor hands over ownership, and the inner scope destroys the editor before its
        // processor, as JUCE requires. The requests are counted after that, so one made while
        // closing would show up too.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // Runs the message loop for 100 ms, so work the editor has queued for after its
        // construction gets a chance to make a request.
        tonvale::test::pumpMessages (100);
        EXPECT_TRUE (Inspector::tokenLabel (*dynamic_cast<TonvaleProcessorEditor*> (editor.get())).isVisible());
    }

    EXPECT_TRUE (service.requests().empty());
}
