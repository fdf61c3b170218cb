#include "PluginEditor.h"

#include "BinaryData.h"
#include "FileDownload.h"
#include "NetworkThreads.h"
#include "Palette.h"
#include "TN_LookAndFeel.h"

namespace
{
    std::unique_ptr<juce::DrawablePath> makeOutlineImage (const juce::Path& path, float strokeThickness,
                                                          juce::Colour strokeColour, juce::Colour fillColour)
    {
        auto image = std::make_unique<juce::DrawablePath>();
        image->setPath (path);
        image->setStrokeThickness (strokeThickness);
        image->setStrokeFill (strokeColour);
        image->setFill (fillColour);
        return image;
    }

    // A page with its top right corner folded over.
    std::unique_ptr<juce::DrawablePath> makePageImage()
    {
        juce::Path page;
        page.startNewSubPath (0.0f, 0.0f);
        page.lineTo (6.0f, 0.0f);
        page.lineTo (6.0f, 4.0f);
        page.lineTo (10.0f, 4.0f);
        page.lineTo (10.0f, 12.0f);
        page.lineTo (0.0f, 12.0f);
        page.lineTo (0.0f, 0.0f);
        // The diagonal of the fold is a sliver with almost no width; the outline's stroke of 1.0
        // is what makes it visible.
        page.addLineSegment ({ 6.0f, 0.0f, 10.0f, 4.0f }, 0.0005f);

        return makeOutlineImage (page, 1.0f, juce::Colours::white, juce::Colours::transparentBlack);
    }

    std::unique_ptr<juce::DrawablePath> makeFolderImage()
    {
        juce::Path folder;
        folder.startNewSubPath (0.0f, 3.0f);
        folder.lineTo (3.0f, 0.0f);
        folder.lineTo (8.0f, 0.0f);
        folder.lineTo (11.0f, 3.0f);
        folder.lineTo (20.0f, 3.0f);
        folder.lineTo (20.0f, 20.0f);
        folder.lineTo (0.0f, 20.0f);
        folder.lineTo (0.0f, 3.0f);
        folder.closeSubPath();

        return makeOutlineImage (folder, 1.5f, lightText, juce::Colours::transparentBlack);
    }

    // Points right, 35 wide and 40 high. Both play images share it, so they differ in colour
    // alone.
    juce::Path makePlayTriangle()
    {
        juce::Path triangle;
        triangle.addTriangle (0.0f, 0.0f, 0.0f, 40.0f, 35.0f, 20.0f);
        return triangle;
    }

    std::unique_ptr<juce::DrawablePath> makePlayImage()
    {
        return makeOutlineImage (makePlayTriangle(), 3.0f,
                                 juce::Colours::purple.withMultipliedLightness (1.5f),
                                 juce::Colours::purple.withMultipliedAlpha (0.5f));
    }

    // Never seen while the button stays enabled, which it always does.
    std::unique_ptr<juce::DrawablePath> makeDisabledPlayImage()
    {
        return makeOutlineImage (makePlayTriangle(), 3.0f,
                                 juce::Colours::purple.withMultipliedLightness (2.0f),
                                 juce::Colours::purple);
    }
}

