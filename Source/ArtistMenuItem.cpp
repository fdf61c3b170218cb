#include "PluginEditor.h"
#include "AssetCache.h"
#include "Palette.h"

// A row lives only as long as the menu that holds it; all of its code runs on the message thread.

namespace
{
    std::unique_ptr<juce::DrawablePath> makePlayImage (juce::Colour outline, juce::Colour fill)
    {
        juce::Path triangle;
        triangle.addTriangle (0.0f, 0.0f, 0.0f, 40.0f, 35.0f, 20.0f);

        auto image = std::make_unique<juce::DrawablePath>();
        image->setPath (triangle);
        image->setStrokeThickness (3.0f);
        image->setStrokeFill (outline);
        image->setFill (fill);
        return image;
    }
}

TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::ArtistMenuItem (juce::ValueTree a, TonvaleProcessor& p)
    // Not triggered automatically: a press on the play button must leave the menu open, so the
    // row decides in mouseDown which presses choose it.
    : juce::PopupMenu::CustomComponent (false),
      processorRef (p),
      artist (a)
{
    const auto normal = makePlayImage (juce::Colours::purple.withMultipliedLightness (1.5f),
                                       juce::Colours::purple.withMultipliedAlpha (0.5f));
    const auto down = makePlayImage (juce::Colours::purple.withMultipliedLightness (2.0f),
                                     juce::Colours::purple);
    playButton.setImages (normal.get(), nullptr, down.get());

    addAndMakeVisible (playButton);
    playButton.setHasFocusOutline (false);
    playButton.onClick = [this] { playPreviewClip(); };

    setTooltip (artist.getProperty ("bio").toString());
}

TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::~ArtistMenuItem() = default;

void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::mouseDown (const juce::MouseEvent& e)
{
    // Only a press that began on the row itself chooses; one on the play button never closes the menu.
    if (e.originalComponent == this)
        triggerMenuItem();
}

void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (darkBg);

    if (isMouseOver (true))
        g.fillAll (base.withAlpha ((juce::uint8) 0x80));

    g.setColour (textColor);
    g.drawText (artist.getProperty ("artistName").toString(), 0, 0, w, h, juce::Justification::centred, true);

    if (thumbnail.isValid())
    {
        g.drawImageWithin (thumbnail, 10, 5, w / 4, h - 10,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        return;
    }

    const auto picture = AssetCache::getThumbnailCachePath (AssetCache::getAssetFolder (processorRef),
                                                            artist.getProperty ("imageThumbnail").toString());

    // A file that the asset thread is still writing decodes to nothing; a later pass retries.
    if (picture != juce::File() && picture.existsAsFile())
    {
        thumbnail = juce::ImageFileFormat::loadFrom (picture);

        if (thumbnail.isValid())
            repaint();
    }
}

void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    playButton.setBounds (w - h - 15, 15, h - 30, h - 30);
}

void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Asked while the menu lays itself out, when the row already sits inside the menu window
    // and so inside the application window.
    idealWidth = juce::jmax (0, getTopLevelComponent()->getWidth() - 20);
    idealHeight = 60;
}

void TonvaleProcessorEditor::ArtistDropdown::ArtistMenuItem::playPreviewClip()
{
    const auto clip = AssetCache::getClipCachePath (AssetCache::getAssetFolder (processorRef),
                                                    artist.getProperty ("audioPreviewUrl").toString());

    if (clip != juce::File() && clip.existsAsFile())
        processorRef.playFile (clip);
}
