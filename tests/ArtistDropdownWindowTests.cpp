/*
 * Drives the artist picker and its popup menu with mouse and key presses on windows shown on the
 * desktop, first in a bare host component and then inside the whole editor. Each fixture shows its
 * window, brings it to the front and waits for the foreground before a test may press anything. A
 * typical test fills the shared catalogue tree, opens the menu, acts on the rows found in it,
 * waits for the menu to close and then reads the picker's index, name and change count. Menus and
 * change messages work through the message loop, so outcomes are polled for rather than read
 * straight after a press.
 */
#include "Palette.h"
#include "TN_LookAndFeel.h"
#include "support/ArtistFixtures.h"
#include "support/AudioFixtures.h"
#include "support/EditorHost.h"
#include "support/EditorAccess.h"
#include "support/MouseDriver.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace tonvale::test;

namespace
{
    using Inspector = TonvaleEditorInspector;
    using Picker = TonvaleProcessorEditor::ArtistDropdown;
    using Row = Picker::ArtistMenuItem;

    /** The picker where the editor puts it, in a window of the application's size. */
    struct PickerHost  : public juce::Component
    {
        PickerHost (TonvaleProcessor& processor, juce::ValueTree catalogue)
            : picker (processor, catalogue)
        {
            // The picker must be a child before setSize(), because the resize is what calls
            // resized() and gives it its bounds.
            addAndMakeVisible (picker);
            setSize (500, 540);
        }

        // At a width of 500 the picker spans x 20 to 480 and y 110 to 155. The tests that press at
        // { 250, 60 } rely on that point lying above it.
        void resized() override     { picker.setBounds (20, 110, getWidth() - 40, 45); }

        Picker picker;
    };

    /** The picker shown on the display, with the house look and feel as JUCE's default, so that
        the artist menu opens and draws as in the application. */
    class PickerWindow  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.setRateAndBufferSizeDetails (44100.0, 512);

            // The window only borrows the host, which is a fixture member, and takes its size from
            // it. TearDown() detaches it again.
            window.setContentNonOwned (&host, true);
            window.setTopLeftPosition (40, 40);
            // The window was constructed with its add-to-desktop flag false, so it has no peer
            // until this call.
            window.addToDesktop();
            window.setVisible (true);

            ASSERT_TRUE (waitUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }));

            // Without the focus JUCE believes itself in the background, and its menus close
            // as soon as they open.
            window.toFront (true);
            ASSERT_TRUE (waitUntil ([] { return juce::Process::isForegroundProcess(); }));
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            // Menus do not vanish within the dismissing call, so the message loop runs until they
            // are gone. Otherwise a menu could outlive the window and picker it was opened from.
            waitUntil ([] { return findOpenMenuWindows().isEmpty(); }, 2000);
            window.clearContentComponent();
        }

        juce::File assetFolder()    { return processor.getPropertiesFile()->getFile().getParentDirectory(); }
        Picker& picker()            { return host.picker; }

        /** Presses the picker and returns the menu that opens, or null. */
        juce::Component* openMenu()
        {
            if (! mouse::clickOn (picker()))
                return nullptr;

            juce::Component* menu = nullptr;

            mouse::waitFor ([&menu]
                            {
                                const auto menus = findOpenMenuWindows();
                                menu = menus.isEmpty() ? nullptr : menus.getFirst();
                                return menu != nullptr;
                            });
            return menu;
        }

        // A null menu gives an empty array, so a test whose menu failed to open stops at its size
        // assertion instead of dereferencing null. The pointers do not keep the rows alive, so use
        // them only while the menu is open.
        static juce::Array<Row*> rowsOf (juce::Component* menu)
        {
            return menu != nullptr ? findChildrenOfType<Row> (*menu) : juce::Array<Row*>();
        }

        /** A press on the row away from its play button. */
        static bool clickRow (Row& row)             { return mouse::clickOn (row, { 30, row.getHeight() / 2 }); }
        static bool clickPlay (Row& row)            { return mouse::clickOn (Inspector::playButton (row)); }

        static bool menuIsOpen()                    { return ! findOpenMenuWindows().isEmpty(); }
        static bool waitForMenuToClose()            { return mouse::waitFor ([] { return ! menuIsOpen(); }); }

        // Declaration order matters here, since members are destroyed in reverse. The window goes
        // before its content, the host before the catalogue and processor it was built from, the
        // processor before its temporary home, and the look and feel after every component that
        // may draw with it.
        const std::unique_ptr<TN_LookAndFeel> lookAndFeel { new TN_LookAndFeel() };
        TemporaryHome home;
        TonvaleProcessor processor;
        const std::vector<ArtistEntry> artists = threeArtists();
        juce::ValueTree catalogue = makeCatalogue (artists);
        PickerHost host { processor, catalogue };
        juce::DocumentWindow window { "Tonvale", juce::Colours::black, juce::DocumentWindow::closeButton, false };
    };
}