//==============================================================================
TonvaleProcessorEditor::TonvaleProcessorEditor (TonvaleProcessor& p)
    : AudioProcessorEditor (p), processorRef (p), safeThis (this)
{
    // Becomes JUCE's default before any child exists, so every child draws with it from the
    // start; JUCE deletes it at shutdown.
    new TN_LookAndFeel();

    // Stays null when the data cannot be read as an image; paint() then leaves the logo out.
    logo = juce::Drawable::createFromImageData (BinaryData::temp9, (size_t) BinaryData::temp9Size);

    // The order of adding is the stacking order.
    tokenLabel.setText ("token", juce::dontSendNotification);
    // A single click starts editing, and losing the focus keeps the typed text instead of
    // discarding it. Clicking elsewhere after a paste therefore still reaches applyToken().
    tokenLabel.setEditable (true, false, false);
    tokenLabel.setColour (juce::Label::outlineColourId, lightText);
    tokenLabel.setColour (juce::Label::textColourId, lightText);
    tokenLabel.onTextChange = [this] { applyToken(); };
    addAndMakeVisible (tokenLabel);

    clickHereButton.setColour (juce::TextButton::textColourOffId, textColor.withMultipliedBrightness (2.0f));
    clickHereButton.setColour (juce::TextButton::buttonColourId, borderColor);
    clickHereButton.onClick = [] { openAccountPage(); };
    addAndMakeVisible (clickHereButton);

    // Added without being made visible: the info screen stays hidden until toggleInfoScreen()
    // shows it.
    addChildComponent (infoScreen);

    infoButton.setClickingTogglesState (true);
    infoButton.onClick = [this] { toggleInfoScreen(); };
    infoButton.setColour (juce::TextButton::textColourOffId, lightText);
    infoButton.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x54));
    infoButton.setColour (juce::TextButton::buttonOnColourId, highlight);
    infoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (infoButton);

    // The button copies the images it is given, so the temporary drawing may be destroyed at the
    // end of this statement. The folder and play buttons rely on the same.
    fileButton.setImages (makePageImage().get());
    // Fires on the press, not the release, because dragResultFile() has to start the drag while
    // the mouse button is still down.
    fileButton.setTriggeredOnMouseDown (true);
    fileButton.onClick = [this] { dragResultFile(); };
    fileButton.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (fileButton);

    folderButton.setImages (makeFolderImage().get());
    folderButton.onClick = [] { revealOutputFolder(); };
    addAndMakeVisible (folderButton);

    // The order is normal, over, down, disabled. The two nulls make the button use its normal
    // image for those states.
    playButton.setImages (makePlayImage().get(), nullptr, nullptr, makeDisabledPlayImage().get());
    playButton.onClick = [this] { playResult(); };
    addAndMakeVisible (playButton);

    audioSelectRegion.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // A change here ends in refreshUI(), which is what enables the process button once a file has
    // been chosen.
    audioSelectRegion.addChangeListener (this);
    addAndMakeVisible (audioSelectRegion);

    autoPredictButton.setButtonText ("Auto Predict");
    autoPredictButton.setClickingTogglesState (true);
    autoPredictButton.setColour (juce::TextButton::buttonColourId, sliderColor);
    autoPredictButton.setColour (juce::TextButton::textColourOffId, lightText);
    autoPredictButton.setColour (juce::TextButton::buttonOnColourId, highlight);
    autoPredictButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    autoPredictButton.onClick = [this] { applyAutoPredict(); };
    addAndMakeVisible (autoPredictButton);

    pitchSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pitchSlider.setColour (juce::Slider::trackColourId, sliderColor);
    pitchSlider.setColour (juce::Slider::backgroundColourId, sliderColor);
    pitchSlider.setColour (juce::Slider::thumbColourId, highlight);
    // Steps of 1 keep the value whole, from -12 to 12, so the cast to int in paint() loses
    // nothing.
    pitchSlider.setRange (-12.0, 12.0, 1.0);
    pitchSlider.setValue (0.0, juce::dontSendNotification);
    pitchSlider.setDoubleClickReturnValue (true, 0.0);
    pitchSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The slider has no text box of its own; paint() draws the number, so each change needs a
    // repaint of the editor.
    pitchSlider.onValueChange = [this] { repaintPitchValue(); };
    addAndMakeVisible (pitchSlider);

    processButton.setButtonText ("Process Audio");
    processButton.setColour (juce::TextButton::textColourOffId, textColor);
    processButton.setColour (juce::TextButton::buttonColourId, buttonColor);
    processButton.setColour (juce::TextButton::buttonOnColourId, buttonColor);
    processButton.setColour (juce::TextButton::textColourOnId, textColor);
    processButton.onClick = [this] { uploadAudio(); };
    addAndMakeVisible (processButton);

    artistDropdown.addChangeListener (this);
    addAndMakeVisible (artistDropdown);

    // The fetch is synchronous, so with a stored token the window first shows with the
    // service's answer already in.
    token = processorRef.getStoredToken();

    if (token.isNotEmpty())
        getModels();

    // Runs resized() at once, so it comes after the children have been set up and added.
    setSize (500, 540);
    refreshUI();
}

