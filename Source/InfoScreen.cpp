/*
 * Shows a dark sheet with four web links, each under its heading. The constructor sets the links
 * up, resized() spaces them down the height, and paint() reads their positions back, so a heading
 * follows its link.
 */
#include "PluginEditor.h"

#include "Palette.h"

TonvaleProcessorEditor::InfoScreen::InfoScreen()
{
    const auto addLink = [this] (juce::HyperlinkButton& link, const juce::String& text, const juce::String& path)
    {
        addAndMakeVisible (link);
        link.setButtonText (text);
        link.setURL (juce::URL (TN_API_FRONT + path));
        // JUCE 7 makes the address the link's tooltip as well; these links have none.
        link.setTooltip ({});
    };

    addLink (buyCreditsLink, "Buy Credits", "pricing");
    addLink (faqLink, "FAQ", "faq");
    addLink (privacyLink, "Privacy", "privacy-policy");
    addLink (pricingLink, "Pricing", "pricing-policy");
}

TonvaleProcessorEditor::InfoScreen::~InfoScreen() = default;

void TonvaleProcessorEditor::InfoScreen::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Starts at 1 to leave the top fifth free for the first heading: a height of 500 puts the
    // links at 100, 200, 300 and 400.
    int row = 1;

    for (auto* link : { &buyCreditsLink, &faqLink, &privacyLink, &pricingLink })
        link->setBounds (w / 2 - 50, (row++ * h) / 5, 100, 20);
}

void TonvaleProcessorEditor::InfoScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xee));
    g.setColour (textColor);

    const auto drawLine = [&g, this] (const juce::String& text, int top)
    {
        g.drawText (text, 0, top, getWidth(), 20, juce::Justification::centred, true);
    };

    // Each heading stands directly above its link.
    drawLine ("Top Up Your Credits Here", buyCreditsLink.getY() - 20);
    // This heading takes two lines, so it needs 40 pixels above its link; below a height of about
    // 300 it would run into the link before.
    drawLine ("All of our Featured Singers require a license for commercial use.", faqLink.getY() - 40);
    drawLine ("To find out more or to buy a license", faqLink.getY() - 20);
    drawLine ("Read our Privacy Policy", privacyLink.getY() - 20);
    drawLine ("Read our Pricing Policy", pricingLink.getY() - 20);
}
