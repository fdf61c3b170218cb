/*
 * Checks the four links of the info screen without opening a window: first their text, address and
 * state, then their bounds at two sizes. The links are reached through the inspector, and a screen
 * is built directly, with no editor around it.
 */
#include "support/EditorAccess.h"

#include "Palette.h"

#include <gtest/gtest.h>

namespace
{
    using Inspector = TonvaleEditorInspector;
    using Screen = TonvaleProcessorEditor::InfoScreen;
}

TEST (InfoScreen, LinksNameTheirPagesOnTheServiceFrontEnd)
{
    Screen screen;

    struct Case
    {
        juce::HyperlinkButton& link;
        const char* text;
        const char* path;
    };

    const Case cases[] {
        { Inspector::buyCreditsLink (screen), "Buy Credits", "pricing" },
        { Inspector::faqLink (screen),        "FAQ",         "faq" },
        { Inspector::privacyLink (screen),    "Privacy",     "privacy-policy" },
        { Inspector::pricingLink (screen),    "Pricing",     "pricing-policy" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.link.getButtonText(), c.text);
        // toString (false) leaves out query parameters, so only the address before them is
        // compared.
        EXPECT_EQ (c.link.getURL().toString (false), TN_API_FRONT + c.path) << c.text;
        // HyperlinkButton's constructor makes the address its tooltip, so a link built with one
        // must have it cleared.
        EXPECT_TRUE (c.link.getTooltip().isEmpty()) << c.text;
        EXPECT_TRUE (c.link.isVisible()) << c.text;
        EXPECT_EQ (c.link.getParentComponent(), &screen) << c.text;
    }
}

TEST (InfoScreen, LinksAreStackedDownTheMiddle)
{
    struct Case
    {
        int width, height;
        int x;
        // Top edges, at k x H / 5 rounded down: 3 x 777 / 5 = 466.2 gives 466. The x is halved
        // likewise: (333 - 100) / 2 = 116.
        int tops[4];
    };

    // At 333 x 777 the fifths are taken of k x H, not of H: 466 and 621 rather than 465 and 620.
    const Case cases[] {
        { 500, 540, 200, { 108, 216, 324, 432 } },
        { 333, 777, 116, { 155, 310, 466, 621 } },
    };

    for (const auto& c : cases)
    {
        Screen screen;
        screen.setSize (c.width, c.height);

        // Same order as tops, since k indexes both.
        juce::HyperlinkButton* links[] { &Inspector::buyCreditsLink (screen), &Inspector::faqLink (screen),
                                         &Inspector::privacyLink (screen), &Inspector::pricingLink (screen) };

        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (links[k]->getBounds(), juce::Rectangle<int> (c.x, c.tops[k], 100, 20))
                << c.width << " x " << c.height << ", link " << k + 1;
    }
}
