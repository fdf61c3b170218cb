/*
 * Lets the user choose the audio file to process, by a press that opens a file chooser or by
 * dropping files on the region. Both ways end in setFileToRender, which stores the file in
 * fileToRender only after its extension, readability and length have passed, so a refused file
 * leaves the previous choice in place for uploadAudio(). The drag callbacks, paint and mouseDown
 * share isDragOver: it picks the frame colour and blocks presses during a drag.
 */
#include "PluginEditor.h"
#include "Palette.h"
#include "WarningBox.h"

#include <juce_audio_formats/juce_audio_formats.h>

TonvaleProcessorEditor::AudioSelectRegion::AudioSelectRegion() = default;

TonvaleProcessorEditor::AudioSelectRegion::~AudioSelectRegion() = default;

// Replaces the button's own press handling: the region is a button only to receive the mouse.
void TonvaleProcessorEditor::AudioSelectRegion::mouseDown (const juce::MouseEvent&)
{
    if (isDragOver)
        return;

    auto newChooser = std::make_unique<juce::FileChooser> (juce::translate ("Select Audio"),
                                                           juce::File(),
                                                           "*.aiff,*.aif,*.wav,*.mp3",
                                                           true,
                                                           false,
                                                           nullptr);
    // Held in a member because launchAsync returns at once and the chooser must live until its
    // callback has run; a new press replaces the earlier one.
    chooser = std::move (newChooser);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& finishedChooser) { acceptChosenFile (finishedChooser); });
}

void TonvaleProcessorEditor::AudioSelectRegion::acceptChosenFile (const juce::FileChooser& finishedChooser)
{
    const auto result = finishedChooser.getResult();

    // A cancelled chooser gives an empty File; returning here keeps the earlier choice and avoids
    // a wrong-type warning.
    if (result == juce::File())
        return;

    setFileToRender (result);
    repaint();
}

void TonvaleProcessorEditor::AudioSelectRegion::fileDragEnter (const juce::StringArray&, int, int)
{
    isDragOver = true;
    repaint();
}

void TonvaleProcessorEditor::AudioSelectRegion::fileDragExit (const juce::StringArray&)
{
    isDragOver = false;
    repaint();
}

// Any files may come over the region: what they are is checked when they are dropped.
bool TonvaleProcessorEditor::AudioSelectRegion::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void TonvaleProcessorEditor::AudioSelectRegion::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the hover too: left set, the flag would keep the frame highlighted and mouseDown
    // would go on ignoring presses.
    isDragOver = false;

    // Only the first of several dropped files is taken.
    setFileToRender (juce::File (files[0]));

    // Also after a refused file, so that the editor repaints the frame out of its drag colour.
    sendChangeMessage();
}

void TonvaleProcessorEditor::AudioSelectRegion::setFileToRender (juce::File candidate)
{
    const auto extension = candidate.getFileExtension();

    if (! (extension == ".aif" || extension == ".aiff" || extension == ".wav" || extension == ".mp3"))
    {
        showWarningBox ("Wrong File Type", "Audio files must be WAV, AIFF or MP3");
        return;
    }

    double durationSeconds = 0.0;

    {
        juce::AudioFormatManager formatManager;
        formatManager.registerBasicFormats();

        // The caller owns the returned reader; the enclosing block closes it, and with it the
        // file, before the length is judged.
        const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (candidate));

        if (reader == nullptr)
        {
            showWarningBox ("Cannot Read", "Audio file cannot be read");
            return;
        }

        // Samples over samples per second: 26,460,000 at 44,100 Hz is exactly 600 seconds, which
        // the check below refuses.
        durationSeconds = (double) reader->lengthInSamples / reader->sampleRate;
    }

    // Written so that a reader claiming no sample rate (an infinite or undefined length) is refused.
    if (! (durationSeconds < 600.0))
    {
        showWarningBox ("Cannot Render", "Audio file must be less than 10 minutes in length");
        return;
    }

    fileToRender = candidate;
    sendChangeMessage();
}

void TonvaleProcessorEditor::AudioSelectRegion::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto halfWidth = (float) (width / 2);
    const auto halfHeight = (float) (height / 2);

    g.fillAll (darkBg);

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, (float) width, (float) height);

    const float dashLengths[] = { 3.0f, 3.0f };
    juce::Path dashedOutline;
    juce::PathStrokeType (2.0f).createDashedStroke (dashedOutline, outline, dashLengths, 2);

    g.setColour (isDragOver ? highlight : borderColor);
    g.fillPath (dashedOutline);

    // The name keeps the frame's colour, so it lights up with the frame during a drag.
    if (fileToRender.existsAsFile())
    {
        g.drawText (fileToRender.getFileName(), 0, 0, width, height, juce::Justification::centred, true);
        return;
    }

    g.setColour (textColor);
    g.drawText ("Drag and drop or click to upload", 0, height / 2 + 10, width, height / 2 - 10,
                juce::Justification::centredTop, true);

    // A plus sign centred 5 pixels above the middle: in a 200 x 100 region its arms cross at (100,
    // 45), clear of the text box that starts at y = 60.
    g.drawLine (halfWidth - 5.0f, halfHeight - 5.0f, halfWidth + 5.0f, halfHeight - 5.0f, 3.0f);
    g.drawLine (halfWidth, halfHeight - 10.0f, halfWidth, halfHeight, 3.0f);
}
