#include "AssetCache.h"
#include "StandInService.h"
#include "support/EditorAccess.h"
#include "support/MessageBoxes.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using Inspector = TonvaleEditorInspector;
    using tonvale::test::RecordedRequest;
    using tonvale::test::Reply;

    // The service is given this token along with the catalogue and the processor stores the same
    // one, so the two sides agree in every test here.
    const juce::String catalogueToken ("asset-token");

    // The two address texts of one catalogue row, exactly as the service would name them. An empty
    // text stands for an asset the artist does not have; catalogueOf still writes the property, as
    // an empty string.
    struct Artist
    {
        juce::String imageThumbnail, audioPreviewUrl;
    };

    // Builds the JSON answer for the catalogue request: an object whose "models" array holds one
    // object per artist, in the order given. That order matters, because the tests expect
    // downloads to follow it.
    std::string catalogueOf (const std::vector<Artist>& artists)
    {
        juce::Array<juce::var> list;

        for (const auto& artist : artists)
        {
            // The unique_ptr owns the object just until release() hands it to a juce::var, which
            // keeps it alive by reference count from then on. Leaving it owned by both would
            // delete it twice.
            auto object = std::make_unique<juce::DynamicObject>();
            // The list has not grown yet at this point, so the first artist is "Artist 1", the
            // second "Artist 2".
            object->setProperty ("artistName", "Artist " + juce::String (list.size() + 1));
            object->setProperty ("imageThumbnail", artist.imageThumbnail);
            object->setProperty ("audioPreviewUrl", artist.audioPreviewUrl);
            list.add (juce::var (object.release()));
        }

        auto catalogue = std::make_unique<juce::DynamicObject>();
        catalogue->setProperty ("models", list);
        return juce::JSON::toString (juce::var (catalogue.release()), true).toStdString();
    }

    // Keeps the order and any repeats of the request log and drops just the catalogue fetches, so
    // an asset that was fetched twice shows up as an extra entry in a comparison.
    std::vector<std::string> downloadPaths (const std::vector<RecordedRequest>& requests)
    {
        std::vector<std::string> paths;

        for (const auto& request : requests)
            if (request.path != "/api/db/models")
                paths.push_back (request.path);

        return paths;
    }

    /* A stand-in that serves the catalogue and, under /media, whatever the test adds; an
       editor signed in with the catalogue's token, whose asset thread then walks it. */
    class ArtistDownloaderService  : public ::testing::Test
    {
    protected:
        // A fatal failure here makes GoogleTest skip the test body, so no editor is opened against
        // a service that is not listening.
        void SetUp() override
        {
            ASSERT_TRUE (service.isListening()) << service.getError();
        }

        // The editor goes first, while the processor and the service that its thread works with
        // still exist.
        void TearDown() override
        {
            editor.reset();
            processor.setStoredToken ({});
        }

        // Takes the path without a leading slash, since the base address supplies it:
        // "media/thumbs/ada.png" is requested as "/media/thumbs/ada.png". The functions that take
        // a service path, such as serve and waitForDownloadOf, need the slash.
        juce::String address (const juce::String& path) const
        {
            return juce::String (service.baseUrl()) + path;
        }

        // Pictures and clips get the same neutral content type, so these tests do not depend on
        // the type matching the asset.
        void serve (const std::string& path, const std::string& bytes)
        {
            service.addFile (path, bytes, "application/octet-stream");
        }

        juce::File assetFolder() const      { return home.getAssetFolder(); }

        // These two ask AssetCache itself where an address is stored. Tests that have to pin the
        // folder layout compare with literal paths instead, since a change in AssetCache would
        // move both sides of such a check together.
        juce::File thumbnailPath (const juce::String& text) const  { return AssetCache::getThumbnailCachePath (assetFolder(), text); }
        juce::File clipPath (const juce::String& text) const       { return AssetCache::getClipCachePath (assetFolder(), text); }

        /** Opens the editor with the catalogue's token stored, so that it fetches the catalogue
            and starts the asset thread on the way up. */
        void openEditorOn (const std::vector<Artist>& artists)
        {
            // The catalogue has to be in place before createEditor, because the editor fetches it
            // while it is being opened.
            service.setCatalogue (catalogueOf (artists), catalogueToken.toStdString());
            processor.setStoredToken (catalogueToken);
            editor.reset (dynamic_cast<TonvaleProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (Inspector::token (*editor), catalogueToken);
        }

        /** Another accepted catalogue fetch, as pasting the token again makes one. */
        void fetchAgain (const std::vector<Artist>& artists)
        {
            service.setCatalogue (catalogueOf (artists), catalogueToken.toStdString());
            Inspector::token (*editor) = catalogueToken;
            editor->getModels();
            ASSERT_EQ (Inspector::token (*editor), catalogueToken);
        }

        // Refers to an object inside the current editor, so the reference must not be kept across
        // editor.reset().
        TonvaleProcessorEditor::ArtistDownloader& downloader()  { return Inspector::artistDownloader (*editor); }

        // Succeeds as soon as the thread is not running, which is also the case before it was
        // started. Call it after openEditorOn or fetchAgain, not before.
        bool waitForTheWalkToEnd (int timeoutMs = 10000)
        {
            return tonvale::test::waitUntil ([this] { return ! downloader().isThreadRunning(); }, timeoutMs);
        }

        // What has been asked for since the last clearRequests, without waiting for anything.
        std::vector<std::string> downloadsSoFar() const     { return downloadPaths (service.requests()); }

        /** Waits (without the message loop) until the service has been asked for this path. */
        bool waitForDownloadOf (const std::string& path, int timeoutMs = 5000) const
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            for (;;)
            {
                // The log is looked at before the clock, so a request that is already there counts
                // even when the time has run out.
                if (! service.requestsTo ("GET", path).empty())
                    return true;

                if (juce::Time::getMillisecondCounter() > deadline)
                    return false;

                // Asks for one request more than the log holds now, so any new request wakes the
                // loop for another look. The wait is kept short because the wanted request may
                // arrive between the check above and this count, and would then not end the wait
                // by itself.
                service.waitForRequests (service.requests().size() + 1, 50);
            }
        }

        // Members are built in this order and destroyed in reverse: the editor before its
        // processor, then the service, and the temporary home last, when nothing uses its folders
        // any more.
        const tonvale::test::TemporaryHome home;
        tonvale::test::StandInService service { tonvale::test::standInPort() };
        TonvaleProcessor processor;
        std::unique_ptr<TonvaleProcessorEditor> editor;
    };

    /** The box's own text: the screen-reader label that holds it may start with the title. */
    juce::String messageOf (const tonvale::test::MessageBoxContents& box)
    {
        // With the title "Error", a text of "Error. Download Failed" gives "Download Failed"; a
        // text without that start is returned as it is.
        const auto readerPrefix = box.title + ". ";
        return box.text.startsWith (readerPrefix) ? box.text.substring (readerPrefix.length()) : box.text;
    }

    // A file that cannot be read gives an empty string, so comparing with the expected contents
    // fails without a separate check that the file exists. The bytes are taken as UTF-8, which
    // suits the plain text served here.
    std::string readFile (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString().toStdString();
    }
}

