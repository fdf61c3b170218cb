#include "ReadAheadReader.h"

#include <algorithm>

namespace
{
    constexpr int playedChannels = 2;

    juce::int64 blockStartOf (juce::int64 position)
    {
        return (position / ReadAheadReader::samplesPerBlock) * ReadAheadReader::samplesPerBlock;
    }
}

//==============================================================================
ReadAheadReader::ReadAheadReader (std::unique_ptr<juce::AudioFormatReader> sourceToUse,
                                  juce::TimeSliceThread& threadToUse,
                                  int samplesToBuffer)
    : AudioFormatReader (nullptr, sourceToUse->getFormatName()),
      source (std::move (sourceToUse)),
      thread (threadToUse)
{
    sampleRate = source->sampleRate;
    lengthInSamples = juce::jmax ((juce::int64) 0, source->lengthInSamples);
    numChannels = (unsigned int) playedChannels;
    bitsPerSample = 32;
    usesFloatingPointData = true;

    // A short file, a preview clip say, takes only the blocks that it fills.
    const auto blocksInFile = lengthInSamples / samplesPerBlock + (lengthInSamples % samplesPerBlock != 0 ? 1 : 0);
    const auto wantedSlots = juce::jmax (2, (samplesToBuffer + samplesPerBlock - 1) / samplesPerBlock);
    const auto numSlots = (int) juce::jlimit ((juce::int64) 1, (juce::int64) wantedSlots, blocksInFile);
    const auto bufferSamples = (int) juce::jlimit ((juce::int64) 1, (juce::int64) samplesPerBlock, lengthInSamples);

    buffers.reserve ((size_t) numSlots + 1);

    for (int i = 0; i <= numSlots; ++i)
        buffers.emplace_back (playedChannels, bufferSamples);

    slots.resize ((size_t) numSlots);

    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i].buffer = i;

    spareBuffer = numSlots;

    // Nothing to decode, so nothing to wait for.
    if (lengthInSamples == 0)
    {
        startDecoded = true;
        startDecodedEvent.signal();
    }

    thread.addTimeSliceClient (this);
}

ReadAheadReader::~ReadAheadReader()
{
    // Waits for a block being decoded: a few milliseconds at most.
    thread.removeTimeSliceClient (this);
}

bool ReadAheadReader::waitForStart (int timeoutMs)
{
    return startDecodedEvent.wait (timeoutMs);
}

//==============================================================================
bool ReadAheadReader::findBlockToDecode (juce::int64& blockStart, int& slotIndex) const
{
    const auto numSlots = (juce::int64) slots.size();
    const auto windowStart = blockStartOf (juce::jmax ((juce::int64) 0, nextReadPosition.load (std::memory_order_relaxed)));
    const auto windowEnd = windowStart + numSlots * samplesPerBlock;

    auto isHeld = [this] (juce::int64 start)
    {
        return std::any_of (slots.begin(), slots.end(), [start] (const Slot& s) { return s.start == start; });
    };

    for (auto start = windowStart; start < windowEnd && start < lengthInSamples; start += samplesPerBlock)
    {
        if (isHeld (start))
            continue;

        // As many slots as the window has blocks, so one that the window lacks leaves a slot
        // that is empty or holds a block outside it.
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const auto held = slots[i].start;

            if (held < windowStart || held >= windowEnd)
            {
                blockStart = start;
                slotIndex = (int) i;
                return true;
            }
        }

        jassertfalse;
        return false;
    }

    return false;
}

