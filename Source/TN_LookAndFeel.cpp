#include "TN_LookAndFeel.h"

#include "BinaryData.h"

namespace
{
    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
} // namespace

TN_LookAndFeel::Typefaces::Typefaces()
    : regular (loadTypeface (BinaryData::temp8, BinaryData::temp8Size))
    , bold (loadTypeface (BinaryData::temp5, BinaryData::temp5Size))
{
}

//==============================================================================
TN_LookAndFeel::TN_LookAndFeel()
{
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setDefaultSansSerifTypeface (typefaces->regular);

    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

// Leaves JUCE's default alone: it is held by weak reference and falls back by itself.
TN_LookAndFeel::~TN_LookAndFeel() = default;

juce::Typeface::Ptr TN_LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // JUCE needs a typeface for every font; a face that failed to load must not leave it none.
    if (typefaces->regular == nullptr)
        return juce::LookAndFeel_V4::getTypefaceForFont (font);

    return typefaces->regular;
}

int TN_LookAndFeel::getDefaultMenuBarHeight()
{
    return 5;
}
