#include "PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    class AudioThreadAllocation : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! tonvale::test::allocationCountingAvailable())
                GTEST_SKIP() << "allocations cannot be counted in this build";

            processor.setRateAndBufferSizeDetails (44100.0, 512);

            // A counter that sees nothing would pass every test below. The pointers escape
            // through a volatile, so the optimiser cannot drop the allocations.
            static void* volatile escaped = nullptr;
            const tonvale::test::ScopedAllocationCount probe;
            escaped = std::malloc (16);
            std::free (escaped);
            escaped = ::operator new (16);
            ::operator delete (escaped);
            ASSERT_EQ (probe.count(), (std::size_t) 2);
        }

        struct Rendered
        {
            std::size_t allocations = 0;
            float openingPeak = 0.0f;   // over the first 8192 samples
        };

        /** Heap allocations made on this thread by this many blocks of processBlock (the
            read-ahead thread's own are not counted), and how loud the output began. */
        Rendered renderWhileCounting (int numBlocks, int blockSize = 512)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            Rendered rendered;

            const tonvale::test::ScopedAllocationCount count;

            for (int i = 0; i < numBlocks; ++i)
            {
                processor.processBlock (buffer, midi);

                if (i * blockSize < 8192)
                    rendered.openingPeak = std::max (rendered.openingPeak, buffer.getMagnitude (0, 0, blockSize));
            }

            rendered.allocations = count.count();
            return rendered;
        }

        tonvale::test::TemporaryHome home;
        TonvaleProcessor processor;
    };
}

TEST_F (AudioThreadAllocation, SilenceAllocatesNothing)
{
    EXPECT_EQ (renderWhileCounting (50).allocations, (std::size_t) 0);
}

TEST_F (AudioThreadAllocation, PlayingAFileAllocatesNothingFromTheFirstBlock)
{
    enum class Kind { wav, mp3 };

    struct Case
    {
        Kind kind;
        double fileRate;
        double seconds;
        int blockSize;
    };

    // The device started with larger blocks than the ones known when the file was loaded in
    // the cases of 2048 and 4096. JUCE's MP3 reader allocates as it decodes, and a long file
    // is where a copy of the whole file would show.
    const Case cases[] = {
        { Kind::wav, 44100.0, 3.0, 512 },  { Kind::wav, 48000.0, 3.0, 512 },  { Kind::wav, 22050.0, 3.0, 512 },
        { Kind::wav, 48000.0, 3.0, 100 },  { Kind::wav, 48000.0, 3.0, 2048 }, { Kind::wav, 96000.0, 3.0, 4096 },
        { Kind::mp3, 44100.0, 3.0, 512 },  { Kind::mp3, 48000.0, 3.0, 4096 },
        { Kind::wav, 48000.0, 600.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind == Kind::mp3 ? "MP3" : "WAV") + " of " + juce::String (c.seconds) + " s at "
                      + juce::String (c.fileRate) + " Hz in blocks of " + juce::String (c.blockSize));

        const auto file = c.kind == Kind::mp3
                              ? tonvale::test::writeSineMp3File (home.getHome().getChildFile ("tone.mp3"), c.fileRate, c.seconds)
                              : tonvale::test::writeSineFile (home.getHome().getChildFile ("tone.wav"), c.fileRate, c.seconds);
        ASSERT_TRUE (file.existsAsFile()) << "MP3 fixtures need Debian's lame on PATH (.ci/install-deps installs it)";

        processor.playFile (file);

        // Far past the first decoded block, so into blocks that the read-ahead thread decodes
        // and swaps in while these are rendered, and for the short files on into the silence
        // after their end.
        const auto rendered = renderWhileCounting (400, c.blockSize);
        EXPECT_EQ (rendered.allocations, (std::size_t) 0);
        EXPECT_GT (rendered.openingPeak, 0.4f) << "the file was decoded before its first block";

        processor.playFile (file);
        file.deleteFile();
    }
}
