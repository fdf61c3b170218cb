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

        /** Heap allocations made by this many blocks of processBlock. */
        std::size_t allocationsWhileRendering (int numBlocks, int blockSize = 512)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            const tonvale::test::ScopedAllocationCount count;

            for (int i = 0; i < numBlocks; ++i)
                processor.processBlock (buffer, midi);

            return count.count();
        }

        tonvale::test::TemporaryHome home;
        TonvaleProcessor processor;
    };
}

TEST_F (AudioThreadAllocation, SilenceAllocatesNothing)
{
    EXPECT_EQ (allocationsWhileRendering (50), (std::size_t) 0);
}

TEST_F (AudioThreadAllocation, PlayingAFileAllocatesNothingFromTheFirstBlock)
{
    struct Case
    {
        double fileRate;
        int blockSize;
    };

    // The last two: the device started with larger blocks than the ones known when the file was loaded.
    for (const auto& c : { Case { 44100.0, 512 }, Case { 48000.0, 512 }, Case { 22050.0, 512 }, Case { 48000.0, 100 },
                           Case { 48000.0, 2048 }, Case { 96000.0, 4096 } })
    {
        const auto file = tonvale::test::writeSineFile (home.getHome().getChildFile ("tone.wav"), c.fileRate, 3.0);
        processor.playFile (file);

        // Through the end of the file and on into the silence after it.
        EXPECT_EQ (allocationsWhileRendering (400, c.blockSize), (std::size_t) 0)
            << c.fileRate << " Hz in blocks of " << c.blockSize;

        processor.playFile (file);
    }
}