TonvaleProcessorEditor::~TonvaleProcessorEditor()
{
    // Gives the poll and the transfer up, so that none of their callbacks can run once the
    // members they touch start to go, and so that shutdown need not wait for them; their
    // threads end by themselves.
    if (pollInFlight != nullptr)
        pollInFlight->giveUp();

    downloadTask.reset();
}

//==============================================================================
void TonvaleProcessorEditor::resized()
{
    // At 500 by 540 the dropdown spans 110 to 155, the drop region 159 to 294, the auto-predict
    // button 394 to 416, the slider 416 to 438 and the process button 442 to 487. The file and
    // play buttons start at 500, which leaves 13 pixels; a taller row above uses that up.
    const auto w = getWidth();
    const auto h = getHeight();

    // The two sign-in controls lie over the same area as the drop region. They do not clash
    // because refreshUI() shows either this pair or the conversion controls.
    tokenLabel.setBounds (w / 4, h / 2 - 10, w / 2, 30);
    clickHereButton.setBounds (tokenLabel.getX(), tokenLabel.getBottom() + 20, tokenLabel.getWidth(), 30);

    artistDropdown.setBounds (20, 110, w - 40, 45);

    const auto regionTop = 110 + artistDropdown.getHeight() + 4;
    audioSelectRegion.setBounds (20, regionTop, w - 40, h / 4);

    // The gap below the drop region holds the two hint lines that paint() draws.
    const auto autoPredictTop = regionTop + audioSelectRegion.getHeight() + 100;
    autoPredictButton.setBounds (60, autoPredictTop, w / 4, 22);

    const auto sliderTop = autoPredictTop + autoPredictButton.getHeight();
    pitchSlider.setBounds (18, sliderTop, w - 36, 22);

    processButton.setBounds (20, sliderTop + pitchSlider.getHeight() + 4, w - 40, 45);

    fileButton.setBounds (w / 4 - 15, h - 40, 30, 30);
    // Raises the button above its siblings; false leaves the keyboard focus where it is.
    fileButton.toFront (false);

    playButton.setBounds ((3 * w) / 4 - 15, h - 40, 30, 30);
    playButton.toFront (false);

    infoButton.setBounds (w - 30, 3, 22, 22);
    folderButton.setBounds (w - 55, 4, 20, 20);
}

void TonvaleProcessorEditor::refreshUI()
{
    // Depends only on whether there is any token text, so code that changes the token must have
    // this method run again for the window to follow.
    const auto signedIn = token.isNotEmpty();
    // Asks the disk each time, so the file and play buttons go away at the next refresh if the
    // result has been moved or deleted.
    const auto hasResult = resultFile.existsAsFile();

    audioSelectRegion.setVisible (signedIn);
    artistDropdown.setVisible (signedIn);
    processButton.setVisible (signedIn);

    // Needs both an artist and an input file that still exists; either one alone leaves the button
    // disabled.
    processButton.setEnabled (artistDropdown.getSelectedArtistName().isNotEmpty()
                              && audioSelectRegion.fileToRender.existsAsFile());

    pitchSlider.setVisible (signedIn);
    autoPredictButton.setVisible (signedIn);

    fileButton.setVisible (hasResult);
    playButton.setVisible (hasResult);

    clickHereButton.setVisible (! signedIn);
    tokenLabel.setVisible (! signedIn);

    // Needed even when no control changed: paint() draws the hints and the result's name itself,
    // according to what is visible.
    repaint();
}

// The sender does not matter, since refreshUI() reads the state of both the drop region and the
// artist list.
void TonvaleProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}
