#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace
{
    constexpr int blockSize = 512;

    /** A processor on a device of the given rate, with helpers that pull its output as the
        audio thread would, only faster. playFile returns once the first block of the file's
        read-ahead (32768 samples) is decoded, and the rest follows at the read-ahead's own
        pace, so each test renders less than that after a playFile. */
    class FilePlayback : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        }

        juce::File folder() const   { return home.getHome().getChildFile ("audio"); }

        /** Where the processor keeps its settings file, which is also where the cached artist
            assets live. */
        juce::File assetFolder()    { return processor.getPropertiesFile()->getFile().getParentDirectory(); }

        juce::File tone (const juce::String& name, double rate, double seconds, float frequency = 440.0f)
        {
            return tonvale::test::writeSineFile (folder().getChildFile (name), rate, seconds, frequency);
        }

        enum class Pace { asFastAsItGoes, device };

        /** Renders this many samples in device-sized blocks, with noise on the input; at a
            device's pace, one block every block's duration. */
        juce::AudioBuffer<float> render (int numSamples, Pace pace = Pace::asFastAsItGoes)
        {
            juce::AudioBuffer<float> result (2, numSamples);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (1);
            const auto blockDuration = std::chrono::microseconds ((int) (1.0e6 * blockSize / processor.getSampleRate()));
            auto due = std::chrono::steady_clock::now();

            for (int start = 0; start < numSamples; start += blockSize)
            {
                if (pace == Pace::device)
                {
                    std::this_thread::sleep_until (due);
                    due += blockDuration;
                }

                const auto count = std::min (blockSize, numSamples - start);
                block.setSize (2, count, false, false, true);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < count; ++i)
                        block.setSample (ch, i, random.nextFloat());

                processor.processBlock (block, midi);

                for (int ch = 0; ch < 2; ++ch)
                    result.copyFrom (ch, start, block, ch, 0, count);
            }

            return result;
        }

        static float peak (const juce::AudioBuffer<float>& buffer, int start, int length)
        {
            return std::max (buffer.getMagnitude (0, start, length), buffer.getMagnitude (1, start, length));
        }

        /** Cycles per output sample, from the upward zero crossings of the left channel. */
        static double cyclesPerSample (const juce::AudioBuffer<float>& buffer, int start, int length)
        {
            int crossings = 0;
            int first = -1, last = -1;

            for (int i = start + 1; i < start + length; ++i)
            {
                if (buffer.getSample (0, i - 1) < 0.0f && buffer.getSample (0, i) >= 0.0f)
                {
                    if (first < 0)
                        first = i;

                    last = i;
                    ++crossings;
                }
            }

            return crossings > 1 ? (double) (crossings - 1) / (double) (last - first) : 0.0;
        }

        tonvale::test::TemporaryHome home;
        TonvaleProcessor processor;
    };
}

TEST_F (FilePlayback, SameFileTogglesPlaybackOffAndOnAgainFromItsStart)
{
    const auto file = tone ("result.wav", 44100.0, 2.0);

    processor.playFile (file);
    EXPECT_GT (peak (render (4096), 0, 4096), 0.4f);

    processor.playFile (file);
    EXPECT_EQ (peak (render (4096), 0, 4096), 0.0f);

    processor.playFile (file);
    const auto restarted = render (64);
    // A sine from its start: the first sample is zero and the next ones rise.
    EXPECT_NEAR (restarted.getSample (0, 0), 0.0f, 0.02f);
    EXPECT_GT (restarted.getSample (0, 10), 0.0f);
}

TEST_F (FilePlayback, FileThatEndedIsUnloadedByTheNextPress)
{
    const auto file = tone ("short.wav", 44100.0, 0.1);

    processor.playFile (file);
    const auto played = render (44100);
    EXPECT_GT (peak (played, 0, 2000), 0.4f);
    EXPECT_EQ (peak (played, 8000, 44100 - 8000), 0.0f);

    // Still loaded, so this press stops it rather than starting it again.
    processor.playFile (file);
    EXPECT_EQ (peak (render (4096), 0, 4096), 0.0f);

    processor.playFile (file);
    EXPECT_GT (peak (render (2048), 0, 2048), 0.4f);
}