//==============================================================================
TEST_F (PickerWindow, MenuOpensInTheWindowWithOneRowPerArtistInCatalogueOrder)
{
    const juce::Colour colours[] { juce::Colours::orange, juce::Colours::teal, juce::Colours::hotpink };

    for (size_t i = 0; i < artists.size(); ++i)
        cachePicture (assetFolder(), artists[i], 160, 100, colours[i]);

    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    // The menu is a child of the window and not a desktop window of its own. That is why its
    // bounds can be compared with the window's local bounds, and why a snapshot of the window
    // includes it.
    EXPECT_EQ (menu->getParentComponent(), &window);
    EXPECT_TRUE (window.getLocalBounds().contains (menu->getBounds()));

    const auto rows = rowsOf (menu);
    const auto list = catalogue.getChildWithName ("models");
    ASSERT_EQ (rows.size(), 3);

    for (int i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto& row = *rows[i];
        const auto* item = row.getItem();
        ASSERT_NE (item, nullptr);

        // IDs start at 1 because JUCE reports 0 for a menu dismissed without a choice. Row 0 has
        // ID 1, and row 2 has ID 3.
        EXPECT_EQ (item->itemID, i + 1);
        EXPECT_EQ (item->text, "item");
        EXPECT_EQ (item->subMenu, nullptr);
        // ValueTree equality means the same underlying node, so a row holding an equal copy of the
        // artist would fail here.
        EXPECT_EQ (Inspector::artist (row), list.getChild (i));

        int width = 0, height = 0;
        row.getIdealSize (width, height);
        EXPECT_EQ (width, window.getWidth() - 20);
        EXPECT_EQ (height, 60);
        EXPECT_EQ (row.getHeight(), 60);
    }

    // A row reads its picture while painting and shows it in a later repaint, so the test first
    // waits for the images and then pumps messages to let that repaint happen before the snapshot.
    EXPECT_TRUE (mouse::waitFor ([&] { return std::all_of (rows.begin(), rows.end(), [] (Row* r) { return Inspector::thumbnail (*r).isValid(); }); }));
    pumpMessages (100);
    saveArtefact (snapshotOf (window), "artist-menu.png");

    ASSERT_TRUE (clickRow (*rows[1]));
    ASSERT_TRUE (waitForMenuToClose());
    // The result is deliberately not asserted. The wait only gives the picker's picture time to
    // appear in the saved image.
    mouse::waitFor ([&] { return Inspector::thumbnail (picker()).isValid(); });
    pumpMessages (100);
    saveArtefact (snapshotOf (window), "artist-picker.png");
}

TEST_F (PickerWindow, MenuIsBuiltAfreshFromTheCatalogueAtEveryPress)
{
    ASSERT_EQ (rowsOf (openMenu()).size(), 3);
    ASSERT_TRUE (keyboard::press ("Escape"));
    ASSERT_TRUE (waitForMenuToClose());

    // The catalogue fetch refills the shared tree in place.
    refillCatalogue (catalogue, { artists[2], artists[0] });

    const auto rows = rowsOf (openMenu());
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (Inspector::artist (*rows[0]).getProperty ("artistName"), "Cy Moor");
    EXPECT_EQ (Inspector::artist (*rows[1]).getProperty ("artistName"), "Ada Vale");
}

