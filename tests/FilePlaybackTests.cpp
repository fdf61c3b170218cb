#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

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

        /** Renders this many samples in device-sized blocks, with noise on the input. */
        juce::AudioBuffer<float> render (int numSamples)
        {
            juce::AudioBuffer<float> result (2, numSamples);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (1);

            for (int start = 0; start < numSamples; start += blockSize)
            {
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
