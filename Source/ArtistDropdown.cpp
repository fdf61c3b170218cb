/*
 * Shows the chosen artist's name with a small picture, and opens a menu of the catalogue's artists
 * when pressed. The choice is kept only as an index into the tree's "models" child, with -1 for
 * none, so the name is looked up afresh from the tree that getModels() refills in place. A menu
 * result goes to myMenuCallback, which drops the old picture, stores the index and sends a change
 * message; a later paint then loads the new picture from the asset cache.
 */
#include "PluginEditor.h"
#include "AssetCache.h"
#include "Palette.h"

// Everything here runs on the message thread: the press, the menu and its callback, painting.

namespace
{
    juce::ValueTree artistsOf (const juce::ValueTree& catalogue)
    {
        return catalogue.getChildWithName ("models");
    }

    // Insets the window by 20 at each side and by 100 at top and bottom: a window at (100, 50) of
    // 800 x 600 gives (120, 150) and 760 x 400. One too small for the insets gives a zero size,
    // not a negative one.
    juce::Rectangle<int> menuAreaWithin (juce::Rectangle<int> windowOnScreen)
    {
        return { windowOnScreen.getX() + 20,
                 windowOnScreen.getY() + 100,
                 juce::jmax (0, windowOnScreen.getWidth() - 40),
                 juce::jmax (0, windowOnScreen.getHeight() - 200) };
    }
}

TonvaleProcessorEditor::ArtistDropdown::ArtistDropdown (TonvaleProcessor& p, juce::ValueTree catalogue)
    : processorRef (p), tree (catalogue)
{
}

TonvaleProcessorEditor::ArtistDropdown::~ArtistDropdown() = default;

juce::String TonvaleProcessorEditor::ArtistDropdown::getSelectedArtistName() const
{
    if (selectedIndex < 0)
        return {};

    // An index past the end of a refilled list yields an invalid child, and so an empty name.
    return artistsOf (tree).getChild (selectedIndex).getProperty ("artistName").toString();
}

void TonvaleProcessorEditor::ArtistDropdown::mouseDown (const juce::MouseEvent&)
{
    const auto artists = artistsOf (tree);
    juce::PopupMenu menu;

    // Item ids start at 1 because the menu reports 0 when it is dismissed; myMenuCallback takes
    // the 1 off again, so the first artist comes back as index 0 and a dismissal as -1.
    for (int i = 0; i < artists.getNumChildren(); ++i)
        menu.addCustomItem (i + 1,
                            std::make_unique<ArtistMenuItem> (artists.getChild (i), processorRef),
                            nullptr,
                            "item");

    // An empty menu opens nothing and reports nothing, so the choice stands; JUCE behaves so
    // too, but this does not rest on it.
    if (menu.getNumItems() == 0)
        return;

    auto* const window = getTopLevelComponent();

    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (window)
                             .withTargetScreenArea (menuAreaWithin (window->getScreenBounds()));

    menu.showMenuAsync (options, juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
}

void TonvaleProcessorEditor::ArtistDropdown::myMenuCallback (int result, ArtistDropdown* dropdown)
{
    // forComponent passes null if the component was deleted while the menu was open.
    if (dropdown == nullptr)
        return;

    // paint() loads a picture only while this is null, so a kept one would stay beside the new
    // name.
    dropdown->thumbnail = {};
    dropdown->selectedIndex = result - 1;
    dropdown->repaint();
    dropdown->sendChangeMessage();
}

void TonvaleProcessorEditor::ArtistDropdown::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (darkBg);
    g.setColour (textColor);

    if (selectedIndex == -1)
    {
        g.drawText ("Select Artist", 0, 0, w, h, juce::Justification::centred, true);
    }
    else
    {
        const auto artist = artistsOf (tree).getChild (selectedIndex);
        g.drawText (artist.getProperty ("artistName").toString(), 0, 0, w, h, juce::Justification::centred, true);

        if (thumbnail.isNull())
        {
            const auto assetFolder = AssetCache::getAssetFolder (processorRef);
            const auto picture = AssetCache::getThumbnailCachePath (assetFolder, artist.getProperty ("imageThumbnail").toString());

            // The asset thread may still be writing the file; a read that decodes nothing is
            // simply tried again by a later pass.
            if (picture != juce::File() && picture.existsAsFile())
            {
                auto loaded = juce::ImageFileFormat::loadFrom (picture);

                if (loaded.isValid())
                {
                    thumbnail = loaded;
                    // This pass ends before the chevron and frame; the repaint requested here
                    // draws them together with the picture.
                    repaint();
                    return;
                }
            }
        }

        if (thumbnail.isValid())
            g.drawImageWithin (thumbnail, 0, 0, w / 6, h,
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }

    const auto midY = (float) (h / 2);

    juce::Path chevron;
    chevron.startNewSubPath ((float) w - 28.0f, midY - 3.5f);
    chevron.lineTo ((float) w - 21.0f, midY + 3.5f);
    chevron.lineTo ((float) w - 14.0f, midY - 3.5f);
    g.strokePath (chevron, juce::PathStrokeType (2.0f));

    g.setColour (borderColor);
    g.drawRect (0.0f, 0.0f, (float) w, (float) h, 2.0f);
}

void TonvaleProcessorEditor::ArtistDropdown::resized()
{
    repaint();
}

void TonvaleProcessorEditor::ArtistDropdown::timerCallback()
{
}