TEST_F (PickerWindow, PressOnARowChoosesItsArtistAndClosesTheMenu)
{
    struct Case { int row; const char* name; };
    const Case cases[] { { 2, "Cy Moor" }, { 0, "Ada Vale" } };

    // The counter lives across both cases, so each compares against its own starting value.
    // Opening the menu and choosing a row must together add exactly one change.
    ChangeCounter changes (picker());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = changes.count;
        const auto rows = rowsOf (openMenu());
        ASSERT_EQ (rows.size(), 3);

        ASSERT_TRUE (clickRow (*rows[c.row]));

        EXPECT_TRUE (waitForMenuToClose());
        // The change may be delivered after the menu has closed, so it is waited for. Doing so
        // inside the loop also keeps it from being counted in the next case.
        EXPECT_TRUE (waitUntil ([&] { return changes.count == before + 1; }));
        EXPECT_EQ (Inspector::selectedIndex (picker()), c.row);
        EXPECT_EQ (picker().getSelectedArtistName(), juce::String (c.name));
    }
}

TEST_F (PickerWindow, DismissingTheMenuAfterAChoiceClearsIt)
{
    struct Case { const char* how; std::function<bool (PickerHost&)> dismiss; };

    const Case cases[] {
        { "a press outside the menu", [] (PickerHost& h) { return mouse::clickOn (h, { 250, 60 }); } },
        { "the escape key", [] (PickerHost&) { return keyboard::press ("Escape"); } },
    };

    ChangeCounter changes (picker());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Every case makes its own choice first, because the dismissal at the end of the previous
        // one has cleared it.
        auto rows = rowsOf (openMenu());
        ASSERT_EQ (rows.size(), 3);
        ASSERT_TRUE (clickRow (*rows[1]));
        ASSERT_TRUE (waitForMenuToClose());
        ASSERT_TRUE (waitUntil ([&] { return picker().getSelectedArtistName() == "Bo Lind"; }));
        // The name can be set before its change message has been delivered. Pumping here puts that
        // message into the baseline, so the one counted later belongs to the dismissal.
        pumpMessages (20);
        const auto before = changes.count;

        ASSERT_NE (openMenu(), nullptr);
        ASSERT_TRUE (c.dismiss (host));

        EXPECT_TRUE (waitForMenuToClose());
        EXPECT_TRUE (waitUntil ([&] { return changes.count == before + 1; }));
        EXPECT_EQ (Inspector::selectedIndex (picker()), -1);
        EXPECT_TRUE (picker().getSelectedArtistName().isEmpty());
    }
}

TEST_F (PickerWindow, ReturnOnAHighlightedRowChoosesNothing)
{
    // Choosing ID 3 sets index 2 beforehand. The final -1 then proves that the choice was cleared,
    // and cannot be mistaken for the state of a picker that was never used.
    Picker::myMenuCallback (3, &picker());

    const auto rows = rowsOf (openMenu());
    ASSERT_EQ (rows.size(), 3);
    ASSERT_TRUE (mouse::moveOver (*rows[0], { 30, 30 }));
    // The highlight is the precondition of the test: without it the return key would have no row
    // to act on and the result would prove nothing. Had return chosen row 0, the index would end
    // at 0.
    ASSERT_TRUE (mouse::waitFor ([&] { return rows[0]->isItemHighlighted(); }));

    // Keys arrive in order: once the escape key has closed the menu, return had its turn.
    ASSERT_TRUE (keyboard::press ("Return"));
    ASSERT_TRUE (keyboard::press ("Escape"));
    ASSERT_TRUE (waitForMenuToClose());

    EXPECT_TRUE (waitUntil ([&] { return Inspector::selectedIndex (picker()) == -1; }));
}

