/*
 * Generates sine tones as test audio, sample by sample, and writes them as WAV or AIFF, or as MP3
 * by way of a temporary WAV and an external encoder. Both kinds of file take their samples from
 * the same formula, so a test can compare decoded audio with computed values.
 */
#include "AudioFixtures.h"

#include "AudioWriter.h"

namespace tonvale::test
{
    // The phase is worked out in double precision from the absolute position. At 48000 Hz a 12000
    // Hz tone is a quarter turn on at position 1, which gives the full amplitude.
    float sineSample (double sampleRate, float frequencyHz, juce::int64 position, float amplitude)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * (double) position / sampleRate);
    }

    juce::File writeSineFile (const juce::File& file, double sampleRate, double seconds,
                              float frequencyHz, int numChannels, AudioFileKind kind, float amplitude,
                              float secondChannelSign)
    {
        // A JUCE file output stream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        file.getParentDirectory().createDirectory();

        std::unique_ptr<juce::AudioFormat> format;

        if (kind == AudioFileKind::wav)
            format = std::make_unique<juce::WavAudioFormat>();
        else
            format = std::make_unique<juce::AiffAudioFormat>();

        auto writer = createAudioWriter (*format, file.createOutputStream(), sampleRate, numChannels, 16);
        jassert (writer != nullptr);

        const auto totalSamples = (juce::int64) std::llround (sampleRate * seconds);
        constexpr int blockSize = 4096;
        juce::AudioBuffer<float> block (numChannels, blockSize);

        for (juce::int64 start = 0; start < totalSamples; start += blockSize)
        {
            // The last block may be short: 44100 samples make ten blocks of 4096 and one of 3140.
            const auto count = (int) std::min<juce::int64> (blockSize, totalSamples - start);

            for (int i = 0; i < count; ++i)
            {
                // Counting from the start of the file, not of the block, keeps the wave continuous
                // across blocks.
                const auto value = sineSample (sampleRate, frequencyHz, start + i, amplitude);

                for (int ch = 0; ch < numChannels; ++ch)
                    block.setSample (ch, i, ch == 1 ? secondChannelSign * value : value);
            }

            writer->writeFromAudioSampleBuffer (block, 0, count);
        }

        return file;
    }

    juce::File writeSineMp3File (const juce::File& file, double sampleRate, double seconds,
                                 float frequencyHz, float amplitude, int numChannels, float secondChannelSign)
    {
        // The source lies beside the target: "tone.mp3" is encoded from "tone.source.wav".
        const auto source = writeSineFile (file.withFileExtension ("source.wav"), sampleRate, seconds,
                                           frequencyHz, numChannels, AudioFileKind::wav, amplitude, secondChannelSign);
        // Without this, an MP3 from an earlier run could pass the existence check at the end.
        file.deleteFile();

        juce::StringArray arguments { "lame", "--quiet", "-b", "128" };

        if (numChannels == 1)
            arguments.addArray ({ "-m", "m" });

        arguments.addArray ({ source.getFullPathName(), file.getFullPathName() });

        juce::ChildProcess lame;
        // The flags of 0 capture no output, so there is no pipe for the encoder to fill while it
        // is waited for.
        const auto finished = lame.start (arguments, 0) && lame.waitForProcessToFinish (120000);

        if (! finished)
            lame.kill();

        source.deleteFile();
        return finished && lame.getExitCode() == 0 && file.existsAsFile() ? file : juce::File();
    }
}
