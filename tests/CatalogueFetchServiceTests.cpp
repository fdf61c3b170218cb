/*
 * Checks how the editor fetches the artist catalogue with a bearer token and what the answer does
 * to its state. fetchWith puts a token into the editor and calls getModels. An answer replaces the
 * contents of the catalogue tree, and a child named models decides whether it is accepted.
 * Acceptance stores the token and hands the artist list to the downloader; refusal empties the
 * token in memory only. With no answer, the tree, the list and the visible controls stay as they
 * were, but the token in memory is still forgotten.
 */
#include "StandInService.h"
#include "support/EditorAccess.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using Inspector = TonvaleEditorInspector;
    using tonvale::test::Reply;

    const juce::String storedToken ("stored-token");

    /* An editor that starts signed out, over a stand-in that knows the catalogue token. The
       credential store holds storedToken, which the stand-in refuses, so that a fetch that
       wrongly files or clears a token shows in the store. */
    class CatalogueFetchService  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (service.isListening()) << service.getError();

            // Catalogue and stored token have to be in place before the editor is created, since
            // it may already ask the service on its way up.
            service.setCatalogue (R"({"models":[]})", "good-token");
            processor.setStoredToken (storedToken);
            // createEditor passes on ownership of a raw pointer, which the unique_ptr takes over.
            // An editor of another type would end as null and stop at the assertion.
            editor.reset (dynamic_cast<TonvaleProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);

            // Whatever the editor asked on its way up is not what these tests look at.
            ASSERT_TRUE (tonvale::test::waitUntil ([this] { return ! downloader().isThreadRunning(); }));
            service.clearRequests();
        }

        void TearDown() override
        {
            // An editor must not outlive its processor. It also goes before the store is emptied,
            // so a token it might still file does not stay behind for the next test.
            editor.reset();
            processor.setStoredToken ({});
        }

        void fetchWith (const juce::String& token)
        {
            // Sets the token behind the editor's controls. The tests look at the results right
            // after this call, so getModels has to return with the answer already handled.
            Inspector::token (*editor) = token;
            editor->getModels();
        }

        juce::String& token()                                   { return Inspector::token (*editor); }
        juce::ValueTree& models()                               { return Inspector::models (*editor); }
        TonvaleProcessorEditor::ArtistDownloader& downloader()  { return Inspector::artistDownloader (*editor); }

        juce::ValueTree handedList()
        {
            // The list is shared with the downloader's thread, so it is read under that object's
            // lock. What comes back is a handle to the same node, not a copy, which lets the tests
            // compare identity.
            const juce::ScopedLock lock (downloader().listLock);
            return downloader().artistList;
        }

        // Members are built in this order and destroyed in reverse, so the home and the service
        // are there before the processor and the editor.
        const tonvale::test::TemporaryHome home;
        // Held by pointer so that a test can take the service down half way through. The reference
        // below dangles from then on and must not be used again.
        std::unique_ptr<tonvale::test::StandInService> serviceHolder = std::make_unique<tonvale::test::StandInService> (tonvale::test::standInPort());
        tonvale::test::StandInService& service = *serviceHolder;
        TonvaleProcessor processor;
        std::unique_ptr<TonvaleProcessorEditor> editor;
    };
}

TEST_F (CatalogueFetchService, AsksWithOneGetCarryingTheBearerToken)
{
    struct Case
    {
        const char* token;
        const char* expectedAuthorization;
    };

    // An empty token does not stop the request: the header still goes out and arrives as the bare
    // word Bearer.
    const Case cases[] = {
        { "good-token", "Bearer good-token" },
        { "",           "Bearer" },
    };

    for (const auto& c : cases)
    {
        service.clearRequests();
        fetchWith (c.token);

        const auto requests = service.requests();
        ASSERT_EQ (requests.size(), (size_t) 1) << c.token;

        EXPECT_EQ (requests[0].method, "GET");
        EXPECT_EQ (requests[0].rawPath, "/api/db/models");
        EXPECT_EQ (requests[0].query, "");
        EXPECT_EQ (requests[0].body, "");
        EXPECT_EQ (requests[0].headerValues ("Authorization"), std::vector<std::string> { c.expectedAuthorization });
    }
}