TEST_F (PickerWindow, PlayButtonsPlayTheCachedClipsAndLeaveTheMenuOpen)
{
    cacheClip (assetFolder(), artists[0], 0.5f);
    cacheClip (assetFolder(), artists[1], 0.2f);

    ChangeCounter changes (picker());
    const auto rows = rowsOf (openMenu());
    ASSERT_EQ (rows.size(), 3);

    struct Step { const char* what; int row; float peak; };

    // The steps build on each other and must stay in this order. The clips have different levels,
    // so the rendered peak tells which one plays: 0.5 for row 0, 0.2 for row 1 and 0 for silence.
    // Row 2 has no clip, so its step expects the 0.2 left by the step before.
    const Step steps[] {
        { "the first press starts a clip", 0, 0.5f },
        { "a second press stops it", 0, 0.0f },
        { "a third starts it again", 0, 0.5f },
        { "another row's button switches clips", 1, 0.2f },
        { "a row without a cached clip changes nothing", 2, 0.2f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (clickPlay (*rows[step.row]));

        EXPECT_NEAR (renderPeak (processor), step.peak, 0.02f);
        EXPECT_TRUE (menuIsOpen());
    }

    // Gives a change message still in the queue time to arrive, so that the zero count means none
    // was sent.
    pumpMessages (50);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (Inspector::selectedIndex (picker()), -1);

    // Choosing an artist closes the menu; the clip goes on.
    ASSERT_TRUE (clickRow (*rows[0]));
    EXPECT_TRUE (waitForMenuToClose());
    EXPECT_TRUE (waitUntil ([&] { return Inspector::selectedIndex (picker()) == 0; }));
    // Row 0 was chosen, yet the peak stays at row 1's 0.2 and not 0.5, so a choice neither stops
    // nor switches the clip.
    EXPECT_NEAR (renderPeak (processor), 0.2f, 0.02f);
}

TEST_F (PickerWindow, RowKeepsItsHoverTintOverThePlayButtonWhichShowsNoTooltip)
{
    const auto rows = rowsOf (openMenu());
    ASSERT_EQ (rows.size(), 3);
    auto& row = *rows[0];
    auto& playButton = Inspector::playButton (row);

    const auto tinted = darkBg.overlaidWith (base.withAlpha ((juce::uint8) 0x80));
    // Samples a plain patch of background. In a row 480 wide this is x 380, y 55, left of the play
    // button at x 405 and below its lower edge at y 45.
    const auto tintAt = [] (Row& r) { return snapshotOf (r).getPixelAt (r.getWidth() - 100, 55); };
    // Asks for the tip directly, so the tooltip window's delay plays no part. The fallback text is
    // not empty, so a pointer that missed every component cannot pass the check for an empty tip.
    const auto tipUnderMouse = []
    {
        juce::TooltipWindow tooltips { nullptr, 700 };
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        return under != nullptr ? tooltips.getTipFor (*under) : juce::String ("(nothing under the mouse)");
    };

    ASSERT_TRUE (mouse::moveOver (playButton, playButton.getLocalBounds().getCentre()));
    // The pointer is over the button, a child of the row. Only with true does isMouseOver() count
    // children, and the tint has to follow the same rule.
    ASSERT_TRUE (mouse::waitFor ([&] { return row.isMouseOver (true); }));

    EXPECT_EQ (tintAt (row), tinted);
    EXPECT_EQ (tintAt (*rows[1]), darkBg);
    EXPECT_TRUE (tipUnderMouse().isEmpty());

    ASSERT_TRUE (mouse::moveOver (row, { 30, 30 }));
    EXPECT_EQ (tintAt (row), tinted);
    EXPECT_EQ (tipUnderMouse(), "Ada sings alto.");

    ASSERT_TRUE (mouse::moveOver (*rows[1], { 30, 30 }));
    EXPECT_EQ (tintAt (row), darkBg);
    EXPECT_EQ (tintAt (*rows[1]), tinted);
}

TEST_F (PickerWindow, EmptyCatalogueOpensNoMenuAndKeepsTheChoice)
{
    struct Case { const char* what; bool keepList; };
    const Case cases[] { { "no list of artists", false }, { "an empty list", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        refillCatalogue (catalogue, artists);
        // ID 2 selects index 1 while the list is still full, giving each case a choice to keep.
        // Pumping then delivers its change message before the counter below is created.
        Picker::myMenuCallback (2, &picker());
        pumpMessages (20);

        refillCatalogue (catalogue, {});

        // Refilling with nothing leaves the "models" child in place but empty. Removing the
        // children takes away that list as well, which is the other case.
        if (! c.keepList)
            catalogue.removeAllChildren (nullptr);

        ChangeCounter changes (picker());
        ASSERT_TRUE (mouse::clickOn (picker()));
        // A menu that must not appear cannot be waited for, so the test allows a fixed time in
        // which one would have opened.
        pumpMessages (200);

        EXPECT_FALSE (menuIsOpen());
        // Also catches a menu without items that stays modal and would swallow the next press.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (Inspector::selectedIndex (picker()), 1);
        EXPECT_EQ (changes.count, 0);
    }
}

//==============================================================================
namespace
{
    /** The picker inside the whole editor on the display, signed in, with an audio file taken,
        so that only the artist choice decides whether "Process Audio" is enabled. */
    class PickerInEditorWindow  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The stored token is cleared before the editor is built, so its starting state does
            // not depend on one. The token is then set on the editor directly.
            processor.setStoredToken ({});
            host = std::make_unique<EditorWindow> (processor);
            auto& editor = host->getEditor();

            Inspector::token (editor) = "a-token";
            refillCatalogue (Inspector::models (editor), threeArtists());
            Inspector::audioSelectRegion (editor).fileToRender
                = writeSineFile (home.getHome().getChildFile ("take.wav"), 44100.0, 0.5);
            // The fields above were written behind the editor's back, so it has to be told to
            // bring its controls up to date.
            editor.refreshUI();

            host->getWindow().toFront (true);
            ASSERT_TRUE (waitUntil ([] { return juce::Process::isForegroundProcess(); }));
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            waitUntil ([] { return findOpenMenuWindows().isEmpty(); }, 2000);
            // The editor must be destroyed while its processor still exists, and only after its
            // menus have closed.
            host.reset();
        }

        Picker& picker()                { return Inspector::artistDropdown (host->getEditor()); }
        juce::TextButton& process()     { return Inspector::processButton (host->getEditor()); }

        // Waits for rows and not just for a menu window, so an empty result means that the press
        // failed or no rows appeared in time.
        juce::Array<Row*> openMenu()
        {
            juce::Array<Row*> rows;

            if (mouse::clickOn (picker()))
                mouse::waitFor ([&rows]
                                {
                                    const auto menus = findOpenMenuWindows();
                                    rows = menus.isEmpty() ? juce::Array<Row*>() : findChildrenOfType<Row> (*menus.getFirst());
                                    return ! rows.isEmpty();
                                });
            return rows;
        }

        TemporaryHome home;
        TonvaleProcessor processor;
        std::unique_ptr<EditorWindow> host;
    };
}

