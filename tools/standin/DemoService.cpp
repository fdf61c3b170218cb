/*
 * Offers a small catalogue of demo artists through a local HTTP service and plays out conversion
 * jobs for uploaded audio. The constructor draws the portraits, renders the clips and publishes
 * the catalogue, then installs the two job handlers. An upload is turned into its result at once
 * and filed under a new id and a random hash; polls with that id and hash report "rendering" until
 * renderMilliseconds have passed, then give the result's address. Both handlers share the job
 * table, which is used only under jobLock.
 */
#include "DemoService.h"
#include "DemoAssets.h"

#include <juce_core/juce_core.h>

namespace tonvale::demo
{
    namespace
    {
        struct DemoArtist
        {
            const char* name;       // UTF-8
            const char* initials;
            const char* bio;
            const char* modelId;
            const char* modelIdGPU;
            // A var, so that the number 5 reaches the catalogue as a JSON number while "3.1" stays
            // a string.
            juce::var version;
            const char* picturePath; // UTF-8, below the service's base address
            const char* clipPath;
            juce::uint32 topColour, bottomColour;
            std::vector<double> chordHz;
        };

        // One artist has a space in its picture's name, one a letter outside ASCII, one no GPU
        // model and one a version that the catalogue gives as a number.
        const std::vector<DemoArtist>& getDemoArtists()
        {
            static const std::vector<DemoArtist> artists {
                { "Mira Solano", "MS",
                  "Warm alto with a breathy top end, shaped by years of late-night sets in harbour-side jazz bars.",
                  "mira-solano-cpu-v3", "mira-solano-gpu-v3", "3.1",
                  "media/thumbs/mira_solano.png", "media/clips/mira_solano.wav",
                  0xffff7e67, 0xff6a2c70, { 220.0, 261.63, 329.63, 392.0 } },
                { "Otto Brandvik", "OB",
                  "A baritone from the northern fjords who sings folk ballads as if the wind were listening.",
                  "otto-brandvik-cpu-v1", "", "1.0",
                  "media/thumbs/Otto Brandvik.png", "media/clips/otto_brandvik.wav",
                  0xff4b79a1, 0xff283e51, { 73.42, 110.0, 146.83, 185.0 } },
                { "Zo\xc3\xab" " Achterberg", "ZA",
                  "Bright, agile soprano, as much at home in synth-pop hooks as in baroque ornaments.",
                  "zoe-achterberg-cpu-v2", "zoe-achterberg-gpu-v2", "2.4",
                  "media/thumbs/zo\xc3\xab.png", "media/clips/zoe_achterberg.wav",
                  0xff43cea2, 0xff185a9d, { 349.23, 440.0, 523.25, 659.25 } },
                { "Kasimir Lund", "KL",
                  "Gravelly rock tenor with a falsetto that turns up when you least expect it.",
                  "kasimir-lund-cpu-v5", "kasimir-lund-gpu-v5", 5,
                  "media/thumbs/kasimir_lund.png", "media/clips/kasimir_lund.wav",
                  0xfff7b733, 0xfffc4a1a, { 164.81, 196.0, 246.94, 329.63 } },
            };

            return artists;
        }

        // A juce::String built straight from a char pointer takes plain ASCII only, so names and
        // paths with other letters have to pass through here.
        juce::String fromUtf8 (const char* text)
        {
            return juce::String::fromUTF8 (text);
        }

        test::Reply jsonReply (const juce::var& answer, int status = 200)
        {
            return test::Reply::json (juce::JSON::toString (answer, true).toStdString(), status);
        }

        test::Reply errorReply (const char* message, int status)
        {
            // The var made below takes shared ownership of the object, so nothing deletes it here.
            auto* object = new juce::DynamicObject();
            object->setProperty ("error", message);
            return jsonReply (juce::var (object), status);
        }
    }

    DemoService::DemoService (int port, std::string token)
        : service (port)
    {
        if (! service.isListening())
            return;

        addArtists (token);

        service.scriptHandler ("POST", "/v1/upload-infer/", [this] (const test::RecordedRequest& r) { return upload (r); });
        service.scriptHandler ("POST", "/api/infer/*", [this] (const test::RecordedRequest& r) { return poll (r); });
    }

