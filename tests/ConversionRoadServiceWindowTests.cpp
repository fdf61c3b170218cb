#include "Palette.h"
#include "StandInService.h"
#include "support/ArtistFixtures.h"
#include "support/AudioFixtures.h"
#include "support/EditorHost.h"
#include "support/EditorAccess.h"
#include "support/MouseDriver.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using Inspector = TonvaleEditorInspector;
    using Row = TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem;
    using tonvale::test::Reply;
    using Fields = std::vector<tonvale::test::HeaderField>;

    // Takes the bytes as they are, with an explicit length, so zero bytes inside a WAV file do not
    // cut the string short.
    std::string contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    std::string pngOf (juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 80, 50, true);
        // The temporary Graphics is gone at the end of this statement, so the drawing is finished
        // before the image is encoded.
        juce::Graphics (image).fillAll (colour);

        juce::MemoryOutputStream stream;
        juce::PNGImageFormat().writeImageToStream (image, stream);
        return { static_cast<const char*> (stream.getData()), stream.getDataSize() };
    }

    // Compares red, green and blue but not alpha. The tolerance is inclusive: with the default of
    // 4, channel values 10 and 14 agree while 10 and 15 do not.
    bool isClose (juce::Colour a, juce::Colour b, int tolerance = 4)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Leaves out the parts that carry a file name and keeps the rest in the order sent, so
    // comparing the result also checks field order and catches duplicates.
    Fields textFieldsOf (const tonvale::test::RecordedRequest& request)
    {
        Fields fields;

        for (const auto& part : request.parts)
            if (! part.hasFileName)
                fields.emplace_back (part.name, part.content);

        return fields;
    }
}

/* The whole road in the application's window: a stored token, the catalogue, an artist chosen in
   the real menu, a dropped file, "Process Audio", the rendering job polled, the result downloaded
   into the output folder and played through the processor. */