TEST_F (CatalogueFetchService, AnswerIsJudgedByAChildNamedModels)
{
    struct Case
    {
        const char* name;
        Reply reply;
        bool accepted;
        std::function<void (const juce::ValueTree& catalogue)> checkCatalogue;
    };

    // A child node decides, not a property. An array, even an empty one, becomes a child named
    // models and is accepted, while null becomes a property of that name and is refused. The
    // status plays no part, as the 500 with an array shows. A top-level array of two artists gives
    // two children of type object, neither of them named models.
    const Case cases[] = {
        { "empty models array", Reply::json (R"({"models":[]})"), true,
          [] (const juce::ValueTree& catalogue)
          {
              EXPECT_EQ (catalogue.getNumChildren(), 1);
              EXPECT_EQ (catalogue.getChildWithName ("models").getNumChildren(), 0);
          } },

        { "error status with a models array", Reply::json (R"({"models":[{"artistName":"Ada"}]})", 500), true,
          [] (const juce::ValueTree& catalogue)
          {
              EXPECT_EQ (catalogue.getChildWithName ("models").getChild (0)["artistName"].toString(), "Ada");
          } },

        { "models null", Reply::json (R"({"models":null})"), false,
          [] (const juce::ValueTree& catalogue)
          {
              EXPECT_EQ (catalogue.getNumChildren(), 0);
              EXPECT_TRUE (catalogue.hasProperty ("models"));
          } },

        { "a lone text member", Reply::json (R"({"error":"invalid token"})", 401), false,
          [] (const juce::ValueTree& catalogue)
          {
              EXPECT_EQ (catalogue.getNumChildren(), 0);
              ASSERT_EQ (catalogue.getNumProperties(), 1);
              EXPECT_EQ (catalogue["error"].toString(), "invalid token");
          } },

        { "a top-level array", Reply::json (R"([{"artistName":"Ada"},{"artistName":"Bo"}])"), false,
          [] (const juce::ValueTree& catalogue)
          {
              EXPECT_EQ (catalogue.getNumChildren(), 2);
              EXPECT_TRUE (catalogue.getChild (0).hasType ("object"));
              EXPECT_FALSE (catalogue.getChildWithName ("models").isValid());
          } },

        { "an error page", Reply::html ("<html><body>Bad Gateway</body></html>", 502), false,
          [] (const juce::ValueTree& catalogue)
          {
              EXPECT_EQ (catalogue.getNumChildren(), 0);
              EXPECT_EQ (catalogue.getNumProperties(), 0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Something left from an earlier answer, which every answer replaces.
        models().removeAllChildren (nullptr);
        models().removeAllProperties (nullptr);
        models().setProperty ("earlier", 1, nullptr);
        models().appendChild (juce::ValueTree ("earlier"), nullptr);
        // An accepted row files offered-token in the store. Without this reset a refused row after
        // it would be compared with the wrong token.
        processor.setStoredToken (storedToken);

        service.script ("GET", "/api/db/models", c.reply);
        fetchWith ("offered-token");

        // The root node has the type models as well; the node that decides is a child of it with
        // the same name.
        EXPECT_TRUE (models().hasType ("models"));
        EXPECT_FALSE (models().hasProperty ("earlier"));
        EXPECT_FALSE (models().getChildWithName ("earlier").isValid());
        c.checkCatalogue (models());

        if (c.accepted)
        {
            EXPECT_EQ (token(), "offered-token");
            EXPECT_EQ (processor.getStoredToken(), "offered-token");
            // ValueTree's == asks whether both handles refer to the same node, so this shows the
            // list is shared and not copied.
            EXPECT_TRUE (handedList() == models().getChildWithName ("models"));
            // Lets the thread finish with the list before the next row starts to empty the tree it
            // came from.
            EXPECT_TRUE (tonvale::test::waitUntil ([this] { return ! downloader().isThreadRunning(); }));
        }
        else
        {
            EXPECT_EQ (token(), "");
            // Refusal empties the token in memory but must leave the stored one alone.
            EXPECT_EQ (processor.getStoredToken(), storedToken);
        }

        // The window follows the answer: signed in shows the picker, signed out the token field.
        EXPECT_EQ (Inspector::artistDropdown (*editor).isVisible(), c.accepted);
        EXPECT_EQ (Inspector::tokenLabel (*editor).isVisible(), ! c.accepted);
    }
}

TEST_F (CatalogueFetchService, RefusedAnswerKeepsTheListHandedOverBefore)
{
    service.setCatalogue (R"({"models":[{"artistName":"Ada"}]})", "good-token");
    fetchWith ("good-token");
    // Keeps a handle from before the refusal. The nodes are reference counted, so this one lives
    // on when the second fetch takes it out of the catalogue.
    const auto accepted = handedList();
    ASSERT_TRUE (accepted.isValid());

    fetchWith ("wrong-token");

    EXPECT_TRUE (handedList() == accepted);
    // The old list was only detached from the catalogue; emptying its children too would also have
    // emptied the list handed to the downloader.
    EXPECT_EQ (accepted.getChild (0)["artistName"].toString(), "Ada");
    EXPECT_FALSE (models().getChildWithName ("models").isValid());
}

TEST_F (CatalogueFetchService, ArtistsKeepTheAnswersOrderInTheSameCatalogueObject)
{
    // The picker holds a handle to the catalogue node itself. A fetch therefore has to refill that
    // node; putting a new tree into the editor's field would leave the picker looking at the old
    // one.
    const auto sharedByThePicker = Inspector::tree (Inspector::artistDropdown (*editor));
    ASSERT_TRUE (sharedByThePicker == models());

    service.setCatalogue (R"({"models":[{"artistName":"Zed","modelId":"z1"},{"artistName":"Ada","modelId":7}]})", "good-token");
    fetchWith ("good-token");

    EXPECT_TRUE (sharedByThePicker == models());

    // Read through the picker's handle, so the checks below see what the picker sees. Zed stays
    // ahead of Ada, which rules out sorting by name.
    const auto artists = sharedByThePicker.getChildWithName ("models");
    ASSERT_EQ (artists.getNumChildren(), 2);
    EXPECT_TRUE (artists.getChild (0).hasType ("object"));
    EXPECT_EQ (artists.getChild (0)["artistName"].toString(), "Zed");
    EXPECT_EQ (artists.getChild (1)["artistName"].toString(), "Ada");
    EXPECT_EQ (artists.getChild (1)["modelId"].toString(), "7");
    EXPECT_TRUE (handedList() == artists);
}

TEST_F (CatalogueFetchService, NoAnswerForgetsOnlyTheTokenInMemory)
{
    struct Case
    {
        const char* name;
        std::function<void()> silenceTheService;
    };

    const Case cases[] = {
        { "the connection closed without an answer",
          [this] { service.script ("GET", "/api/db/models", Reply::dropped()); } },
        // Last, since the stand-in is gone afterwards.
        { "nothing listening", [this] { serviceHolder.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A reply scripted by the row before must not be left to answer this row's sign-in.
        service.clearScripts();
        service.setCatalogue (R"({"models":[{"artistName":"Ada"}]})", "good-token");
        // Signs in first, so there is a token, a list and a filled catalogue that the silent fetch
        // could lose.
        fetchWith ("good-token");
        ASSERT_EQ (models().getChildWithName ("models").getNumChildren(), 1);
        ASSERT_TRUE (tonvale::test::waitUntil ([this] { return ! downloader().isThreadRunning(); }));

        const auto listBefore = handedList();
        c.silenceTheService();

        // A refresh would put the signed-out controls back; without one they stay as they are.
        Inspector::tokenLabel (*editor).setVisible (false);
        Inspector::artistDropdown (*editor).setVisible (true);

        fetchWith ("good-token");

        EXPECT_EQ (token(), "");
        // The stored token survives a service that does not answer, unlike the one in memory.
        EXPECT_EQ (processor.getStoredToken(), "good-token");
        EXPECT_EQ (models().getChildWithName ("models").getNumChildren(), 1);
        EXPECT_EQ (models().getChildWithName ("models").getChild (0)["artistName"].toString(), "Ada");
        EXPECT_TRUE (handedList() == listBefore);
        EXPECT_FALSE (Inspector::tokenLabel (*editor).isVisible());
        EXPECT_TRUE (Inspector::artistDropdown (*editor).isVisible());
        // The thread had ended before this fetch, so if it were running now the fetch would have
        // started it.
        EXPECT_FALSE (downloader().isThreadRunning());
    }
}
