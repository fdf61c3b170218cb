#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/**
    The audio processor that the standalone frame hosts.

    It has no parameters, no MIDI and no plug-in state. Its output is silence, or the one file
    that playFile() loaded; the live input never reaches the output.

    Threads: processBlock() runs on the audio thread under the callback lock that the processor
    player holds. The loaded file is decoded on the processor's own read-ahead thread.
    Everything else, construction and destruction included, runs on the message thread.
*/
class TonvaleProcessor  : public juce::AudioProcessor
{
public:
    TonvaleProcessor();
    ~TonvaleProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The processor's own settings file, opened on first use; never null. Its folder is the
        artist asset folder. */
    juce::PropertiesFile* getPropertiesFile();

    /** The access token from the credential store, or empty text when none can be had. A token
        still kept in the settings file under "token" is moved into the store first. */
    juce::String getStoredToken();

    /** Files the token in the credential store in place of the previous one; empty text leaves
        no token stored. */
    void setStoredToken (const juce::String& newToken);

    /** Plays the file from its start in place of whatever plays; the file that is loaded
        already is stopped and unloaded instead. A file that no basic format reads, or whose
        header claims what no recording has (more than 64 channels, more than 32 bits a
        sample, a rate outside 1 to 768 kHz), plays nothing; it is deleted when it lies in the
        artist asset folder (a cached clip, which the asset thread fetches again), and anywhere
        else it stays. The file is decoded ahead on the read-ahead thread; this returns once
        its first block is ready, or after a short wait. */
    void playFile (juce::File file);

    /** The settings options of the processor's settings file. Code that does not hold the
        processor finds the artist asset folder through these same options. */
    static juce::PropertiesFile::Options getPropertiesOptions();

private:
    //==============================================================================
    std::unique_ptr<juce::PropertiesFile> propertiesFile;

    // Decodes the loaded file ahead of the audio thread. Declared before the chain whose
    // reader uses it, so that it outlives the chain. Linux refuses a thread name of more than
    // 15 bytes, and this one should show in a debugger or top.
    juce::TimeSliceThread readAheadThread { "file-read-ahead" };
    std::unique_ptr<juce::ResamplingAudioSource> playbackSource;
    juce::File currentFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleProcessor)
};
