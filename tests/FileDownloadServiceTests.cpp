/*
 * Runs a slow and a fast download towards one target name and checks that the one ending last
 * leaves the other's file alone. A local service holds back the slow answer until an event is
 * signalled, which fixes the order in which the two end. Both cases then compare errors, target
 * locations and the folder's listing, one with a callback that picks another name and one without.
 */
#include "FileDownload.h"
#include "StandInService.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using tonvale::test::Reply;

    struct QuietListener  : public juce::URL::DownloadTaskListener
    {
        // The test polls the downloads instead, but the base class leaves this callback pure
        // virtual.
        void finished (juce::URL::DownloadTask*, bool) override {}
    };

    using tonvale::test::contentsOf;

    // Any state but running counts as ended, so success has to be asked of hadError() separately.
    bool hasEnded (const FileDownload& download)
    {
        return download.getState() != FileDownload::State::running;
    }
}

TEST (FileDownloadService, DownloadsRacingForOneNameNeverReplaceEachOther)
{
    struct Case
    {
        const char* name;
        bool takesTheNextFreeName;      // as the result does; an asset keeps what is there
    };

    const Case cases[] = {
        { "the next free name", true },
        { "keeping what is there", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new home for each case, or the first one's take.wav would already hold the name in the
        // second.
        const tonvale::test::TemporaryHome home;

        // The slow download's answer waits until the fast one has ended; declared before the
        // service, so that it outlives the handler that waits on it.
        juce::WaitableEvent fastHasEnded;
        tonvale::test::StandInService service (tonvale::test::standInPort());
        ASSERT_TRUE (service.isListening()) << service.getError();

        // Differing letters and lengths tell which download wrote a file.
        const std::string slowBytes (40000, 's');
        const std::string fastBytes (3000, 'f');
        service.scriptHandler ("GET", "/slow.wav", [&fastHasEnded, slowBytes] (const tonvale::test::RecordedRequest&)
        {
            // The time limit lets this handler return even if a failed ASSERT leaves the test
            // before the signal.
            fastHasEnded.wait (10000);
            return Reply::bytes (slowBytes, "audio/wav");
        });
        service.addFile ("/fast.wav", fastBytes, "audio/wav");

        const auto folder = home.getHome().getChildFile ("out");
        ASSERT_TRUE (folder.createDirectory());
        const auto target = folder.getChildFile ("take.wav");
        const auto addressOf = [&service] (const char* path) { return juce::URL (juce::String (service.baseUrl()) + path); };

        std::function<juce::File()> nextFreeTarget;

        if (c.takesTheNextFreeName)
            nextFreeTarget = [folder] { return folder.getNonexistentChildFile ("take", ".wav", true); };

        // Both start while the name is free; the one that starts first ends last.
        QuietListener listener;
        const auto slow = FileDownload::start (addressOf ("slow.wav"), target, 5000, listener, nextFreeTarget);
        ASSERT_NE (slow, nullptr);
        // The fast download may start only once the slow request has arrived, or the order of
        // starting would be left to chance.
        ASSERT_TRUE (tonvale::test::waitUntil ([&] { return ! service.requestsTo ("GET", "/slow.wav").empty(); }));

        const auto fast = FileDownload::start (addressOf ("fast.wav"), target, 5000, listener, nextFreeTarget);
        ASSERT_NE (fast, nullptr);

        ASSERT_TRUE (tonvale::test::waitUntil ([&] { return hasEnded (*fast); }, 10000));
        // Shows that the two really overlapped: the slow one was still running when the fast one
        // had taken the name.
        EXPECT_FALSE (hasEnded (*slow));
        fastHasEnded.signal();
        ASSERT_TRUE (tonvale::test::waitUntil ([&] { return hasEnded (*slow); }, 10000));

        EXPECT_FALSE (fast->hadError());
        EXPECT_FALSE (slow->hadError());
        EXPECT_EQ (fast->getTargetLocation(), target);
        EXPECT_TRUE (contentsOf (target) == fastBytes);

        const auto expectedFiles = c.takesTheNextFreeName ? juce::StringArray ("take(2).wav", "take.wav")
                                                          : juce::StringArray ("take.wav");
        juce::StringArray files;

        // Hidden files included: nothing of either download is left behind.
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            files.add (file.getFileName());

        // A folder search promises no order. Sorted, '(' comes before '.', so take(2).wav precedes
        // take.wav as in expectedFiles.
        files.sort (true);
        EXPECT_EQ (files, expectedFiles);

        if (c.takesTheNextFreeName)
        {
            EXPECT_EQ (slow->getTargetLocation(), folder.getChildFile ("take(2).wav"));
            EXPECT_TRUE (contentsOf (slow->getTargetLocation()) == slowBytes);
        }
        else
        {
            // The file there counts as the one that this download fetched.
            EXPECT_EQ (slow->getTargetLocation(), target);
        }
    }
}