TEST_F (PickerInEditorWindow, ChoiceEnablesProcessAudioAndADismissalDisablesItAgain)
{
    ASSERT_TRUE (picker().isShowing());
    // Everything but the artist is in place, so a button enabled here would make the later checks
    // worthless.
    EXPECT_FALSE (process().isEnabled());

    const auto rows = openMenu();
    ASSERT_EQ (rows.size(), 3);
    ASSERT_TRUE (mouse::clickOn (*rows[2], { 30, 30 }));

    EXPECT_TRUE (waitUntil ([this] { return process().isEnabled(); }));
    EXPECT_EQ (picker().getSelectedArtistName(), "Cy Moor");
    saveArtefact (snapshotOf (host->getWindow()), "editor-with-artist.png");

    ASSERT_EQ (openMenu().size(), 3);
    pumpMessages (100);
    saveArtefact (snapshotOf (host->getWindow()), "editor-artist-menu.png");
    // This point of the editor lies outside the open menu, so the press dismisses it and clears
    // the earlier choice.
    ASSERT_TRUE (mouse::clickOn (host->getEditor(), { 250, 60 }));

    EXPECT_TRUE (waitUntil ([this] { return ! process().isEnabled(); }));
    EXPECT_TRUE (picker().getSelectedArtistName().isEmpty());
    EXPECT_TRUE (findOpenMenuWindows().isEmpty());
}
