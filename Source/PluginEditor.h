#pragma once

#include "PluginProcessor.h"

#include <juce_gui_extra/juce_gui_extra.h>

struct TonvaleEditorInspector;
class CancellableStream;
class FileDownload;

//==============================================================================
/**
    The whole user interface, and the client of the Tonvale service.

    Threads: everything here runs on the message thread, except ArtistDownloader::run() on the
    asset thread, the job poll's request on a network thread of its own, and the download
    listeners' callbacks (finished, progress) on the downloads' threads; the poll and the
    listeners only post their results to the message thread.
*/
class TonvaleProcessorEditor  : public juce::AudioProcessorEditor,
                                public juce::ChangeListener,
                                public juce::Timer,
                                public juce::URL::DownloadTaskListener
{
public:
    explicit TonvaleProcessorEditor (TonvaleProcessor&);
    ~TonvaleProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The poll tick, every 100 ms while a job is being polled. */
    void timerCallback() override;

    /** The result download's listener; called on the download's own thread. */
    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

    /** Derives the children's visibility and the enablement of "Process Audio" from the state. */
    void refreshUI();

    /** Fetches the artist catalogue with the current token, synchronously. */
    void getModels();

    /** Polls the job named by uploadId, in the background, unless a poll is still under way;
        once the service names the converted file, its answer starts the file's download. */
    void checkLatestUpload();

    /** The text that the busy overlay shows for a download fraction and a millisecond count. */
    static juce::String getBusyOverlayText (float downloadFraction, juce::uint32 milliseconds);

    //==============================================================================
    /** The token field: a label that never draws the token's characters. */
    class TokenField  : public juce::Label
    {
    public:
        TokenField();

        void paint (juce::Graphics&) override;

        /** The text drawn in place of a token outside editing. */
        static juce::String getMaskedText (const juce::String& text);

    protected:
        juce::TextEditor* createEditorComponent() override;

    private:
        // A label tells screen readers its text; this one tells them the mask instead.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TokenField)
    };

    //==============================================================================
    /** The sheet over the whole editor while "i" is switched on, with four links to the
        service's web pages. */
    class InfoScreen  : public juce::Component
    {
    public:
        InfoScreen();
        ~InfoScreen() override;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        friend struct ::TonvaleEditorInspector;

        juce::HyperlinkButton buyCreditsLink;
        juce::HyperlinkButton faqLink;
        juce::HyperlinkButton privacyLink;
        juce::HyperlinkButton pricingLink;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoScreen)
    };

    //==============================================================================
    /**
        The asset thread: fetches every artist's missing picture and preview clip, one at a
        time, into the artist asset folder, then ends.

        Threads: run() on its own thread; finished() and progress() on JUCE's download threads;
        construction, destruction and the replacement of artistList on the message thread.
    */
    class ArtistDownloader  : public juce::Thread,
                              public juce::URL::DownloadTaskListener
    {
    public:
        ArtistDownloader();
        ~ArtistDownloader() override;

        void run() override;
        void finished (juce::URL::DownloadTask* task, bool success) override;
        void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

        /** The catalogue's child "models"; replaced by the catalogue fetch under listLock. */
        juce::ValueTree artistList;

        /** Guards artistList: held only while reading its size and one artist's handle, and
            while assigning a new list. */
        juce::CriticalSection listLock;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtistDownloader)
    };

    //==============================================================================
    /** The drop region and file chooser through which the user gives the file to convert. */
    class AudioSelectRegion  : public juce::TextButton,
                               public juce::FileDragAndDropTarget,
                               public juce::ChangeBroadcaster
    {
    public:
        AudioSelectRegion();
        ~AudioSelectRegion() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        void fileDragEnter (const juce::StringArray& files, int x, int y) override;
        void fileDragExit (const juce::StringArray& files) override;
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;

        /** Checks the candidate and takes it when it is an audio file that can be converted;
            otherwise shows why not and keeps the previous file. */
        void setFileToRender (juce::File candidate);

        bool isDragOver = false;
        juce::File fileToRender;
        std::unique_ptr<juce::FileChooser> chooser;

    private:
        void acceptChosenFile (const juce::FileChooser&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSelectRegion)
    };

    //==============================================================================
    /** The artist picker: shows the chosen artist and opens the artist menu. */
    class ArtistDropdown  : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::Timer
    {
    public:
        /** One row of the artist menu, with the artist's picture and a preview play button. */
        class ArtistMenuItem  : public juce::PopupMenu::CustomComponent,
                                public juce::SettableTooltipClient
        {
        public:
            ArtistMenuItem (juce::ValueTree artist, TonvaleProcessor& processor);
            ~ArtistMenuItem() override;

            void mouseDown (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;
            void resized() override;
            void getIdealSize (int& idealWidth, int& idealHeight) override;

        private:
            friend struct ::TonvaleEditorInspector;

            void playPreviewClip();

            TonvaleProcessor& processorRef;
            juce::ValueTree artist;
            juce::Image thumbnail;
            juce::DrawableButton playButton { "play", juce::DrawableButton::ImageFitted };

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtistMenuItem)
        };

        ArtistDropdown (TonvaleProcessor& processor, juce::ValueTree catalogue);
        ~ArtistDropdown() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;

        /** The chosen artist's "artistName", or empty text when none is chosen. */
        juce::String getSelectedArtistName() const;

        /** The artist menu's completion callback. */
        static void myMenuCallback (int result, ArtistDropdown* dropdown);

    private:
        friend struct ::TonvaleEditorInspector;

        TonvaleProcessor& processorRef;
        juce::ValueTree tree;
        int selectedIndex = -1;
        juce::Image thumbnail;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtistDropdown)
    };

