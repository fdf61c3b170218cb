/*
 * Sends real HTTP requests to a StandInService and compares the two sides: the fields, file and
 * paths as sent with those in its records, and the replies as scripted with the bytes read back.
 * Each test builds its own service on standInPort() and asserts that it listens before anything is
 * sent. The records are read after the client's calls have returned, so the requests are over by
 * then. Files to upload or download live in a temporary home.
 */
#include "StandInService.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

/* The other service tests read what the client sent from the stand-in's records and rely on its
   faults reaching the client as faults; these cases prove both through JUCE's own client. */
namespace
{
    using tonvale::test::Reply;
    using tonvale::test::StandInService;

    using tonvale::test::standInPort;

    // The size goes along with the pointer, so audio bytes with zeros among them are copied whole
    // instead of ending at the first zero.
    std::string toStdString (const juce::MemoryBlock& block)
    {
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    std::string toStdString (const juce::String& text)
    {
        return text.toStdString();
    }
}

TEST (StandInService, MultipartUploadIsRecordedPartByPartInOrder)
{
    const tonvale::test::TemporaryHome home;
    StandInService service (standInPort());
    ASSERT_TRUE (service.isListening()) << service.getError();

    const auto audio = tonvale::test::writeSineFile (home.getHome().getChildFile ("take one.wav"), 44100.0, 0.25);
    juce::MemoryBlock audioBytes;
    ASSERT_TRUE (audio.loadFileAsData (audioBytes));

    // The order of these calls is the order of the expected parts below. The space in the file
    // name and the ë in the artist's name show that both come through unaltered.
    const auto url = juce::URL (juce::String (service.baseUrl()) + "v1/upload-infer/")
                         .withParameter ("modelIdGPU", "gpu-7")
                         .withParameter ("artistName", juce::String::fromUTF8 ("Zoë Achterberg"))
                         .withFileToUpload ("upload", audio, "audio/wav");

    // Parameters in the POST data together with a file make JUCE send a multipart body; without
    // the file they would go as an ordinary form.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withConnectionTimeoutMs (5000)
                             .withExtraHeaders ("Authorization: Bearer abc");

    const auto stream = url.createInputStream (options);
    ASSERT_NE (stream, nullptr);
    EXPECT_TRUE (stream->readEntireStreamAsString().contains ("\"id\""));

    const auto requests = service.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests.front();

    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/v1/upload-infer/");
    EXPECT_EQ (request.headerValues ("Authorization"), std::vector<std::string> { "Bearer abc" });
    EXPECT_TRUE (request.isMultipart);
    EXPECT_TRUE (request.multipartComplete);

    struct ExpectedPart
    {
        std::string name;
        // Kept apart from fileName, because a missing file name and an empty one would otherwise
        // look alike.
        bool hasFileName;
        std::string fileName, contentType, content;
    };

    const ExpectedPart expected[] = {
        { "modelIdGPU", false, "", "", "gpu-7" },
        { "artistName", false, "", "", "Zoë Achterberg" },
        { "upload", true, "take one.wav", "audio/wav", toStdString (audioBytes) },
    };

    // Has to be fatal: the loop runs to the number of parts received, and a surplus part would
    // index past the end of expected.
    ASSERT_EQ (request.parts.size(), std::size (expected));

    for (std::size_t i = 0; i < request.parts.size(); ++i)
    {
        SCOPED_TRACE ("part " + std::to_string (i));
        const auto& part = request.parts[i];
        EXPECT_EQ (part.name, expected[i].name);
        EXPECT_EQ (part.hasFileName, expected[i].hasFileName);
        EXPECT_EQ (part.fileName, expected[i].fileName);
        EXPECT_EQ (part.contentType, expected[i].contentType);
        EXPECT_EQ (part.size(), expected[i].content.size());
        // Compared inside EXPECT_TRUE, so a mismatch does not print the whole audio file to the
        // log.
        EXPECT_TRUE (part.content == expected[i].content);
    }
}

TEST (StandInService, EscapedPathIsServedAndRecordedDecoded)
{
    StandInService service (standInPort());
    ASSERT_TRUE (service.isListening()) << service.getError();

    // In the URL below, %C3%AB is the two UTF-8 bytes of ë and %20 is the space.
    const std::string decodedPath = "/media/thumbs/Zoë Ray.png";
    service.addFile (decodedPath, "picture bytes", "image/png");

    const auto stream = juce::URL (juce::String (service.baseUrl()) + "media/thumbs/Zo%C3%AB%20Ray.png")
                            .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (toStdString (stream->readEntireStreamAsString()), "picture bytes");

    const auto requests = service.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests.front().rawPath, "/media/thumbs/Zo%C3%AB%20Ray.png");
    EXPECT_EQ (requests.front().path, decodedPath);
}

TEST (StandInService, BrokenAnswersReachTheClientAsBroken)
{
    const tonvale::test::TemporaryHome home;
    StandInService service (standInPort());
    ASSERT_TRUE (service.isListening()) << service.getError();

    const std::string body (1000, 'x');

    enum class Seen
    {
        whole,
        cutShort,   // the announced length never arrives
        nothing     // not a byte of answer
    };

    struct Case
    {
        const char* name;
        Reply reply;
        Seen seen;
    };

    // The short reply announces 1000 bytes but carries 100, so its connection ends 900 bytes
    // early.
    const Case cases[] = {
        { "whole", Reply::text (body), Seen::whole },
        { "short", Reply::truncated (body.substr (0, 100), body.size()), Seen::cutShort },
        { "dropped", Reply::dropped(), Seen::nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = std::string ("/broken/") + c.name;
        // The stream and the download below both ask for this path, so the one script has to
        // answer twice.
        service.script ("GET", path, c.reply);

        // Not const: downloadToFile is not a const member in JUCE 7.
        auto url = juce::URL (juce::String (service.baseUrl()) + juce::String (path.substr (1)));

        // What the service client sees. Whether a short answer still gives a stream depends on
        // whether the close arrives before the first bytes are handed over.
        const auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                       .withConnectionTimeoutMs (5000));

        if (stream != nullptr)
        {
            EXPECT_NE (c.seen, Seen::nothing);
            // The short reply has to report 1000 here as well, since the length comes from its
            // header and not from the bytes that arrive.
            EXPECT_EQ (stream->getTotalLength(), static_cast<juce::int64> (body.size()));

            const auto text = toStdString (stream->readEntireStreamAsString());
            // Ties the two conditions together: the text must match for the whole reply and must
            // not match for the short one.
            EXPECT_EQ (text == body, c.seen == Seen::whole) << "read " << text.size() << " bytes";
        }
        else
        {
            // Either broken reply may end up without a stream, so only the whole one is ruled out.
            EXPECT_NE (c.seen, Seen::whole);
        }

        // What the downloads see: no task, or a task that reports its failure.
        const auto target = home.getHome().getChildFile (c.name);
        const auto task = url.downloadToFile (target, juce::URL::DownloadTaskOptions());

        if (task != nullptr)
        {
            // The download runs in the background, and hadError() gives its final answer only once
            // the task has finished.
            ASSERT_TRUE (tonvale::test::waitUntil ([&] { return task->isFinished(); }));
        }

        EXPECT_EQ (task != nullptr && ! task->hadError(), c.seen == Seen::whole);
    }

    // Two requests for each of the three cases make six. The dropped ones count too, and a silent
    // retry by the client would raise the number.
    EXPECT_EQ (service.requests().size(), 2 * std::size (cases));
}