TEST_F (FilePlayback, AnotherFileReplacesWhatPlays)
{
    const auto low = tone ("low.wav", 44100.0, 2.0, 220.0f);
    const auto high = tone ("high.wav", 44100.0, 2.0, 1760.0f);

    processor.playFile (low);
    render (8192);

    processor.playFile (high);
    const auto output = render (8192);

    EXPECT_NEAR (cyclesPerSample (output, 1024, 7000) * 44100.0, 1760.0, 20.0);
}

TEST_F (FilePlayback, UnreadableFileGoesOnlyFromTheAssetFolderAndThePlayingOneGoesOn)
{
    struct Case
    {
        const char* what;
        juce::File file;
        bool deleted;
    };

    const auto assets = assetFolder();
    const auto outside = home.getHome();

    const Case cases[] = {
        { "a cached clip", assets.getChildFile ("clips/preview.mp3"), true },
        { "a cached picture", assets.getChildFile ("images/nova.jpg"), true },
        { "a converted result", home.getDesktop().getChildFile ("Tonvale/vocals (Nova).wav"), false },
        { "a file of the user's", folder().getChildFile ("bad.wav"), false },
        // Beside the asset folder, under a name that starts like it.
        { "a sibling folder", outside.getChildFile (assets.getFileName() + "-old/clips/preview.mp3"), false },
    };

    const auto good = tone ("good.wav", 44100.0, 2.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory());
        ASSERT_TRUE (c.file.replaceWithText ("this is not audio"));

        processor.playFile (good);
        render (4096);

        processor.playFile (c.file);
        EXPECT_EQ (c.file.existsAsFile(), ! c.deleted);
        EXPECT_GT (peak (render (4096), 0, 4096), 0.4f);

        // The good file is still the loaded one: handing it again stops it.
        processor.playFile (good);
        EXPECT_EQ (peak (render (1024), 0, 1024), 0.0f);
    }
}

TEST_F (FilePlayback, UnreadableFileLeftInPlaceLeavesNothingPlayingWhenIdle)
{
    const auto bad = folder().getChildFile ("bad.wav");
    ASSERT_TRUE (bad.getParentDirectory().createDirectory());
    ASSERT_TRUE (bad.replaceWithText ("this is not audio"));

    processor.playFile (bad);
    EXPECT_TRUE (bad.existsAsFile());
    EXPECT_EQ (peak (render (1024), 0, 1024), 0.0f);

    // Nothing was loaded, so the next press tries the file again instead of toggling off.
    ASSERT_TRUE (tone ("bad.wav", 44100.0, 1.0) == bad);
    processor.playFile (bad);
    EXPECT_GT (peak (render (2048), 0, 2048), 0.4f);
}

TEST_F (FilePlayback, MissingFileChangesNothing)
{
    processor.playFile (folder().getChildFile ("nowhere.wav"));
    EXPECT_EQ (peak (render (1024), 0, 1024), 0.0f);
}

TEST_F (FilePlayback, TogglingOffDoesNotOpenTheFile)
{
    const auto file = tonvale::test::writeSineFile (assetFolder().getChildFile ("clips/preview.wav"), 44100.0, 1.0);
    processor.playFile (file);

    // Were the file opened again now, it would be found unreadable and, lying among the
    // cached assets, deleted.
    ASSERT_TRUE (file.replaceWithText ("no longer audio"));
    processor.playFile (file);

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (peak (render (1024), 0, 1024), 0.0f);
}

TEST_F (FilePlayback, FileOfAnotherRatePlaysAtItsTrueSpeedAndKeepsItsRatio)
{
    const auto file = tone ("48k.wav", 48000.0, 3.0, 1000.0f);

    // Both renders together stay within the part of the file decoded before playFile returned.
    processor.playFile (file);
    const auto at44 = render (12288);
    EXPECT_NEAR (cyclesPerSample (at44, 1024, 11000) * 44100.0, 1000.0, 5.0);

    // The device restarts at 48 kHz: the loaded file keeps the ratio it was loaded with.
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    const auto afterChange = render (12288);
    EXPECT_NEAR (cyclesPerSample (afterChange, 1024, 11000) * 48000.0, 1000.0 * 48000.0 / 44100.0, 6.0);

    // Loading it again takes the new rate.
    processor.playFile (file);
    processor.playFile (file);
    const auto reloaded = render (12288);
    EXPECT_NEAR (cyclesPerSample (reloaded, 1024, 11000) * 48000.0, 1000.0, 5.0);
}