private:
    friend struct ::TonvaleEditorInspector;

    //==============================================================================
    // The controls' handlers; the constructor wires each to its control.
    void applyToken();
    static void openAccountPage();
    void toggleInfoScreen();
    void dragResultFile();
    static void revealOutputFolder();
    void playResult();
    void applyAutoPredict();
    void repaintPitchValue();
    void uploadAudio();
    void refreshAfterDownload();

    void takePollAnswer (int jobId, const juce::ValueTree& answer);
    void startResultDownload (const juce::File& outputFolder, const juce::String& resultName);
    bool isResultDownloadRunning() const;

    //==============================================================================
    // Declared first so that it is destroyed last, after everything it could still touch.
    ArtistDownloader artistDownloader;

    TonvaleProcessor& processorRef;
    std::unique_ptr<juce::Drawable> logo;

    TokenField tokenLabel;
    juce::TextButton clickHereButton { "Click here" };
    AudioSelectRegion audioSelectRegion;
    juce::TextButton processButton;
    juce::TextButton infoButton { "i" };
    juce::DrawableButton folderButton { "folder", juce::DrawableButton::ImageFitted };
    juce::TextButton autoPredictButton;
    juce::Slider pitchSlider;
    juce::DrawableButton playButton { "play", juce::DrawableButton::ImageFitted };
    juce::DrawableButton fileButton { "file", juce::DrawableButton::ImageFitted };
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    InfoScreen infoScreen;

    juce::String token;
    juce::ValueTree models { "models" };
    ArtistDropdown artistDropdown { processorRef, models };

    int uploadId = -1;
    juce::String inferHash;
    float downloadProgress = 0.0f;
    bool isBusy = false;
    std::unique_ptr<FileDownload> downloadTask;
    juce::URL downloadUrl;
    juce::File resultFile;

    // A poll runs off the message thread, so that the window takes input while the service
    // takes its time; ticks that come meanwhile send no second one. Given up when the editor goes.
    std::shared_ptr<CancellableStream> pollInFlight;

    // Made on the message thread, where JUCE's weak references must be created; the download
    // threads copy it into every call they post back.
    juce::Component::SafePointer<TonvaleProcessorEditor> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleProcessorEditor)
};
