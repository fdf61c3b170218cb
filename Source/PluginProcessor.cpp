#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "AssetCache.h"
#include "CredentialStore.h"

namespace
{
    const juce::Identifier legacyTokenKey { "token" };

    constexpr int largestExpectedBlockSize = 8192;
}

//==============================================================================
TonvaleProcessor::TonvaleProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

TonvaleProcessor::~TonvaleProcessor()
{
    // Opening a settings file that was never opened writes nothing, so an unused processor
    // leaves the disk as it was.
    getPropertiesFile()->saveIfNeeded();
}

//==============================================================================
const juce::String TonvaleProcessor::getName() const    { return "Tonvale"; }

void TonvaleProcessor::prepareToPlay (double, int)      {}
void TonvaleProcessor::releaseResources()               {}

double TonvaleProcessor::getTailLengthSeconds() const   { return 0.0; }
bool TonvaleProcessor::acceptsMidi() const              { return false; }
bool TonvaleProcessor::producesMidi() const             { return false; }
bool TonvaleProcessor::isMidiEffect() const             { return false; }

juce::AudioProcessorEditor* TonvaleProcessor::createEditor()   { return new TonvaleProcessorEditor (*this); }
bool TonvaleProcessor::hasEditor() const                        { return true; }

int TonvaleProcessor::getNumPrograms()                                  { return 1; }
int TonvaleProcessor::getCurrentProgram()                               { return 0; }
void TonvaleProcessor::setCurrentProgram (int)                          {}
const juce::String TonvaleProcessor::getProgramName (int)               { return {}; }
void TonvaleProcessor::changeProgramName (int, const juce::String&)     {}

void TonvaleProcessor::getStateInformation (juce::MemoryBlock&)         {}
void TonvaleProcessor::setStateInformation (const void*, int)           {}

//==============================================================================
void TonvaleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // The device input must never reach the output, or the singer hears a feedback loop.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        buffer.clear();

    if (playbackSource != nullptr)
        playbackSource->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
}

bool TonvaleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == mainOutput;
}

//==============================================================================
juce::PropertiesFile::Options TonvaleProcessor::getPropertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tonvale";
    options.filenameSuffix = "settings";
    options.folderName = "Tonvale";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile* TonvaleProcessor::getPropertiesFile()
{
    if (propertiesFile == nullptr)
        propertiesFile = std::make_unique<juce::PropertiesFile> (getPropertiesOptions());

    return propertiesFile.get();
}

juce::String TonvaleProcessor::getStoredToken()
{
    auto* settings = getPropertiesFile();

    if (settings->containsKey (legacyTokenKey.toString()))
    {
        // A token kept in plain text by an earlier version moves into the credential store;
        // the key goes whether or not the store takes it, so it never stays on disk.
        const auto legacyToken = settings->getValue (legacyTokenKey.toString());
        settings->removeValue (legacyTokenKey.toString());
        settings->saveIfNeeded();

        if (legacyToken.isNotEmpty())
        {
            CredentialStore::getInstance().store (legacyToken);
            return legacyToken;
        }
    }

    return CredentialStore::getInstance().load();
}

void TonvaleProcessor::setStoredToken (const juce::String& newToken)
{
    if (newToken.isEmpty())
        CredentialStore::getInstance().clear();
    else
        CredentialStore::getInstance().store (newToken);
}

//==============================================================================
namespace
{
    /** The reader decodes from a copy of the file in memory, so the audio thread that pulls
        the samples never waits on the disk. */
    juce::AudioFormatReader* createPlaybackReader (const juce::File& file)
    {
        juce::MemoryBlock contents;

        if (! file.existsAsFile() || ! file.loadFileAsData (contents))
            return nullptr;

        juce::AudioFormatManager formatManager;
        formatManager.registerBasicFormats();

        return formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (std::move (contents)));
    }
}

void TonvaleProcessor::playFile (juce::File file)
{
    if (playbackSource != nullptr && file == currentFile)
    {
        std::unique_ptr<juce::ResamplingAudioSource> unloaded;

        {
            const juce::ScopedLock sl (getCallbackLock());
            unloaded = std::move (playbackSource);
        }

        // The chain is destroyed outside the lock, so the audio thread never waits on a file
        // being closed.
        unloaded.reset();
        currentFile = juce::File();
        return;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (createPlaybackReader (file));

    if (reader == nullptr)
    {
        // Only a cached asset may go: the asset thread fetches a missing one again, whereas a
        // file elsewhere (a converted result, say) is the user's.
        if (file.existsAsFile() && file.isAChildOf (AssetCache::getAssetFolder (*this)))
            file.deleteFile();

        return;
    }

    // Before the device has started there is no rate yet; the frame's provisional rate stands in.
    const auto deviceRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    const auto fileSampleRate = reader->sampleRate;
    auto readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    readerSource->setLooping (false);

    auto resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.release(), true, 2);
    resampler->setResamplingRatio (fileSampleRate / deviceRate);
    // The device may start, or restart, with larger blocks than the ones known now; prepared
    // for a generous size, the resampler never has to grow its buffer on the audio thread.
    resampler->prepareToPlay (juce::jmax (getBlockSize(), largestExpectedBlockSize), deviceRate);

    {
        const juce::ScopedLock sl (getCallbackLock());
        std::swap (playbackSource, resampler);
    }

    resampler.reset();
    currentFile = file;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvaleProcessor();
}
