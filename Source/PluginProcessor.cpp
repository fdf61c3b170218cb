#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "AssetCache.h"
#include "CredentialStore.h"
#include "ReadAheadReader.h"

namespace
{
    const juce::Identifier legacyTokenKey { "token" };

    constexpr int largestExpectedBlockSize = 8192;

    // About 2 MB of decoded stereo audio ahead, whatever the file's length: about six seconds,
    // enough to ride out a busy disk.
    constexpr int readAheadSamples = 2 * 1024 * 1024 / (2 * (int) sizeof (float));

    // Bounds on what a header may claim, beyond which JUCE's readers cannot cope: the WAV and
    // AIFF readers never finish a read once a frame outgrows their 5760-byte buffer (many
    // channels, an absurd sample size, or a WAV frame worked out from a rate of a few hertz),
    // and an absurd rate has the resampler take gigabytes. No recording comes near them.
    constexpr unsigned int mostPlayableChannels = 64;
    constexpr unsigned int mostPlayableBitsPerSample = 32;
    constexpr double lowestPlayableRate = 1000.0;
    constexpr double highestPlayableRate = 768000.0;

    bool isPlayableHeader (const juce::AudioFormatReader& reader)
    {
        return reader.numChannels > 0 && reader.numChannels <= mostPlayableChannels
            && reader.bitsPerSample > 0 && reader.bitsPerSample <= mostPlayableBitsPerSample
            && reader.sampleRate >= lowestPlayableRate && reader.sampleRate <= highestPlayableRate;
    }

    constexpr int primingTimeoutMs = 50;
}

//==============================================================================
TonvaleProcessor::TonvaleProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    readAheadThread.startThread (juce::Thread::Priority::normal);
}

TonvaleProcessor::~TonvaleProcessor()
{
    // The loaded chain's reader is a client of the read-ahead thread, so it goes first.
    playbackSource.reset();
    readAheadThread.stopThread (2000);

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
   #if JUCE_LINUX
    // JUCE's default file on Linux lies in "~/" + folderName, a visible folder in the home
    // folder; an absolute folder name stands as it is, so the file goes where Linux keeps
    // settings: $XDG_CONFIG_HOME when it begins with "/" (JUCE 7 does not look at it, and the
    // XDG rules ignore any other value; File::isAbsolutePath would take "~/x"), otherwise
    // JUCE's ~/.config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto configFolder = configHome.startsWithChar ('/')
                                  ? juce::File (configHome)
                                  : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    options.folderName = configFolder.getChildFile ("Tonvale").getFullPathName();
   #else
    options.folderName = "Tonvale";
   #endif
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
    /** A reader that streams from the file itself, or null when no basic format reads it or
        its header claims what no recording has. Every format is tried on the contents rather
        than picked by the extension, since a result is named .wav whatever the service sent. */
    std::unique_ptr<juce::AudioFormatReader> createFileReader (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
            return {};

        juce::AudioFormatManager formatManager;
        formatManager.registerBasicFormats();

        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (stream)));

        if (reader == nullptr || ! isPlayableHeader (*reader))
            return {};

        return reader;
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

    auto fileReader = createFileReader (file);

    if (fileReader == nullptr)
    {
        // Only a cached asset may go: the asset thread fetches a missing one again, whereas a
        // file elsewhere (a converted result, say) is the user's.
        if (file.existsAsFile() && file.isAChildOf (AssetCache::getAssetFolder (*this)))
            file.deleteFile();

        return;
    }

    // Before the device has started there is no rate yet; the frame's provisional rate stands in.
    const auto deviceRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const auto fileSampleRate = fileReader->sampleRate;

    // The decoding, and with it every read of the disk and every allocation of the decoder
    // (JUCE's MP3 reader grows a table of frame positions as it goes), happens on the
    // read-ahead thread. The audio thread only copies decoded blocks, and hears silence rather
    // than waiting when a block is not ready yet.
    auto reader = std::make_unique<ReadAheadReader> (std::move (fileReader), readAheadThread, readAheadSamples);

    // A bounded wait for the file's first block, so that it mostly starts at once; a file
    // whose first block comes later starts late rather than losing its beginning.
    reader->waitForStart (primingTimeoutMs);

    auto readerSource = std::make_unique<ReadAheadReaderSource> (std::move (reader));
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