//==============================================================================
TEST_F (ArtistDownloaderService, FetchesEachArtistsThumbnailThenClipWithoutToken)
{
    // Each file has contents of its own, so reading them back shows that every answer ended up
    // under the right name.
    serve ("/media/thumbs/ada.png", "ada picture");
    serve ("/media/clips/ada.mp3", "ada clip");
    serve ("/media/thumbs/bo.png", "bo picture");
    serve ("/media/clips/bo.mp3", "bo clip");

    const std::vector<Artist> artists {
        { address ("media/thumbs/ada.png"), address ("media/clips/ada.mp3") },
        { address ("media/thumbs/bo.png"),  address ("media/clips/bo.mp3") },
    };

    openEditorOn (artists);
    ASSERT_TRUE (waitForTheWalkToEnd());

    // Comparing whole vectors pins the order too: one artist's picture, then that artist's clip,
    // and only then the next artist.
    EXPECT_EQ (downloadsSoFar(), (std::vector<std::string> { "/media/thumbs/ada.png", "/media/clips/ada.mp3",
                                                             "/media/thumbs/bo.png",  "/media/clips/bo.mp3" }));

    // The catalogue request is left out because it is the one that may carry the token; the media
    // requests must not pass it on.
    for (const auto& request : service.requests())
        if (request.path != "/api/db/models")
            EXPECT_TRUE (request.headerValues ("Authorization").empty()) << request.path;

    // Literal paths pin the two layouts: a picture keeps its whole path below the asset folder,
    // while "media/clips/ada.mp3" is stored as "clips/ada.mp3".
    EXPECT_EQ (readFile (assetFolder().getChildFile ("media/thumbs/ada.png")), "ada picture");
    EXPECT_EQ (readFile (assetFolder().getChildFile ("clips/ada.mp3")), "ada clip");
    EXPECT_EQ (readFile (assetFolder().getChildFile ("media/thumbs/bo.png")), "bo picture");
    EXPECT_EQ (readFile (assetFolder().getChildFile ("clips/bo.mp3")), "bo clip");

    // Only the finished files are left in the cache, hidden ones included.
    EXPECT_EQ (assetFolder().getChildFile ("media/thumbs").getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (assetFolder().getChildFile ("clips").getNumberOfChildFiles (juce::File::findFiles), 2);
}

// Puts an empty file at each of the six cache paths before the editor opens; the walk must then
// pass over every artist without a request.
TEST_F (ArtistDownloaderService, FullyCachedCatalogueMakesNoRequest)
{
    std::vector<Artist> artists;

    for (const auto* name : { "ada", "bo", "cy" })
    {
        const Artist artist { address ("media/thumbs/" + juce::String (name) + ".png"),
                              address ("media/clips/" + juce::String (name) + ".mp3") };

        // Presence is all that counts, whatever the file holds.
        ASSERT_TRUE (thumbnailPath (artist.imageThumbnail).create());
        // create() also makes the missing parent folders, so the cache needs no other preparation.
        ASSERT_TRUE (clipPath (artist.audioPreviewUrl).create());
        artists.push_back (artist);
    }

    openEditorOn (artists);
    ASSERT_TRUE (waitForTheWalkToEnd());

    EXPECT_TRUE (downloadsSoFar().empty());
}

// Tells apart the two uses of one address text: the name on disk follows the catalogue, while the
// request carries the repaired form. "Lead Vocal.png" is saved with its space but requested as
// "Lead%20Vocal.png".
TEST_F (ArtistDownloaderService, StoresUnderTheCataloguesOwnNameAndFetchesTheRepairedAddress)
{
    struct Case
    {
        const char* name;
        juce::String thumbnailText;
        juce::String expectedStored;    // relative to the asset folder
        // Left empty where the test makes no claim about the request line; the loop below then
        // skips that check.
        std::string expectedRawPath;    // as the request line carried it
    };

    const Case cases[] = {
        { "a space in the last component", address ("media/thumbs/Lead Vocal.png"),
          "media/thumbs/Lead Vocal.png", "/media/thumbs/Lead%20Vocal.png" },
        { "a query", address ("media/thumbs/q.png?size=64"),
          "media/thumbs/q.png", "/media/thumbs/q.png" },
        { "a doubled slash", address ("media//thumbs//d.png"),
          "media/thumbs/d.png", "" },
        { "backslashes", address ("media\\thumbs\\b.png"),
          "media/thumbs/b.png", "" },
        // The longest name that the file system takes.
        { "a name of 255 bytes", address ("media/thumbs/" + juce::String::repeatedString ("x", 251) + ".png"),
          "media/thumbs/" + juce::String::repeatedString ("x", 251) + ".png", "" },
    };

    // One handler answers everything under /media, so the cases with doubled slashes or
    // backslashes get bytes without the test having to spell out their request paths.
    service.scriptHandler ("GET", "/media*", [] (const RecordedRequest& request)
                           {
                               return Reply::bytes ("bytes of " + request.path, "image/png");
                           });

    std::vector<Artist> artists;

    for (const auto& c : cases)
        artists.push_back ({ c.thumbnailText, {} });

    openEditorOn (artists);
    ASSERT_TRUE (waitForTheWalkToEnd());

    const auto requests = service.requests();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto stored = assetFolder().getChildFile (c.expectedStored);
        EXPECT_TRUE (stored.existsAsFile());
        // Checks the walk and AssetCache against the same literal path, so the two cannot drift
        // apart unnoticed.
        EXPECT_EQ (thumbnailPath (c.thumbnailText), stored);

        if (! c.expectedRawPath.empty())
            EXPECT_TRUE (std::any_of (requests.begin(), requests.end(),
                                      [&c] (const RecordedRequest& r) { return r.rawPath == c.expectedRawPath; }));
    }

    // The query must not become part of the stored name, or the same picture would be kept once
    // per query.
    EXPECT_FALSE (assetFolder().getChildFile ("media/thumbs/q.png?size=64").exists());
}