TEST_F (FilePlayback, OutputCarriesTheFileAndNotTheInput)
{
    const auto file = tone ("result.wav", 44100.0, 1.0, 441.0f);
    processor.playFile (file);
    const auto output = render (4410);

    // 441 Hz at 44.1 kHz repeats every 100 samples; the noise on the input is gone.
    for (int i = 200; i < 4000; i += 37)
        EXPECT_NEAR (output.getSample (0, i), output.getSample (0, i + 100), 0.01f) << i;

    EXPECT_NEAR (cyclesPerSample (output, 0, 4410) * 44100.0, 441.0, 3.0);
}

//==============================================================================
namespace
{
    enum class Format { wav, aiff, mp3 };

    juce::File writeTone (Format format, const juce::File& file, double rate, double seconds,
                          int numChannels, float secondChannelSign)
    {
        using namespace tonvale::test;

        if (format == Format::mp3)
            return writeSineMp3File (file, rate, seconds, 440.0f, 0.5f, numChannels, secondChannelSign);

        return writeSineFile (file, rate, seconds, 440.0f, numChannels,
                              format == Format::wav ? AudioFileKind::wav : AudioFileKind::aiff,
                              0.5f, secondChannelSign);
    }

    juce::int64 lengthInSamplesOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }
}

TEST_F (FilePlayback, BothChannelsCarryTheFileToItsEndAndThenFallSilent)
{
    struct Case
    {
        const char* what;
        const char* fileName;
        Format format;
        double rate;
        int numChannels;
        float secondChannelSign;   // the right channel is the left times this
        float tolerance;
    };

    // A stereo file's right channel is the left one inverted, so a right channel that repeats
    // the left shows. Lossy stereo keeps the inversion only roughly.
    const Case cases[] = {
        { "mono WAV at 48 kHz", "mono.wav", Format::wav, 48000.0, 1, 1.0f, 0.0f },
        { "mono AIFF", "mono.aiff", Format::aiff, 44100.0, 1, 1.0f, 0.0f },
        { "mono MP3", "mono.mp3", Format::mp3, 44100.0, 1, 1.0f, 0.0f },
        { "stereo WAV", "stereo.wav", Format::wav, 44100.0, 2, -1.0f, 0.001f },
        { "stereo MP3", "stereo.mp3", Format::mp3, 44100.0, 2, -1.0f, 0.05f },
    };

    // Longer than the first block that playFile waits for, so the rest comes from the
    // read-ahead thread while the file plays.
    constexpr double seconds = 1.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeTone (c.format, folder().getChildFile (c.fileName), c.rate, seconds,
                                     c.numChannels, c.secondChannelSign);
        ASSERT_TRUE (file.existsAsFile()) << "MP3 fixtures need Debian's lame on PATH";

        // How long the file lasts on the device, and past it the resampler's short tail. A
        // first block that took longer than playFile waits delays the start, so some more is
        // rendered, and the end is found from where the sound began.
        const auto length = (int) std::ceil ((double) lengthInSamplesOf (file) * 44100.0 / c.rate);
        const auto total = length + 1024 + 8192 + 11025;

        processor.playFile (file);
        const auto output = render (total, Pace::device);

        auto began = 0;

        while (began < total && output.getSample (0, began) == 0.0f)
            ++began;

        const auto silentFrom = began + length + 1024;
        ASSERT_LE (silentFrom + 4096, total) << "the file began only at sample " << began;

        auto worstMismatch = 0.0f;
        auto worstAt = 0;

        for (int i = 0; i < total; ++i)
        {
            const auto mismatch = std::abs (output.getSample (1, i) - c.secondChannelSign * output.getSample (0, i));

            if (mismatch > worstMismatch)
            {
                worstMismatch = mismatch;
                worstAt = i;
            }
        }

        EXPECT_LE (worstMismatch, c.tolerance) << "at sample " << worstAt << " of " << length << " from " << began;

        // Sound in every block of the tone, past an MP3 encoder's delay at either end.
        for (int start = began + 4096; start + blockSize < began + (int) (seconds * 44100.0) - 4096; start += blockSize)
            ASSERT_GT (output.getMagnitude (0, start, blockSize), 0.3f) << "a gap at sample " << start;

        EXPECT_EQ (peak (output, silentFrom, total - silentFrom), 0.0f);

        processor.playFile (file);
    }
}