void ReadAheadReader::decode (juce::AudioBuffer<float>& into, juce::int64 blockStart, int numSamples)
{
    into.clear();

    const auto channelsToRead = source->numChannels > 1 ? 2 : 1;
    int* const channels[] = { reinterpret_cast<int*> (into.getWritePointer (0)),
                              channelsToRead > 1 ? reinterpret_cast<int*> (into.getWritePointer (1)) : nullptr };

    // Whatever a failed read did deliver is kept: JUCE's MP3 reader fails a block that it
    // could not fill to its end, and silences only the rest. Fixed-point samples are converted
    // here, since JUCE's own conversion is skipped after a failure; the block was cleared, so
    // what nothing wrote stays silent either way.
    source->read (channels, channelsToRead, blockStart, numSamples, false);

    if (! source->usesFloatingPointData)
        for (int ch = 0; ch < channelsToRead; ++ch)
            juce::FloatVectorOperations::convertFixedToFloat (into.getWritePointer (ch), channels[ch],
                                                              1.0f / (float) 0x7fffffff, numSamples);

    if (channelsToRead == 1)
        into.copyFrom (1, 0, into, 0, 0, numSamples);
}

int ReadAheadReader::useTimeSlice()
{
    juce::int64 blockStart = 0;
    int slotIndex = 0;

    // The window is full, or everything up to the file's end is decoded: the audio thread
    // needs a while to use up a block, so nothing is missed by looking only now and then.
    if (! findBlockToDecode (blockStart, slotIndex))
        return idleLookIntervalMs;

    auto& spare = buffers[(size_t) spareBuffer];
    const auto numSamples = (int) juce::jmin ((juce::int64) spare.getNumSamples(), lengthInSamples - blockStart);
    decode (spare, blockStart, numSamples);

    {
        const juce::SpinLock::ScopedLockType sl (slotLock);
        std::swap (slots[(size_t) slotIndex].buffer, spareBuffer);
        slots[(size_t) slotIndex].start = blockStart;
    }

    if (blockStart == 0)
    {
        startDecoded.store (true, std::memory_order_release);
        startDecodedEvent.signal();
    }

    return 0;
}

//==============================================================================
bool ReadAheadReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    auto silence = [&] (int offset, int count)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::zeromem (destChannels[ch] + startOffsetInDestBuffer + offset, sizeof (float) * (size_t) count);
    };

    const juce::SpinLock::ScopedTryLockType sl (slotLock);

    if (! sl.isLocked())
    {
        silence (0, numSamples);
    }
    else
    {
        for (int done = 0; done < numSamples;)
        {
            const auto position = startSampleInFile + done;
            const auto blockStart = blockStartOf (position);
            const auto offsetInBlock = (int) (position - blockStart);
            const auto count = (int) juce::jmin ((juce::int64) (numSamples - done), blockStart + samplesPerBlock - position);

            const auto slot = std::find_if (slots.begin(), slots.end(), [blockStart] (const Slot& s) { return s.start == blockStart; });

            if (slot == slots.end())
            {
                silence (done, count);
            }
            else
            {
                const auto& block = buffers[(size_t) slot->buffer];
                const auto available = juce::jlimit (0, count, block.getNumSamples() - offsetInBlock);

                if (available > 0)
                    for (int ch = 0; ch < numDestChannels; ++ch)
                        if (destChannels[ch] != nullptr)
                            std::memcpy (destChannels[ch] + startOffsetInDestBuffer + done,
                                         block.getReadPointer (ch, offsetInBlock),
                                         sizeof (float) * (size_t) available);

                silence (done + available, count - available);
            }

            done += count;
        }
    }

    nextReadPosition.store (startSampleInFile + numSamples, std::memory_order_relaxed);
    return true;
}

//==============================================================================
ReadAheadReaderSource::ReadAheadReaderSource (std::unique_ptr<ReadAheadReader> readerToOwn)
    : AudioFormatReaderSource (readerToOwn.get(), true),
      readAhead (*readerToOwn)
{
    readerToOwn.release();
}

void ReadAheadReaderSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (getNextReadPosition() == 0 && ! readAhead.isStartDecoded())
    {
        info.clearActiveBufferRegion();
        return;
    }

    AudioFormatReaderSource::getNextAudioBlock (info);
}
