// The processor's audio callback with a loaded file, beside the bare JUCE source chain that it
// wraps, driven the same way: a 48 kHz stereo file on a 44.1 kHz device in 512-sample blocks.
// The ratio of the two is what the processor's own code adds.

#include "AudioWriter.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int blockSize = 512;
    constexpr double deviceRate = 44100.0;
    constexpr double fileRate = 48000.0;
    constexpr double fileSeconds = 20.0;

    // About what fits in the file before it runs out and would be rendering silence.
    constexpr int blocksPerPass = (int) (fileSeconds * deviceRate / blockSize) - 16;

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
        processor.playFile (testFile());

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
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
                juce::MemoryBlock contents;
                testFile().loadFileAsData (contents);
                reader = formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (std::move (contents)));
            }
            else
            {
                reader = formats.createReaderFor (testFile());
            }

            auto resampler = std::make_unique<juce::ResamplingAudioSource> (new juce::AudioFormatReaderSource (reader, true), true, 2);
            resampler->setResamplingRatio (fileRate / deviceRate);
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
                chain = makeChain();
                blocks = 0;
                state.ResumeTiming();
            }

            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void bareChainReadingTheFile (benchmark::State& state)     { bareChain (state, false); }
    void bareChainReadingMemory (benchmark::State& state)      { bareChain (state, true); }
}

BENCHMARK (processorWithLoadedFile);
BENCHMARK (bareChainReadingMemory);
BENCHMARK (bareChainReadingTheFile);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    benchmarkFolder().deleteRecursively();
    return 0;
}