    void DemoService::addArtists (const std::string& token)
    {
        const auto base = juce::String (service.baseUrl());
        juce::Array<juce::var> models;

        for (const auto& artist : getDemoArtists())
        {
            // The base address ends in a slash and the table's paths start without one: a file is
            // registered as "/media/clips/..." and published as the base plus "media/clips/...".
            service.addFile (std::string ("/") + artist.picturePath,
                             drawPortrait (artist.initials, juce::Colour (artist.topColour), juce::Colour (artist.bottomColour)),
                             "image/png");
            service.addFile (std::string ("/") + artist.clipPath, renderChord (artist.chordHz, 3.0), "audio/wav");

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("artistName", fromUtf8 (artist.name));
            // Plain text, spaces and all, as the service writes its addresses.
            entry->setProperty ("imageThumbnail", base + fromUtf8 (artist.picturePath));
            entry->setProperty ("audioPreviewUrl", base + fromUtf8 (artist.clipPath));
            entry->setProperty ("bio", fromUtf8 (artist.bio));
            entry->setProperty ("modelId", artist.modelId);
            entry->setProperty ("modelIdGPU", artist.modelIdGPU);
            entry->setProperty ("version", artist.version);
            models.add (juce::var (entry));
        }

        auto* catalogue = new juce::DynamicObject();
        catalogue->setProperty ("models", models);
        service.setCatalogue (juce::JSON::toString (juce::var (catalogue)).toStdString(), token);
    }

    test::Reply DemoService::upload (const test::RecordedRequest& request)
    {
        // The slow work, decoding or rendering, is done before the lock is taken, so polls for
        // other jobs need not wait for it.
        std::string result;

        if (const auto* part = request.findPart ("upload"))
            result = convertToWav (part->content);

        // Whatever arrived, the job delivers something to listen to.
        if (result.empty())
            result = renderChord ({ 261.63, 329.63, 392.0, 523.25 }, 4.0);

        int id;
        std::string hash, resultPath;

        {
            const std::lock_guard<std::mutex> guard (jobLock);
            id = nextJobId++;
            hash = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString();
            // The id keeps equal file names apart: job 7 gets "/media/results/job 7/Converted
            // Take.wav". The spaces carry over into the address that poll gives out.
            resultPath = "/media/results/job " + std::to_string (id) + "/Converted Take.wav";
            jobs[id] = { hash, std::chrono::steady_clock::now(), resultPath };
        }

        // The job is already in the table here, but its id leaves only with the reply below, so
        // the file is in place before a client is told of the job.
        service.addFile (resultPath, std::move (result), "audio/wav");

        auto* answer = new juce::DynamicObject();
        answer->setProperty ("id", id);
        answer->setProperty ("infer_hash", juce::String (hash));
        return jsonReply (juce::var (answer));
    }

    test::Reply DemoService::poll (const test::RecordedRequest& request)
    {
        const auto idText = juce::String (request.path).fromLastOccurrenceOf ("/", false, false);

        // containsOnly accepts an empty text, hence the separate test; asking for digits alone
        // also keeps out "12abc", which getIntValue would read as 12.
        if (idText.isEmpty() || ! idText.containsOnly ("0123456789"))
            return errorReply ("unknown job", 404);

        // Held until the return, because job points into the table that upload may be changing.
        const std::lock_guard<std::mutex> guard (jobLock);
        const auto job = jobs.find (idText.getIntValue());

        if (job == jobs.end())
            return errorReply ("unknown job", 404);

        // Ids are consecutive and easily mixed up, so the caller must also send back the hash that
        // upload handed out with this one.
        if (request.formField ("infer_hash") != job->second.inferHash)
            return errorReply ("invalid infer_hash", 403);

        auto* answer = new juce::DynamicObject();
        const auto elapsed = std::chrono::steady_clock::now() - job->second.started;

        // No work is in progress here: the result was ready at upload and only its announcement is
        // delayed. The job stays in the table, so later polls get the same address. The path's
        // leading slash is skipped because the base already ends in one.
        if (elapsed < std::chrono::milliseconds (renderMilliseconds))
            answer->setProperty ("status", "rendering");
        else
            answer->setProperty ("audio_file_path", juce::String (service.baseUrl()) + juce::String::fromUTF8 (job->second.resultPath.c_str() + 1));

        return jsonReply (juce::var (answer));
    }
}