TEST (ConversionRoadServiceWindow, StoredTokenToThePlayedResult)
{
    namespace mouse = tonvale::test::mouse;

    // Declared first and so destroyed last: the service, the processor and the window are gone
    // before the home that holds their files.
    const tonvale::test::TemporaryHome home;
    tonvale::test::StandInService service (tonvale::test::standInPort());
    ASSERT_TRUE (service.isListening()) << service.getError();

    // The paths below are appended without a leading slash, so this address has to end in one.
    const auto base = juce::String (service.baseUrl());
    const auto converted = tonvale::test::writeSineFile (home.getHome().getChildFile ("served.wav"), 44100.0, 2.0, 660.0f, 2,
                                                         tonvale::test::AudioFileKind::wav, 0.25f);
    const auto convertedBytes = contentsOf (converted);

    // The GPU and CPU ids and the versions all differ between the two artists, so a field taken
    // from the wrong entry or the wrong key shows up in the upload check.
    service.setCatalogue (R"({"models": [
        {"artistName": "Nova", "modelIdGPU": "gpu-nova", "modelId": "cpu-nova", "version": "v1",
         "imageThumbnail": ")" + (base + "media/thumbs/nova.png").toStdString() + R"(", "audioPreviewUrl": "", "bio": "Bright"},
        {"artistName": "Echo", "modelIdGPU": "gpu-echo", "modelId": "cpu-echo", "version": "v2",
         "imageThumbnail": ")" + (base + "media/thumbs/echo.png").toStdString() + R"(", "audioPreviewUrl": "", "bio": "Dark"}
    ]})", "road-token");
    service.addFile ("/media/thumbs/nova.png", pngOf (juce::Colours::orange), "image/png");
    service.addFile ("/media/thumbs/echo.png", pngOf (juce::Colours::teal), "image/png");
    service.setUploadAnswer (77, "hash-77");
    // The job gives two answers while rendering before it hands out the address. The space in the
    // file name makes the download prove that the address survives encoding.
    service.setJob (77, "hash-77", 2, (base + "media/results/converted take.wav").toStdString());
    service.addFile ("/media/results/converted take.wav", convertedBytes, "audio/wav");

    TonvaleProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    // Has to come before the editor is built, because the catalogue is expected to have been
    // requested with this token by the time the window is up.
    processor.setStoredToken ("road-token");

    tonvale::test::EditorWindow host (processor);
    auto& editor = host.getEditor();

    // Without the focus JUCE believes itself in the background and closes its menus at once.
    host.getWindow().toFront (true);
    ASSERT_TRUE (tonvale::test::waitUntil ([] { return juce::Process::isForegroundProcess(); }));

    // The stored token opened the catalogue before the window showed.
    const auto catalogueRequests = service.requestsTo ("GET", "/api/db/models");
    ASSERT_EQ (catalogueRequests.size(), 1u);
    EXPECT_EQ (catalogueRequests.front().headerValues ("Authorization"), std::vector<std::string> { "Bearer road-token" });
    EXPECT_EQ (Inspector::token (editor), "road-token");

    auto& picker = Inspector::artistDropdown (editor);
    auto& region = Inspector::audioSelectRegion (editor);
    auto& processButton = Inspector::processButton (editor);
    ASSERT_TRUE (picker.isShowing());
    ASSERT_TRUE (region.isShowing());
    EXPECT_FALSE (processButton.isEnabled());

    // The second artist, chosen in the artist menu.
    ASSERT_TRUE (mouse::clickOn (picker));
    // Filled again on every poll. The rows belong to the open menu, so the pointers are good only
    // until it closes.
    juce::Array<Row*> rows;
    ASSERT_TRUE (mouse::waitFor ([&rows]
    {
        const auto menus = tonvale::test::findOpenMenuWindows();
        rows = menus.isEmpty() ? juce::Array<Row*>() : tonvale::test::findChildrenOfType<Row> (*menus.getFirst());
        // The size is tested first, so rows[1] is not touched while the menu is missing or still
        // incomplete.
        return rows.size() == 2 && rows[1]->isShowing();
    }, 5000));

    ASSERT_TRUE (mouse::clickOn (*rows[1], { 30, rows[1]->getHeight() / 2 }));
    ASSERT_TRUE (mouse::waitFor ([&picker] { return picker.getSelectedArtistName() == "Echo"; }, 5000));

    // A file dropped onto the region, as JUCE's drag and drop hands it over.
    const auto input = tonvale::test::writeSineFile (home.getHome().getChildFile ("vocals take.wav"), 44100.0, 1.0, 440.0f);
    region.fileDragEnter ({ input.getFullPathName() }, 100, 60);
    region.filesDropped ({ input.getFullPathName() }, 100, 60);
    // Checked without waiting: the drop itself has to set the file, while the button may follow
    // later.
    EXPECT_EQ (region.fileToRender, input);
    ASSERT_TRUE (mouse::waitFor ([&processButton] { return processButton.isEnabled(); }, 5000));

    ASSERT_TRUE (mouse::clickOn (processButton));
    ASSERT_TRUE (mouse::waitFor ([&service] { return ! service.requestsTo ("POST", "/v1/upload-infer/").empty(); }, 5000));

    // Rendering: the whole window dimmed under the busy overlay.
    EXPECT_TRUE (Inspector::isBusy (editor));
    const auto rendering = tonvale::test::snapshotOf (editor);
    tonvale::test::saveArtefact (rendering, "conversion-road-rendering.png");
    // The background is 0x280038 and the overlay is black at 0xbf / 255, about 75%. Red goes from
    // 40 to about 10 and blue from 56 to about 14, so an undimmed window misses the tolerance of
    // 4.
    EXPECT_TRUE (isClose (rendering.getPixelAt (10, 250), bg.overlaidWith (juce::Colour (0xbf000000))));

    const auto outputFile = home.getDesktop().getChildFile ("Tonvale").getChildFile ("vocals take (Echo).wav");
    // Both conditions are needed: a run that ends without a file times out here, and one still
    // busy is not yet ready for the checks below.
    ASSERT_TRUE (mouse::waitFor ([&] { return ! Inspector::isBusy (editor) && outputFile.existsAsFile(); }, 10000));

    // What the service was sent.
    const auto uploads = service.requestsTo ("POST", "/v1/upload-infer/");
    ASSERT_EQ (uploads.size(), 1u);
    const auto& upload = uploads.front();
    EXPECT_EQ (upload.headerValues ("Authorization"), std::vector<std::string> { "Bearer road-token" });
    // The pitch controls were never touched, hence "false" and "0". The id is the GPU one of the
    // second artist.
    EXPECT_EQ (textFieldsOf (upload), (Fields { { "modelIdGPU", "gpu-echo" }, { "auto_transpose", "false" }, { "transpose", "0" },
                                                { "modelVersion", "v2" }, { "artistName", "Echo" } }));
    const auto* file = upload.findPart ("upload");
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->fileName, "vocals take.wav");
    EXPECT_EQ (file->contentType, "audio/wav");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole audio files.
    EXPECT_TRUE (file->content == contentsOf (input));

    const auto polls = service.requestsTo ("POST", "/api/infer/77");
    ASSERT_EQ (polls.size(), 3u) << "two answers while rendering, then the address";

    for (const auto& poll : polls)
    {
        EXPECT_EQ (poll.formFields, (Fields { { "infer_hash", "hash-77" } }));
        EXPECT_EQ (poll.headerValues ("Authorization"), std::vector<std::string> { "Bearer road-token" });
    }

    const auto downloads = service.requestsTo ("GET", "/media/results/converted take.wav");
    ASSERT_EQ (downloads.size(), 1u);
    // The download goes out without the token, unlike the API requests.
    EXPECT_TRUE (downloads.front().headerValues ("Authorization").empty());

    // What landed on disk, and what the window offers for it.
    EXPECT_EQ (Inspector::resultFile (editor), outputFile);
    EXPECT_TRUE (contentsOf (outputFile) == convertedBytes);
    // One entry means that no temporary or partial file stayed beside the result.
    EXPECT_EQ (outputFile.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    auto& playButton = Inspector::playButton (editor);
    ASSERT_TRUE (mouse::waitFor ([&playButton] { return playButton.isShowing(); }, 2000));
    EXPECT_TRUE (Inspector::fileButton (editor).isShowing());
    tonvale::test::saveArtefact (tonvale::test::snapshotOf (editor), "conversion-road-result.png");

    // Played through the processor, as the audio thread renders it.
    EXPECT_EQ (tonvale::test::renderPeak (processor), 0.0f);
    ASSERT_TRUE (mouse::clickOn (playButton));
    // Each poll renders another 512 samples, so playback moves on while the test waits for the
    // first sound.
    ASSERT_TRUE (mouse::waitFor ([&processor] { return tonvale::test::renderPeak (processor, 512) > 0.0f; }, 5000));

    // A 660 Hz wave takes about 67 samples at 44100 Hz, so 8192 samples pass its crest over a
    // hundred times and the peak is the true level.
    const auto peak = tonvale::test::renderPeak (processor, 8192);
    EXPECT_NEAR (peak, 0.25f, 0.02f) << "the converted file, at its own level";
}