namespace
{
    /** How often the processor's read-ahead thread has gone to sleep so far. */
    juce::int64 readAheadThreadSleeps()
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getChildFile ("comm").loadFileAsString().trim() != "file-read-ahead")
                continue;

            juce::StringArray lines;
            lines.addLines (task.getChildFile ("status").loadFileAsString());

            for (const auto& line : lines)
                if (line.startsWith ("voluntary_ctxt_switches:"))
                    return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }

        return -1;
    }

    /** Waits until the read-ahead thread sleeps at most a few times over 150 ms, which a thread
        that looks only every 100 ms does; says whether it came to rest. */
    bool waitUntilReadAheadRests (int timeoutMs = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            const auto before = readAheadThreadSleeps();
            tonvale::test::pumpMessages (150);

            if (before >= 0 && readAheadThreadSleeps() - before <= 4)
                return true;
        }

        return false;
    }

    juce::MemoryBlock wavHeaderClaiming (int numChannels, int sampleRate, int bytesPerSecond, int bitsPerSample, int dataBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) (juce::uint16) numChannels);
        out.writeInt (sampleRate);
        out.writeInt (bytesPerSecond);
        out.writeShort ((short) (juce::uint16) (numChannels * bitsPerSample / 8));
        out.writeShort ((short) bitsPerSample);
        out.write ("data", 4);
        out.writeInt (dataBytes);
        out.writeRepeatedByte (0x11, (size_t) dataBytes);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock aiffHeaderClaiming (int numChannels, int bitsPerSample, int dataBytes)
    {
        // 44100 as an 80-bit extended float, as AIFF keeps its rate.
        const juce::uint8 rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };

        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian (4 + 26 + 16 + dataBytes);
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian ((short) numChannels);
        out.writeIntBigEndian (dataBytes);
        out.writeShortBigEndian ((short) bitsPerSample);
        out.write (rate44100, sizeof (rate44100));
        out.write ("SSND", 4);
        out.writeIntBigEndian (8 + dataBytes);
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        out.writeRepeatedByte (0x11, (size_t) dataBytes);
        return out.getMemoryBlock();
    }

    juce::int64 statusKilobytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stoll (line.substr (std::strlen (field) + 1));

        return -1;
    }

    /** Starts the process's peak resident memory afresh from what it holds now. */
    bool resetPeakMemory()
    {
        std::ofstream clearRefs ("/proc/self/clear_refs");
        clearRefs << "5";
        clearRefs.close();
        return clearRefs.good();
    }
}

