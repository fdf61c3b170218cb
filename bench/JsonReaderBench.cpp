// How long a catalogue answer takes to become a tree, beside JUCE's parser alone on the same
// text, and whether the conversion grows faster than the catalogue does.
#include "JsonToJuceReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
    /** A catalogue answer shaped as the service sends it, with texts of a realistic length. */
    juce::String makeCatalogue (int numArtists)
    {
        // The literal is split before the final "a" because a hex escape takes in every hex digit
        // that follows: "\xada" would be read as one oversized character. Each of the three lists
        // has eight entries, matching nextInt (8) below.
        const char* const firstNames[] = { "Nova", "Bj\xc3\xb6rn", "Amara", "Luc\xc3\xad" "a", "\xd0\x9a\xd0\xb8\xd1\x80\xd0\xb0", "Theo", "Mei", "Jonas" };
        const char* const lastNames[]  = { "Reyes", "K\xc3\xa5rsson", "Okafor", "Marquez", "Ivanova", "Laurent", "Tanaka", "Weber" };
        const char* const styles[]     = { "soul", "pop", "jazz", "folk", "rock", "gospel", "R&B", "indie" };

        // The fixed seed gives the same text in every run, so timings can be compared between
        // runs.
        juce::Random random (1234);
        juce::MemoryOutputStream json;
        json << "{\"models\":[";

        for (auto i = 0; i < numArtists; ++i)
        {
            // The index at the end keeps names distinct, since the lists give only 64 pairs.
            const auto name = juce::String::fromUTF8 (firstNames[random.nextInt (8)]) + " "
                            + juce::String::fromUTF8 (lastNames[random.nextInt (8)]) + " " + juce::String (i);
            const juce::String style (styles[random.nextInt (8)]);
            // Two 64-bit values in hex, without leading zeros, make an id of at most 32 digits.
            const auto id = juce::String::toHexString (random.nextInt64()) + juce::String::toHexString (random.nextInt64());

            auto artist = std::make_unique<juce::DynamicObject>();
            artist->setProperty ("artistName", name);
            artist->setProperty ("imageThumbnail", "media/thumbnails/" + name + ".jpg");
            artist->setProperty ("audioPreviewUrl", "https://cdn.tonvale.com/media/previews/" + name + " (preview).mp3");
            // The quotes and the line break are escaped when written, so the parser has escapes to
            // undo in every biography.
            artist->setProperty ("bio", name + " is a " + style + " singer with a warm, breathy tone and a wide vibrato. "
                                        "Recorded in 2023 at 48 kHz from eleven hours of \"clean\" studio takes.\n"
                                        "Best on sustained notes between A2 and E5.");
            artist->setProperty ("modelId", "model-" + id);
            // About half the artists get an empty string here, so the property is present either
            // way.
            artist->setProperty ("modelIdGPU", random.nextBool() ? "gpu-" + id : juce::String());
            artist->setProperty ("version", 1 + random.nextInt (3));

            if (i > 0)
                json << ",";

            // The var takes over the released object and deletes it with its last reference. The
            // true keeps each artist on one line, without indentation.
            json << juce::JSON::toString (juce::var (artist.release()), true);
        }

        json << "]}";
        return json.toUTF8();
    }

    // Both texts are built on the first call, whichever size is asked for, and the references stay
    // valid until the program ends. Any count other than 1000 gets the 5,000-artist text, so a new
    // size needs a text of its own.
    const juce::String& catalogue (int numArtists)
    {
        static const juce::String small = makeCatalogue (1000);
        static const juce::String large = makeCatalogue (5000);
        return numArtists == 1000 ? small : large;
    }

    // A fresh reader and tree for each call keep results from piling up between iterations.
    // Building and freeing them is therefore part of the measured time.
    void readCatalogue (const juce::String& text)
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("models");
        reader.ReadJsonSynchronous (text, tree);
        // Using a value from the finished tree stops the optimiser from discarding the work.
        benchmark::DoNotOptimize (tree.getChild (0).getNumChildren());
    }

    void BM_ReadJsonSynchronous (benchmark::State& state)
    {
        // Fetched before the loop, so making the catalogue is never timed.
        const auto& text = catalogue ((int) state.range (0));

        for (auto _ : state)
            readCatalogue (text);

        // The artist count is the N of the linear fit; the byte count below becomes a throughput
        // figure.
        state.SetComplexityN (state.range (0));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }

    void BM_JuceJsonParseAlone (benchmark::State& state)
    {
        const auto& text = catalogue ((int) state.range (0));

        for (auto _ : state)
        {
            // Declared inside the loop so that freeing the parsed objects counts here too, as it
            // does in the whole read.
            juce::var parsed;
            benchmark::DoNotOptimize (juce::JSON::parse (text, parsed).wasOk());
        }

        state.SetComplexityN (state.range (0));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }

    void convertParsed (const juce::var& parsed)
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("models");
        reader.ReadObject (parsed, tree, 0);
        benchmark::DoNotOptimize (tree.getChild (0).getNumChildren());
    }

    // Parsing happens once, ahead of the loop, which leaves only the walk from var to ValueTree in
    // the timing. No byte rate is given because no text is read.
    void BM_ConversionAlone (benchmark::State& state)
    {
        const auto parsed = juce::JSON::parse (catalogue ((int) state.range (0)));

        for (auto _ : state)
            convertParsed (parsed);

        state.SetComplexityN (state.range (0));
    }

    BENCHMARK (BM_ReadJsonSynchronous)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
    BENCHMARK (BM_JuceJsonParseAlone)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
    BENCHMARK (BM_ConversionAlone)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);

    /** The best of several runs, in microseconds per artist. */
    template <typename Function>
    double microsecondsPerArtist (int numArtists, Function&& function)
    {
        // Larger than any real timing, so the first run always replaces it.
        auto best = 1.0e300;

        for (auto run = 0; run < 15; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            function();
            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
            // The shortest run is the one least disturbed by other processes. A best of 20,000 us
            // for 1,000 artists, for example, returns 20.
            best = std::min (best, elapsed.count());
        }

        return best / numArtists;
    }

    /** Fails when the cost per artist at 5,000 artists is more than three times that at 1,000.
        A quadratic step would make it about 5; a linear conversion comes out between 1 and 2,
        the more so on a busy machine, because 5,000 artists no longer fit in the caches. */
    bool conversionGrowsLinearly()
    {
        // Parsed outside the timed lambdas; this also builds both catalogues before the first
        // measurement.
        const auto parsedSmall = juce::JSON::parse (catalogue (1000));
        const auto parsedLarge = juce::JSON::parse (catalogue (5000));

        const auto readSmall    = microsecondsPerArtist (1000, [] { readCatalogue (catalogue (1000)); });
        const auto readLarge    = microsecondsPerArtist (5000, [] { readCatalogue (catalogue (5000)); });
        const auto convertSmall = microsecondsPerArtist (1000, [&] { convertParsed (parsedSmall); });
        const auto convertLarge = microsecondsPerArtist (5000, [&] { convertParsed (parsedLarge); });

        std::printf ("\nper artist        1,000 artists   5,000 artists   ratio\n");
        std::printf ("whole read        %8.3f us     %8.3f us     %.2f\n", readSmall, readLarge, readLarge / readSmall);
        std::printf ("conversion alone  %8.3f us     %8.3f us     %.2f\n", convertSmall, convertLarge, convertLarge / convertSmall);

        // Both ratios must pass: going from 10 to 25 us per artist gives 2.5 and is accepted,
        // while 10 to 50 gives 5 and fails.
        const auto linear = readLarge / readSmall < 3.0 && convertLarge / convertSmall < 3.0;
        std::printf ("growth: %s\n", linear ? "linear" : "FASTER THAN LINEAR");
        return linear;
    }
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    // Initialize() has removed the flags it knows, so anything left is a mistyped option and stops
    // the program before any timing.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The growth check runs whatever benchmarks were selected, and its exit code lets a script
    // detect a failure.
    return conversionGrowsLinearly() ? 0 : 1;
}
