#include "support/MessageBoxes.h"
#include "support/StandInEditor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using tonvale::test::makeArtist;
    using tonvale::test::Reply;
    using tonvale::test::StandInEditor;
    using Inspector = TonvaleEditorInspector;
    using Fields = std::vector<tonvale::test::HeaderField>;

    juce::File writeBytes (const juce::File& file, const juce::String& bytes)
    {
        file.replaceWithText (bytes);
        return file;
    }

    using tonvale::test::contentsOf;

    /** The text fields of the one upload that the stand-in received, and its file part. */
    struct ReceivedUpload
    {
        Fields fields;
        // Points into the parts of the request it was taken from, so it holds only as long as that
        // request does; stays null when no part has a file name.
        const tonvale::test::RecordedPart* file = nullptr;
    };

    // Sorts parts by whether they carry a file name, not by their name, and keeps the text fields
    // in the order they arrived. Should several parts carry one, the last is kept.
    ReceivedUpload textFieldsAndFile (const tonvale::test::RecordedRequest& request)
    {
        ReceivedUpload upload;

        for (const auto& part : request.parts)
        {
            if (part.hasFileName)
                upload.file = &part;
            else
                upload.fields.emplace_back (part.name, part.content);
        }

        return upload;
    }
}

//==============================================================================
TEST (AudioUploadService, SendsTheChosenArtistsFieldsInOrderThenTheFile)
{
    struct Case
    {
        const char* name;
        std::vector<juce::ValueTree> artists;
        int selectedIndex;
        bool autoPredict;
        double pitch;
        const char* inputName;
        Fields expected;
    };

    // Builds an artist whose name and version are fixed, so that a case varies only in its model
    // ids. A value of juce::var() still sets the property, but to void, which is how the null GPU
    // id gets in.
    const auto nova = [] (std::initializer_list<std::pair<const char*, juce::var>> models)
    {
        auto artist = makeArtist ({ { "artistName", "Nova" }, { "version", "v3" } });

        for (const auto& [name, value] : models)
            artist.setProperty (name, value, nullptr);

        return artist;
    };

    // The expected lists show the order on the wire: at most one model id, then auto_transpose,
    // transpose, modelVersion and artistName. Pitch is a double but goes out as a whole number, so
    // -5.0 becomes "-5". In the case with two artists called Echo, index 1 picks the one with
    // model "second", yet "first" and version "1" are expected: the chosen name decides, not the
    // chosen row.
    const Case cases[] = {
        { "both model ids: only the GPU one goes",
          { nova ({ { "modelIdGPU", "gpu-1" }, { "modelId", "cpu-1" } }) }, 0, false, 0.0, "vocals.wav",
          { { "modelIdGPU", "gpu-1" }, { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "empty GPU id: the other one goes",
          { nova ({ { "modelIdGPU", "" }, { "modelId", "cpu-1" } }) }, 0, false, 0.0, "vocals.wav",
          { { "modelId", "cpu-1" }, { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "null GPU id: the other one goes",
          { nova ({ { "modelIdGPU", juce::var() }, { "modelId", 17 } }) }, 0, false, 0.0, "vocals.wav",
          { { "modelId", "17" }, { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "no model id at all: no model field",
          { nova ({}) }, 0, false, 0.0, "vocals.wav",
          { { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "Auto Predict still sends the slider's value",
          { nova ({ { "modelId", "m" } }) }, 0, true, -5.0, "vocals.wav",
          { { "modelId", "m" }, { "auto_transpose", "true" }, { "transpose", "-5" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "lowest transposition",
          { nova ({ { "modelId", "m" } }) }, 0, false, -12.0, "vocals.wav",
          { { "modelId", "m" }, { "auto_transpose", "false" }, { "transpose", "-12" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "highest transposition",
          { nova ({ { "modelId", "m" } }) }, 0, false, 12.0, "vocals.wav",
          { { "modelId", "m" }, { "auto_transpose", "false" }, { "transpose", "12" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "an AIFF file",
          { nova ({ { "modelId", "m" } }) }, 0, false, 0.0, "take two.aiff",
          { { "modelId", "m" }, { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "an MP3 file",
          { nova ({ { "modelId", "m" } }) }, 0, false, 0.0, "take.1.mp3",
          { { "modelId", "m" }, { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "v3" }, { "artistName", "Nova" } } },
        { "two artists of one name: the first supplies the model",
          { makeArtist ({ { "artistName", "Echo" }, { "modelId", "first" }, { "version", "1" } }),
            makeArtist ({ { "artistName", "Echo" }, { "modelId", "second" }, { "version", "2" } }) }, 1, false, 0.0, "vocals.wav",
          { { "modelId", "first" }, { "auto_transpose", "false" }, { "transpose", "0" }, { "modelVersion", "1" }, { "artistName", "Echo" } } },
        { "no version: the field goes empty",
          { makeArtist ({ { "artistName", "Nova" }, { "modelIdGPU", "g" } }) }, 0, false, 3.0, "vocals.wav",
          { { "modelIdGPU", "g" }, { "auto_transpose", "false" }, { "transpose", "3" }, { "modelVersion", "" }, { "artistName", "Nova" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        ASSERT_TRUE (bench.getService().isListening()) << bench.getService().getError();
        auto& editor = bench.getEditor();

        bench.getService().setUploadAnswer (31, "hash-31");

        // The upload takes the file as it is: no audio needed in it.
        const auto input = writeBytes (bench.getHome().getHome().getChildFile (c.inputName), "bytes of " + juce::String (c.inputName));
        bench.setInputFile (input);

        bench.signIn ("tok-1", c.artists, c.selectedIndex);

        // Set without notifying listeners, so the values expected in the request can come only
        // from the controls' own state at the time of the upload.
        Inspector::autoPredictButton (editor).setToggleState (c.autoPredict, juce::dontSendNotification);
        Inspector::pitchSlider (editor).setValue (c.pitch, juce::dontSendNotification);

        Inspector::uploadAudio (editor);

        const auto requests = bench.getService().requests();
        // The bench is new for each case, so no earlier case's request counts here. It must be an
        // ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ (requests.size(), 1u);
        const auto& request = requests.front();

        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, "/v1/upload-infer/");
        EXPECT_EQ (request.headerValues ("Authorization"), std::vector<std::string> { "Bearer tok-1" });
        EXPECT_TRUE (request.isMultipart);
        EXPECT_TRUE (request.multipartComplete);

        const auto upload = textFieldsAndFile (request);
        EXPECT_EQ (upload.fields, c.expected);

        ASSERT_NE (upload.file, nullptr);
        // Compares addresses, not contents, so it holds only if the file part is the very last
        // element of the request.
        EXPECT_EQ (&request.parts.back(), upload.file) << "the file part comes last";
        EXPECT_EQ (upload.file->name, "upload");
        EXPECT_EQ (upload.file->fileName, c.inputName);
        // The same type is expected in the AIFF and MP3 cases: it does not follow the file's
        // extension.
        EXPECT_EQ (upload.file->contentType, "audio/wav");
        EXPECT_EQ (upload.file->content, contentsOf (input));

        EXPECT_EQ (Inspector::uploadId (editor), 31);
        EXPECT_EQ (Inspector::inferHash (editor), "hash-31");
        EXPECT_TRUE (Inspector::isBusy (editor));
        EXPECT_TRUE (editor.isTimerRunning());
        EXPECT_EQ (editor.getTimerInterval(), 100);
    }
}

TEST (AudioUploadService, JobIdIsReadWithJucesConversions)
{
    struct Case
    {
        Reply answer;
        int expectedId;
        const char* expectedHash;
    };

    // Strings convert from their leading digits, so "12abc" gives 12 and "abc" gives 0, and 0
    // still counts as a job. Fractions are cut off, not rounded: 7.9 gives 7, and 2147483647.9
    // gives 2147483647, which an int can hold although the double lies above it. A missing
    // infer_hash reads as an empty string, and a number there as its text.
    const Case cases[] = {
        { Reply::json (R"({"id": 42, "infer_hash": "h-42"})"), 42, "h-42" },
        { Reply::json (R"({"id": "17", "infer_hash": "h-17"})"), 17, "h-17" },
        { Reply::json (R"({"id": "12abc", "infer_hash": 5})"), 12, "5" },
        { Reply::json (R"({"id": "abc", "infer_hash": "h"})"), 0, "h" },
        { Reply::json (R"({"id": 7.9, "infer_hash": "h"})"), 7, "h" },
        { Reply::json (R"({"id": 8})"), 8, "" },
        // The ends of int's range, reached by truncation too.
        { Reply::json (R"({"id": -2147483648, "infer_hash": "h"})"), std::numeric_limits<int>::min(), "h" },
        { Reply::json (R"({"id": 2147483647.9, "infer_hash": "h"})"), std::numeric_limits<int>::max(), "h" },
        // The status is not looked at: an error answer that names a job starts polling it.
        { Reply::json (R"({"id": 9, "infer_hash": "h-9"})", 500), 9, "h-9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer.body);
        StandInEditor bench;
        ASSERT_TRUE (bench.getService().isListening()) << bench.getService().getError();
        auto& editor = bench.getEditor();

        bench.getService().script ("POST", "/v1/upload-infer/", c.answer);
        bench.signIn ("tok", { makeArtist ({ { "artistName", "Nova" }, { "modelId", "m" } }) }, 0);
        bench.setInputFile (writeBytes (bench.getHome().getHome().getChildFile ("vocals.wav"), "x"));

        Inspector::uploadAudio (editor);

        EXPECT_EQ (Inspector::uploadId (editor), c.expectedId);
        EXPECT_EQ (Inspector::inferHash (editor), c.expectedHash);
        EXPECT_TRUE (Inspector::isBusy (editor));
        EXPECT_TRUE (editor.isTimerRunning());
    }
}

//==============================================================================
TEST (AudioUploadServiceWindow, FailedUploadKeepsTheJobBeingPolled)
{
    struct Case
    {
        const char* name;
        Reply answer;
        // False only for the dropped connection: that failure is expected to pass without a box.
        bool showsUploadFailed;
    };

    // The limits are tried from just outside: 2147483648 is one above the largest int, and
    // -2147483649.5 cut to a whole number is -2147483649, one below the smallest. 1e400 is beyond
    // the largest double, about 1.8e308. The nested id 3 fails because only an id at the top level
    // of the answer counts.
    const Case cases[] = {
        { "no answer stream", Reply::dropped(), false },
        { "an error page", Reply::html ("<html><body>Bad gateway</body></html>", 502), true },
        { "JSON without an id", Reply::json (R"({"error": "no credits left"})", 402), true },
        { "an id only inside an object", Reply::json (R"({"job": {"id": 3}})"), true },
        // Numbers that no int can hold count as no id.
        { "an id beyond int", Reply::json (R"({"id": 2147483648, "infer_hash": "h"})"), true },
        { "a fraction below int", Reply::json (R"({"id": -2147483649.5, "infer_hash": "h"})"), true },
        { "an id too large to be finite", Reply::json (R"({"id": 1e400, "infer_hash": "h"})"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor bench;
        ASSERT_TRUE (bench.getService().isListening()) << bench.getService().getError();
        auto& editor = bench.getEditor();

        bench.getService().script ("POST", "/v1/upload-infer/", c.answer);
        bench.signIn ("tok", { makeArtist ({ { "artistName", "Nova" }, { "modelId", "m" } }) }, 0);
        bench.setInputFile (writeBytes (bench.getHome().getHome().getChildFile ("vocals.wav"), "x"));

        // An earlier job that is still being polled.
        bench.startPolling (5, "hash-5");

        // Runs with job 5 already in place, so an id or hash overwritten by a failed answer would
        // show up below.
        Inspector::uploadAudio (editor);

        EXPECT_FALSE (Inspector::isBusy (editor));
        EXPECT_EQ (Inspector::uploadId (editor), 5);
        EXPECT_EQ (Inspector::inferHash (editor), "hash-5");
        EXPECT_TRUE (editor.isTimerRunning());

        if (c.showsUploadFailed)
        {
            // Waits for the box, as it need not be open yet when uploadAudio returns; the ASSERT
            // on the count guards front() below.
            const auto boxes = tonvale::test::waitForMessageBoxes (1, 5000);
            ASSERT_EQ (boxes.size(), 1u);
            EXPECT_EQ (boxes.front().title, "Error");
            EXPECT_EQ (boxes.front().text, "Upload Failed");
            EXPECT_EQ (boxes.front().icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (boxes.front().numButtons, 1);
        }
        else
        {
            // Absence can't be waited for, so messages are run for a while to give a box the
            // chance to open before the check.
            tonvale::test::pumpMessages (300);
            EXPECT_TRUE (tonvale::test::findOpenMessageBoxes().empty());
        }
    }
}
