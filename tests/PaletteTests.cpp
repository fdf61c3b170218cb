/*
 * Pins the palette's colours to exact values and checks how some of them relate, then checks the
 * form of the service addresses that the program is built with. The address tests take each
 * address apart with one small helper and run over two sets, this build's own and the release
 * build's. Plain http is accepted only for this build's set, and only on loopback.
 */
#include "Palette.h"

#include <gtest/gtest.h>

//==============================================================================
TEST (Palette, ColoursHaveTheirFixedValues)
{
    struct Case
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    };

    // The first two hex digits are the opacity. borderColor is lightText at 0x26, which is 38 of
    // 255 or about 15 percent, and sliderColor has 0x3F, about 25 percent.
    const Case cases[] = {
        { "base", base, 0xFF16001F },
        { "highlight", highlight, 0xFFE610EA },
        { "textColor", textColor, 0xFFF3D6FF },
        { "lightText", lightText, 0xFFEBB8FF },
        { "bg", bg, 0xFF280038 },
        { "darkBg", darkBg, 0xFF1B0026 },
        { "borderColor", borderColor, 0x26EBB8FF },
        { "buttonColor", buttonColor, 0xFFE610EA },
        { "sliderColor", sliderColor, 0x3FCE52FF },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name << " is " << c.colour.toDisplayString (true);
}

TEST (Palette, HexDigitsReadAlikeInEitherCase)
{
    EXPECT_EQ (juce::Colour::fromString ("0xffe610ea"), juce::Colour::fromString ("0xFFE610EA"));
    EXPECT_EQ (highlight, buttonColor);
}

TEST (Palette, BackgroundsKeepTheHueOfBase)
{
    // Only the brightness differs; a rounding slip would show as a shifted hue or a stray green.
    for (const auto& shade : { bg, darkBg })
    {
        // With no green at all the lowest channel is 0, which is what makes the saturation below
        // exactly 1.
        EXPECT_EQ (shade.getGreen(), 0);
        EXPECT_NEAR (shade.getHue(), base.getHue(), 0.005f);
        EXPECT_FLOAT_EQ (shade.getSaturation(), 1.0f);
    }

    // The tolerance is half a step of an 8-bit channel. For bg, 0.22 * 255 is 56.1, stored as 56
    // or 0x38; for darkBg, 0.15 * 255 is 38.25, stored as 38 or 0x26.
    EXPECT_NEAR (bg.getBrightness(), 0.22f, 0.5f / 255.0f);
    EXPECT_NEAR (darkBg.getBrightness(), 0.15f, 0.5f / 255.0f);
}

//==============================================================================
namespace
{
    struct AddressParts
    {
        juce::String scheme, host, path;
    };

    AddressParts split (const juce::String& address)
    {
        const auto afterScheme = address.fromFirstOccurrenceOf ("://", false, false);
        return { address.upToFirstOccurrenceOf ("://", false, false),
                 afterScheme.upToFirstOccurrenceOf ("/", false, false),
                 afterScheme.fromFirstOccurrenceOf ("/", true, false) };
    }

    struct ServiceAddresses
    {
        const char* name;
        juce::String front, infer;
        bool mayBeTheStandIn;
    };

    // This build's own, which in a test build name the stand-in on loopback, and those of the
    // release build, which users get and which no test build would check otherwise.
    const ServiceAddresses addressSets[] = {
        { "this build's", TN_API_FRONT, TN_API_INFER, true },
        { "the release build's", TONVALE_RELEASE_API_FRONT, TONVALE_RELEASE_API_INFER, false },
    };

    void expectSchemeAndHostAllowed (const AddressParts& parts, bool mayBeTheStandIn)
    {
        EXPECT_FALSE (parts.host.isEmpty());

        // The colon in the prefix demands an explicit port and rules out a longer host name that
        // merely starts with the same digits.
        if (mayBeTheStandIn && parts.scheme == "http")
            EXPECT_TRUE (parts.host.startsWith ("127.0.0.1:")) << parts.host;
        else
            EXPECT_EQ (parts.scheme, "https");
    }
} // namespace

TEST (ApiAddresses, FrontEndIsSchemeHostAndOneSlash)
{
    for (const auto& set : addressSets)
    {
        SCOPED_TRACE (set.name);
        const auto parts = split (set.front);

        expectSchemeAndHostAllowed (parts, set.mayBeTheStandIn);
        EXPECT_EQ (parts.path, "/");
        EXPECT_EQ (set.front, parts.scheme + "://" + parts.host + "/");
    }
}

TEST (ApiAddresses, PathAppendedToFrontEndFollowsExactlyOneSlash)
{
    for (const auto& set : addressSets)
    {
        SCOPED_TRACE (set.name);
        // Without the closing slash on the front address, "api" would run into the host name, and
        // the comparison of hosts below would fail.
        const auto parts = split (set.front + "api/db/models");

        EXPECT_EQ (parts.host, split (set.front).host);
        EXPECT_EQ (parts.path, "/api/db/models");
    }
}

TEST (ApiAddresses, UploadEndpointIsTheUploadPathOnItsHost)
{
    for (const auto& set : addressSets)
    {
        SCOPED_TRACE (set.name);
        const auto parts = split (set.infer);

        expectSchemeAndHostAllowed (parts, set.mayBeTheStandIn);
        EXPECT_EQ (parts.path, "/v1/upload-infer/");
        EXPECT_TRUE (set.infer.endsWith ("/v1/upload-infer/"));
    }
}

TEST (ApiAddresses, RealServiceUsesSeparateFrontEndAndApiHosts)
{
    for (const auto& set : addressSets)
    {
        SCOPED_TRACE (set.name);
        const auto front = split (set.front);
        const auto infer = split (set.infer);

        EXPECT_EQ (front.scheme, infer.scheme);

        // The scheme tells the two kinds of address apart, so this build's set is held to
        // whichever rule fits it.
        if (front.scheme == "https")
            EXPECT_NE (front.host, infer.host);
        else
            EXPECT_EQ (front.host, infer.host) << "a test build points both at the one stand-in";
    }
}