TEST_F (ArtistDownloaderService, AddressWithoutACachePathOrAWebSchemeIsNotFetched)
{
    // Gets contents of its own before the editor opens, so both overwriting and deleting it would
    // show.
    const auto outside = home.getHome().getChildFile ("outside.png");

    // The one address in this catalogue that may be fetched. It follows a refused picture, so its
    // arrival shows that a refusal does not end the artist's turn, unlike a failed connection.
    serve ("/media/clips/kept.mp3", "kept clip");
    // Really served, so that if the address were fetched the download would succeed and the file
    // would appear; a missing file on the service would hide that.
    serve ("/Tonvale.settings", R"(<PROPERTIES><VALUE name="token" val="the-service's"/></PROPERTIES>)");

    const std::vector<Artist> artists {
        // Climbs above the asset folder: neither fetched nor created, and the clip follows.
        { address ("media/../../outside.png"), address ("media/clips/kept.mp3") },
        // A clip whose name would be the clips folder's parent.
        { {}, address ("media/clips/..") },
        { "file://" + outside.getFullPathName(), "ftp://127.0.0.1/media/clips/x.mp3" },
        { "media/thumbs/relative.png", {} },
        // Dot segments at the end: no folder is made for what comes before them.
        { address ("media/up/.."), {} },
        { address ("media/here/."), {} },
        // The processor's settings file, which the service's bytes must never become.
        { address ("Tonvale.settings"), {} },
    };

    ASSERT_TRUE (outside.replaceWithText ("not ours"));

    openEditorOn (artists);
    ASSERT_TRUE (waitForTheWalkToEnd());

    EXPECT_EQ (downloadsSoFar(), std::vector<std::string> { "/media/clips/kept.mp3" });
    EXPECT_EQ (outside.loadFileAsString(), "not ours");
    EXPECT_FALSE (thumbnailPath (artists[2].imageThumbnail).exists());
    EXPECT_FALSE (clipPath (artists[2].audioPreviewUrl).exists());
    EXPECT_FALSE (thumbnailPath (artists[3].imageThumbnail).exists());
    EXPECT_FALSE (assetFolder().getChildFile ("media/up").exists());
    EXPECT_FALSE (assetFolder().getChildFile ("media/here").exists());
    EXPECT_FALSE (assetFolder().getChildFile ("Tonvale.settings").exists());
    EXPECT_TRUE (assetFolder().getChildFile ("clips/kept.mp3").existsAsFile());
}

// A connection that gives no answer ends the current artist's turn, not the walk, and leaves
// nothing in the cache that would stop a later try.
TEST_F (ArtistDownloaderService, FailedConnectionEndsOnlyTheTurnItBelongsTo)
{
    // Ada's picture gets no answer at all, so her clip is not tried; Bo's clip gets none, and
    // Cy follows.
    service.script ("GET", "/media/thumbs/ada.png", Reply::dropped());
    service.script ("GET", "/media/clips/bo.mp3", Reply::dropped());

    for (const auto* path : { "/media/clips/ada.mp3", "/media/thumbs/bo.png", "/media/thumbs/cy.png", "/media/clips/cy.mp3" })
        serve (path, std::string ("bytes of ") + path);

    const std::vector<Artist> artists {
        { address ("media/thumbs/ada.png"), address ("media/clips/ada.mp3") },
        { address ("media/thumbs/bo.png"),  address ("media/clips/bo.mp3") },
        { address ("media/thumbs/cy.png"),  address ("media/clips/cy.mp3") },
    };

    openEditorOn (artists);
    ASSERT_TRUE (waitForTheWalkToEnd());

    EXPECT_EQ (downloadsSoFar(), (std::vector<std::string> { "/media/thumbs/ada.png",
                                                             "/media/thumbs/bo.png", "/media/clips/bo.mp3",
                                                             "/media/thumbs/cy.png", "/media/clips/cy.mp3" }));

    EXPECT_FALSE (thumbnailPath (artists[0].imageThumbnail).exists());
    EXPECT_FALSE (clipPath (artists[1].audioPreviewUrl).exists());
    EXPECT_TRUE (clipPath (artists[2].audioPreviewUrl).existsAsFile());

    // Nothing was left that counts as present: the next pass asks again.
    service.clearRequests();
    fetchAgain (artists);
    ASSERT_TRUE (waitForTheWalkToEnd());

    // Bo's picture and both of Cy's files are cached and passed over. Ada's picture is dropped
    // again, which ends her turn before the clip, so two requests remain.
    EXPECT_EQ (downloadsSoFar(), (std::vector<std::string> { "/media/thumbs/ada.png", "/media/clips/bo.mp3" }));
}

// The thread keeps its index when the list is replaced. It is at index 0, on "slow", when the new
// list arrives, and still finishes that artist's clip. With "xa", "ya", "za" it goes on at index
// 1, so "xa" is passed over; with the single "pa", index 1 is past the end and the walk stops.
TEST_F (ArtistDownloaderService, NewListHandedOverDuringAWalkIsWalkedFromTheNextIndex)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> newNames;
        std::vector<std::string> expectedDownloads;
    };

    const Case cases[] = {
        { "a longer list", { "xa", "ya", "za" },
          { "/media/thumbs/slow.png", "/media/clips/slow.mp3",
            "/media/thumbs/ya.png", "/media/clips/ya.mp3", "/media/thumbs/za.png", "/media/clips/za.mp3" } },
        { "a shorter list", { "pa" },
          { "/media/thumbs/slow.png", "/media/clips/slow.mp3" } },
    };

    const auto artistNamed = [this] (const juce::String& name)
    {
        return Artist { address ("media/thumbs/" + name + ".png"), address ("media/clips/" + name + ".mp3") };
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The previous case's editor has to go before the folder and the scripts, because its
        // thread could still be using them.
        editor.reset();
        assetFolder().deleteRecursively();
        service.clearScripts();
        service.clearRequests();

        service.scriptHandler ("GET", "/media*", [] (const RecordedRequest& request)
                               {
                                   return Reply::bytes ("bytes of " + request.path, "application/octet-stream");
                               });
        // The script added last answers, so the slow one goes on top.
        service.script ("GET", "/media/thumbs/slow.png", Reply::bytes ("slow picture", "image/png").withDelayBeforeHeaders (400));

        openEditorOn ({ artistNamed ("slow"), artistNamed ("bo"), artistNamed ("cy") });
        // The handover must fall inside the first download. Without this wait the new list could
        // arrive before the thread had taken "slow" from the old one.
        ASSERT_TRUE (waitForDownloadOf ("/media/thumbs/slow.png"));

        std::vector<Artist> newList;

        for (const auto* name : c.newNames)
            newList.push_back (artistNamed (name));

        fetchAgain (newList);
        ASSERT_TRUE (waitForTheWalkToEnd());

        // "bo" and "cy" from the first list are absent from both expectations: once replaced, the
        // old list is not returned to.
        EXPECT_EQ (downloadsSoFar(), c.expectedDownloads);
    }
}

