#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

//==============================================================================
/**
    A file's first two channels, decoded ahead of the audio thread on a TimeSliceThread.

    It stands where JUCE's BufferingAudioReader would, for three reasons of its own:
    - it always delivers two channels, a mono file's channel copied, and both are silent
      wherever a block is not decoded (JUCE copies a mono channel only after a read that
      succeeded, which an underrun or a short MP3 block is not);
    - its memory is a fixed window of two-channel blocks, whatever number of channels the
      file's header claims;
    - once the window holds everything up to the file's end, or is full, it looks again only
      every idleLookIntervalMs (JUCE's asks again after 1 ms for as long as its window is not
      full, which at a file's end is for ever).

    Blocks are decoded outside the lock, and the lock is held only to swap one in and while
    the audio thread copies; the audio thread only tries the lock, and hears silence for that
    block in the rare case that a swap holds it.

    Threads: constructed and destroyed on the message thread; readSamples() and
    isStartDecoded() on the audio thread; the source reader is used only on the read-ahead
    thread once this is constructed.
*/
class ReadAheadReader final  : public juce::AudioFormatReader,
                               private juce::TimeSliceClient
{
public:
    /** Decoded blocks are of this many samples. */
    static constexpr int samplesPerBlock = 32768;

    static constexpr int idleLookIntervalMs = 100;

    /** Starts decoding at once; keeps at least two blocks, and as many as samplesToBuffer
        fills. */
    ReadAheadReader (std::unique_ptr<juce::AudioFormatReader> source,
                     juce::TimeSliceThread& thread,
                     int samplesToBuffer);

    ~ReadAheadReader() override;

    /** Waits, for at most this long, until the file's opening block is decoded; says whether
        it is. */
    bool waitForStart (int timeoutMs);

    bool isStartDecoded() const noexcept    { return startDecoded.load (std::memory_order_acquire); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Slot
    {
        int buffer = 0;
        juce::int64 start = -1;     // the first sample of the block it holds; -1 for none
    };

    int useTimeSlice() override;

    /** The start of the next block the window lacks, and the slot it may take; false when the
        window holds all it should. Only the read-ahead thread changes the slots, so it reads
        them without the lock. */
    bool findBlockToDecode (juce::int64& blockStart, int& slotIndex) const;

    void decode (juce::AudioBuffer<float>& into, juce::int64 blockStart, int numSamples);

    std::unique_ptr<juce::AudioFormatReader> source;
    juce::TimeSliceThread& thread;

    // One buffer more than slots: the spare is decoded into while no slot names it.
    std::vector<juce::AudioBuffer<float>> buffers;
    std::vector<Slot> slots;
    int spareBuffer = 0;
    juce::SpinLock slotLock;

    // Where the audio thread will read next; the window starts at its block.
    std::atomic<juce::int64> nextReadPosition { 0 };

    std::atomic<bool> startDecoded { false };
    juce::WaitableEvent startDecodedEvent { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadAheadReader)
};

//==============================================================================
/**
    The reader source over a ReadAheadReader, which holds the file at its start until the
    opening block is decoded: the audio thread hears silence meanwhile, and a slow disk delays
    the sound instead of cutting off its beginning. Later underruns are silent and play on, so
    the file keeps its time.

    Threads: as AudioFormatReaderSource; getNextAudioBlock() on the audio thread.
*/
class ReadAheadReaderSource final  : public juce::AudioFormatReaderSource
{
public:
    explicit ReadAheadReaderSource (std::unique_ptr<ReadAheadReader> readerToOwn);

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    const ReadAheadReader& readAhead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadAheadReaderSource)
};
