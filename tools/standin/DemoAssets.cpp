/*
 * Draws portraits and synthesises or converts audio, handing each result back as the bytes of a
 * whole PNG or WAV file held in a string. Both audio functions go through writeWav, which owns the
 * memory block and the writer and leaves the samples to a callback. Nothing is shared between
 * calls, and a WAV that cannot be written comes back as an empty string.
 */
#include "DemoAssets.h"

#include "AudioWriter.h"

namespace tonvale::demo
{
    namespace
    {
        constexpr double clipSampleRate = 44100.0;

        std::string toStdString (const juce::MemoryBlock& block)
        {
            return { static_cast<const char*> (block.getData()), block.getSize() };
        }

        /** Writes a WAV file with whatever the function gives the writer. */
        std::string writeWav (double sampleRate, int numChannels, const std::function<bool (juce::AudioFormatWriter&)>& write)
        {
            // Declared before the writer, whose stream fills this block and so must be gone before
            // the block is.
            juce::MemoryBlock bytes;
            juce::WavAudioFormat wav;
            auto writer = createAudioWriter (wav, std::make_unique<juce::MemoryOutputStream> (bytes, false), sampleRate, numChannels, 16);

            if (writer == nullptr)
                return {};

            if (! write (*writer))
                return {};

            writer.reset();     // writes the header's final sizes and frees the stream
            return toStdString (bytes);
        }

        std::string writeWav (const juce::AudioBuffer<float>& audio, double sampleRate)
        {
            return writeWav (sampleRate, audio.getNumChannels(), [&] (juce::AudioFormatWriter& writer)
            {
                return writer.writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            });
        }
    }

    std::string drawPortrait (const juce::String& initials, juce::Colour top, juce::Colour bottom)
    {
        constexpr int size = 200;
        juce::Image image (juce::Image::ARGB, size, size, true);

        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, (float) size, (float) size, false));
            g.fillAll();

            g.setColour (juce::Colours::white.withAlpha (0.16f));
            g.fillEllipse (62.0f, 34.0f, 76.0f, 76.0f);
            // Reaches from y 124 down to 254, so the image's lower edge cuts the ellipse into
            // shoulders.
            g.fillEllipse (22.0f, 124.0f, 156.0f, 130.0f);

            // The dark copy is drawn first, 2 right and 3 down, so that the white letters leave
            // only its edge showing as a shadow.
            g.setColour (juce::Colours::black.withAlpha (0.25f));
            g.setFont (70.0f);
            g.drawText (initials, image.getBounds().translated (2, 3), juce::Justification::centred);

            g.setColour (juce::Colours::white);
            g.drawText (initials, image.getBounds(), juce::Justification::centred);
        }

        juce::MemoryBlock bytes;
        juce::MemoryOutputStream stream (bytes, false);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        // The stream is still alive here, and its block may have grown beyond the PNG; flushing
        // trims it to the bytes written.
        stream.flush();
        return toStdString (bytes);
    }

    std::string renderChord (const std::vector<double>& frequenciesHz, double seconds)
    {
        const auto numSamples = (int) (clipSampleRate * seconds);
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();

        // Without notes the clip is silence of the full length, and the gain below never divides
        // by zero.
        if (frequenciesHz.empty())
            return writeWav (audio, clipSampleRate);

        // A note with its overtone stays within 1.3 times this gain, so the sum stays within 0.65
        // of full scale however many notes there are; four notes get 0.125 each.
        const auto gain = 0.5f / (float) frequenciesHz.size();

        for (int channel = 0; channel < 2; ++channel)
        {
            // A slight detune between the channels makes the chord sound wider than a test tone.
            const auto detune = channel == 0 ? 0.999 : 1.001;
            auto* samples = audio.getWritePointer (channel);

            for (std::size_t note = 0; note < frequenciesHz.size(); ++note)
            {
                const auto phaseStep = juce::MathConstants<double>::twoPi * frequenciesHz[note] * detune / clipSampleRate;
                // Each note starts 60 ms (2646 samples) after the one before, like a strummed
                // chord; one that would start past the end is left out.
                const auto onset = (int) (note * 0.06 * clipSampleRate);

                for (int i = onset; i < numSamples; ++i)
                {
                    const auto t = (double) (i - onset) / clipSampleRate;
                    // Rises over 20 ms so that the note starts without a click, and has died away
                    // to about 0.11 after one second.
                    const auto envelope = std::min (1.0, t / 0.02) * std::exp (-2.2 * t);
                    const auto phase = phaseStep * (i - onset);
                    samples[i] += gain * (float) (envelope * (std::sin (phase) + 0.3 * std::sin (2.0 * phase)));
                }
            }
        }

        // A short fade at the end, so the clip stops without a click.
        const auto fade = std::min (numSamples, (int) (0.05 * clipSampleRate));
        // The fade takes 2205 samples; a shorter clip fades over its whole length, which keeps the
        // start index from going below zero.
        audio.applyGainRamp (numSamples - fade, fade, 1.0f, 0.0f);

        return writeWav (audio, clipSampleRate);
    }

    std::string convertToWav (const std::string& audioBytes)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        // The stream reads audioBytes in place without a copy, so the string has to outlive the
        // reader.
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (audioBytes.data(), audioBytes.size(), false)));

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0)
            return {};

        // Uploads are shorter than ten minutes; anything longer is cut there.
        const auto numSamples = std::min (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 600.0));
        // Mono stays mono, and a six-channel source comes out with two.
        const auto numChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);

        // The source's own sample rate is passed on, so nothing is resampled.
        return writeWav (reader->sampleRate, numChannels, [&] (juce::AudioFormatWriter& writer)
        {
            return writer.writeFromAudioReader (*reader, 0, numSamples);
        });
    }
}