// Closing the editor must break off a download, whether the answer has not begun or its body is
// still trickling in, rather than wait for it to finish.
TEST_F (ArtistDownloaderService, EditorDestroyedDuringADownloadGoesAtOnce)
{
    struct Case
    {
        const char* name;
        Reply reply;
    };

    const Case cases[] = {
        { "waiting for the answer", Reply::bytes ("late", "image/png").withDelayBeforeHeaders (20000) },
        { "a slow body", Reply::bytes (std::string (20000, 'x'), "image/png").withSlowBody (10, 100) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        assetFolder().deleteRecursively();
        service.clearRequests();
        // Scripts are not cleared between the cases; the one added last answers, so this reply
        // takes the place of the previous case's.
        service.script ("GET", "/media/thumbs/slow.png", c.reply);
        // The clip is available, so a thread that went on after the interrupted picture would
        // leave a visible request.
        serve ("/media/clips/slow.mp3", "clip");

        const Artist artist { address ("media/thumbs/slow.png"), address ("media/clips/slow.mp3") };
        openEditorOn ({ artist });
        ASSERT_TRUE (waitForDownloadOf ("/media/thumbs/slow.png"));
        // Gives the slow body time to start arriving, so that the second case interrupts a
        // transfer and not just the wait for headers.
        tonvale::test::pumpMessages (300);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        // The destructor runs on this thread, so the time measured is how long closing the window
        // would hold up the user.
        editor.reset();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_LT (elapsed, 1000.0);

        // Nothing is left to count as present, and no further download was started.
        EXPECT_FALSE (thumbnailPath (artist.imageThumbnail).exists());
        // Leaves time for a late request to reach the log before the log is compared.
        tonvale::test::pumpMessages (200);
        EXPECT_EQ (downloadsSoFar(), std::vector<std::string> { "/media/thumbs/slow.png" });
    }
}

//==============================================================================
/* Failed downloads raise the warning box, which needs the display. */
class ArtistDownloaderServiceWindow  : public ArtistDownloaderService
{
protected:
    // Boxes are closed before the base class destroys the editor, so none is left open for the
    // next test.
    void TearDown() override
    {
        tonvale::test::dismissMessageBoxes();
        ArtistDownloaderService::TearDown();
    }
};

// An answer that arrives but is no good is reported and the walk goes on to the clip, whereas a
// dropped connection ends the artist's turn.
TEST_F (ArtistDownloaderServiceWindow, FailedDownloadIsReportedAndLeavesNothingPresent)
{
    struct Case
    {
        const char* name;
        Reply reply;
        juce::String expectedText;
    };

    // The text gives the announced length, not the bytes received: a chunked answer announces none
    // and shows -1, the JSON body is 18 bytes long, and the cut-off body shows the promised 5000
    // although 20 bytes are sent. That last case fails in spite of its status 200.
    const Case cases[] = {
        { "an error status without a length", Reply::html ("<html>not here</html>", 404).withFraming (Reply::Framing::chunked),
          "Download Failed \n Lead Vocal.png\nlen:-1\nstatus:404" },
        { "an error status with a length", Reply::json (R"({"error":"server"})", 500),
          "Download Failed \n Lead Vocal.png\nlen:18\nstatus:500" },
        { "a body cut short", Reply::truncated ("only the first bytes", 5000),
          "Download Failed \n Lead Vocal.png\nlen:5000\nstatus:200" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        editor.reset();
        tonvale::test::dismissMessageBoxes();
        assetFolder().deleteRecursively();
        service.clearScripts();
        service.clearRequests();

        // The script is matched by the decoded path, with the space, even though the request line
        // carries %20.
        service.script ("GET", "/media/thumbs/Lead Vocal.png", c.reply);
        serve ("/media/clips/lead.mp3", "clip");

        const Artist artist { address ("media/thumbs/Lead Vocal.png"), address ("media/clips/lead.mp3") };
        openEditorOn ({ artist });
        ASSERT_TRUE (waitForTheWalkToEnd());

        const auto boxes = tonvale::test::waitForMessageBoxes (1);
        // Has to be a fatal check, since the lines below index the first box.
        ASSERT_EQ (boxes.size(), (size_t) 1);
        EXPECT_EQ (boxes[0].title, "Error");
        EXPECT_EQ (messageOf (boxes[0]), c.expectedText);
        EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (boxes[0].numButtons, 1);

        // The walk went on with the clip, and the failed picture is not there to be skipped.
        EXPECT_EQ (downloadsSoFar(), (std::vector<std::string> { "/media/thumbs/Lead Vocal.png", "/media/clips/lead.mp3" }));
        EXPECT_FALSE (thumbnailPath (artist.imageThumbnail).exists());
        EXPECT_EQ (assetFolder().getChildFile ("media/thumbs").getNumberOfChildFiles (juce::File::findFiles, "*"), 0);

        tonvale::test::dismissMessageBoxes();
        // Removes the failing reply so that the file served next can answer the second pass.
        service.clearScripts();
        serve ("/media/thumbs/Lead Vocal.png", "picture");
        service.clearRequests();

        fetchAgain ({ artist });
        ASSERT_TRUE (waitForTheWalkToEnd());

        // The clip was stored in the first pass, so just the picture is asked for again.
        EXPECT_EQ (downloadsSoFar(), std::vector<std::string> { "/media/thumbs/Lead Vocal.png" });
        EXPECT_EQ (readFile (thumbnailPath (artist.imageThumbnail)), "picture");
    }
}
