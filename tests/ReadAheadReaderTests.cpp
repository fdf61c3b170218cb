/*
 * Holds a decoder back at a gate and checks what playback gives out meanwhile: silence without
 * moving on before the opening block is decoded, silence with time running on after it. The
 * fixture nests the gated source in a ReadAheadReader and that in a ReadAheadReaderSource, keeping
 * plain pointers to the inner two. Decoding runs on the fixture's thread while the test thread
 * pulls blocks of 512 samples. A sample's value follows from its position, so a pulled block shows
 * which part of the source it came from.
 */
#include "ReadAheadReader.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    /** A mono source that never holds silence, whose reads from a chosen position on wait
        until the test opens the gate: a disk as slow as a test needs. */
    class GatedReader  : public juce::AudioFormatReader
    {
    public:
        explicit GatedReader (juce::int64 length)
            : AudioFormatReader (nullptr, "gated")
        {
            sampleRate = 44100.0;
            numChannels = 1;
            lengthInSamples = length;
            bitsPerSample = 32;
            usesFloatingPointData = true;
        }

        // Runs from 0.25 up to 0.745 and starts over every 100 samples; position 150 gives 0.25 +
        // 0.5 * 50 / 100 = 0.5. A step of 512 samples moves the pattern on by 12, so a block that
        // is played twice or left out does not match.
        static float sampleAt (juce::int64 position)     { return 0.25f + 0.5f * (float) (position % 100) / 100.0f; }

        bool readSamples (int* const* destChannels, int, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            if (startSampleInFile + numSamples > freeUpTo.load())
                gate.wait();

            // JUCE passes int pointers even for float data; usesFloatingPointData tells it that
            // the bits written here are floats.
            auto* dest = reinterpret_cast<float*> (destChannels[0]) + startOffsetInDestBuffer;

            for (int i = 0; i < numSamples; ++i)
                dest[i] = sampleAt (startSampleInFile + i);

            return true;
        }

        std::atomic<juce::int64> freeUpTo { 0 };
        // Manual reset: one signal leaves the gate open for the later reads too.
        juce::WaitableEvent gate { true };
    };

    class ReadAhead  : public ::testing::Test
    {
    protected:
        static constexpr int blockSize = 512;
        static constexpr int samplesPerBlock = ReadAheadReader::samplesPerBlock;

        ReadAhead()
        {
            auto gated = std::make_unique<GatedReader> (4 * samplesPerBlock);
            source = gated.get();
            auto reader = std::make_unique<ReadAheadReader> (std::move (gated), thread, 2 * samplesPerBlock);
            readAhead = reader.get();
            playback = std::make_unique<ReadAheadReaderSource> (std::move (reader));
            playback->prepareToPlay (blockSize, 44100.0);
            thread.startThread();
        }

        // The gate belongs to the source, which playback owns through the reader, so it is
        // signalled before playback goes. The thread stops last, as the reader was given a
        // reference to it.
        ~ReadAhead() override
        {
            // A decode that still waits at the gate would hold up the reader's destruction.
            source->gate.signal();
            playback.reset();
            thread.stopThread (2000);
        }

        /** The next block of the source, as the audio thread pulls it. */
        juce::AudioBuffer<float> pull()
        {
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            playback->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            return block;
        }

        /** Whether both channels hold the source's samples from this position on. */
        static bool holdsSourceFrom (const juce::AudioBuffer<float>& block, juce::int64 position)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    if (block.getSample (ch, i) != GatedReader::sampleAt (position + i))
                        return false;

            return true;
        }

        static bool isSilent (const juce::AudioBuffer<float>& block)
        {
            return block.getMagnitude (0, 0, block.getNumSamples()) == 0.0f
                && block.getMagnitude (1, 0, block.getNumSamples()) == 0.0f;
        }

        juce::TimeSliceThread thread { "test-read-ahead" };
        GatedReader* source = nullptr;
        ReadAheadReader* readAhead = nullptr;
        std::unique_ptr<ReadAheadReaderSource> playback;
    };
}

TEST_F (ReadAhead, FileWaitsAtItsStartUntilTheOpeningBlockIsDecoded)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (isSilent (pull())) << "block " << i;

    EXPECT_EQ (playback->getNextReadPosition(), 0);

    source->gate.signal();
    ASSERT_TRUE (readAhead->waitForStart (5000));

    EXPECT_TRUE (holdsSourceFrom (pull(), 0));
    EXPECT_TRUE (holdsSourceFrom (pull(), blockSize));
}

TEST_F (ReadAhead, UnderrunIsSilentOnBothChannelsAndThePlayKeepsItsTime)
{
    source->freeUpTo = samplesPerBlock;
    ASSERT_TRUE (readAhead->waitForStart (5000));

    juce::int64 position = 0;

    for (; position < samplesPerBlock; position += blockSize)
        ASSERT_TRUE (holdsSourceFrom (pull(), position)) << position;

    for (int i = 0; i < 8; ++i, position += blockSize)
        ASSERT_TRUE (isSilent (pull())) << position;

    source->gate.signal();
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    auto block = pull();

    // The position moves on only before another pull, so on leaving the loop it belongs to the
    // block in hand. After a time-out that block is still silent and the check below fails, since
    // the source never gives 0.
    while (isSilent (block) && juce::Time::getMillisecondCounter() < deadline)
    {
        position += blockSize;
        juce::Thread::sleep (1);
        block = pull();
    }

    EXPECT_TRUE (holdsSourceFrom (block, position));
}
