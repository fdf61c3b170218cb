#include "PluginEditor.h"

#include "Fonts.h"
#include "Palette.h"

void TonvaleProcessorEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();

    g.fillAll (bg);

    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<int> (75, 10, w - 150, 90).toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    // A font or colour set by one layer stays in force for the later ones: the result's name
    // takes whichever font the hints of the current state left behind.
    if (tokenLabel.isVisible())
    {
        const auto label = tokenLabel.getBounds();
        const auto clickHere = clickHereButton.getBounds();

        g.setFont (makeFont (16.0f));
        g.setColour (textColor);
        g.drawText ("Paste Token Here", label.getX(), label.getY() - 20, label.getWidth(), 15,
                    juce::Justification::centred, true);
        g.drawFittedText ("to get a token from Tonvale\n or create a new account",
                          { clickHere.getX(), clickHere.getBottom() + 10, clickHere.getWidth(), 20 },
                          juce::Justification::centred, 2, 1.0f);
    }

    if (audioSelectRegion.isVisible())
    {
        const auto region = audioSelectRegion.getBounds();
        const auto autoPredict = autoPredictButton.getBounds();

        g.setFont (makeFont (14.0f));
        g.setColour (lightText);
        g.drawText ("Uploaded audio must be 16-bit/44k wav or mp3 format",
                    20, region.getBottom() + 10, w - 40, 20, juce::Justification::centredLeft, true);
        g.drawText ("Make sure your upload is free of effects like reverb or delay and is a single layer",
                    20, region.getBottom() + 30, w - 40, 20, juce::Justification::centredLeft, true);
        g.drawText ("Pitch", 20, autoPredict.getY(), 40, autoPredict.getHeight(),
                    juce::Justification::centredLeft, true);
        g.drawText (juce::String ((int) pitchSlider.getValue()), w - 50, autoPredict.getY(), 30, autoPredict.getHeight(),
                    juce::Justification::centredRight, true);
    }

    if (fileButton.isVisible())
    {
        const auto file = fileButton.getBounds();

        g.setColour (juce::Colours::darkgrey.withAlpha ((juce::uint8) 0x54));
        g.fillRect (20, file.getY() - 5, w - 40, file.getHeight() + 10);

        // Looked up afresh: a drag out of the window may have moved the file since the last refresh.
        if (resultFile.existsAsFile())
        {
            g.setColour (juce::Colours::lightgrey);
            g.drawText (resultFile.getFileName(), w / 3, file.getY() - 5, w / 3, file.getHeight() + 10,
                        juce::Justification::centred, true);
        }
    }
}

void TonvaleProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! isBusy)
        return;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xbf));
    g.setColour (juce::Colours::lightgrey);
    g.drawText (getBusyOverlayText (downloadProgress, juce::Time::getMillisecondCounter()),
                getLocalBounds(), juce::Justification::centred, true);
}

juce::String TonvaleProcessorEditor::getBusyOverlayText (float downloadFraction, juce::uint32 milliseconds)
{
    const auto dots = juce::String::repeatedString (".", (int) ((milliseconds / 400) % 4));

    // Written so that NaN, like 0 and 1, falls through to rendering. The percentage is worked
    // out in float: in double, 0.01f would come to 0.99999... and show as 0 %.
    if (downloadFraction > 0.0f && downloadFraction < 1.0f)
        return " Downloading " + juce::String ((int) (downloadFraction * 100.0f)) + "% " + dots;

    return " Rendering " + dots;
}