TEST_F (FilePlayback, HeaderClaimingWhatNoRecordingHasNeitherHangsNorHoardsMemory)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock contents;     // none for the file of 64 channels that plays
        bool cachedClip;
    };

    // Playback keeps two channels whatever a header claims. Beyond the bounds of any recording
    // a file counts as unreadable: JUCE's readers would never finish a read of each of these,
    // and would have the resampler take gigabytes for the last.
    const Case cases[] = {
        { "64 channels, the most that play", {}, false },
        { "8000 channels in a cached clip", wavHeaderClaiming (8000, 44100, 44100 * 16000, 16, 16384), true },
        { "65535 channels in a file of the user's", wavHeaderClaiming (65535, 44100, 0x7fffffff, 16, 16384), false },
        { "an AIFF of 32767 bits a sample", aiffHeaderClaiming (2, 32767, 16384), true },
        { "a WAV whose frame comes from a rate of 1 Hz", wavHeaderClaiming (1, 1, 536870916, 100, 16384), false },
        { "a WAV of 2147483647 Hz", wavHeaderClaiming (1, 0x7fffffff, 0x7fffffff, 16, 16384), true },
    };

    const auto good = tone ("good.wav", 44100.0, 2.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto playable = c.contents.isEmpty();
        const auto file = c.cachedClip ? assetFolder().getChildFile ("clips/claims.wav") : folder().getChildFile ("claims.wav");

        if (playable)
        {
            tonvale::test::writeSineFile (file, 44100.0, 3.0, 440.0f, 64, tonvale::test::AudioFileKind::wav, 0.5f, -1.0f);
        }
        else
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithData (c.contents.getData(), c.contents.getSize()));

            // JUCE's basic formats, tried on the contents as playback tries them, take the header
            // as it stands, so playback's own check is what turns it away.
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            ASSERT_NE (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file.createInputStream())), nullptr);
        }

        ASSERT_TRUE (resetPeakMemory());
        const auto residentBefore = statusKilobytes ("VmRSS:");
        auto started = juce::Time::getMillisecondCounterHiRes();

        auto player = std::make_unique<TonvaleProcessor>();
        player->setRateAndBufferSizeDetails (44100.0, blockSize);
        player->playFile (file);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto loudest = 0.0f, worstMismatch = 0.0f;

        for (int i = 0; i < 8; ++i)
        {
            player->processBlock (block, midi);
            loudest = std::max (loudest, block.getMagnitude (0, 0, blockSize));

            for (int s = 0; s < blockSize; ++s)
                worstMismatch = std::max (worstMismatch, std::abs (block.getSample (1, s) + block.getSample (0, s)));
        }

        auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

        // Once the read-ahead has filled its window, it holds all it will.
        EXPECT_TRUE (waitUntilReadAheadRests());
        const auto peakGrowthKb = statusKilobytes ("VmHWM:") - residentBefore;

        if (playable)
        {
            EXPECT_GT (loudest, 0.4f);
            EXPECT_LT (worstMismatch, 0.001f) << "the right channel is the file's second one";
        }
        else
        {
            EXPECT_EQ (loudest, 0.0f);
            EXPECT_EQ (file.existsAsFile(), ! c.cachedClip);
        }

        // The next file, a toggle and the close all go through at once.
        started = juce::Time::getMillisecondCounterHiRes();
        player->playFile (good);
        player->processBlock (block, midi);
        EXPECT_GT (block.getMagnitude (0, 0, blockSize), 0.4f);

        player->playFile (good);
        player->processBlock (block, midi);
        EXPECT_EQ (block.getMagnitude (0, 0, blockSize), 0.0f);

        player.reset();
        elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_LT (elapsedMs, 3000.0);

        // Two-channel blocks of a few seconds come to about 2.3 MB; a read-ahead that kept every
        // channel would take about 24 MB for 64 of them.
        EXPECT_LT (peakGrowthKb, 8 * 1024);

        file.deleteFile();
    }
}

TEST_F (FilePlayback, ReadAheadSleepsOnceItHasDecodedAllItShould)
{
    struct Case
    {
        const char* what;
        double seconds;
        int samplesToRender;
    };

    // The short file is decoded whole before playFile returns and then played past its end; the
    // long one fills its window and waits for the audio thread to use it up.
    const Case cases[] = {
        { "a file that has ended", 0.2, 44100 },
        { "a file whose read-ahead window is full", 30.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = tone ("rest.wav", 44100.0, c.seconds);

        processor.playFile (file);
        render (c.samplesToRender);

        // Once the long file's window is full.
        EXPECT_TRUE (waitUntilReadAheadRests());

        const auto before = readAheadThreadSleeps();
        ASSERT_GE (before, 0) << "the read-ahead thread was not found";
        tonvale::test::pumpMessages (1000);
        const auto sleeps = readAheadThreadSleeps() - before;

        // A look every 100 ms, each followed by the thread's own 1 ms pause, makes about 20;
        // polling after every millisecond would make it about a thousand.
        EXPECT_LE (sleeps, 50);

        processor.playFile (file);
    }
}
