// The processor's audio callback with a loaded file, beside the bare JUCE source chain that it
// wraps, driven the same way: a 48 kHz stereo file on a 44.1 kHz device in 512-sample blocks.
// The ratio of the two is what the processor's own code adds, the read-ahead included.
//
// And playFile on the message thread for a 10-minute 48 kHz stereo WAV and MP3: how long it
// takes and how much memory the process holds beyond idle while the file plays, beside the
// whole-file load that playback used before the read-ahead.
//
// And the process's CPU at rest, with a file that has played to its end still loaded, beside
// a processor with nothing loaded.

#include "AudioWriter.h"
#include "PluginProcessor.h"
#include "support/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>

namespace
{
    constexpr int blockSize = 512;
    constexpr double deviceRate = 44100.0;
    constexpr double fileRate = 48000.0;
    // 20 s at the device rate is 20 * 44100 / 512, or 1722 whole blocks; stopping 16 short gives
    // passes of 1706.
    constexpr double fileSeconds = 20.0;

    // The processor's read-ahead has only the file's first 32768 samples decoded when playFile
    // returns, and these loops pull blocks far faster than a device, so each pass stays within
    // that first part (about 26700 samples of the file) and then loads the file again.
    constexpr int blocksPerPass = 48;

    juce::File benchmarkFolder()
    {
        static const auto folder = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonvale-bench");
            f.createDirectory();
            ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1);
            return f;
        }();

        return folder;
    }

    juce::File testFile()
    {
        static const auto file = []
        {
            auto f = benchmarkFolder().getChildFile ("48k-stereo.wav");

            juce::WavAudioFormat wav;
            f.deleteFile();
            auto writer = createAudioWriter (wav, f.createOutputStream(), fileRate, 2, 16);

            juce::AudioBuffer<float> buffer (2, (int) (fileRate * fileSeconds));
            juce::Random random (7);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin ((float) i * 0.05f) + 0.1f * random.nextFloat());

            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            return f;
        }();

        return file;
    }

    void processorWithLoadedFile (benchmark::State& state)
    {
        TonvaleProcessor processor;
        processor.setRateAndBufferSizeDetails (deviceRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // The file is never silent, so a silent block would be one that the read-ahead had not
        // decoded in time: a pass with gaps would flatter the processor.
        processor.playFile (testFile());
        int silentBlocks = 0;

        for (int i = 0; i < blocksPerPass; ++i)
        {
            processor.processBlock (buffer, midi);
            silentBlocks += buffer.getMagnitude (0, blockSize) == 0.0f ? 1 : 0;
        }

        state.counters["silentBlocksInAPass"] = silentBlocks;
        processor.playFile (testFile());
        processor.playFile (testFile());
        int blocks = 0;

        for (auto _ : state)
        {
            if (++blocks == blocksPerPass)
            {
                state.PauseTiming();
                processor.playFile (testFile());
                processor.playFile (testFile());
                blocks = 0;
                state.ResumeTiming();
            }

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    /** JUCE's own chain over a reader of the kind given, with nothing of ours around it. */
    void bareChain (benchmark::State& state, bool fromMemory)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        auto makeChain = [&]
        {
            juce::AudioFormatReader* reader = nullptr;

            if (fromMemory)
            {
                // The whole file is copied into memory here, so rendering from this reader touches
                // no disk.
                juce::MemoryBlock contents;
                testFile().loadFileAsData (contents);
                reader = formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (std::move (contents)));
            }
            else
            {
                reader = formats.createReaderFor (testFile());
            }

            // Each layer deletes the one it wraps: the resampler its source, and the source its
            // reader. Dropping the returned pointer frees the whole chain.
            auto resampler = std::make_unique<juce::ResamplingAudioSource> (new juce::AudioFormatReaderSource (reader, true), true, 2);
            // About 1.088 file samples go into each output sample, so a 512-sample block uses some
            // 557. A pass of 1706 blocks needs about 951,000 of the 960,000 available.
            resampler->setResamplingRatio (fileRate / deviceRate);
            // Sets up the resampler's buffers, so it must come before the first block is asked
            // for.
            resampler->prepareToPlay (blockSize, deviceRate);
            return resampler;
        };

        auto chain = makeChain();
        juce::AudioBuffer<float> buffer (2, blockSize);
        int blocks = 0;

        for (auto _ : state)
        {
            if (++blocks == blocksPerPass)
            {
                state.PauseTiming();
                // A new chain starts at the beginning of the file again, and the assignment
                // deletes the used one.
                chain = makeChain();
                blocks = 0;
                state.ResumeTiming();
            }

            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The difference between these two is the cost of reading through the file system.
    void bareChainReadingTheFile (benchmark::State& state)     { bareChain (state, false); }
    void bareChainReadingMemory (benchmark::State& state)      { bareChain (state, true); }

    //==============================================================================
    juce::File longWav()
    {
        static const auto file = tonvale::test::writeSineFile (benchmarkFolder().getChildFile ("10-minutes.wav"), fileRate, 600.0);
        return file;
    }

    juce::File longMp3()
    {
        static const auto file = tonvale::test::writeSineMp3File (benchmarkFolder().getChildFile ("10-minutes.mp3"), fileRate, 600.0);
        return file;
    }

    /** The process's resident memory, from /proc/self/statm. */
    double residentMegabytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long totalPages = 0, residentPages = 0;
        statm >> totalPages >> residentPages;
        return (double) residentPages * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    /** The processor, as a player of files. */
    struct ReadAheadPlayer
    {
        ReadAheadPlayer()                                    { processor.setRateAndBufferSizeDetails (deviceRate, blockSize); }
        void playFile (const juce::File& file)               { processor.playFile (file); }
        void render (juce::AudioBuffer<float>& buffer)       { processor.processBlock (buffer, midi); }

        TonvaleProcessor processor;
        juce::MidiBuffer midi;
    };

    /** How playFile loaded a file before the read-ahead: the whole file read into memory on
        the message thread and decoded from there on the audio thread. */
    struct WholeFilePlayer
    {
        void playFile (const juce::File& file)
        {
            std::unique_ptr<juce::ResamplingAudioSource> replaced;

            if (source == nullptr || file != currentFile)
            {
                juce::MemoryBlock contents;

                if (! file.loadFileAsData (contents))
                    return;

                juce::AudioFormatManager formats;
                formats.registerBasicFormats();
                auto* reader = formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (std::move (contents)));

                if (reader == nullptr)
                    return;

                const auto readerRate = reader->sampleRate;
                auto readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
                replaced = std::make_unique<juce::ResamplingAudioSource> (readerSource.release(), true, 2);
                replaced->setResamplingRatio (readerRate / deviceRate);
                replaced->prepareToPlay (8192, deviceRate);
                currentFile = file;
            }
            else
            {
                currentFile = juce::File();
            }

            const juce::ScopedLock sl (lock);
            std::swap (source, replaced);
        }

        void render (juce::AudioBuffer<float>& buffer)
        {
            const juce::ScopedLock sl (lock);
            buffer.clear();

            if (source != nullptr)
                source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
        }

        juce::CriticalSection lock;
        std::unique_ptr<juce::ResamplingAudioSource> source;
        juce::File currentFile;
    };

    /** The most resident memory seen while the player plays for a while, pulled at a device's
        pace so that the read-ahead runs as it would with a real device. */
    template <typename Player>
    double residentMegabytesWhilePlaying (Player& player)
    {
        constexpr int blocksToPlay = 20;
        const auto blockDuration = std::chrono::microseconds ((int) (1.0e6 * blockSize / deviceRate));

        juce::AudioBuffer<float> buffer (2, blockSize);
        auto due = std::chrono::steady_clock::now();
        auto most = residentMegabytes();

        for (int i = 0; i < blocksToPlay; ++i)
        {
            std::this_thread::sleep_until (due);
            due += blockDuration;

            player.render (buffer);
            most = std::max (most, residentMegabytes());
        }

        return most;
    }

    /** Times playFile on this thread, the message thread of the program; the same file again
        unloads it, untimed, after a while of playing. */
    template <typename Player>
    void playFileOf (benchmark::State& state, const juce::File& file)
    {
        if (! file.existsAsFile())
        {
            state.SkipWithError ("no test file (the MP3 needs Debian's lame on PATH)");
            return;
        }

        Player player;

        // Heap that an earlier benchmark freed would otherwise be reused unseen by this one.
        ::malloc_trim (0);
        const auto idle = residentMegabytes();
        auto mostAboveIdle = 0.0;

        for (auto _ : state)
        {
            player.playFile (file);

            state.PauseTiming();
            mostAboveIdle = std::max (mostAboveIdle, residentMegabytesWhilePlaying (player) - idle);
            player.playFile (file);
            state.ResumeTiming();
        }

        state.counters["MBAboveIdleWhilePlaying"] = mostAboveIdle;
    }

    void playFileReadAheadWav (benchmark::State& state)     { playFileOf<ReadAheadPlayer> (state, longWav()); }
    void playFileReadAheadMp3 (benchmark::State& state)     { playFileOf<ReadAheadPlayer> (state, longMp3()); }
    void playFileWholeFileWav (benchmark::State& state)     { playFileOf<WholeFilePlayer> (state, longWav()); }
    void playFileWholeFileMp3 (benchmark::State& state)     { playFileOf<WholeFilePlayer> (state, longMp3()); }

    //==============================================================================
    /** The share of one core that the whole process used while this thread slept. */
    double processCorePercentWhileSleeping (double seconds)
    {
        auto cpuSeconds = []
        {
            rusage usage {};
            ::getrusage (RUSAGE_SELF, &usage);
            return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
                 + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
        };

        const auto cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();

        return 100.0 * (cpuSeconds() - cpuBefore) / wall;
    }

    void restingProcessor (benchmark::State& state, bool withEndedFile)
    {
        TonvaleProcessor processor;
        processor.setRateAndBufferSizeDetails (deviceRate, blockSize);

        if (withEndedFile)
        {
            // A preview clip's length, pulled at a device's pace to past its end.
            const auto clip = tonvale::test::writeSineFile (benchmarkFolder().getChildFile ("clip.wav"), deviceRate, 2.0);
            processor.playFile (clip);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const auto blockDuration = std::chrono::microseconds ((int) (1.0e6 * blockSize / deviceRate));
            auto due = std::chrono::steady_clock::now();

            for (int i = 0; i < (int) (2.2 * deviceRate) / blockSize; ++i)
            {
                std::this_thread::sleep_until (due);
                due += blockDuration;
                processor.processBlock (buffer, midi);
            }
        }

        auto percent = 0.0;

        for (auto _ : state)
            percent = processCorePercentWhileSleeping (5.0);

        state.counters["percentOfACore"] = percent;
    }

    void restingWithNothingLoaded (benchmark::State& state)    { restingProcessor (state, false); }
    void restingWithAnEndedFile (benchmark::State& state)      { restingProcessor (state, true); }
}

// The memory figures come first, before other benchmarks have grown the heap.
BENCHMARK (playFileReadAheadWav)->Iterations (20)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (playFileReadAheadMp3)->Iterations (20)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (playFileWholeFileWav)->Iterations (20)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (playFileWholeFileMp3)->Iterations (20)->UseRealTime()->Unit (benchmark::kMillisecond);

BENCHMARK (processorWithLoadedFile);
BENCHMARK (bareChainReadingMemory);
BENCHMARK (bareChainReadingTheFile);

BENCHMARK (restingWithNothingLoaded)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (restingWithAnEndedFile)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Declared first so that JUCE's message manager outlives everything the benchmarks create.
    const juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Comes after the benchmarks, when no reader holds the test file open any more.
    benchmarkFolder().deleteRecursively();
    return 0;
}
